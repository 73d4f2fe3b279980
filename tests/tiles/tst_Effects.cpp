#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"
#include "support/HandClock.h"
#include "tiles/AuroraBackground.h"
#include "tiles/CrossFade.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/IntelligenceText.h"
#include "tiles/Levitate.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/SparkleBurst.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Lets the event loop run for a while (the effects' timers fire on it).
int paintsDuring(QWidget* widget, int milliseconds)
{
    QCoreApplication::processEvents();
    PaintCounter counter(widget);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return counter.count;
}

} // namespace

class tst_Effects : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        MotionPreference::instance()->setOverride(false);
        MotionClock::pin(std::nullopt);
    }

    void palette()
    {
        const QList<QColor>& colors = IntelligenceGlow::palette();
        QCOMPARE(colors.size(), 7);
        QCOMPARE(colors.first(), colors.last());
        QCOMPARE(colors[2], QColor::fromRgbF(1.0f, 0.38f, 0.67f));
        // The gradient turns 110° a second: the colour at 110° one second on is the one at 0°.
        QCOMPARE(IntelligenceGlow::colorAt(110, 1.0), IntelligenceGlow::colorAt(0, 0.0));
        QCOMPARE(IntelligenceGlow::colorAt(0, 0.0), colors.first());
    }

    // The continuous effects paint frames while they run, and none at all while inactive, while
    // motion is reduced (glow and aurora) or while hidden — and their shared timer stops.
    void stillEffectsPaintNothing_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::newRow("glow") << "glow";
        QTest::newRow("aurora") << "aurora";
        QTest::newRow("text") << "text";
    }
    void stillEffectsPaintNothing()
    {
        QFETCH(QString, effect);
        QWidget window;
        window.resize(480, 320);
        QWidget* widget = nullptr;
        std::function<void(bool)> setRunning;
        if (effect == "glow") {
            auto* glow = new IntelligenceGlow(&window);
            glow->setCornerRadius(16);
            setRunning = [glow](bool on) {
                glow->setActive(on);
                glow->finishFade();
            };
            widget = glow;
        } else if (effect == "aurora") {
            auto* aurora = new AuroraBackground(&window);
            setRunning = [aurora](bool on) { aurora->setActive(on); };
            widget = aurora;
        } else {
            auto* text = new IntelligenceText(QStringLiteral("Sorting"), &window);
            setRunning = [text](bool on) { text->setAnimating(on); };
            widget = text;
        }
        widget->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The aurora draws anew only what has drifted visibly, which takes many seconds: its
        // clock runs fast here.
        double clockNow = 1000;
        QTimer fastClock;
        connect(&fastClock, &QTimer::timeout, this, [&clockNow] { MotionClock::pin(clockNow += 20); });
        auto unpin = qScopeGuard([] { MotionClock::pin(std::nullopt); });
        if (effect == "aurora") {
            MotionClock::pin(clockNow);
            fastClock.start(100);
        }

        setRunning(true);
        // The aurora's frames come once a second, the others' many times.
        const bool slow = effect == "aurora";
        QVERIFY2(paintsDuring(widget, slow ? 2600 : 400) >= (slow ? 2 : 4), "a running effect paints frames");

        setRunning(false);
        QCOMPARE(paintsDuring(widget, 1000), 0);
        for (const int rate : { 60, 30, AuroraBackground::kFramesPerSecond }) {
            QCOMPARE(FrameTicker::shared(rate)->subscriberCount(), 0);
            QVERIFY(!FrameTicker::shared(rate)->isRunning());
        }

        // Hidden while active: no frames either, and they come back when shown again.
        setRunning(true);
        window.hide();
        QCOMPARE(paintsDuring(widget, 300), 0);
        QVERIFY(!FrameTicker::shared(60)->isRunning() && !FrameTicker::shared(30)->isRunning()
            && !FrameTicker::shared(AuroraBackground::kFramesPerSecond)->isRunning());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(paintsDuring(widget, slow ? 2600 : 400) >= (slow ? 2 : 4));

        MotionPreference::instance()->setOverride(true);
        const int reduced = paintsDuring(widget, 1000);
        if (effect == "text")
            QVERIFY2(reduced >= 10, "the text does not look at the reduce-motion setting");
        else
            QCOMPARE(reduced, 0);
    }

    void glowFadesOverHalfASecond()
    {
        IntelligenceGlow glow;
        glow.resize(200, 100);
        glow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glow));
        QCOMPARE(glow.glowOpacity(), 0.0);
        glow.setActive(true);
        QTest::qWait(250);
        QVERIFY(glow.glowOpacity() > 0.1 && glow.glowOpacity() < 0.95);
        QTRY_COMPARE_WITH_TIMEOUT(glow.glowOpacity(), 1.0, 2000);
        glow.setActive(false);
        QTRY_COMPARE_WITH_TIMEOUT(glow.glowOpacity(), 0.0, 2000);
    }

    // The glow's pixels follow the turning gradient: a quarter turn later the top edge shows
    // what the right edge showed.
    void glowTurnsWithTime()
    {
        IntelligenceGlow glow;
        glow.resize(300, 300);
        glow.setActive(true);
        glow.finishFade();
        const auto sample = [&glow](double t, QPoint at) {
            MotionClock::pin(t);
            QImage image(glow.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            glow.render(&image);
            return image.pixelColor(at);
        };
        const QColor rightNow = sample(100, QPoint(299, 150));
        const QColor topLater = sample(100 + 270.0 / 110, QPoint(150, 0)); // top is 270° from the right
        QVERIFY(rightNow.alpha() > 200);
        QVERIFY2(qAbs(rightNow.red() - topLater.red()) < 12 && qAbs(rightNow.green() - topLater.green()) < 12
                && qAbs(rightNow.blue() - topLater.blue()) < 12,
            qPrintable(rightNow.name() + " vs " + topLater.name()));
        // Nothing in the middle.
        QCOMPARE(sample(100, QPoint(150, 150)).alpha(), 0);
    }

    // The glow's depth profile is the same all along the straight edges, on every side, and it
    // fades to nothing towards the middle.
    void glowProfileIsEvenAlongTheEdges()
    {
        IntelligenceGlow glow;
        glow.resize(700, 300);
        glow.setCornerRadius(20);
        glow.setActive(true);
        glow.finishFade();
        MotionClock::pin(5);
        QImage image(glow.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        glow.render(&image);
        for (const int depth : { 0, 1, 5, 13, 30, 50 }) {
            const int top = qAlpha(image.pixel(200, depth));
            QVERIFY2(top > 0, qPrintable(QString::number(depth)));
            QVERIFY(qAbs(top - qAlpha(image.pixel(500, depth))) <= 1);
            QVERIFY(qAbs(top - qAlpha(image.pixel(350, 299 - depth))) <= 1);
            QVERIFY(qAbs(top - qAlpha(image.pixel(depth, 150))) <= 1);
            QVERIFY(qAbs(top - qAlpha(image.pixel(699 - depth, 120))) <= 1);
        }
        QVERIFY(qAlpha(image.pixel(200, 1)) > qAlpha(image.pixel(200, 30)));
        QCOMPARE(qAlpha(image.pixel(350, 100)), 0);
        MotionClock::pin(std::nullopt);
    }

    void auroraMesh()
    {
        const QColor orange(255, 149, 0);
        const auto one = AuroraBackground::meshColors({ orange }, false);
        for (int i = 0; i < 9; ++i) {
            if (i == 4) {
                QCOMPARE(one[i].alpha(), 0);
                continue;
            }
            QCOMPARE(one[i].rgb(), orange.rgb());
            QVERIFY(qAbs(one[i].alphaF() - (i % 2 == 0 ? 0.9 : 0.5)) < 0.001);
        }
        const auto defaults = AuroraBackground::meshColors({}, false);
        QCOMPARE(defaults[0].rgb(), QColor(0, 122, 255).rgb()); // blue
        QCOMPARE(defaults[1].rgb(), QColor(175, 82, 222).rgb()); // purple
        QCOMPARE(defaults[2].rgb(), QColor(48, 176, 199).rgb()); // teal
        QCOMPARE(defaults[3].rgb(), QColor(0, 122, 255).rgb());

        // The edges stay on the border while the middle wanders.
        for (const double t : { 0.0, 3.3, 1234.5 }) {
            const auto p = AuroraBackground::meshPoints(t);
            QCOMPARE(p[0], QPointF(0, 0));
            QCOMPARE(p[8], QPointF(1, 1));
            QCOMPARE(p[1].y(), 0.0);
            QCOMPARE(p[3].x(), 0.0);
            QCOMPARE(p[5].x(), 1.0);
            QCOMPARE(p[7].y(), 1.0);
        }
        QCOMPARE(AuroraBackground::meshPoints(0)[4], QPointF(0.5, 0.62));

        // Rendered, a corner takes its colour and the middle stays clear.
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        AuroraBackground::renderMesh(image, one, AuroraBackground::meshPoints(0));
        QVERIFY(image.pixelColor(0, 0).alpha() > 200);
        QVERIFY(image.pixelColor(30, 24).alpha() < 20);
        QCOMPARE(AuroraBackground::washOpacity(true), 0.2);
        QCOMPARE(AuroraBackground::washOpacity(false), 0.13);
    }

    // The wash drifts so slowly that one step of the aurora's frames moves no pixel of the
    // panel by more than a couple of colour levels: faster frames would mostly repaint the
    // same picture.
    void auroraStepsAreTooSmallToSee()
    {
        const double step = 1.0 / AuroraBackground::kFramesPerSecond;
        for (const bool dark : { false, true }) {
            const auto colors = AuroraBackground::meshColors({}, dark);
            const double opacity = AuroraBackground::washOpacity(dark);
            QImage before(72, 48, QImage::Format_ARGB32_Premultiplied);
            QImage after(72, 48, QImage::Format_ARGB32_Premultiplied);
            double worst = 0;
            for (double t = 0; t < 180; t += 0.37) {
                AuroraBackground::renderMesh(before, colors, AuroraBackground::meshPoints(t));
                AuroraBackground::renderMesh(after, colors, AuroraBackground::meshPoints(t + step));
                for (int y = 0; y < before.height(); ++y) {
                    for (int x = 0; x < before.width(); ++x) {
                        const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
                        worst = std::max({ worst, opacity * qAbs(qRed(a) - qRed(b)),
                            opacity * qAbs(qGreen(a) - qGreen(b)), opacity * qAbs(qBlue(a) - qBlue(b)),
                            opacity * qAbs(qAlpha(a) - qAlpha(b)) });
                    }
                }
            }
            qInfo("worst change in one step of %.3f s (%s): %.2f levels", step, dark ? "dark" : "light", worst);
            QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        }
    }

    // A frame of the aurora draws nothing while no part of the wash drifted by a visible step
    // (everything over the wash repaints with it), and once one did, the wash whole, so that
    // every part starts again from the same moment. What it shows stays that close to the wash
    // of the moment.
    void auroraRepaintsWholeOnceAPartDrifted()
    {
        Appearance::instance()->setOverride(false);
        auto resetAppearance = qScopeGuard([] { Appearance::instance()->setOverride(std::nullopt); });
        double now = 2000;
        MotionClock::pin(now);
        auto unpin = qScopeGuard([] { MotionClock::pin(std::nullopt); });
        QWidget window;
        window.resize(480, 320);
        auto* aurora = new AuroraBackground(&window);
        aurora->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        aurora->setActive(true);
        QVERIFY(aurora->isAnimating());
        // Each of the aurora's frames finds the clock `step` further on.
        double step = 0.1;
        QObject stepper;
        FrameTicker::shared(AuroraBackground::kFramesPerSecond)->subscribe(&stepper, [&now, &step](double) {
            MotionClock::pin(now += step);
        });
        QList<QRegion> painted;
        struct Recorder : QObject {
            QList<QRegion>* regions;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    regions->append(static_cast<QPaintEvent*>(event)->region());
                return false;
            }
        } recorder;
        recorder.regions = &painted;
        aurora->installEventFilter(&recorder);
        // Past the paints of its showing and setting off.
        const double setOff = now;
        QTRY_VERIFY_WITH_TIMEOUT(now >= setOff + 0.15, 10000);
        painted.clear();

        // Four frames over which the wash drifts by less than a level draw nothing.
        const double start = now;
        QTRY_VERIFY_WITH_TIMEOUT(now >= start + 0.35, 10000);
        QStringList seen;
        for (const QRegion& region : std::as_const(painted))
            seen << QStringLiteral("%1,%2 %3×%4")
                        .arg(region.boundingRect().x())
                        .arg(region.boundingRect().y())
                        .arg(region.boundingRect().width())
                        .arg(region.boundingRect().height());
        QVERIFY2(painted.isEmpty(), qPrintable(seen.join(QStringLiteral("; "))));

        // Frames a second apart, as on the screen: once a part has drifted far enough, the
        // whole wash is drawn again.
        step = 1;
        const double drifting = now;
        QTRY_VERIFY_WITH_TIMEOUT(now >= drifting + 4, 20000);
        QVERIFY(!painted.isEmpty());
        for (const QRegion& region : std::as_const(painted))
            QCOMPARE(region, QRegion(aurora->rect()));
        FrameTicker::shared(AuroraBackground::kFramesPerSecond)->unsubscribe(&stepper);
        aurora->setActive(false);

        // What it shows is within the visible step of the wash of this moment, drawn afresh.
        const auto picture = [](AuroraBackground& widget) {
            QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            widget.render(&image);
            return image;
        };
        AuroraBackground fresh;
        fresh.resize(aurora->size());
        MotionClock::pin(now);
        const QImage expected = picture(fresh);
        const QImage shown = picture(*aurora);
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({ worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                    qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b)) });
            }
        }
        QVERIFY2(worst <= AuroraBackground::kVisibleStep, qPrintable(QString::number(worst)));
    }

    // The wash is scaled up by hand into a picture kept between frames: it must look like a
    // smooth scale, and follow the appearance and the pixel ratio.
    void auroraScalesUpSmoothly()
    {
        QImage mesh(9, 6, QImage::Format_ARGB32_Premultiplied);
        AuroraBackground::renderMesh(mesh, AuroraBackground::meshColors({}, false), AuroraBackground::meshPoints(7));
        mesh.setPixel(4, 3, qRgba(0, 0, 0, 255)); // a hard spot, where any misplaced sample shows
        const QImage expected = mesh.scaled(QSize(96, 64), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage scaled(96, 64, QImage::Format_ARGB32_Premultiplied);
        AuroraBackground::scaleUp(mesh, scaled);
        int worst = 0;
        for (int y = 0; y < scaled.height(); ++y) {
            for (int x = 0; x < scaled.width(); ++x) {
                const QRgb a = scaled.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({ worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                    qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b)) });
            }
        }
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    void auroraFollowsAppearanceAndSize()
    {
        MotionClock::pin(500);
        Appearance::instance()->setOverride(false);
        auto paint = [](AuroraBackground& aurora) {
            QImage image(aurora.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            aurora.render(&image);
            return image;
        };
        AuroraBackground aurora;
        aurora.resize(120, 80);
        const QImage light = paint(aurora);
        Appearance::instance()->setOverride(true);
        const QImage dark = paint(aurora);
        QVERIFY(dark != light);
        AuroraBackground fresh;
        fresh.resize(120, 80);
        QCOMPARE(dark, paint(fresh));
        // A step of a live resize that keeps the mesh's proportions scales the drawn mesh
        // again, into the buffer it already has, and draws what a fresh one would.
        const qint64 mesh = aurora.drawnMesh().cacheKey();
        aurora.resize(119, 80);
        fresh.resize(119, 80);
        QCOMPARE(paint(aurora), paint(fresh));
        QCOMPARE(aurora.drawnMesh().cacheKey(), mesh);
        aurora.resize(60, 90);
        fresh.resize(60, 90);
        QCOMPARE(paint(aurora), paint(fresh));
        QVERIFY(aurora.drawnMesh().cacheKey() != mesh);
        // Back to a larger size than its buffer holds.
        aurora.resize(130, 80);
        fresh.resize(130, 80);
        QCOMPARE(paint(aurora), paint(fresh));
        Appearance::instance()->setOverride(std::nullopt);
        MotionClock::pin(std::nullopt);
    }

    void textGradientSlides()
    {
        QCOMPARE(IntelligenceText::phase(0), 0.0);
        QCOMPARE(IntelligenceText::phase(5), 0.25);
        const QRectF box(10, 0, 100, 20);
        const QLinearGradient start = IntelligenceText::gradient(box, 0);
        QCOMPARE(start.start().x(), 10.0);
        QCOMPARE(start.finalStop().x(), 210.0);
        QCOMPARE(start.stops().size(), 14);
        const QLinearGradient later = IntelligenceText::gradient(box, 3); // p = 0.75
        QCOMPARE(later.start().x(), 10.0 - 150);
        QCOMPARE(later.finalStop().x(), 10.0 + 50);
    }

    void levitateSeeds()
    {
        QCOMPARE(Levitate::swingDuration(7), 1.04);
        QCOMPARE(Levitate::startDelay(7), 0.0);
        QVERIFY(qAbs(Levitate::swingDuration(6) - 0.92) < 1e-12);
        QVERIFY(qAbs(Levitate::startDelay(6) - 0.3) < 1e-12);
        // At rest before the first swing: 3 pt down, turned −1.5° (odd seeds the other way).
        QCOMPARE(Levitate::poseAt(6, 0.2), (Levitate::Pose { 3, -1.5 }));
        QCOMPARE(Levitate::poseAt(7, 0.0), (Levitate::Pose { 3, 1.5 }));
        // Seed 7 starts at once and is up after one swing; seed 6 only 0.3 s later.
        const auto up7 = Levitate::poseAt(7, 1.04);
        QVERIFY(qAbs(up7.dy + 5) < 1e-6 && qAbs(up7.degrees + 1.5) < 1e-6);
        const auto up6 = Levitate::poseAt(6, 0.3 + 0.92);
        QVERIFY(qAbs(up6.dy + 5) < 1e-6 && qAbs(up6.degrees - 1.5) < 1e-6);
        QVERIFY(Levitate::poseAt(6, 1.04).dy > -5 + 0.1); // not yet up
        // And back down after the second swing.
        QVERIFY(qAbs(Levitate::poseAt(7, 2.08).dy - 3) < 1e-6);

        QWidget owner;
        Levitate levitate(&owner, 7);
        QCOMPARE(levitate.pose(), Levitate::Pose {});
        QVERIFY(levitate.transform(QRectF(0, 0, 10, 10)).isIdentity());
        MotionClock::pin(50);
        levitate.setActive(true);
        MotionClock::pin(50 + 1.04);
        QVERIFY(qAbs(levitate.pose().dy + 5) < 1e-6);
        levitate.setActive(false);
        QCOMPARE(levitate.pose(), Levitate::Pose {});
    }

    void revealDelays()
    {
        QCOMPARE(RevealOnPresent::delayFor(10, 0.05), 0.4);
        QVERIFY(qAbs(RevealOnPresent::delayFor(3, 0.035) - 0.105) < 1e-12);
        QCOMPARE(RevealOnPresent::delayFor(0, 0.05), 0.0);
        QCOMPARE(RevealOnPresent::delayFor(-3, 0.05), 0.0);
    }

    // The entrance starts after its delay, ends fully shown with no effect left on the view, and
    // the panel hiding puts it back to hidden at once.
    void revealRunsOncePerOpening()
    {
        QWidget card;
        card.resize(120, 80);
        MotionClock::pin(10);
        RevealOnPresent reveal(&card, 10, 0.05, RevealOnPresent::Blur::On);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(reveal.progress(), 0.0);
        reveal.setPresented(true);
        QVERIFY(card.graphicsEffect());
        MotionClock::pin(10.39);
        QCOMPARE(reveal.progress(), 0.0);
        MotionClock::pin(10.5);
        QVERIFY(reveal.progress() > 0 && reveal.progress() < 1);
        MotionClock::pin(20);
        QTRY_VERIFY(reveal.isShown());
        QVERIFY(!card.graphicsEffect());
        reveal.setPresented(false);
        QCOMPARE(reveal.progress(), 0.0);
        QVERIFY(card.graphicsEffect());
        reveal.setPresented(true);
        QCOMPARE(reveal.progress(), 0.0); // the next opening plays again from its start
    }

    // The snapshot is taken as the opening gets under way, before the view's entrance has
    // begun (it waits out its delay, so its effect would draw nothing yet): it still holds the
    // view as it is, and the entrance's frames draw from it without painting the view again.
    void revealSnapshotTakenAheadHoldsTheView()
    {
        class Plain : public QWidget {
        public:
            using QWidget::QWidget;
            int paints = 0;

        protected:
            void paintEvent(QPaintEvent*) override
            {
                ++paints;
                QPainter(this).fillRect(rect(), QColor(30, 140, 60));
            }
        };
        QWidget window;
        window.resize(200, 160);
        auto* view = new Plain(&window);
        view->setGeometry(20, 20, 120, 80);
        MotionClock::pin(10);
        RevealOnPresent reveal(view, 10, 0.05, RevealOnPresent::Blur::On); // 0.4 s late
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        reveal.setPresented(true);
        view->paints = 0;
        QCoreApplication::processEvents();
        QCOMPARE(view->paints, 1); // the snapshot

        const double settled = Springs::reveal.settlingDuration();
        MotionClock::pin(10 + reveal.delay() + settled - 0.02);
        QVERIFY(view->graphicsEffect());
        const QColor seen = window.grab().toImage().pixelColor(80, 70);
        QVERIFY2(std::abs(seen.green() - 140) <= 8 && std::abs(seen.red() - 30) <= 8,
            qPrintable(seen.name()));
        QCOMPARE(view->paints, 1);
    }

    // A view far taller than the scroll area showing it (a card of hundreds of folders) enters
    // from a picture of the part that can be seen: nothing far outside it is painted, what is
    // seen is in its place, and scrolling during the entrance shows the part scrolled to.
    void revealOfATallViewTakesOnlyWhatCanBeSeen()
    {
        class Band : public QWidget {
        public:
            Band(QColor colour, QWidget* parent)
                : QWidget(parent)
                , colour(colour)
            {
            }
            QColor colour;
            int paints = 0;

        protected:
            void paintEvent(QPaintEvent*) override
            {
                ++paints;
                QPainter(this).fillRect(rect(), colour);
            }
        };
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(300, 200);
        auto* tall = new QWidget;
        tall->resize(300, 4000);
        QList<Band*> bands;
        for (int i = 0; i < 40; ++i) {
            bands << new Band(QColor::fromHsv(i * 37 % 360, 220, 120 + i * 3), tall);
            bands.last()->setGeometry(0, i * 100, 300, 100);
        }
        area.setWidget(tall);
        area.verticalScrollBar()->setValue(1000);
        MotionClock::pin(10);
        RevealOnPresent reveal(tall, 0, 0, RevealOnPresent::Blur::On);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        for (Band* band : bands)
            band->paints = 0;

        reveal.setPresented(true);
        // Just before it settles: still drawn from the picture, all but in place.
        const double settled = Springs::reveal.settlingDuration();
        MotionClock::pin(10 + settled - 0.02);
        QVERIFY(tall->graphicsEffect());
        const auto seen = [&area](int y) { return area.viewport()->grab().toImage().pixelColor(150, y); };
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
                && std::abs(a.blue() - b.blue()) <= 8;
        };
        QVERIFY(near(seen(50), bands[10]->colour));
        QVERIFY(near(seen(150), bands[11]->colour));
        for (int i = 0; i < 40; ++i) {
            if (i < 5 || i > 17)
                QVERIFY2(bands[i]->paints == 0, qPrintable(QStringLiteral("band %1 was painted").arg(i)));
        }
        QVERIFY(bands[10]->paints > 0 && bands[11]->paints > 0);

        area.verticalScrollBar()->setValue(2500);
        QVERIFY(tall->graphicsEffect());
        QVERIFY(near(seen(50), bands[25]->colour));
        QVERIFY(near(seen(150), bands[26]->colour));
        QCOMPARE(bands[5]->paints, 0);
    }

    // The cross-fade runs its 220 ms ease-in-out on the motion clock, with motion reduced too
    // (it is a fade); on a hidden owner the new look shows at once.
    void crossFade_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("on screen") << true << false;
        QTest::newRow("motion reduced") << true << true;
        QTest::newRow("hidden") << false << false;
    }
    void crossFade()
    {
        QFETCH(bool, shown);
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        HandClock clock;
        QWidget owner;
        owner.resize(40, 40);
        if (shown) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        int repaints = 0;
        CrossFade fade(&owner, [&] { ++repaints; });
        QCOMPARE(fade.oldOpacity(), 0.0);
        fade.start();
        if (!shown) {
            QCOMPARE(fade.oldOpacity(), 0.0);
            return;
        }
        QCOMPARE(fade.oldOpacity(), 1.0);
        clock.advance(CrossFade::kDurationMs / 2000.0);
        QVERIFY2(qAbs(fade.oldOpacity() - 0.5) < 0.01, qPrintable(QString::number(fade.oldOpacity())));
        const int before = repaints;
        clock.advance(CrossFade::kDurationMs / 1000.0);
        QCOMPARE(fade.oldOpacity(), 0.0);
        QTRY_VERIFY(repaints > before);
        // Started again mid-way, it begins from the old look in full.
        fade.start();
        clock.advance(0.05);
        fade.start();
        QCOMPARE(fade.oldOpacity(), 1.0);
    }

    // Each new burst view bursts once when it comes on screen; showing it again does not repeat.
    void sparkleBurstsOncePerInstance()
    {
        QWidget host;
        host.resize(200, 200);
        auto* burst = new SparkleBurst(Qt::yellow, &host);
        QVERIFY(!burst->hasBurst());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(burst->hasBurst());
        QTRY_COMPARE_WITH_TIMEOUT(burst->progress(), 1.0, 3000);
        burst->hide();
        burst->show();
        QCOMPARE(burst->progress(), 1.0);
        QVERIFY(!burst->isAnimating());
        delete burst;
        auto* again = new SparkleBurst(Qt::yellow, &host);
        again->show();
        QVERIFY(again->hasBurst());
        QVERIFY(again->isAnimating());

        const auto first = SparkleBurst::sparkle(0);
        QCOMPARE(first.pointSize, 11.0);
        QVERIFY(!first.white);
        QVERIFY(qAbs(std::hypot(first.offset.x(), first.offset.y()) - 46) < 1e-9);
        const auto second = SparkleBurst::sparkle(1);
        QCOMPARE(second.pointSize, 7.0);
        QVERIFY(second.white);
        QVERIFY(qAbs(std::hypot(second.offset.x(), second.offset.y()) - 34) < 1e-9);
    }
};

QTEST_MAIN(tst_Effects)
#include "tst_Effects.moc"
