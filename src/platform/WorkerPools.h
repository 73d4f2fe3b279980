#pragma once

#include <chrono>

class QThreadPool;

// The program's own thread pools, known in one place beside Qt's global one. When the
// application object goes, the work waiting on each is dropped and the work under way is
// given a moment to end, so that no worker thread is still running or ending while the
// process exits. Tests wait on them until background work is done.
namespace WorkerPools {

// Registers a pool; its owner calls remove() before the pool is deleted.
void add(QThreadPool* pool);
void remove(QThreadPool* pool);

// No registered pool, nor the global one, runs or holds a task.
bool idle();

// Drops the tasks not yet begun on every registered pool and waits, `wait` in all, for the
// ones under way, ending the idle threads. A pool whose task does not end in time (a stat
// stuck on a dead network disk) is left as it is: quitting must not wait for it.
void finish(std::chrono::milliseconds wait);

} // namespace WorkerPools
