// The kit's animated value on a pinned motion clock: it reaches its target, takes a new target
// mid-flight without a jump, and moves only where it can be seen; at rest it takes no frames. On
// the real motion clock, a step of the system's time does not stop or hurry it.
#include "kit/AnimatedValue.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"
#include "support/HandClock.h"

#include <QDateTime>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

// Seconds added to the system's time as this process reads it: the test sets the clock back or
// forward the way NTP or a person would, without touching the machine's own clock.
std::atomic<long> g_wallClockStep { 0 };

struct WallClockStep {
    explicit WallClockStep(long seconds) { g_wallClockStep = seconds; }
    ~WallClockStep() { g_wallClockStep = 0; }
};

} // namespace

// The C library's wall-clock calls, answered here for the whole process (Qt's included) so that
// they take the step; the steady clock passes through as it is.
extern "C" int clock_gettime(clockid_t clock, struct timespec* time) noexcept
{
    const int result = int(::syscall(SYS_clock_gettime, clock, time));
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        time->tv_sec += g_wallClockStep;
    return result;
}

extern "C" int gettimeofday(struct timeval* time, void* zone) noexcept
{
    const int result = int(::syscall(SYS_gettimeofday, time, zone));
    if (result == 0 && time)
        time->tv_sec += g_wallClockStep;
    return result;
}

namespace {

// A small window on screen, for a value to move in.
bool showOwner(QWidget& owner)
{
    owner.resize(40, 40);
    owner.show();
    return QTest::qWaitForWindowExposed(&owner);
}

bool framesRunning()
{
    return FrameTicker::shared(60)->isRunning();
}

// A window whose value, on every change, reads what only its own class holds.
class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(int* readsAfterDestruction)
        : m_readsAfterDestruction(readsAfterDestruction)
        , m_level(new AnimatedValue(this, 0, [this] { read(); }))
    {
        resize(40, 40);
    }
    ~Gauge() override { m_gone = true; }
    AnimatedValue* level() const { return m_level; }

private:
    void read()
    {
        if (m_gone)
            ++*m_readsAfterDestruction;
    }
    int* m_readsAfterDestruction;
    bool m_gone = false;
    AnimatedValue* m_level;
};

} // namespace

class tst_AnimatedValue : public QObject {
    Q_OBJECT

private slots:
    void init() { MotionPreference::instance()->setOverride(false); }
    void cleanup()
    {
        MotionPreference::instance()->setOverride(std::nullopt);
        MotionClock::pin(std::nullopt);
    }

    // A value moves on its spring only where it can be seen moving; either way it ends at its
    // target, says so once, and leaves the frame ticker.
    void reachesTarget_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("fade");
        QTest::addColumn<bool>("moves");
        QTest::newRow("on screen") << true << false << false << true;
        QTest::newRow("hidden") << false << false << false << false;
        QTest::newRow("motion reduced") << true << true << false << false;
        QTest::newRow("a fade, motion reduced") << true << true << true << true;
        QTest::newRow("a fade, hidden") << false << true << true << false;
    }
    void reachesTarget()
    {
        QFETCH(bool, shown);
        QFETCH(bool, reduced);
        QFETCH(bool, fade);
        QFETCH(bool, moves);
        MotionPreference::instance()->setOverride(reduced);
        HandClock clock;
        QWidget owner;
        owner.resize(40, 40);
        if (shown) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        int changes = 0;
        int finishes = 0;
        AnimatedValue number(&owner, 0, [&] { ++changes; });
        number.setMovesWhenMotionReduced(fade);
        number.setOnFinish([&] { ++finishes; });
        number.animateTo(1, Spring { 0.4, 1.0 });
        QCOMPARE(number.isAnimating(), moves);
        QCOMPARE(number.target(), 1.0);
        if (!moves) {
            QCOMPARE(number.value(), 1.0);
            QCOMPARE(changes, 1);
            QCOMPARE(finishes, 1);
            QVERIFY(!number.isTicking());
            QVERIFY(!framesRunning());
            return;
        }
        QVERIFY(number.isTicking());
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 1);
        QCOMPARE(number.value(), 0.0);
        clock.advance(0.15);
        QVERIFY(number.value() > 0.2 && number.value() < 0.95);
        QVERIFY(changes > 1);
        QCOMPARE(finishes, 0);
        clock.advance(3);
        QTRY_VERIFY(!number.isAnimating());
        QCOMPARE(number.value(), 1.0);
        QCOMPARE(number.velocity(), 0.0);
        QCOMPARE(finishes, 1);
        QVERIFY(!number.isTicking());
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 0);
        QTRY_VERIFY(!framesRunning());

        // The same target again starts nothing.
        const int before = changes;
        number.animateTo(1, Spring { 0.4, 1.0 });
        number.jumpTo(1);
        QVERIFY(!number.isTicking());
        QCOMPARE(changes - before, 1);
        QCOMPARE(finishes, 1);
    }

    // A new target mid-flight starts from where the value stands, at the speed it has.
    void retargetsContinuously()
    {
        HandClock clock;
        QWidget owner;
        QVERIFY(showOwner(owner));
        AnimatedValue number(&owner, 0);
        number.animateTo(10, Springs::tileHover);
        clock.advance(0.08);
        const qreal where = number.value();
        const qreal speed = number.velocity();
        QVERIFY(where > 0 && where < 10);
        QVERIFY(speed > 0);

        // Asked for the same target again, the motion carries on unchanged.
        number.animateTo(10, Springs::tileHover);
        QCOMPARE(number.value(), where);

        number.animateTo(-5, Springs::tileHover);
        QVERIFY(number.isAnimating());
        QCOMPARE(number.value(), where);
        QVERIFY(qAbs(number.velocity() - speed) < 1e-6 * qMax<qreal>(1, qAbs(speed)));
        // Just after, it still moves the old way: no sudden turn.
        QVERIFY(number.valueAt(clock.now + 0.005) > where);
        clock.advance(4);
        QTRY_VERIFY(!number.isAnimating());
        QCOMPARE(number.value(), -5.0);
    }

    // A launch sets off from where it is told, whatever the value was doing, with its push; read
    // once the motion would have settled, before the frame that ends it, the value is its target
    // exactly. A stop halts the value where it stands without calling back.
    void launchAndStop()
    {
        HandClock clock;
        QWidget owner;
        QVERIFY(showOwner(owner));
        int changes = 0;
        int finishes = 0;
        AnimatedValue number(&owner, 0.5, [&] { ++changes; });
        number.setOnFinish([&] { ++finishes; });
        number.animateTo(1, Springs::tileHover);
        clock.advance(0.05);

        const Spring spring { 0.35, 0.6 };
        number.launch(0, 1, spring, 2);
        QCOMPARE(number.value(), 0.0);
        QVERIFY(qAbs(number.velocity() - 2) < 1e-9);
        clock.advance(0.1);
        QVERIFY(qAbs(number.value() - spring.value(0.1, 2)) < 1e-9);
        MotionClock::pin(clock.now + spring.settlingDuration(2) + 1e-3);
        QVERIFY(number.value() == 1.0);
        QVERIFY(number.velocity() == 0.0);
        MotionClock::pin(clock.now);

        const qreal where = number.value();
        const int changesBefore = changes;
        number.stop();
        QVERIFY(!number.isAnimating());
        QVERIFY(!number.isTicking());
        clock.advance(0.1);
        QCOMPARE(number.value(), where);
        QCOMPARE(changes, changesBefore);
        QCOMPARE(finishes, 0);

        // Along a timed curve, from where it is told.
        number.launch(2, 0, AnimatedValue::Timing { 0.2, Easing::easeIn() });
        QCOMPARE(number.value(), 2.0);
        clock.advance(0.1);
        QVERIFY(number.value() > 1 && number.value() < 2);
        clock.advance(0.11);
        QTRY_VERIFY(!number.isAnimating());
        QCOMPARE(number.value(), 0.0);
        QCOMPARE(finishes, 1);
    }

    // A delayed start holds the value; hiding its owner half way puts it at its target.
    void delayAndHidingHalfWay()
    {
        HandClock clock;
        QWidget owner;
        QVERIFY(showOwner(owner));
        int finishes = 0;
        AnimatedValue number(&owner, 0);
        number.setOnFinish([&] { ++finishes; });
        number.animateTo(1, Spring { 0.8, 0.8 }, 0.08);
        clock.advance(0.07);
        QCOMPARE(number.value(), 0.0);
        clock.advance(0.2);
        QVERIFY(number.value() > 0 && number.value() < 1);
        owner.hide();
        QVERIFY(!number.isAnimating());
        QCOMPARE(number.value(), 1.0);
        QCOMPARE(finishes, 1);
        QVERIFY(!framesRunning());
    }

    // An entrance set off before its view shows keeps its course on the motion clock: read at
    // any moment it is where the spring would be, at its target once the spring has settled,
    // and it takes frames only once shown. Hidden half way it carries on instead of jumping.
    void runsWhileHidden()
    {
        HandClock clock;
        QWidget owner;
        owner.resize(40, 40);
        int finishes = 0;
        AnimatedValue number(&owner, 0);
        number.setRunsWhileHidden(true);
        number.setOnFinish([&] { ++finishes; });
        const Spring spring { 0.4, 0.8 };
        number.animateTo(1, spring, 0.05);
        QVERIFY(number.isAnimating());
        QVERIFY(!number.isTicking());
        clock.advance(0.04);
        QCOMPARE(number.value(), 0.0);
        clock.advance(0.11);
        QVERIFY(qAbs(number.value() - spring.value(0.1)) < 1e-9);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QVERIFY(number.isTicking());
        owner.hide();
        QVERIFY(number.isAnimating());
        QVERIFY(!number.isTicking());
        QCOMPARE(finishes, 0);
        clock.advance(spring.settlingDuration());
        QCOMPARE(number.value(), 1.0);
        // Shown again after it would have settled, it finishes on its first frame.
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QTRY_VERIFY(!number.isAnimating());
        QCOMPARE(finishes, 1);
        QTRY_VERIFY(!framesRunning());
    }

    // Motion reduced while a value moves: it lands on its target at once and stops ticking.
    void reducedMidFlight()
    {
        HandClock clock;
        QWidget owner;
        QVERIFY(showOwner(owner));
        qreal seen = -1;
        AnimatedValue* number = nullptr;
        number = new AnimatedValue(&owner, 0, [&] { seen = number->value(); });
        number->animateTo(1, Springs::contentSettle);
        clock.advance(0.1);
        QVERIFY(seen > 0 && seen < 1);
        MotionPreference::instance()->setOverride(true);
        QVERIFY(!number->isAnimating());
        QVERIFY(!number->isTicking());
        QCOMPARE(seen, 1.0);
        QVERIFY(!framesRunning());
    }

    // A timed curve: the value follows the curve and is at its target after the duration; a
    // fade that keeps moving with motion reduced still lands at once when its view hides.
    void timedCurve_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion not reduced") << false;
        QTest::newRow("motion reduced, a fade") << true;
    }
    void timedCurve()
    {
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        HandClock clock;
        QWidget owner;
        QVERIFY(showOwner(owner));
        int finishes = 0;
        AnimatedValue number(&owner, 0);
        number.setMovesWhenMotionReduced(true);
        number.setOnFinish([&] { ++finishes; });
        const QEasingCurve curve(QEasingCurve::OutCubic);
        number.animateTo(2, AnimatedValue::Timing { 0.5, curve });
        QVERIFY(number.isAnimating());
        clock.advance(0.25);
        QVERIFY(qAbs(number.value() - 2 * curve.valueForProgress(0.5)) < 1e-6);
        QVERIFY(number.velocity() > 0);
        QCOMPARE(finishes, 0);
        clock.advance(0.3);
        QTRY_VERIFY(!number.isAnimating());
        QCOMPARE(number.value(), 2.0);
        QCOMPARE(finishes, 1);
        QVERIFY(!number.isTicking());

        // Back, and hidden half way: at its target at once.
        number.animateTo(0, AnimatedValue::Timing { 0.5, curve });
        clock.advance(0.1);
        QVERIFY(number.value() > 0 && number.value() < 2);
        owner.hide();
        QVERIFY(!number.isAnimating());
        QCOMPARE(number.value(), 0.0);
        QVERIFY(!framesRunning());
    }

    // The system's time set back or forward mid-flight (NTP, a person setting the clock): the
    // value goes on from where it was, neither frozen until the clock catches up nor at its end.
    void wallClockStepMidFlight_data()
    {
        QTest::addColumn<long>("step");
        QTest::newRow("set back an hour") << -3600L;
        QTest::newRow("set forward an hour") << 3600L;
    }
    void wallClockStepMidFlight()
    {
        QFETCH(long, step);
        QVERIFY(!MotionClock::isPinned());
        QWidget owner;
        QVERIFY(showOwner(owner));
        AnimatedValue number(&owner, 0);
        number.animateTo(1, AnimatedValue::Timing { 60, QEasingCurve(QEasingCurve::Linear) });
        QTRY_VERIFY(number.value() > 0);
        const qreal before = number.value();
        const QDateTime wallBefore = QDateTime::currentDateTimeUtc();
        const WallClockStep stepped(step);
        QVERIFY(qAbs(wallBefore.secsTo(QDateTime::currentDateTimeUtc()) - step) < 60);
        QTest::qWait(100);
        QVERIFY2(number.value() > before && number.value() < 0.1, qPrintable(QString::number(number.value())));
        QVERIFY(number.isAnimating());
        QVERIFY(number.isTicking());
    }

    // The owner goes mid-flight, and the value with it: the ticker forgets it.
    void ownerDestroyedMidFlight()
    {
        HandClock clock;
        auto* owner = new QWidget;
        owner->resize(40, 40);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        QPointer<AnimatedValue> number = new AnimatedValue(owner, 0, [] {});
        number->animateTo(1, Springs::fade);
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 1);
        delete owner;
        QVERIFY(number.isNull());
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 0);
        clock.advance(0.1);
        QVERIFY(!framesRunning());
    }

    // ~QWidget closes a window after the window's own destructor has run; the value, stopped by
    // the close, must not call back into what is no longer there.
    void windowDestroyedMidFlight()
    {
        HandClock clock;
        int readsAfterDestruction = 0;
        auto* gauge = new Gauge(&readsAfterDestruction);
        gauge->show();
        QVERIFY(QTest::qWaitForWindowExposed(gauge));
        gauge->level()->animateTo(1, Springs::fade);
        clock.advance(0.05);
        QVERIFY(gauge->level()->isAnimating());
        delete gauge;
        QCOMPARE(readsAfterDestruction, 0);
    }
};

QTEST_MAIN(tst_AnimatedValue)
#include "tst_AnimatedValue.moc"
