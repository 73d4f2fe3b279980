#pragma once

#include "platform/RecentlyUsed.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <optional>

// Folders on the person's disk worth offering, and folders found on disk by name.
//
// Suggestions come from the file manager's recent folders, the desktop's record of use
// (both from the recently-used list) and a few well-known folders. The disk search looks
// first in an index of subfolders built by the caller, then in the locate database.
// Nothing here reports an error: failures only give fewer results. Every operation may run
// off the GUI thread; the slow ones take an optional cancel flag.
namespace FolderDiscovery {

// One suggested folder.
struct Candidate {
    QUrl url; // made from the folder's standardized path
    double score = 0; // the summed score of all sources; higher is better

    QString id() const { return url.toLocalFile(); }
    bool operator==(const Candidate&) const = default;
};

inline size_t qHash(const Candidate& candidate, size_t seed = 0)
{
    return qHashMulti(seed, candidate.url, candidate.score);
}

// What the record of use knows about one folder.
struct Usage {
    QUrl url;
    QList<QDateTime> days; // the days it was used
    int useCount = 0;
    std::optional<QDateTime> lastUsed;

    // 10, plus a weight for each day by its age, plus 0.6 per use up to 60 uses.
    double score() const { return score(QDateTime::currentDateTimeUtc()); }
    double score(const QDateTime& now) const;

    bool operator==(const Usage&) const = default;
};

// Folder names that are never suggested, listed or entered (exact, case-sensitive).
const QSet<QString>& excludedNames();
// Path prefixes that are never suggested (a plain prefix test on the whole path).
const QStringList& excludedPrefixes();
// Folder extensions that are never suggested (lower-case).
const QStringList& excludedExtensions();

// Whether a standardized path may be offered at all.
bool isEligible(const QString& path);
// Whether the URL's standardized path is eligible and is an existing directory.
bool isEligibleFolder(const QUrl& url);

// The usage record of `path`, from what the record of use holds for it (if anything).
Usage usage(const std::optional<RecentlyUsed::FolderUse>& use, const QString& path);
// Desktop, Documents, Downloads and a few usual project and cloud folders that exist.
QList<QUrl> wellKnownFolders();

// The best `limit` suggestions, leaving out the standardized paths in `excluding`.
QList<Candidate> discoverCandidates(const QSet<QString>& excluding, int limit);

// Folders whose names contain `query` (folded for case, diacritics and width): those of
// `known` first, then those of the locate database, each ranked by how well its name
// matches, at most `limit`, never one of `excluding`. Cancellation is looked at once,
// between the two phases.
QList<QUrl> searchFolders(const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding, int limit,
    const std::atomic_bool* cancelled = nullptr);

// 0 when the folded name equals the folded query, 1 when it begins with it, 2 when one of
// its words does, else 3.
int matchRank(const QUrl& url, const QString& foldedQuery);

// Folders named like `query` in the locate database, most used first, at most 80.
QList<QUrl> spotlightFolders(const QString& query);

// The folders below `roots`, down to `maxDepth` levels (the roots' own entries are level
// 1), at most `limit`, leaving out hidden entries, packages and excluded names and what is
// inside them. The roots themselves are not listed. Stops as soon as `cancelled` is set.
QList<QUrl> subfolders(const QList<QUrl>& roots, int maxDepth, int limit, const std::atomic_bool* cancelled = nullptr);

} // namespace FolderDiscovery
