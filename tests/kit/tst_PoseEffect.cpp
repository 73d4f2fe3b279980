// The pose effect's pictures, read pixel by pixel: where a pose puts a view (faded, moved, scaled
// about its anchor, blurred), what each of the four kinds of picture shows and when it is taken
// again, and what part of a tall view in a scroll area the picture in sight holds.
#include "kit/PoseEffect.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>

namespace {

using Pose = PoseEffect::Pose;

const QColor kBackdrop(255, 255, 255);
const QColor kInk(220, 30, 30);

// A plain square of one colour.
class Swatch : public QWidget {
public:
    QColor colour = kInk;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// A view many times taller than what is seen, in bands of 50 rows whose colour says the band;
// it keeps count of what it was asked to paint.
class Stripes : public QWidget {
public:
    int paints = 0;
    QRegion painted;
    using QWidget::QWidget;

    static QColor band(int y) { return QColor::fromHsv((y / 50) * 47 % 360, 255, 230); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted += event->rect();
        QPainter painter(this);
        const QRect area = event->rect();
        for (int top = area.top() / 50 * 50; top <= area.bottom(); top += 50)
            painter.fillRect(QRect(0, top, width(), 50), band(top));
    }
};

// The window drawn into an image at `ratio` device pixels per point, as the panel's own
// pictures are taken.
QImage shot(QWidget& window, qreal ratio)
{
    QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackdrop);
    window.render(&image);
    return image;
}

QColor pixel(const QImage& image, QPointF point)
{
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// What a point of the picture should show, within a tolerance.
struct Probe {
    QPointF at;
    QColor colour;
    int tolerance = 2;
};

QColor mix(const QColor& over, const QColor& under, qreal share)
{
    return QColor::fromRgbF(float(over.redF() * share + under.redF() * (1 - share)),
        float(over.greenF() * share + under.greenF() * (1 - share)),
        float(over.blueF() * share + under.blueF() * (1 - share)));
}

// A 200-point window with a 100-point swatch at (50, 50): its centre is (100, 100).
struct SwatchScene {
    QWidget window;
    Swatch* swatch = new Swatch(&window);
    Pose pose;
    PoseEffect* effect;

    explicit SwatchScene(PoseEffect::Picture kind)
        : effect(new PoseEffect(nullptr, [this](const QSizeF&) { return pose; }, kind))
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(200, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kBackdrop);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        swatch->setGeometry(50, 50, 100, 100);
        swatch->setGraphicsEffect(effect);
        window.show();
    }
};

} // namespace

Q_DECLARE_METATYPE(Pose)
Q_DECLARE_METATYPE(QList<Probe>)
Q_DECLARE_METATYPE(PoseEffect::Picture)

class tst_PoseEffect : public QObject {
    Q_OBJECT

private slots:
    // Where each part of a pose puts the view, at one and two device pixels per point.
    void poseGeometry_data()
    {
        QTest::addColumn<Pose>("pose");
        QTest::addColumn<bool>("topEdge");
        QTest::addColumn<bool>("reach");
        QTest::addColumn<QList<Probe>>("probes");
        const QColor white = kBackdrop;
        const QColor ink = kInk;

        QTest::newRow("at rest") << Pose {} << false << false
                                 << QList<Probe> { { { 53, 53 }, ink }, { { 147, 147 }, ink }, { { 47, 100 }, white },
                                        { { 153, 100 }, white } };
        QTest::newRow("faded") << Pose { .opacity = 0.4 } << false << false
                               << QList<Probe> { { { 100, 100 }, mix(ink, white, 0.4), 3 }, { { 47, 100 }, white } };
        QTest::newRow("hidden") << Pose { .opacity = 0 } << false << false
                                << QList<Probe> { { { 100, 100 }, white }, { { 53, 53 }, white } };
        // The square then spans (80, 30) to (180, 130).
        // Moved within the room it is given beyond its square.
        QTest::newRow("moved") << Pose { .offset = { 30, -20 } } << false << true
                               << QList<Probe> { { { 60, 100 }, white }, { { 100, 140 }, white }, { { 177, 33 }, ink },
                                      { { 83, 127 }, ink }, { { 77, 100 }, white } };
        // About the centre: (75, 75) to (125, 125).
        QTest::newRow("half size about the centre")
            << Pose { .scale = 0.5 } << false << false
            << QList<Probe> { { { 78, 78 }, ink }, { { 122, 122 }, ink }, { { 72, 100 }, white }, { { 100, 128 }, white },
                   { { 53, 53 }, white } };
        // The height alone: (50, 75) to (150, 125).
        QTest::newRow("half height") << Pose { .heightScale = 0.5 } << false << false
                                     << QList<Probe> { { { 53, 78 }, ink }, { { 147, 122 }, ink }, { { 100, 72 }, white },
                                            { { 100, 128 }, white } };
        // About the middle of the top edge: (75, 50) to (125, 100).
        QTest::newRow("half size about the top edge")
            << Pose { .scale = 0.5 } << true << false
            << QList<Probe> { { { 100, 53 }, ink }, { { 78, 97 }, ink }, { { 100, 103 }, white }, { { 72, 60 }, white } };
        // Moved, then scaled about where the centre went: (105, 55) to (155, 105).
        QTest::newRow("moved and scaled")
            << Pose { .scale = 0.5, .offset = { 30, -20 } } << false << true
            << QList<Probe> { { { 108, 58 }, ink }, { { 152, 102 }, ink }, { { 100, 100 }, white }, { { 130, 108 }, white } };
        // A blur softens both sides of the edge, within the room it is given.
        QTest::newRow("blurred, with room to spread")
            << Pose { .blurRadius = 12 } << false << true
            << QList<Probe> { { { 100, 100 }, ink }, { { 50, 100 }, mix(ink, white, 0.5), 40 },
                   { { 44, 100 }, mix(ink, white, 0.2), 25 }, { { 20, 100 }, white } };
        // Without the room, the blur fades the edge inward only.
        QTest::newRow("blurred, in its own square")
            << Pose { .blurRadius = 12 } << false << false
            << QList<Probe> { { { 100, 100 }, ink }, { { 51, 100 }, mix(ink, white, 0.5), 40 }, { { 47, 100 }, white } };
    }
    void poseGeometry()
    {
        QFETCH(Pose, pose);
        QFETCH(bool, topEdge);
        QFETCH(bool, reach);
        QFETCH(QList<Probe>, probes);
        for (const qreal ratio : { 1.0, 2.0 }) {
            SwatchScene scene(PoseEffect::Picture::EachDraw);
            scene.pose = pose;
            if (topEdge)
                scene.effect->setAnchor(PoseEffect::Anchor::TopEdge);
            if (reach)
                scene.effect->setReach([](const QRectF& view) { return view.adjusted(-40, -40, 40, 40); },
                    PoseEffect::Covers::Reach);
            const QImage image = shot(scene.window, ratio);
            for (const Probe& probe : probes) {
                const QColor seen = pixel(image, probe.at);
                QVERIFY2(near(seen, probe.colour, probe.tolerance),
                    qPrintable(QStringLiteral("at %1, %2 (ratio %3): %4, not %5")
                                   .arg(probe.at.x())
                                   .arg(probe.at.y())
                                   .arg(ratio)
                                   .arg(describe(seen), describe(probe.colour))));
            }
        }
    }

    // A picture taken at each drawing follows the view; a kept one shows the view as it was at
    // the first drawing until it is dropped.
    void keptPictureUntilDropped_data()
    {
        QTest::addColumn<PoseEffect::Picture>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("each drawing") << PoseEffect::Picture::EachDraw << false;
        QTest::newRow("kept") << PoseEffect::Picture::Kept << true;
    }
    void keptPictureUntilDropped()
    {
        QFETCH(PoseEffect::Picture, kind);
        QFETCH(bool, kept);
        const QColor blue(30, 60, 220);
        SwatchScene scene(kind);
        scene.effect->setReach([](const QRectF& view) { return view.adjusted(-50, 0, 50, 0); }, PoseEffect::Covers::View);
        scene.pose.scale = 0.9;
        QVERIFY(near(pixel(shot(scene.window, 1), { 100, 100 }), kInk, 2));
        scene.swatch->colour = blue;
        scene.swatch->update();
        QVERIFY(near(pixel(shot(scene.window, 1), { 100, 100 }), kept ? kInk : blue, 2));
        // The pose still moves a kept picture.
        scene.pose.offset = { 40, 0 };
        const QImage moved = shot(scene.window, 1);
        QVERIFY(near(pixel(moved, { 52, 100 }), kBackdrop, 2));
        QVERIFY(near(pixel(moved, { 180, 100 }), kept ? kInk : blue, 2));
        scene.effect->dropPicture();
        QVERIFY(near(pixel(shot(scene.window, 1), { 100, 100 }), blue, 2));
    }

    // The blurred copy is cross-faded in by the pose's share: none leaves the edge sharp, all of
    // it softens the edge as far as the copy's radius.
    void blurredCopyByShare()
    {
        SwatchScene scene(PoseEffect::Picture::Kept);
        scene.effect->setReach([](const QRectF& view) { return view.adjusted(-30, -30, 30, 30); },
            PoseEffect::Covers::View);
        scene.effect->setBlurredCopy(16);
        scene.pose.blurredCopyShare = 0;
        QImage sharp = shot(scene.window, 2);
        QVERIFY(near(pixel(sharp, { 51, 100 }), kInk, 2));
        QVERIFY(near(pixel(sharp, { 48, 100 }), kBackdrop, 2));
        scene.pose.blurredCopyShare = 1;
        QImage soft = shot(scene.window, 2);
        QVERIFY(near(pixel(soft, { 100, 100 }), kInk, 4));
        QVERIFY2(near(pixel(soft, { 50, 100 }), mix(kInk, kBackdrop, 0.5), 45), qPrintable(describe(pixel(soft, { 50, 100 }))));
        // The copy spreads beyond the view's square into the room the reach gives.
        const QColor outside = pixel(soft, { 44, 100 });
        QVERIFY2(!near(outside, kBackdrop, 10) && !near(outside, kInk, 40), qPrintable(describe(outside)));
        QVERIFY(near(pixel(soft, { 10, 100 }), kBackdrop, 2));
        scene.pose.blurredCopyShare = 0.5;
        const QColor half = pixel(shot(scene.window, 2), { 44, 100 });
        QVERIFY2(half.green() > outside.green() && half.green() < kBackdrop.green(), qPrintable(describe(half)));
    }

    // A picture in the device's pixels: at rest the view draws itself as it would without the
    // effect; scaled, it keeps its centre and stays sharp at two pixels per point.
    void devicePicture()
    {
        SwatchScene plain(PoseEffect::Picture::EachDraw);
        plain.swatch->setGraphicsEffect(nullptr);
        SwatchScene scene(PoseEffect::Picture::Device);
        for (const qreal ratio : { 1.0, 2.0 })
            QCOMPARE(shot(scene.window, ratio), shot(plain.window, ratio));

        scene.pose.scale = 0.5;
        const QImage image = shot(scene.window, 2);
        for (const QPointF at : { QPointF(76, 76), QPointF(124, 124), QPointF(100, 100) })
            QVERIFY2(near(pixel(image, at), kInk, 2), qPrintable(describe(pixel(image, at))));
        for (const QPointF at : { QPointF(74, 100), QPointF(100, 126), QPointF(53, 53) })
            QVERIFY2(near(pixel(image, at), kBackdrop, 2), qPrintable(describe(pixel(image, at))));
        // The edge falls between two device pixels: one is the square's, the next the window's.
        QVERIFY(near(image.pixelColor(150, 200), kInk, 2));
        QVERIFY(near(image.pixelColor(149, 200), kBackdrop, 2));
    }

    // A tall view in a scroll area, scrolled to row 1000 of 3000: the picture in sight holds what
    // the window shows and what the motion's ends bring into it, and the pose moves and scales
    // it about the view's own anchor.
    void inSightGeometry_data()
    {
        QTest::addColumn<Pose>("pose");
        QTest::addColumn<bool>("topEdge");
        QTest::addColumn<int>("seenAt"); // a row of the scroll area
        QTest::addColumn<int>("shows"); // the row of the view drawn there
        QTest::newRow("at rest") << Pose {} << false << 25 << 1025;
        QTest::newRow("moved up") << Pose { .offset = { 0, -60 } } << false << 25 << 1085;
        // Further than any slack kept around the part in sight: the ends bring those rows in.
        QTest::newRow("moved down far") << Pose { .offset = { 0, 300 } } << false << 25 << 725;
        // About the view's centre, row 1500, far below what is seen.
        QTest::newRow("half size about the view's centre") << Pose { .scale = 0.5 } << false << 35 << 570;
        QTest::newRow("half size about the top edge") << Pose { .scale = 0.5 } << true << 35 << 2070;
        QTest::newRow("double size about the view's centre") << Pose { .scale = 2 } << false << 30 << 1265;
    }
    void inSightGeometry()
    {
        QFETCH(Pose, pose);
        QFETCH(bool, topEdge);
        QFETCH(int, seenAt);
        QFETCH(int, shows);
        for (const qreal ratio : { 1.0, 2.0 }) {
            InSightScene scene;
            scene.pose = pose;
            scene.effect->setEnds([&scene] { return QList<Pose> { Pose {}, scene.pose }; });
            if (topEdge)
                scene.effect->setAnchor(PoseEffect::Anchor::TopEdge);
            const QImage image = shot(scene.area, ratio);
            const QColor seen = pixel(image, { 100, qreal(seenAt) });
            QVERIFY2(near(seen, Stripes::band(shows), 3),
                qPrintable(QStringLiteral("ratio %1: %2, the band of row %3 is %4")
                               .arg(ratio)
                               .arg(describe(seen))
                               .arg(shows)
                               .arg(describe(Stripes::band(shows)))));
        }
    }

    // Only what can be seen is painted into the picture, and the picture is kept while it still
    // covers what the pose needs: a motion's frames do not paint the view again.
    void inSightPictureTakenOnlyWhenNeeded()
    {
        InSightScene scene;
        QVERIFY(near(pixel(shot(scene.area, 1), { 100, 25 }), Stripes::band(1025), 3));
        QVERIFY(scene.view->paints > 0);
        const QRect bounds = scene.view->painted.boundingRect();
        QVERIFY(bounds.contains(QRect(0, 1000, 200, 200)));
        QVERIFY2(bounds.height() < 1000, qPrintable(QString::number(bounds.height())));

        const int taken = scene.view->paints;
        scene.pose.offset = { 0, -100 };
        QVERIFY(near(pixel(shot(scene.area, 1), { 100, 25 }), Stripes::band(1125), 3));
        scene.pose.offset = { 0, 60 };
        QVERIFY(near(pixel(shot(scene.area, 1), { 100, 25 }), Stripes::band(965), 3));
        QCOMPARE(scene.view->paints, taken);

        // Scrolled out of what the picture holds: taken again, of the new part.
        scene.pose.offset = {};
        scene.area.verticalScrollBar()->setValue(2000);
        QVERIFY(near(pixel(shot(scene.area, 1), { 100, 25 }), Stripes::band(2025), 3));
        QVERIFY(scene.view->paints > taken);

        // Taken ahead of the first frame, and that frame paints nothing more.
        scene.effect->dropPicture();
        scene.effect->preparePicture();
        const int prepared = scene.view->paints;
        QVERIFY(prepared > taken);
        QVERIFY(near(pixel(shot(scene.area, 1), { 100, 25 }), Stripes::band(2025), 3));
        QCOMPARE(scene.view->paints, prepared);
    }

private:
    // A 200-point scroll area on a 3000-row view, scrolled to row 1000; its own backdrop grey.
    struct InSightScene {
        QScrollArea area;
        Stripes* view = new Stripes;
        Pose pose;
        PoseEffect* effect;

        InSightScene()
        {
            area.setAttribute(Qt::WA_DontShowOnScreen);
            area.setFrameShape(QFrame::NoFrame);
            area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            QPalette palette = area.palette();
            palette.setColor(QPalette::Window, QColor(128, 128, 128));
            area.viewport()->setPalette(palette);
            area.viewport()->setAutoFillBackground(true);
            view->resize(200, 3000);
            area.setWidget(view);
            area.resize(200, 200);
            effect = new PoseEffect(view, [this](const QSizeF&) { return pose; }, PoseEffect::Picture::InSight);
            view->setGraphicsEffect(effect);
            area.show();
            area.verticalScrollBar()->setValue(1000);
        }
    };
};

QTEST_MAIN(tst_PoseEffect)
#include "tst_PoseEffect.moc"
