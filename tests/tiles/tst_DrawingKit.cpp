/*
 * Tests colour mixing, rounded paths, blurring, halving and shadows by probing points and pixels
 * of what they produce, then the frame ticker, the light or dark look and the reduced-motion
 * setting by their state and signals. Functions ending in _data fill a table, and the test of the
 * same name runs once per row, fetching its columns. The ticker, the clock, the look and the
 * environment are shared by the whole process, so the tests that pin or override them undo that
 * before they end.
 */
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "tiles/Shadows.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {


} // namespace

class tst_DrawingKit : public QObject {
    Q_OBJECT

private slots:
    void oklabMix()
    {
        const QColor blue(0, 122, 255), white(Qt::white);
        QCOMPARE(Drawing::oklabMix(blue, white, 0).rgb(), blue.rgb());
        QCOMPARE(Drawing::oklabMix(blue, white, 1).rgb(), white.rgb());
        // Out-of-range and non-numbers are clamped, never propagated.
        QCOMPARE(Drawing::oklabMix(blue, white, 7).rgb(), white.rgb());
        // Not a number counts as a share of 0 and so gives the first colour, while 7 is cut to 1
        // and gives the second.
        QCOMPARE(Drawing::oklabMix(blue, white, std::nan("")).rgb(), blue.rgb());
        // Mixing toward white stays blue and lightens evenly.
        const QColor mixed = Drawing::oklabMix(blue, white, 0.45);
        QVERIFY(mixed.blue() > mixed.red() && mixed.lightnessF() > blue.lightnessF());
        // Halfway between black and white is OKLab's middle grey (sRGB 99), darker than the
        // plain average (128): the mix is even to the eye, not in stored numbers.
        const QColor grey = Drawing::oklabMix(Qt::black, Qt::white, 0.5);
        // The 99 comes from OKLab lightness 0.5: cubed, it is 0.125 of linear light, which sRGB
        // encodes as about 0.389, and 0.389 × 255 is 99.
        QVERIFY2(qAbs(grey.red() - 99) <= 1 && grey.red() == grey.green() && grey.green() == grey.blue(),
            qPrintable(grey.name()));
        // A colour mixed with itself stays itself.
        const QColor orange(255, 149, 0);
        const QColor same = Drawing::oklabMix(orange, orange, 0.3);
        // One step of tolerance per channel, because the trip to OKLab and back ends in rounding
        // to 8 bits.
        QVERIFY(qAbs(same.red() - 255) <= 1 && qAbs(same.green() - 149) <= 1 && qAbs(same.blue() - 0) <= 1);
        // Alpha mixes linearly.
        QCOMPARE(Drawing::oklabMix(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255), 0.5).alpha(), 128);
    }

    void continuousCorners()
    {
        const QRectF r(10, 20, 200, 100);
        const QPainterPath path = Drawing::continuousRoundedRect(r, 16);
        QVERIFY(qAbs(path.boundingRect().left() - r.left()) < 0.01);
        QVERIFY(qAbs(path.boundingRect().bottom() - r.bottom()) < 0.01);
        QVERIFY(path.contains(r.center()));
        // The corners are round; the edges are straight past about 1.53 × the radius.
        QVERIFY(!path.contains(QPointF(r.left() + 2, r.top() + 2)));
        // Measured from the centre of a circular corner of radius 16, this point is 14 away in
        // both directions, about 19.8 in all, so it must fall outside.
        QVERIFY(!path.contains(QPointF(r.right() - 2, r.bottom() - 2)));
        // 1.6 × 16 is 25.6 along the edge, just past the 24.5 where the curve ends, so a point 0.3
        // below the top is already inside.
        QVERIFY(path.contains(QPointF(r.left() + 1.6 * 16, r.top() + 0.3)));
        QVERIFY(path.contains(QPointF(r.right() - 0.3, r.bottom() - 1.6 * 16)));
        // Too small for its corners: a capsule; no radius or a bad one: a rectangle.
        const QPainterPath pill = Drawing::continuousRoundedRect(QRectF(0, 0, 100, 20), 16);
        QVERIFY(qAbs(pill.boundingRect().height() - 20) < 0.01);
        // A height of 20 leaves room for a radius of 10 at most; (1, 1) is about 12.7 from the
        // centre of that end cap, so it is cut off.
        QVERIFY(!pill.contains(QPointF(1, 1)));
        // A point 0.1 inside the corner would be lost to any visible rounding, so containing it
        // shows a square corner.
        QVERIFY(Drawing::continuousRoundedRect(r, 0).contains(r.topLeft() + QPointF(0.1, 0.1)));
        QVERIFY(Drawing::continuousRoundedRect(r, std::nan("")).contains(r.topLeft() + QPointF(0.1, 0.1)));
    }

    void blurKeepsInkAndSpreadsIt()
    {
        QImage image(80, 80, QImage::Format_Alpha8);
        image.fill(0);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read and blurred. The ink covers columns and rows 30 to 49, which leaves
            // 30 empty pixels on each side, so none of the blur is lost over the border.
            QPainter p(&image);
            p.fillRect(QRect(30, 30, 20, 20), QColor(0, 0, 0, 255));
        }
        qint64 before = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                before += image.constScanLine(y)[x];
        Drawing::blur(image, 4);
        qint64 after = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                after += image.constScanLine(y)[x];
        // The square holds 400 pixels of 255, a sum of 102000, so the total may drift by less than
        // 2040, or 2 percent, through rounding.
        QVERIFY2(qAbs(after - before) < before / 50, qPrintable(QString("%1 → %2").arg(before).arg(after)));
        QVERIFY(image.constScanLine(40)[40] > 200); // the middle stays nearly solid
        // Column 26 is 4 pixels, one sigma, left of the first inked column. Further down, columns
        // 27 and 52 are compared because they lie 3 pixels outside columns 30 and 49.
        QVERIFY(image.constScanLine(40)[26] > 10); // ink reaches past the edge
        QCOMPARE(int(image.constScanLine(40)[5]), 0); // but not far
        // Symmetric: left and right of the square alike.
        QVERIFY(qAbs(int(image.constScanLine(40)[27]) - int(image.constScanLine(40)[52])) <= 2);
    }

    // Each pixel of the half-sized picture is the mean of the 2 × 2 it stands for, per channel,
    // and an odd edge takes the pixels that are there.
    void halfSizedAveragesBlocks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("half");
        QTest::newRow("even") << QSize(4, 2) << QSize(2, 1);
        // Odd sides round up: 5 × 3 gives 3 × 2, so the last column and row stand for incomplete
        // blocks.
        QTest::newRow("odd") << QSize(5, 3) << QSize(3, 2);
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1);
    }
    void halfSizedAveragesBlocks()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, half);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Channels far apart so that a carry from one into the next would show.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(255 - 40 * x, 17 * y + 3 * x, 255, 255 - 10 * y));
        // A ratio other than 1 on the input, so that the check below shows the result does not
        // inherit it.
        image.setDevicePixelRatio(2);
        const QImage result = Drawing::halfSized(image);
        QCOMPARE(result.size(), half);
        QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(result.devicePixelRatio(), qreal(1));
        for (int y = 0; y < half.height(); ++y) {
            for (int x = 0; x < half.width(); ++x) {
                int sum[4] = {};
                for (const QPoint d : { QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1) }) {
                    // Clamping repeats the edge pixel where a block runs over: at width 5, block 2
                    // reads column 4 twice. The doubled pixels keep the divisor at 4 and still
                    // give the mean of those that exist.
                    const QRgb p = image.pixel(std::min(2 * x + d.x(), size.width() - 1),
                        std::min(2 * y + d.y(), size.height() - 1));
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                }
                const QRgb got = result.pixel(x, y);
                const int channels[4] = { qRed(got), qGreen(got), qBlue(got), qAlpha(got) };
                // Adding 2 before dividing by 4 rounds halves up. In the odd case, block (0, 1)
                // has the greens 34, 37, 34 and 37: the sum 142 means 35.5, and 144 / 4 gives 36.
                for (int c = 0; c < 4; ++c)
                    QCOMPARE(channels[c], (sum[c] + 2) / 4);
            }
        }
        // Another format is converted first.
        QImage rgb(size, QImage::Format_RGB32);
        rgb.fill(QColor(10, 20, 30));
        QCOMPARE(Drawing::halfSized(rgb).pixel(0, 0), qRgba(10, 20, 30, 255));
        QVERIFY(Drawing::halfSized(QImage()).isNull());
    }

    // The nine-slice shadow looks like a shadow blurred at full size, at any size and ratio.
    void shadowSlicesMatchAWholeBlur_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("card, ratio 1") << QSizeF(240, 160) << qreal(1);
        QTest::newRow("card, ratio 2") << QSizeF(240, 160) << qreal(2);
        QTest::newRow("wide strip") << QSizeF(400, 60) << qreal(1);
    }
    void shadowSlicesMatchAWholeBlur()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, dpr);
        // Opaque black makes the alpha of the drawn shadow equal to its coverage, so it can be
        // compared directly with the 8-bit mask below.
        const ShadowStyle style { QColor(0, 0, 0, 255), 12, QPointF(0, 4) };
        const qreal radius = 14;
        const qreal margin = Shadows::margin(style);
        const QRectF card(margin, margin, size.width(), size.height());
        // The margin goes on both sides, and 4 more in height makes room for the shadow's downward
        // offset.
        const QSize canvas = (size + QSizeF(2 * margin, 2 * margin + 4)).toSize();

        QImage sliced(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
        sliced.setDevicePixelRatio(dpr);
        sliced.fill(Qt::transparent);
        {
            QPainter p(&sliced);
            Shadows::drawRoundedRect(p, card, radius, style);
        }
        // The reference carries no device pixel ratio, so the painter is scaled by hand and sigma
        // is multiplied by dpr: the blur counts stored pixels. Both images have the same pixel
        // size and can be compared index by index.
        QImage whole(canvas * dpr, QImage::Format_Alpha8);
        whole.fill(0);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.fillPath(Drawing::continuousRoundedRect(card.translated(style.offset), radius), QColor(0, 0, 0, 255));
        }
        Drawing::blur(whole, Drawing::sigmaForRadius(style.radius) * dpr);
        int worst = 0;
        // The loop takes in the area beneath the card too, so the shadow has to be filled there
        // and not just around the edges.
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, qAbs(qAlpha(sliced.pixel(x, y)) - int(whole.constScanLine(y)[x])));
        QVERIFY2(worst <= 6, qPrintable(QString::number(worst)));
        QCOMPARE(Shadows::bounds(card, style), card.translated(0, 4).adjusted(-margin, -margin, margin, margin));
    }

    // A shadow drawn under a scale (a hovered tile grows by 1.045) is as smooth as one drawn
    // without: no line where two slices meet, at ratio 1 or 2.
    void scaledShadowHasNoSeams_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("ratio 1") << qreal(1);
        QTest::newRow("ratio 2") << qreal(2);
    }
    void scaledShadowHasNoSeams()
    {
        QFETCH(qreal, dpr);
        const ShadowStyle style { QColor(0, 0, 0, 255), 10, QPointF(0, 6) };
        const QRectF tile(40, 40, 84, 104);
        QImage image((QSizeF(170, 200) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // Scales about the tile's centre and shifts it: (82, 92) lands on (82.3, 90). The
            // fraction and the factor keep slice edges off whole pixels, where a seam would show.
            p.translate(tile.center() + QPointF(0.3, -2));
            p.scale(1.045, 1.045);
            p.translate(-tile.center());
            Shadows::drawRoundedRect(p, tile, 18, style);
        }
        // Along a column and a row through the middle, the shadow's alpha changes smoothly.
        const auto worstBump = [&](auto alphaAt, int count) {
            int worst = 0;
            for (int i = 1; i + 1 < count; ++i)
                worst = std::max(worst, qAbs(2 * alphaAt(i) - alphaAt(i - 1) - alphaAt(i + 1)));
            return worst;
        };
        // pixel() counts stored pixels, so the logical centre is multiplied by the ratio: x = 82
        // becomes 164 at ratio 2.
        const int midX = int(tile.center().x() * dpr);
        const int midY = int(tile.center().y() * dpr);
        const int column = worstBump([&](int y) { return qAlpha(image.pixel(midX, y)); }, image.height());
        const int row = worstBump([&](int x) { return qAlpha(image.pixel(x, midY)); }, image.width());
        QVERIFY2(column <= 6, qPrintable(QStringLiteral("column %1").arg(column)));
        QVERIFY2(row <= 6, qPrintable(QStringLiteral("row %1").arg(row)));
    }

    void tickerRunsOnlyWithSubscribers()
    {
        FrameTicker* ticker = FrameTicker::shared(60);
        // There is one ticker per rate, shared by its users, so the check that it is idle relies
        // on no earlier subscriber being left.
        QCOMPARE(FrameTicker::shared(60), ticker);
        QVERIFY(FrameTicker::shared(30) != ticker);
        QVERIFY(!ticker->isRunning());
        int frames = 0;
        auto* receiver = new QObject;
        ticker->subscribe(receiver, [&frames](double) { ++frames; });
        QVERIFY(ticker->isRunning());
        // Waits with the event loop running, which the ticker needs in order to deliver frames.
        QTRY_VERIFY(frames >= 3);
        // A receiver that goes away unsubscribes itself; the timer stops with the last one.
        delete receiver;
        // Checked without returning to the event loop, so the deletion itself must unsubscribe.
        QCOMPARE(ticker->subscriberCount(), 0);
        QVERIFY(!ticker->isRunning());

        // Frames carry the shared clock; a callback may unsubscribe another mid-frame.
        MotionClock::pin(42);
        QObject a, b;
        QList<double> times;
        // Each callback removes both subscribers, so whichever runs first must keep the other from
        // running in the same frame. That leaves a single 42 in the list whatever the order; a
        // second entry would mean a removed callback was still called.
        ticker->subscribe(&a, [&](double t) {
            times << t;
            ticker->unsubscribe(&b);
            ticker->unsubscribe(&a);
        });
        ticker->subscribe(&b, [&](double t) {
            times << t;
            ticker->unsubscribe(&a);
            ticker->unsubscribe(&b);
        });
        QTRY_VERIFY(!ticker->isRunning());
        QCOMPARE(times, QList<double> { 42 });
        // Lets the clock run again; otherwise now() would still return the pinned 42 here and in
        // later tests.
        MotionClock::pin(std::nullopt);
        const double now = MotionClock::now();
        // 2001-01-01 is the epoch: today is some 26 years of seconds after it.
        QVERIFY(now > 7e8 && now < 2e9);
    }

    void appearanceFollowsTheWindowColour()
    {
        Appearance* look = Appearance::instance();
        // With no override the palette decides. The spy is attached afterwards, so that this call
        // adds nothing to the count.
        look->setOverride(std::nullopt);
        QSignalSpy changed(look, &Appearance::changed);
        QApplication::setPalette(Appearance::standardPalette(true));
        QVERIFY(look->isDark());
        QApplication::setPalette(Appearance::standardPalette(false));
        QVERIFY(!look->isDark());
        QCOMPARE(changed.count(), 2);
        // The palette is light at this point, so a dark answer shows that the override wins over
        // it.
        look->setOverride(true);
        QVERIFY(look->isDark());
        QCOMPARE(look->color(SystemColor::Blue), QColor(10, 132, 255));
        QCOMPARE(look->tint(ThemeTint::Graphite), QColor(152, 152, 157));
        look->setOverride(false);
        QCOMPARE(look->color(SystemColor::Blue), QColor(0, 122, 255));
        QCOMPARE(Appearance::tintColor(ThemeTint::Blue, false), ThemeTints::color(ThemeTint::Blue));
        // The instance outlives this test, so the override must not stay behind.
        look->setOverride(std::nullopt);
    }

    void kdeAnimationFactor_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Packs an optional yes or no into one number, so that "no answer" stays distinct from
        // "no". A factor of 0 means reduced motion, 0.5 still animates, and a missing or
        // unreadable factor gives no answer.
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        QTest::newRow("off") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << 1;
        QTest::newRow("slow") << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n") << 0;
        QTest::newRow("absent") << QByteArray("[General]\nColorScheme=Breeze\n") << -1;
        QTest::newRow("garbage") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << -1;
    }
    void kdeAnimationFactor()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QFile kdeglobals(dir.filePath("kdeglobals"));
        QVERIFY(kdeglobals.open(QIODevice::WriteOnly));
        kdeglobals.write(file);
        // Closing flushes the buffered text; the function under test opens the file by name and
        // could otherwise find it empty.
        kdeglobals.close();
        const auto answer = MotionPreference::kdeReducesMotion(kdeglobals.fileName());
        QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
        // The ! tests the optional itself: a missing file must give no answer, which is not the
        // same as the answer false.
        QVERIFY(!MotionPreference::kdeReducesMotion(dir.filePath("missing")));
    }

    void reduceMotionFromTheEnvironment()
    {
        qputenv("CUBBYHOLD_REDUCE_MOTION", "1");
        MotionPreference reduced;
        QVERIFY(reduced.reduceMotion());
        // The variable changes before the second object is built, and each object is asked while
        // its own value is still set.
        qputenv("CUBBYHOLD_REDUCE_MOTION", "0");
        MotionPreference full;
        QVERIFY(!full.reduceMotion());
        qunsetenv("CUBBYHOLD_REDUCE_MOTION");
        // This object last answered false, so overriding it with true is a real change and must
        // signal exactly once.
        QSignalSpy changed(&full, &MotionPreference::reduceMotionChanged);
        full.setOverride(true);
        QVERIFY(full.reduceMotion());
        QCOMPARE(changed.count(), 1);
    }
};

// Supplies main(), with the application object that palettes and fonts need, and runs the private
// slots. The include after it is required because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same file.
QTEST_MAIN(tst_DrawingKit)
#include "tst_DrawingKit.moc"
