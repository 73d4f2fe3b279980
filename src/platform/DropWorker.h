#pragma once

#include "platform/FileOperations.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

// Runs drops off the GUI thread, one at a time in the order they came, and hands each
// result back on the thread this object lives on. A drop may copy gigabytes: the GUI
// thread never waits for the disk.
class DropWorker : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const FileOperations::DropResult& result)>;

    // `fault` makes steps fail in tests (FileOperations::FaultHook); it runs on the worker thread.
    explicit DropWorker(QObject* parent = nullptr, FileOperations::FaultHook fault = {});
    // Stops the drop under way (the copy it is making is removed, its source kept), drops
    // the queued ones unstarted, and waits a moment for the worker thread. A drop stuck in a
    // call that never returns (a read from a network disk gone dead) is left to end by itself,
    // as it can, so that quitting never waits for it. No completion runs after.
    ~DropWorker() override;

    // Queues a drop. `done` runs on this object's thread once the drop is over, unless
    // `context` (an object of that thread) has been destroyed by then.
    void drop(const FileOperations::DropRequest& request, QObject* context, Completion done);

    // Drops queued or under way.
    int pendingDrops() const { return m_pending; }

signals:
    // Every drop is over.
    void idle();

private:
    // What the drops share with the worker; it outlives a worker that went without its drop.
    struct Shared;

    void finish(const QPointer<QObject>& context, const Completion& done, const FileOperations::DropResult& result);

    std::shared_ptr<Shared> m_shared;
    QThreadPool* m_pool; // left behind, never deleted, when its drop does not end in time
    int m_pending = 0;
};
