/*
 * Checks a spring that moves from 0 towards 1 against a numeric integration of the same equation,
 * then its overshoot and settling time, and last how animation contexts set the current spring for
 * a scope. integrate() takes only the response and damping from the spring and calls none of its
 * methods, so the expected values stand on their own. The settling test in turn judges
 * settlingDuration() by value() and velocity().
 */
#include "model/AnimationContext.h"
#include "model/Spring.h"

#include <QTest>
#include <cmath>
#include <numbers>

namespace {

// The oscillator x'' = ω²(1 − x) − 2ζω x' integrated step by step (RK4), as an
// independent account of where the spring should be.
struct Integrated {
    double position = 0;
    double velocity = 0;
};

Integrated integrate(const Spring& spring, double until, double initialVelocity)
{
    // The response is the period of the undamped swing in seconds: 0.5 gives ω = 2π / 0.5 ≈ 12.57.
    const double omega = 2 * std::numbers::pi / spring.response;
    const double zeta = spring.dampingFraction;
    auto acceleration = [&](double x, double v) { return omega * omega * (1 - x) - 2 * zeta * omega * v; };
    Integrated s { 0, initialVelocity };
    const double h = 1e-5;
    // Stopping half a step early keeps rounding in the summed t from adding a step too many: 0.05
    // takes 5000 steps.
    for (double t = 0; t < until - h / 2; t += h) {
        const double k1x = s.velocity, k1v = acceleration(s.position, s.velocity);
        // k2x is both the slope of the position and the velocity at the trial point, so it must be
        // worked out before k2v uses it; the next two lines do the same.
        const double k2x = s.velocity + h / 2 * k1v, k2v = acceleration(s.position + h / 2 * k1x, k2x);
        const double k3x = s.velocity + h / 2 * k2v, k3v = acceleration(s.position + h / 2 * k2x, k3x);
        const double k4x = s.velocity + h * k3v, k4v = acceleration(s.position + h * k3x, k4x);
        s.position += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        s.velocity += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return s;
}

} // namespace

class TestSpring : public QObject {
    Q_OBJECT

private slots:
    void followsTheOscillator_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("initialVelocity");
        // Below, at and above a damping of 1 the solution takes a different form, so the rows
        // cover all three, from rest and with a starting velocity.
        QTest::newRow("bouncy 0.55/0.75") << 0.55 << 0.75 << 0.0;
        QTest::newRow("tour 0.5/0.85") << 0.5 << 0.85 << 0.0;
        QTest::newRow("critical 0.5/1.0") << 0.5 << 1.0 << 0.0;
        QTest::newRow("overdamped 0.3/1.6") << 0.3 << 1.6 << 0.0;
        QTest::newRow("thrown 0.4/0.8") << 0.4 << 0.8 << 3.0;
        QTest::newRow("thrown back, critical") << 0.4 << 1.0 << -2.0;
        QTest::newRow("thrown, overdamped") << 0.4 << 1.4 << 5.0;
    }
    void followsTheOscillator()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(double, initialVelocity);
        const Spring spring { response, damping };
        for (double t : { 0.05, 0.1, 0.2, 0.35, 0.6, 1.0 }) {
            const Integrated expected = integrate(spring, t, initialVelocity);
            QVERIFY2(std::abs(spring.value(t, initialVelocity) - expected.position) < 1e-6, qPrintable(QString::number(t)));
            QVERIFY2(std::abs(spring.velocity(t, initialVelocity) - expected.velocity) < 1e-5, qPrintable(QString::number(t)));
        }
        // QCOMPARE's tolerance is relative and shrinks to nothing at zero, so the start must be
        // exactly 0 whatever the initial velocity.
        QCOMPARE(spring.value(0, initialVelocity), 0.0);
    }

    void overshootsOnlyWhenUnderdamped()
    {
        auto peak = [](const Spring& spring) {
            double highest = 0;
            for (double t = 0; t < 3; t += 0.001)
                highest = std::max(highest, spring.value(t));
            return highest;
        };
        // The first peak is at 1 + exp(−π · 0.6 / 0.8) ≈ 1.095, well clear of 1.05.
        QVERIFY(peak(Spring { 0.5, 0.6 }) > 1.05);
        QVERIFY(peak(Spring { 0.5, 1.0 }) <= 1.0);
        QVERIFY(peak(Spring { 0.5, 1.5 }) <= 1.0);
    }

    void settlesWithinAThousandth_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::newRow("0.5/0.85") << 0.5 << 0.85;
        QTest::newRow("0.5/1.0") << 0.5 << 1.0;
        QTest::newRow("0.2/0.85") << 0.2 << 0.85;
        QTest::newRow("0.6/0.5") << 0.6 << 0.5;
        QTest::newRow("0.3/2.0") << 0.3 << 2.0;
    }
    void settlesWithinAThousandth()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        const Spring spring { response, damping };
        const double duration = spring.settlingDuration();
        QVERIFY(duration > 0);
        QVERIFY(duration < 10 * response);
        // From then on it stays settled.
        for (double t = duration; t < duration + 5 * response; t += 0.0005) {
            // Both checks are needed: a swinging spring passes through 1 at speed, where the
            // distance alone would look settled.
            QVERIFY(std::abs(1 - spring.value(t)) < Spring::settleThreshold);
            QVERIFY(std::abs(spring.velocity(t)) < Spring::settleThreshold);
        }
        // Just before, it was still moving.
        const double before = duration - 0.002;
        // This catches a duration that is too long. Half the threshold allows for the decay within
        // those two milliseconds, and one of the two values is enough, as either can keep the
        // spring unsettled.
        QVERIFY(std::abs(1 - spring.value(before)) >= Spring::settleThreshold * 0.5
            || std::abs(spring.velocity(before)) >= Spring::settleThreshold * 0.5);
    }

    void aCriticalSpringSettlesFasterWithAShorterResponse()
    {
        const Spring quick { 0.2, 1.0 };
        const Spring slow { 0.5, 1.0 };
        // Without damping the swing does not die down, so the duration is the cap.
        const Spring undamped { 0.5, 0.0 };
        QVERIFY(quick.settlingDuration() < slow.settlingDuration());
        QCOMPARE(undamped.settlingDuration(), Spring::longestDuration);
    }

    void contextsNestAndRestore()
    {
        QCOMPARE(AnimationContext::current(), std::nullopt);
        {
            AnimationContext outer(Spring { 0.5, 1.0 });
            QCOMPARE(AnimationContext::current(), std::optional<Spring>(Spring { 0.5, 1.0 }));
            {
                // An explicit nullopt hides the outer spring and does not fall through to it.
                AnimationContext still(std::nullopt);
                QCOMPARE(AnimationContext::current(), std::nullopt);
                {
                    AnimationContext inner(Spring { 0.3, 0.8 });
                    QCOMPARE(AnimationContext::current(), std::optional<Spring>(Spring { 0.3, 0.8 }));
                }
                QCOMPARE(AnimationContext::current(), std::nullopt);
            }
            // Leaving the scope brings back the outer spring, not an empty context.
            QCOMPARE(AnimationContext::current(), std::optional<Spring>(Spring { 0.5, 1.0 }));
        }
        QCOMPARE(AnimationContext::current(), std::nullopt);
    }
};

QTEST_MAIN(TestSpring)
#include "tst_Spring.moc"
