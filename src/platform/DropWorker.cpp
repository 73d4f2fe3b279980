#include "platform/DropWorker.h"

#include "platform/WorkerPools.h"

#include <QPointer>

DropWorker::DropWorker(QObject* parent, FileOperations::FaultHook fault)
    : QObject(parent)
    , m_fault(std::move(fault))
{
    // One thread: drops run one after another, each in the order it was made.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("Drops"));
    WorkerPools::add(&m_pool);
}

DropWorker::~DropWorker()
{
    m_cancel = true;
    WorkerPools::remove(&m_pool);
    m_pool.clear();
    m_pool.waitForDone();
    // Results posted meanwhile go with this object's pending events, undelivered.
}

void DropWorker::drop(const FileOperations::DropRequest& request, QObject* context, Completion done)
{
    Q_ASSERT(context);
    ++m_pending;
    QPointer<QObject> guard(context);
    m_pool.start([this, request, guard, done = std::move(done)] {
        FileOperations::Options options;
        options.fault = m_fault;
        options.cancel = &m_cancel;
        const FileOperations::DropResult result = FileOperations::performDrop(request, options);
        QMetaObject::invokeMethod(
            this, [this, guard, done, result] { finish(guard, done, result); }, Qt::QueuedConnection);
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
