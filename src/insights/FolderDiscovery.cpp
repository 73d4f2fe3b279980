/*
 * Finds folders worth offering, either unprompted or for a typed query, and lists the subfolders
 * of given roots. Suggestions add up points from the recently used files and the well-known
 * places, while a search ranks names from the known folders first and from the name index after
 * them. Both pass their paths through the same eligibility rules, which judge a path inside the
 * home only by the part below it. Paths are compared in their standardized form throughout, so a
 * set of exclusions has to hold that form too.
 */
#include "insights/FolderDiscovery.h"

#include "insights/FolderSearch.h"
#include "platform/Files.h"
#include "platform/Logging.h"
#include "platform/NameIndex.h"
#include "platform/TextFold.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace FolderDiscovery {

namespace {

// Names and queries must be folded with the same options, or equal names would not compare equal.
constexpr TextFold::Options searchFolding = TextFold::CaseDiacriticsAndWidth;
constexpr int nameQueryLimit = 80;
// The locate index also answers with files; ask for more so that enough folders remain.
constexpr int locateLimit = 400;

// System folders of Linux that hold nothing a person keeps. "/run" holds the mounts of
// removable disks under "/run/media", which stay allowed.
const QStringList& systemFolders()
{
    static const QStringList folders = {
        QStringLiteral("/proc"),
        QStringLiteral("/sys"),
        QStringLiteral("/dev"),
        QStringLiteral("/boot"),
        QStringLiteral("/etc"),
        QStringLiteral("/usr"),
    };
    return folders;
}

// "/run/media/ann/Disk" passes the last test, while "/run/user/1000" is refused.
bool isSystemFolder(const QString& path)
{
    for (const QString& folder : systemFolders()) {
        if (Files::isSameOrInside(path, folder))
            return true;
    }
    return Files::isSameOrInside(path, QStringLiteral("/run"))
        && !Files::isSameOrInside(path, QStringLiteral("/run/media"));
}

// These places lie below a folder named "Library", which is an excluded name; callers use this
// test to skip the check of names for them.
bool isCloudPath(const QString& path)
{
    return path.contains(QLatin1String("/Library/Mobile Documents/com~apple~CloudDocs"))
        || path.contains(QLatin1String("/Library/CloudStorage/"));
}

QString pathOf(const QUrl& url)
{
    return Files::standardizedPath(url.toLocalFile());
}

QUrl folderUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// Lower is better, and both arguments must be folded already. For the query "pho", "pho" gives 0,
// "photos 2024" gives 1, "my photos" gives 2 and "telephotos" gives 3. Only spaces part words, so
// "my-photos" gives 3 as well.
int rankOfFoldedName(const QString& name, const QString& foldedQuery)
{
    if (name == foldedQuery)
        return 0;
    if (name.startsWith(foldedQuery))
        return 1;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(foldedQuery))
            return 2;
    }
    return 3;
}

QList<Usage> usagesFrom(const QList<RecentlyUsed::Entry>& entries, const QDateTime& now)
{
    QList<Usage> usages;
    for (const RecentlyUsed::FolderUse& use : RecentlyUsed::folderUses(entries, now))
        usages.append(usage(use, use.path));
    qCDebug(lcDiscovery, "the recently used files name %ld folders", long(usages.size()));
    return usages;
}

// Keeps sums in the order in which folders were first named, so that equal scores come
// out the same way every time.
class Tally {
public:
    // The index holds positions in the list, which stay valid because candidates are only
    // appended. A path added with 40 and later with 15 ends as one candidate with 55.
    void add(const QString& path, double score)
    {
        const auto found = m_index.constFind(path);
        if (found == m_index.cend()) {
            m_index.insert(path, m_candidates.size());
            m_candidates.append(Candidate { folderUrl(path), score });
        } else {
            m_candidates[*found].score += score;
        }
    }
    QList<Candidate> candidates() const { return m_candidates; }

private:
    QHash<QString, qsizetype> m_index;
    QList<Candidate> m_candidates;
};

// Walks depth first and gathers into one list that outlives a single call, so the limit counts the
// folders of all roots together. Paths stay raw bytes until a folder is kept, since a file name on
// Linux need not be valid UTF-8.
class SubfolderWalk {
public:
    SubfolderWalk(int maxDepth, int limit, const std::atomic_bool* cancelled)
        : m_maxDepth(maxDepth)
        , m_limit(limit)
        , m_cancelled(cancelled)
    {
    }

    // Walks one directory; false when the whole walk must stop.
    bool walk(const QByteArray& directory, int level)
    {
        DIR* dir = ::opendir(directory.constData());
        // A directory that cannot be opened is passed over; returning false would end the walk of
        // everything else.
        if (!dir)
            return true;
        const QByteArray prefix = directory.endsWith('/') ? directory : directory + '/';
        bool goOn = true;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.') // hidden entries, and "." and ".."
                continue;
            // Tested before a folder is added, so the list never grows past a limit of zero or
            // more. Relaxed order is enough, as nothing else is read on the strength of the flag.
            if ((m_cancelled && m_cancelled->load(std::memory_order_relaxed)) || m_result.size() >= m_limit) {
                goOn = false;
                break;
            }
            const QByteArray rawName(name);
            const QByteArray full = prefix + rawName;
            bool isDirectory = entry->d_type == DT_DIR;
            // Some file systems do not report the type in the directory entry. lstat is used
            // rather than stat so that a link to a directory still counts as a link.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info;
                isDirectory = ::lstat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            // Links are not followed; a name that is not UTF-8 could not be kept unchanged.
            if (!isDirectory || !Files::isValidUtf8Path(rawName))
                continue;
            const QString folderName = QString::fromUtf8(rawName);
            // Leaves before the descent, so nothing below a package or an excluded folder is
            // listed either.
            if (Files::hasPackageExtension(folderName) || excludedNames().contains(folderName))
                continue;
            m_result.append(QUrl::fromLocalFile(QString::fromUtf8(full)));
            // Levels count from 1: with a maximum depth of 1 only the direct children are listed.
            // A stop from below leaves by break, not return, so that each open directory on the
            // way up is closed.
            if (level < m_maxDepth && !walk(full, level + 1)) {
                goOn = false;
                break;
            }
        }
        ::closedir(dir);
        return goOn;
    }

    QList<QUrl> result() const { return m_result; }

private:
    int m_maxDepth;
    int m_limit;
    const std::atomic_bool* m_cancelled;
    QList<QUrl> m_result;
};

} // namespace

// Ten points for any folder, more for each day of use by its age, and 0.6 for each use up to 60,
// so at most 36. Days aged 1, 5 and 40 with 10 uses give 10 + 12 + 9 + 3 + 6 = 40. A day later
// than now has a negative age and counts as recent.
double Usage::score(const QDateTime& now) const
{
    double weights = 0;
    for (const QDateTime& day : days) {
        const double age = double(day.msecsTo(now)) / 1000.0 / 86400.0;
        if (age < 3)
            weights += 12;
        else if (age < 10)
            weights += 9;
        else if (age < 31)
            weights += 6;
        else if (age < 61)
            weights += 3;
        else
            weights += 1;
    }
    return 10 + weights + std::min(useCount, 60) * 0.6;
}

// Compared with case and as whole names, which is why both "build" and "Build" are listed.
const QSet<QString>& excludedNames()
{
    static const QSet<QString> names = {
        QStringLiteral("node_modules"),
        QStringLiteral(".git"),
        QStringLiteral("build"),
        QStringLiteral("Build"),
        QStringLiteral("DerivedData"),
        QStringLiteral("Pods"),
        QStringLiteral(".build"),
        QStringLiteral("dist"),
        QStringLiteral("target"),
        QStringLiteral("__pycache__"),
        QStringLiteral("venv"),
        QStringLiteral(".venv"),
        QStringLiteral("tmp"),
        QStringLiteral("cache"),
        QStringLiteral("Caches"),
        QStringLiteral("Library"),
        QStringLiteral("Applications"),
    };
    return names;
}

// Applied only to paths not found inside the home, so "/var/" does not shut out a home at
// "/var/home/ann".
const QStringList& excludedPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("/System"),
        QStringLiteral("/private"),
        QStringLiteral("/var/"),
        QStringLiteral("/tmp"),
        QStringLiteral("/Applications"),
        QStringLiteral("/Library"),
        QStringLiteral("/usr"),
        QStringLiteral("/opt"),
        QStringLiteral("/cores"),
        QStringLiteral("/Volumes/Recovery"),
    };
    return prefixes;
}

// Kept in lower case and without the dot, the form in which the eligibility test looks them up.
const QStringList& excludedExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("app"),
        QStringLiteral("bundle"),
        QStringLiteral("framework"),
        QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),
        QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"),
        QStringLiteral("xcassets"),
        QStringLiteral("lproj"),
    };
    return extensions;
}

namespace {

// The person's home, as written and with its links resolved ("/home" is a link to "/var/home"
// on some systems). Worked out again only when HOME changes.
struct HomeForms {
    QString written;
    QString resolved;
};

HomeForms homeForms()
{
    // Each thread has its own copy, so no lock is needed.
    thread_local QString lastHome;
    thread_local HomeForms forms;
    const QString home = QDir::homePath();
    if (home != lastHome || forms.written.isEmpty()) {
        lastHome = home;
        forms.written = Files::standardizedPath(home);
        const QString canonical = QFileInfo(home).canonicalFilePath();
        // The canonical path is empty when the home does not exist; the written form then stands
        // in, so that neither form is left empty on that account.
        forms.resolved = canonical.isEmpty() ? forms.written : canonical;
    }
    return forms;
}

std::optional<QString> belowAncestor(const QString& path, const QString& ancestor)
{
    // With "/" as ancestor every absolute path would count as inside, and the offset below would
    // cut off the first letter of the remainder.
    if (ancestor.isEmpty() || ancestor == QLatin1String("/") || !Files::isSameOrInside(path, ancestor))
        return std::nullopt;
    // Skips the separator too: "/home/ann/Photos" below "/home/ann" gives "Photos". For the
    // ancestor itself the position lies past the end and mid gives an empty string, which callers
    // tell apart from no value.
    return path.mid(ancestor.size() + 1);
}

// The part of `path` below the home ("" for the home itself), when the path lies inside it
// as written or once both are resolved; nothing when it lies elsewhere. Links are resolved
// only when the written forms do not tell.
std::optional<QString> belowHome(const QString& path, bool resolve)
{
    const HomeForms home = homeForms();
    if (auto below = belowAncestor(path, home.written))
        return below;
    if (auto below = belowAncestor(path, home.resolved))
        return below;
    if (!resolve)
        return std::nullopt;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // An empty result means the path does not exist, and an unchanged one was already compared
    // with both forms of the home.
    if (resolved.isEmpty() || resolved == path)
        return std::nullopt;
    return belowAncestor(resolved, home.resolved);
}

// Whole pieces count: "work/build/out" is excluded, "work/builds/out" is not. A hidden piece at
// any depth is enough.
bool hasExcludedPiece(const QString& path)
{
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece.startsWith(QLatin1Char('.')) || excludedNames().contains(piece))
            return true;
    }
    return false;
}

// The rules about where a folder lies on the system, for paths outside the home.
bool isRefusedOutsideHome(const QString& path)
{
    if (path == QLatin1String("/") || path == QLatin1String("/Volumes"))
        return true;
    // The bare folders that hold mounted disks ("/media/ann", "/mnt" …), not a disk itself.
    if (Volumes::isMountContainer(path))
        return true;
    if (!isCloudPath(path) && hasExcludedPiece(path))
        return true;
    for (const QString& prefix : excludedPrefixes()) {
        if (path.startsWith(prefix))
            return true;
    }
    return isSystemFolder(path);
}

} // namespace

// Decides by where the path lies and how it is named; whether it exists or is a directory is left
// to the caller.
bool isEligible(const QString& path)
{
    // A folder inside the home is never a system folder, wherever the home itself lies
    // ("/var/home/ann", a home under "/tmp"): only what lies below the home is judged.
    std::optional<QString> below = belowHome(path, false);
    // Links are resolved only for a path about to be refused, which spares the others that access
    // to the disk. A path that leads into the home through a link elsewhere is thus rescued, then
    // judged by what lies below the home.
    if (!below && isRefusedOutsideHome(path)) {
        below = belowHome(path, true);
        if (!below)
            return false;
    }
    if (below) {
        // The home itself is not offered, only folders inside it.
        if (below->isEmpty())
            return false;
        if (!isCloudPath(path) && hasExcludedPiece(*below))
            return false;
    }
    if (path.contains(QLatin1String("/.Trash")))
        return false;
    const QString name = Files::lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts a hidden name and not an extension, and -1 means there is none.
    // "Tool.App" gives "app" and is refused.
    if (dot > 0 && excludedExtensions().contains(name.mid(dot + 1).toLower()))
        return false;
    return true;
}

bool isEligibleFolder(const QUrl& url)
{
    const QString path = pathOf(url);
    // The rules come first, so a refused path is not also checked for being a directory.
    return isEligible(path) && Files::isDirectory(path);
}

// Without a record the days stay empty and the count zero, so such a folder scores the base 10.
Usage usage(const std::optional<RecentlyUsed::FolderUse>& use, const QString& path)
{
    Usage result;
    result.url = folderUrl(path);
    if (use) {
        result.days = use->days;
        result.useCount = use->useCount;
        result.lastUsed = use->lastUsed;
    }
    return result;
}

QList<QUrl> wellKnownFolders()
{
    QStringList paths;
    for (auto location :
        { QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation }) {
        const QString path = QStandardPaths::writableLocation(location);
        // Qt gives an empty path when it cannot determine the location.
        if (!path.isEmpty())
            paths.append(path);
    }
    const QString home = QDir::homePath();
    for (const char* name : { "Developer", "Projects", "Projets", "Dropbox", "Google Drive", "OneDrive",
             "Library/Mobile Documents/com~apple~CloudDocs" })
        paths.append(home + QLatin1Char('/') + QLatin1String(name));

    QList<QUrl> urls;
    for (const QString& path : std::as_const(paths)) {
        if (QFileInfo::exists(path))
            urls.append(folderUrl(path));
    }
    return urls;
}

// Points from the three sources add up for the same path. A folder third among the recent ones
// (36), used once today (10 + 12 + 0.6) and also well known (15) reaches 73.6.
QList<Candidate> discoverCandidates(const QSet<QString>& excluding, int limit)
{
    if (limit <= 0)
        return {};
    const QList<RecentlyUsed::Entry> entries = RecentlyUsed::read();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Tally tally;

    const QStringList recents = RecentlyUsed::recentFolders(entries);
    for (qsizetype p = 0; p < recents.size(); ++p) {
        const QString path = Files::standardizedPath(recents.at(p));
        if (excluding.contains(path))
            continue;
        // The first recent folder gets 40 and each later place 2 less. An excluded or refused
        // folder still uses up its place, so those after it do not move up.
        if (isEligible(path) && Files::isDirectory(path))
            tally.add(path, 40.0 - 2.0 * double(p));
    }

    for (const Usage& usage : usagesFrom(entries, now)) {
        const double score = usage.score(now);
        const QString path = pathOf(usage.url);
        if (excluding.contains(path))
            continue;
        if (isEligibleFolder(usage.url))
            tally.add(path, score);
    }

    for (const QUrl& url : wellKnownFolders()) {
        const QString path = pathOf(url);
        if (excluding.contains(path))
            continue;
        if (isEligible(path) && Files::isDirectory(path))
            tally.add(path, 15);
    }

    QList<Candidate> candidates = tally.candidates();
    // Stable, so equal scores keep the order in which the sources named them. The cut to the limit
    // has to wait until after this, or better folders found late would be lost.
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.size() > limit)
        candidates.resize(limit);
    return candidates;
}

// The query must come already folded; only the name is folded here.
int matchRank(const QUrl& url, const QString& foldedQuery)
{
    return rankOfFoldedName(TextFold::fold(Files::lastPathComponent(url.toLocalFile()), searchFolding), foldedQuery);
}

// Asks the name index, filters its answers down to real folders and orders them by use. No answer
// from the index and no match both give an empty list.
QList<QUrl> spotlightFolders(const QString& query)
{
    const QString folded = TextFold::fold(query, searchFolding);
    const std::optional<QStringList> found = NameIndex::find(query, locateLimit);
    if (!found)
        return {};

    // The index matches names loosely (case only) and also lists files: keep the folders
    // whose folded name holds the folded query.
    QStringList folders;
    for (const QString& path : *found) {
        if (folders.size() >= nameQueryLimit)
            break;
        const QString name = Files::lastPathComponent(path);
        if (!TextFold::fold(name, searchFolding).contains(folded) || Files::hasPackageExtension(name))
            continue;
        const QFileInfo info(path);
        // isDir follows links, so a link to a directory has to be turned away separately.
        if (info.isDir() && !info.isSymLink())
            folders.append(Files::standardizedPath(path));
    }
    if (folders.isEmpty())
        return {};

    // Most used first, as the record of use tells.
    QHash<QString, RecentlyUsed::FolderUse> uses;
    // Keyed by path for the lookup below, which uses the standardized form; a folder without a
    // record there is treated as never used.
    for (RecentlyUsed::FolderUse& use : RecentlyUsed::folderUses(RecentlyUsed::read()))
        uses.insert(use.path, use);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Ranked {
        Usage usage;
        double score;
    };
    QList<Ranked> ranked;
    for (const QString& path : std::as_const(folders)) {
        const auto use = uses.constFind(path);
        const Usage u = usage(use == uses.cend() ? std::nullopt : std::optional(*use), path);
        ranked.append(Ranked { u, u.score(now) });
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        // Equal scores are settled by the latest use. Two folders never used compare as equal in
        // both directions, as a sort requires, and keep the order of the index.
        if (a.score != b.score)
            return a.score > b.score;
        // A folder never used counts as used in the most distant past.
        if (!b.usage.lastUsed)
            return a.usage.lastUsed.has_value();
        return a.usage.lastUsed && *a.usage.lastUsed > *b.usage.lastUsed;
    });
    QList<QUrl> urls;
    for (const Ranked& r : std::as_const(ranked))
        urls.append(r.usage.url);
    return urls;
}

// Known folders come before those of the index, even where the index has a better rank; rank
// orders only within each group.
QList<QUrl> searchFolders(const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding, int limit,
    const std::atomic_bool* cancelled)
{
    const QString folded = TextFold::fold(query, searchFolding);
    // Counted after folding; a shorter query gives nothing, and neither the known folders nor the
    // index are searched.
    if (FolderSearch::characters(folded).size() < 2)
        return {};

    struct Ranked {
        QUrl url;
        int rank;
    };
    QList<Ranked> fromKnown;
    for (const QUrl& url : known) {
        const QString name = TextFold::fold(Files::lastPathComponent(url.toLocalFile()), searchFolding);
        if (name.contains(folded))
            fromKnown.append(Ranked { url, rankOfFoldedName(name, folded) });
    }
    auto byRank = [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; };
    std::stable_sort(fromKnown.begin(), fromKnown.end(), byRank);

    // Starts as the exclusions and takes in each admitted path, so a known folder that the index
    // finds again is not listed twice and does not use up the limit.
    QSet<QString> used = excluding;
    QList<QUrl> result;
    auto admit = [&](const QList<Ranked>& list) {
        for (const Ranked& r : list) {
            if (result.size() >= limit)
                continue;
            const QString path = pathOf(r.url);
            if (used.contains(path) || !isEligible(path))
                continue;
            used.insert(path);
            result.append(r.url);
        }
    };
    admit(fromKnown);

    // The last look at the flag: a search cancelled by now skips the index and returns what the
    // known folders gave, while one cancelled later runs to its end.
    if (cancelled && cancelled->load())
        return result;

    QList<Ranked> fromIndex;
    for (const QUrl& url : spotlightFolders(query))
        fromIndex.append(Ranked { url, matchRank(url, folded) });
    // The index folders arrive ordered by use, and the stable sort keeps that order among equal
    // ranks.
    std::stable_sort(fromIndex.begin(), fromIndex.end(), byRank);
    admit(fromIndex);
    return result;
}

// The roots themselves are not part of the result, only what lies below them.
QList<QUrl> subfolders(const QList<QUrl>& roots, int maxDepth, int limit, const std::atomic_bool* cancelled)
{
    SubfolderWalk walk(maxDepth, limit, cancelled);
    for (const QUrl& root : roots) {
        const QByteArray path = QFile::encodeName(root.toLocalFile());
        // A URL that is not a local file has an empty local path and is passed over.
        if (path.isEmpty())
            continue;
        // False means cancelled or limit reached, which holds for the remaining roots as well;
        // what was found so far is still returned.
        if (!walk.walk(path, 1))
            break;
    }
    return walk.result();
}

} // namespace FolderDiscovery
