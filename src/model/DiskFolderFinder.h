#pragma once

#include "model/FolderFinder.h"

// The desktop's folder finder: FolderDiscovery's walks and searches, each run on Qt's
// shared thread pool.
class DiskFolderFinder : public FolderFinder {
public:
    QFuture<QList<FolderDiscovery::Candidate>> discoverCandidates(const QSet<QString>& excluding, int limit) override;
    QFuture<QList<QUrl>> subfolders(const QList<QUrl>& roots, int maxDepth, int limit, CancelFlag cancelled) override;
    QFuture<QList<QUrl>> searchFolders(const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding,
        int limit, CancelFlag cancelled) override;
};
