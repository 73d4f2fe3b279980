/*
 * Hands each FolderDiscovery request to QtConcurrent::run and returns its future at once, so the
 * caller does not wait for the disk.
 */
#include "model/DiskFolderFinder.h"

#include <QtConcurrent>

QFuture<QList<FolderDiscovery::Candidate>> DiskFolderFinder::discoverCandidates(
    const QSet<QString>& excluding, int limit)
{
    // Captured by value, since the caller's references may be gone when the task starts.
    return QtConcurrent::run([excluding, limit] { return FolderDiscovery::discoverCandidates(excluding, limit); });
}

QFuture<QList<QUrl>> DiskFolderFinder::subfolders(
    const QList<QUrl>& roots, int maxDepth, int limit, CancelFlag cancelled)
{
    return QtConcurrent::run([roots, maxDepth, limit, cancelled] {
        // The raw pointer comes from the task's own copy of cancelled.
        return FolderDiscovery::subfolders(roots, maxDepth, limit, cancelled.get());
    });
}

QFuture<QList<QUrl>> DiskFolderFinder::searchFolders(
    const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding, int limit, CancelFlag cancelled)
{
    return QtConcurrent::run([query, known, excluding, limit, cancelled] {
        return FolderDiscovery::searchFolders(query, known, excluding, limit, cancelled.get());
    });
}
