#include "platform/WorkerPools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>

namespace {

// How long quitting waits for work under way, all pools together.
constexpr std::chrono::milliseconds quitWait { 1000 };

struct Registry {
    QMutex mutex;
    QList<QThreadPool*> pools;
    bool finishesAtQuit = false;
};

Registry& registry()
{
    // Kept past the end of main: pools made before the application object may outlive it.
    static Registry* const instance = new Registry;
    return *instance;
}

void finishAtQuit()
{
    WorkerPools::finish(quitWait);
    QMutexLocker lock(&registry().mutex);
    registry().finishesAtQuit = false; // a later application object installs it again
}

QList<QThreadPool*> registeredPools()
{
    QMutexLocker lock(&registry().mutex);
    return registry().pools;
}

} // namespace

namespace WorkerPools {

void add(QThreadPool* pool)
{
    Registry& all = registry();
    QMutexLocker lock(&all.mutex);
    if (!all.pools.contains(pool))
        all.pools.append(pool);
    if (!all.finishesAtQuit) {
        // Called from the application object's destructor, before Qt waits for its own pool.
        qAddPostRoutine(finishAtQuit);
        all.finishesAtQuit = true;
    }
}

void remove(QThreadPool* pool)
{
    QMutexLocker lock(&registry().mutex);
    registry().pools.removeAll(pool);
}

bool idle()
{
    // A pool counts a task as active from the moment it is handed to a thread, and holds
    // queued tasks only while all its threads are active.
    // Qt's own pool is gone once the application object closes down.
    if (const QThreadPool* global = QThreadPool::globalInstance(); global && global->activeThreadCount() != 0)
        return false;
    const QList<QThreadPool*> pools = registeredPools();
    return std::all_of(pools.begin(), pools.end(), [](QThreadPool* pool) { return pool->activeThreadCount() == 0; });
}

void finish(std::chrono::milliseconds wait)
{
    const QList<QThreadPool*> pools = registeredPools();
    for (QThreadPool* pool : pools)
        pool->clear();
    const QDeadlineTimer deadline(wait);
    for (QThreadPool* pool : pools)
        pool->waitForDone(int(std::max<qint64>(deadline.remainingTime(), 0)));
}

} // namespace WorkerPools
