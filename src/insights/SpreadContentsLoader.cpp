#include "insights/SpreadContentsLoader.h"

#include "platform/WorkerPools.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

QThreadPool* sharedPool()
{
    // Two threads: a hover and a key press may overlap, and a slow disk must not hold up
    // the other pools of the program. Never destroyed, like the loads it may still run at exit;
    // its threads end with the application object.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        WorkerPools::add(p);
        return p;
    }();
    return pool;
}

} // namespace

SpreadContentsLoader::SpreadContentsLoader(QThreadPool* pool)
    : m_pool(pool ? pool : sharedPool())
    , m_shared(std::make_shared<Shared>())
{
}

SpreadContentsLoader::~SpreadContentsLoader()
{
    cancel();
}

void SpreadContentsLoader::load(const QUrl& folder, QObject* context, Done done)
{
    if (!context)
        context = QCoreApplication::instance();
    const quint64 generation = ++m_shared->generation;
    m_pendingFolder = folder;
    std::shared_ptr<Shared> shared = m_shared;
    auto isCancelled = [shared, generation] { return shared->generation.load() != generation; };
    // The worker posts the result itself, so that it never comes back re-entrantly inside
    // load(); it is delivered on the main thread only while the context still exists.
    const QPointer<QObject> guard(context);
    m_pool->start([folder, isCancelled, guard, shared, generation, done = std::move(done)] {
        const SpreadContents contents = SpreadContents::load(folder, isCancelled);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, shared, generation, folder, done, contents] {
                // The context went, or a newer request (or a cancel) came in meanwhile: this
                // result is stale.
                if (!guard || shared->generation.load() != generation)
                    return;
                shared->delivered = generation;
                done(folder, contents);
            },
            Qt::QueuedConnection);
    });
}

void SpreadContentsLoader::cancel()
{
    if (isLoading())
        ++m_shared->generation;
    m_pendingFolder.clear();
}

bool SpreadContentsLoader::isLoading() const
{
    return m_shared->generation.load() != m_shared->delivered && !m_pendingFolder.isEmpty();
}

QUrl SpreadContentsLoader::pendingFolder() const
{
    return isLoading() ? m_pendingFolder : QUrl();
}
