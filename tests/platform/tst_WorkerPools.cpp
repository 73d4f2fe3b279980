#include "platform/WorkerPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool threadAlive(pid_t thread)
{
    return QDir(QStringLiteral("/proc/self/task/%1").arg(thread)).exists();
}

// A pool as the program keeps one for its whole run: idle threads would linger for 30 s.
std::unique_ptr<QThreadPool> longLivedPool(int threads)
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(30000);
    WorkerPools::add(pool.get());
    return pool;
}

} // namespace

// Each case makes and ends an application object of its own, as the program does once.
class TestWorkerPools : public QObject {
    Q_OBJECT

private slots:
    void idleFollowsEveryPool()
    {
        int argc = 1;
        char name[] = "tst_WorkerPools";
        char* argv[] = { name, nullptr };
        QCoreApplication app(argc, argv);
        const auto pool = longLivedPool(2);
        QVERIFY(WorkerPools::idle());

        QSemaphore release;
        pool->start([&release] { release.acquire(); });
        QVERIFY(!WorkerPools::idle());
        release.release();
        QTRY_VERIFY(WorkerPools::idle());

        // Qt's own pool counts too.
        QThreadPool::globalInstance()->start([&release] { release.acquire(); });
        QVERIFY(!WorkerPools::idle());
        release.release();
        QTRY_VERIFY(WorkerPools::idle());

        // A pool no longer registered does not.
        WorkerPools::remove(pool.get());
        pool->start([&release] { release.acquire(); });
        QVERIFY(WorkerPools::idle());
        release.release();
        pool->waitForDone();
    }

    // When the application object goes, work not begun is dropped, work under way ends, and
    // no thread of the pools is left running into the process's exit.
    void theirThreadsEndWithTheApplication()
    {
        std::unique_ptr<QThreadPool> pool;
        std::atomic<bool> firstEnded { false };
        std::atomic<bool> secondRan { false };
        std::atomic<pid_t> worker { 0 };
        {
            int argc = 1;
            char name[] = "tst_WorkerPools";
            char* argv[] = { name, nullptr };
            QCoreApplication app(argc, argv);
            pool = longLivedPool(1);
            QSemaphore started;
            pool->start([&] {
                worker = pid_t(::gettid());
                started.release();
                QThread::msleep(200);
                firstEnded = true;
            });
            pool->start([&secondRan] { secondRan = true; });
            started.acquire();
            QVERIFY(threadAlive(worker));
        }
        QVERIFY(firstEnded);
        QVERIFY(!secondRan);
        // Qt's threads are detached: the one waited for may take a moment more to be gone. An
        // idle thread left to itself would stay 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!threadAlive(worker), 5000);
        WorkerPools::remove(pool.get());
    }

    // Work stuck in the file system does not hold up quitting beyond the wait.
    void stuckWorkIsLeftAfterTheWait()
    {
        QSemaphore release;
        const auto pool = longLivedPool(1);
        pool->start([&release] { release.acquire(); });
        QElapsedTimer clock;
        clock.start();
        WorkerPools::finish(300ms);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!WorkerPools::idle());
        release.release();
        QVERIFY(pool->waitForDone(10000));
        WorkerPools::remove(pool.get());
    }
};

QTEST_APPLESS_MAIN(TestWorkerPools)
#include "tst_WorkerPools.moc"
