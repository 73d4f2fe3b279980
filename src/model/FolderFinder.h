#pragma once

#include "insights/FolderDiscovery.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

// Finding folders on disk, each answer computed off the GUI thread. A search or an index
// stops early once its cancel flag is set.
class FolderFinder {
public:
    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    virtual ~FolderFinder() = default;
    // Recently used folders, best first.
    virtual QFuture<QList<FolderDiscovery::Candidate>> discoverCandidates(const QSet<QString>& excluding, int limit)
        = 0;
    // The subfolders of `roots` down to `maxDepth`, at most `limit`.
    virtual QFuture<QList<QUrl>> subfolders(const QList<QUrl>& roots, int maxDepth, int limit, CancelFlag cancelled)
        = 0;
    // Folders whose names contain the query: first from `known`, then from the desktop's index.
    virtual QFuture<QList<QUrl>> searchFolders(
        const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding, int limit, CancelFlag cancelled)
        = 0;
};
