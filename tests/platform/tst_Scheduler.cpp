#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

// The real clock, once at real lengths.
class TestScheduler : public QObject {
    Q_OBJECT

private slots:
    void runsAfterTheDelay()
    {
        TimerScheduler scheduler;
        const auto start = scheduler.now();
        QElapsedTimer clock;
        clock.start();
        bool ran = false;
        const ScheduledTask task = scheduler.after(std::chrono::milliseconds(120), this, [&ran] { ran = true; });
        QVERIFY(task.isPending());
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        QVERIFY(clock.elapsed() >= 110);
        QVERIFY(scheduler.now() - start >= std::chrono::milliseconds(110));
        QVERIFY(!task.isPending());
        QVERIFY(!task.isCancelled());
    }

    void cancelledOrOrphanedTasksNeverRun()
    {
        TimerScheduler scheduler;
        int runs = 0;
        ScheduledTask cancelled = scheduler.after(std::chrono::milliseconds(20), this, [&runs] { ++runs; });
        cancelled.cancel();
        QVERIFY(cancelled.isCancelled());
        QVERIFY(!cancelled.isPending());
        auto owner = std::make_unique<QObject>();
        scheduler.after(std::chrono::milliseconds(20), owner.get(), [&runs] { ++runs; });
        owner.reset();
        bool unowned = false;
        scheduler.after(std::chrono::milliseconds(40), nullptr, [&unowned] { unowned = true; });
        QTRY_VERIFY(unowned);
        QCOMPARE(runs, 0);
    }

    void copiesShareOneTask()
    {
        TimerScheduler scheduler;
        bool ran = false;
        const ScheduledTask task = scheduler.after(std::chrono::milliseconds(20), this, [&ran] { ran = true; });
        ScheduledTask copy = task;
        QVERIFY(copy == task);
        copy.cancel();
        QVERIFY(task.isCancelled());
        QTest::qWait(60);
        QVERIFY(!ran);
        QVERIFY(!ScheduledTask());
        ScheduledTask().cancel();
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_Scheduler.moc"
