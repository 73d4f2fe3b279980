#include "library/FolderStore.h"

#include "platform/Bookmarks.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "platform/WorkerPools.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Checks get threads of their own: a stat that hangs on a dead network disk must not
// hold up the rest of the program's background work. The pool is never destroyed, so
// such a thread cannot hold up quitting either; its idle threads end with the application object.
QThreadPool* diskCheckPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        WorkerPools::add(p);
        return p;
    }();
    return pool;
}

} // namespace

QFuture<void> FolderStore::refreshDiskStatus()
{
    const quint64 check = ++m_lastStartedDiskCheck;
    const QList<FolderItem> folders = m_folders;
    const auto hook = m_diskCheckHook;

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The watcher dies with the store, so results never reach a store that is gone.
    auto* watcher = new QFutureWatcher<QList<DiskResult>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, check, promise] {
        if (watcher->future().resultCount() > 0)
            applyDiskResults(check, watcher->result());
        promise->finish();
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(diskCheckPool(), [folders, hook, check] {
        QList<DiskResult> results = resolveDisks(folders);
        if (hook && *hook)
            (*hook)(check);
        return results;
    }));
    return promise->future();
}

QList<FolderStore::DiskResult> FolderStore::resolveDisks(const QList<FolderItem>& folders)
{
    QList<DiskResult> results;
    results.reserve(folders.size());
    for (const FolderItem& folder : folders)
        results.append(resolveDisk(folder));
    return results;
}

FolderStore::DiskResult FolderStore::resolveDisk(const FolderItem& folder)
{
    DiskResult result;
    result.id = folder.id;
    QString path = folder.path;
    if (folder.bookmark) {
        // A bookmark that leads nowhere leaves the stored path in use.
        if (const auto resolved = Bookmarks::resolve(*folder.bookmark)) {
            path = Files::standardizedPath(resolved->path);
            if (path != folder.path)
                result.newPath = path;
            if (resolved->isStale)
                result.newBookmark = Bookmarks::make(path);
        }
    }
    result.isMissing = !QFileInfo::exists(path);
    if (result.isMissing) {
        const auto volume = folder.volumePath();
        if (volume && Volumes::isDisconnected(*volume))
            result.disconnectedDisk = *volume;
    }
    return result;
}

void FolderStore::setDiskCheckHook(std::function<void(quint64 check)> hook)
{
    m_diskCheckHook = std::make_shared<std::function<void(quint64)>>(std::move(hook));
}

void FolderStore::applyDiskResults(quint64 check, const QList<DiskResult>& results)
{
    // Checks may overlap; one that was held up on a slow disk must not put back what it
    // saw over the findings of a later check that has already been applied.
    if (check < m_lastAppliedDiskCheck)
        return;
    m_lastAppliedDiskCheck = check;

    QList<FolderItem> folders = m_folders;
    QSet<QUuid> missing;
    QSet<QString> disks;
    bool changed = false;
    for (const DiskResult& result : results) {
        const auto folder = std::find_if(
            folders.begin(), folders.end(), [&](const FolderItem& item) { return item.id == result.id; });
        if (folder == folders.end())
            continue; // removed while the check ran
        bool isMissing = result.isMissing;
        std::optional<QString> disk = result.disconnectedDisk;
        bool keepsNewBookmark = true;
        if (result.newPath && *result.newPath != folder->path) {
            const bool taken = std::any_of(folders.cbegin(), folders.cend(),
                [&](const FolderItem& other) { return other.id != result.id && other.path == *result.newPath; });
            if (taken) {
                // The folder was kept again at its new place meanwhile: two entries must
                // not share one path, so this one stays where it was, missing.
                isMissing = true;
                disk.reset();
                keepsNewBookmark = false;
            } else {
                folder->path = *result.newPath;
                changed = true;
            }
        }
        if (keepsNewBookmark && result.newBookmark && folder->bookmark != result.newBookmark) {
            folder->bookmark = result.newBookmark;
            changed = true;
        }
        if (isMissing)
            missing.insert(result.id);
        if (disk)
            disks.insert(*disk);
    }

    if (changed)
        setFolders(folders);
    setMissingFolderIDs(missing);
    setDisconnectedDisks(disks);
    if (changed)
        scheduleSave();
}
