// The frames of the panel's open, close and refit animations.
#include "shell/PanelMotion.h"

#include <QTest>

using namespace PanelMotion;

// Samples the panel's animations at chosen times and compares the frames with expected poses,
// without a window or a running clock. The spring checks come first because the opening moves on
// springs: they cover rest, start slope and overshoot. The opening, closing and easing checks then
// look mainly at end points, at times outside the range and at the shape between. Qt Test runs a
// slot with a matching _data slot once per row; the rows share no state.
class TestPanelMotion : public QObject {
    Q_OBJECT

private slots:
    void springs_data()
    {
        QTest::addColumn<double>("stiffness");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("minSettle");
        QTest::addColumn<double>("maxSettle");
        // The damping fraction each spring is, worked out by hand once: damping / (2 √stiffness).
        QTest::addColumn<double>("dampingFraction");
        QTest::newRow("bloom") << bloomSpring.stiffness << bloomSpring.damping << bloomSpring.initialVelocity << 0.45
                               << 0.9 << 0.6708203932499369;
        QTest::newRow("lift") << liftSpring.stiffness << liftSpring.damping << liftSpring.initialVelocity << 0.4
                              << 0.9 << 0.7267220926874316;
        QTest::newRow("critically damped") << 100.0 << 20.0 << 0.0 << 0.5 << 1.5 << 1.0;
        // Fraction 40 / (2 × √100) = 2. The slower of its two decay rates is only 20 − √300 ≈ 2.7
        // per second, so it creeps to rest and needs the widest upper limit.
        QTest::newRow("overdamped") << 100.0 << 40.0 << 0.0 << 0.5 << 3.0 << 2.0;
    }

    void springs()
    {
        QFETCH(double, stiffness);
        QFETCH(double, damping);
        QFETCH(double, velocity);
        QFETCH(double, minSettle);
        QFETCH(double, maxSettle);
        QFETCH(double, dampingFraction);
        const PhysicalSpring spring { 1, stiffness, damping, velocity };
        QCOMPARE(spring.value(0), 0.0);
        const double settle = spring.settlingDuration();
        QVERIFY2(settle >= minSettle && settle <= maxSettle, qPrintable(QString::number(settle)));
        // From the settling time on it stays at rest.
        for (double t = settle; t < settle + 1; t += 0.01)
            QVERIFY2(qAbs(spring.value(t) - 1) <= 0.0011, qPrintable(QString::number(t)));
        // The same spring told by response and damping fraction.
        QVERIFY2(qAbs(spring.spring().dampingFraction - dampingFraction) < 1e-12,
            qPrintable(QString::number(spring.spring().dampingFraction, 'g', 17)));
        // The initial velocity shows in the first step.
        const double step = 0.001;
        // From rest, the pull alone adds about stiffness × step / 2 to this slope, 0.05 for a
        // stiffness of 100, hence the tolerance of 0.5 instead of an exact match.
        const double slope = spring.value(step) / step;
        QVERIFY2(qAbs(slope - velocity) < 0.5, qPrintable(QString::number(slope)));
    }

    void bloomOvershootsALittle()
    {
        // With no initial velocity, a fraction of 0.67 peaks about 6 % above 1, which lies between
        // the two limits below.
        double highest = 0;
        for (double t = 0; t < 1; t += 0.002)
            highest = std::max(highest, bloomSpring.value(t));
        // Under-damped (about 0.67 of critical): it passes 1 but not by much.
        QVERIFY(highest > 1.01);
        QVERIFY(highest < 1.1);
    }

    void openFrames()
    {
        const Frame start = openFrame(0, false, -18);
        QCOMPARE(start.opacity, 0.0);
        QCOMPARE(start.scale, bloomFrom);
        QCOMPARE(start.translationY, -18.0);
        const Frame faded = openFrame(fadeInSeconds, false, -18);
        QCOMPARE(faded.opacity, 1.0);
        QVERIFY(faded.scale < 1.05);
        // The last frame has to be exactly at rest: a spring value merely within the settling
        // tolerance would fail these comparisons. The offset is 18 here, so both signs are seen to
        // end at 0.
        const Frame end = openFrame(openSeconds(false), false, 18);
        QCOMPARE(end.opacity, 1.0);
        QCOMPARE(end.scale, 1.0);
        QCOMPARE(end.translationY, 0.0);
        QVERIFY(openSeconds(false) > 0.4 && openSeconds(false) < 0.9);
    }

    void reducedMotionOnlyFades()
    {
        QCOMPARE(openSeconds(true), reducedFadeInSeconds);
        for (double t = 0; t <= reducedFadeInSeconds; t += 0.01) {
            const Frame frame = openFrame(t, true, -18);
            QCOMPARE(frame.scale, 1.0);
            QCOMPARE(frame.translationY, 0.0);
        }
        QCOMPARE(openFrame(0, true, -18).opacity, 0.0);
        // Asked for separately, since the loop's summed steps of 0.01 may miss the exact end.
        QCOMPARE(openFrame(reducedFadeInSeconds, true, -18).opacity, 1.0);
        // Slower than the full fade: 0.18 s against 0.16 s.
        QVERIFY(openFrame(0.08, true, -18).opacity < openFrame(0.08, false, -18).opacity);
    }

    void closeFrames()
    {
        QCOMPARE(closeFrame(0).opacity, 1.0);
        QCOMPARE(closeFrame(0).scale, 1.0);
        QCOMPARE(closeFrame(closeSeconds).opacity, 0.0);
        QCOMPARE(closeFrame(closeSeconds).scale, shrinkTo);
        // A time past the end keeps the final scale.
        QCOMPARE(closeFrame(1).scale, shrinkTo);
        // Ease-in: slow at first.
        QVERIFY(closeFrame(closeSeconds / 2).opacity > 0.5);
    }

    void easings_data()
    {
        QTest::addColumn<int>("curve");
        QTest::newRow("ease out") << 0;
        QTest::newRow("ease in") << 1;
        QTest::newRow("ease in, ease out") << 2;
    }

    void easings()
    {
        QFETCH(int, curve);
        auto f = [curve](double p) { return curve == 0 ? easeOut(p) : curve == 1 ? easeIn(p) : easeInEaseOut(p); };
        QVERIFY(qAbs(f(0)) < 1e-9);
        QVERIFY(qAbs(f(1) - 1) < 1e-9);
        // Progress outside 0 to 1 is held at the nearer end, so a late or early tick can't
        // overshoot.
        QCOMPARE(f(-1), f(0));
        QCOMPARE(f(2), f(1));
        double last = 0;
        for (double p = 0; p <= 1; p += 0.01) {
            // Never falls back; the 1e-9 only absorbs rounding.
            QVERIFY(f(p) >= last - 1e-9);
            last = f(p);
        }
        if (curve == 0)
            QVERIFY(f(0.5) > 0.6);
        if (curve == 1)
            QVERIFY(f(0.5) < 0.4);
        if (curve == 2)
            QVERIFY(qAbs(f(0.5) - 0.5) < 1e-6);
    }
};

// No application object is created, as the tests only compute numbers.
QTEST_APPLESS_MAIN(TestPanelMotion)
#include "tst_PanelMotion.moc"
