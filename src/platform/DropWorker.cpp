#include "platform/DropWorker.h"

#include "platform/Logging.h"
#include "platform/WorkerPools.h"

#include <QList>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <chrono>

namespace {

// How long going away waits for the drop under way to stop at its next step.
constexpr std::chrono::milliseconds stopWait { 2000 };

// Keeps a pool whose drop did not stop in time: deleting it would wait for its thread.
void leaveBehind(QThreadPool* pool)
{
    static QMutex mutex;
    static auto* pools = new QList<QThreadPool*>;
    QMutexLocker lock(&mutex);
    pools->append(pool);
}

} // namespace

struct DropWorker::Shared {
    std::atomic_bool cancel { false };
    FileOperations::FaultHook fault;
    QMutex mutex;
    DropWorker* owner = nullptr; // none once the worker is going away
};

DropWorker::DropWorker(QObject* parent, FileOperations::FaultHook fault)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_pool(new QThreadPool)
{
    m_shared->fault = std::move(fault);
    m_shared->owner = this;
    // One thread: drops run one after another, each in the order it was made.
    m_pool->setMaxThreadCount(1);
    m_pool->setObjectName(QStringLiteral("Drops"));
    WorkerPools::add(m_pool);
}

DropWorker::~DropWorker()
{
    m_shared->cancel = true;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;
    }
    WorkerPools::remove(m_pool);
    m_pool->clear();
    if (m_pool->waitForDone(int(stopWait.count()))) {
        delete m_pool;
    } else {
        // The drop stops at its next step, if it ever gets there; the copy it was making is
        // then removed (or, should the program have ended first, at the next start).
        qCWarning(lcApp, "A drop did not stop in time: the program goes on without waiting for it");
        leaveBehind(m_pool);
    }
    // Results posted meanwhile go with this object's pending events, undelivered.
}

void DropWorker::drop(const FileOperations::DropRequest& request, QObject* context, Completion done)
{
    Q_ASSERT(context);
    ++m_pending;
    QPointer<QObject> guard(context);
    m_pool->start([shared = m_shared, request, guard, done = std::move(done)] {
        FileOperations::Options options;
        options.fault = shared->fault;
        options.cancel = &shared->cancel;
        const FileOperations::DropResult result = FileOperations::performDrop(request, options);
        QMutexLocker lock(&shared->mutex);
        if (DropWorker* owner = shared->owner)
            QMetaObject::invokeMethod(
                owner, [owner, guard, done, result] { owner->finish(guard, done, result); }, Qt::QueuedConnection);
    });
}

void DropWorker::finish(
    const QPointer<QObject>& context, const Completion& done, const FileOperations::DropResult& result)
{
    --m_pending;
    if (context && done)
        done(result);
    if (m_pending == 0)
        emit idle();
}
