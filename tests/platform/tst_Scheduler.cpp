/*
 * Checks TimerScheduler and the ScheduledTask handles it gives out, with real timers and a running
 * event loop. after() takes a delay, a context object and an action; the handle tells whether the
 * task is pending or cancelled and can call it off. The tests wait by running the event loop,
 * since no action can fire without it.
 */
#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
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
        // The bound is 10 ms below the delay because timers may fire slightly early; Qt's coarse
        // timers are allowed 5 %, which is 6 ms of 120.
        QVERIFY(clock.elapsed() >= 110);
        QVERIFY(scheduler.now() - start >= std::chrono::milliseconds(110));
        QVERIFY(!task.isPending());
        // A task that has run is neither pending nor cancelled, so isPending() alone does not tell
        // how it ended.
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
        // Destroying the context before the 20 ms are over must drop the task, although nobody
        // cancelled it.
        owner.reset();
        bool unowned = false;
        // Due 20 ms after the other two, so once it has run they have had their chance. It also
        // shows that a task needs neither a context nor a kept handle.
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
        // A default-made handle refers to no task: it tests false, and cancelling it does nothing.
        QVERIFY(!ScheduledTask());
        ScheduledTask().cancel();
    }

    // A still program must not wake for waits it called off: the timer behind a task stops
    // with it, not only its action.
    void aCancelledTaskWakesNothing()
    {
        // Nothing else in this test program runs a timer: any timer event is the task's.
        struct TimerEvents : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Timer)
                    ++count;
                // Returning false lets the event go on to its receiver; the filter only counts.
                return false;
            }
        } timerEvents;
        QObject context;
        // A filter on the application object sees the events of every object in the main thread,
        // so the timer is caught whichever object owns it.
        QCoreApplication::instance()->installEventFilter(&timerEvents);
        TimerScheduler scheduler;
        bool ran = false;
        ScheduledTask task = scheduler.after(std::chrono::milliseconds(30), &context, [&ran] { ran = true; });
        task.cancel();
        task.cancel(); // twice is the same
        QTest::qWait(120);
        QCOMPARE(timerEvents.count, 0);
        QVERIFY(!ran);

        // One that ran leaves no timer behind either.
        scheduler.after(std::chrono::milliseconds(10), &context, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
        // An object released with deleteLater() lives on until its deferred delete is handled.
        // Forcing that here keeps a timer already on its way out from being counted as left
        // behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(context.findChildren<QTimer*>().isEmpty());
        QCoreApplication::instance()->removeEventFilter(&timerEvents);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_Scheduler.moc"
