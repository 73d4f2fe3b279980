// The folder scan and the cover choice.

#include "insights/FolderInsight.h"

#include "insights/InsightDate.h"
#include "platform/FileTypes.h"
#include "platform/Files.h"
#include "platform/Screenshots.h"

#include <QFile>
#include <algorithm>
#include <functional>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A move into a folder keeps a file's birth and modification times but sets its change
// time; a change time this much later than both marks the move.
constexpr double moveMargin = 2.0;

// Most icon-search entries examined, and the deepest level examined (the folder's own
// entries are level 1).
constexpr int iconSearchLimit = 3000;
constexpr int iconSearchDepth = 5;

// More non-screenshot pictures than this always qualify for scoring; fewer qualify
// only as this share of the folder's files.
constexpr qsizetype enoughPictures = 2;
constexpr double pictureShare = 0.3;
constexpr qsizetype mostScoredPictures = 8;
// A first pick must score above this; later pictures only have to beat the best so far.
constexpr double lowestCoverScore = -0.3;

// An entry with its sort date. For files and pictures the path is a full one, for subfolders it is
// just the name.
struct DatedPath {
    QString path;
    double date;
};

// The test for a trailing slash keeps children of the root folder from starting with two slashes.
QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

double timeOf(const statx_timestamp& t)
{
    return InsightDate::fromUnix(t.tv_sec, t.tv_nsec);
}

// When the entry arrived in the folder: its birth time (its modification time where the
// file system keeps no birth time), or its change time when that is clearly later,
// which is what a move into the folder leaves behind.
double arrivalDate(const struct statx& sx)
{
    // Modified at 50, born at 100 and changed at 5000 gives 5000, a move. Modified at 200, born at
    // 100 and changed at 201 stays within the margin of 202 and gives 100.
    const double modified = timeOf(sx.stx_mtime);
    const double born = (sx.stx_mask & STATX_BTIME) ? timeOf(sx.stx_btime) : modified;
    const double changed = timeOf(sx.stx_ctime);
    if (changed > std::max(modified, born) + moveMargin)
        return changed;
    return born;
}

// The stable sort leaves entries of equal date in the order the directory listed them.
void sortNewestFirst(QList<DatedPath>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const DatedPath& a, const DatedPath& b) { return a.date > b.date; });
}

QStringList firstPaths(const QList<DatedPath>& list, qsizetype count)
{
    QStringList paths;
    for (qsizetype i = 0; i < list.size() && i < count; ++i)
        paths.append(list.at(i).path);
    return paths;
}

QString baseNameWithoutExtension(const QString& path)
{
    const QString name = Files::lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name whose only dot comes first is kept whole, and just the last extension goes:
    // "cover.front.jpg" becomes "cover.front".
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

// Reads the directory once, sorting each visible entry into the counts and the dated lists, then
// cuts the lists to their newest members. An entry that cannot be examined is still counted; a
// listing that breaks off yields no record at all.
std::optional<FolderInsight::Contents> FolderInsight::scanContents(const QString& folderPath)
{
    // The open descriptor ties the folder's own date and the entry lookups to one directory, even
    // if the path is renamed meanwhile.
    const int dirFd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(dirFd);
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    if (!dir) {
        ::close(dirFd);
        return std::nullopt;
    }

    Contents contents;
    FolderInsight& insight = contents.insight;
    insight.version = currentVersion;
    struct stat folderStat { };
    // Taken before the entries are listed, so a change made during the listing is not hidden
    // behind a newer recorded date. A failure only leaves the date absent.
    if (::fstat(dirFd, &folderStat) == 0)
        insight.folderModified = InsightDate::fromUnix(folderStat.st_mtim.tv_sec, folderStat.st_mtim.tv_nsec);

    QList<double> arrivals;
    QList<DatedPath> files;
    QList<DatedPath> folders;
    QList<DatedPath> pictures;

    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again at the end of the loop body because the calls in between may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* rawName = entry->d_name;
        if (rawName[0] == '.')
            continue; // hidden, and "." and ".."
        const QString name = QFile::decodeName(rawName);
        const QString path = childPath(folderPath, name);
        ++insight.itemCount;

        struct statx sx { };
        // Looks at a link itself, not its target. The raw name is passed, so the lookup does not
        // depend on how the name was decoded.
        const bool readable = ::statx(dirFd, rawName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                  STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &sx)
            == 0;
        bool isDirectory = false;
        bool isPackage = false;
        std::optional<FileTypes::Type> type;
        if (readable && S_ISLNK(sx.stx_mode)) {
            // A link is counted as what it points to, but listed under its own name and dates.
            struct statx target { };
            char resolved[PATH_MAX];
            // The resolved path supplies the target's real name, whose extension decides type and
            // package. A broken link fails here and keeps the defaults: no directory, no package,
            // no type.
            if (::statx(dirFd, rawName, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0
                && ::realpath(QFile::encodeName(path).constData(), resolved)) {
                const QString targetName = Files::lastPathComponent(QFile::decodeName(resolved));
                isDirectory = S_ISDIR(target.stx_mode);
                isPackage = isDirectory && Files::hasPackageExtension(targetName);
                type = FileTypes::typeForName(targetName);
            }
        } else if (readable) {
            isDirectory = S_ISDIR(sx.stx_mode);
            isPackage = isDirectory && Files::hasPackageExtension(name);
            // A plain folder gets no type, whatever extension its name seems to have.
            if (!isDirectory || isPackage)
                type = FileTypes::typeForName(name);
        }
        const ContentKind kind = ContentKinds::fromType(type, isDirectory, isPackage);
        insight.kinds[kind] += 1;

        // Unreadable entries take the distant past, which puts them behind dated ones in the
        // lists.
        const double arrival = readable ? arrivalDate(sx) : InsightDate::distantPast;
        const double modified = readable ? timeOf(sx.stx_mtime) : InsightDate::distantPast;
        arrivals.append(arrival);
        // A subfolder ranks by the later of arrival and modification, so an old one with fresh
        // contents rises. Files rank by arrival alone, so editing an old file does not make it
        // recent.
        if (kind == ContentKind::Folders) {
            folders.append(DatedPath { name, std::max(modified, arrival) });
        } else {
            files.append(DatedPath { path, arrival });
            if (kind == ContentKind::Images)
                pictures.append(DatedPath { path, std::max(modified, arrival) });
        }
        errno = 0;
    }
    // Must be read before closedir, which may change errno.
    const bool listed = errno == 0;
    ::closedir(dir);
    if (!listed)
        return std::nullopt;

    // Sorting comes before the cut so that the newest dates survive; the item count still covers
    // all visible entries.
    std::sort(arrivals.begin(), arrivals.end(), std::greater<double>());
    if (arrivals.size() > maxArrivals)
        arrivals.resize(maxArrivals);
    insight.arrivals = arrivals;

    sortNewestFirst(files);
    insight.recentFiles = firstPaths(files, recentCount);
    sortNewestFirst(folders);
    insight.recentFolders = firstPaths(folders, recentCount);
    sortNewestFirst(pictures);
    contents.pictures = firstPaths(pictures, pictures.size());
    // The full number of files, not the shortened list, since the cover choice measures the share
    // of pictures against it.
    contents.fileCount = files.size();
    return contents;
}

std::optional<FolderInsight> FolderInsight::scan(const QString& folderPath, const ImageScorer& scorer)
{
    auto contents = scanContents(folderPath);
    if (!contents)
        return std::nullopt;
    contents->insight.suggestedCover = suggestCover(folderPath, contents->pictures, contents->fileCount, scorer);
    return contents->insight;
}

std::optional<QString> FolderInsight::suggestCover(
    const QString& folderPath, const QStringList& pictures, qsizetype fileCount, const ImageScorer& scorer)
{
    // The order is the precedence. Entries must be lower-case and composed, because the picture
    // names are brought to that form before they are compared.
    static const QStringList coverNames = [] {
        QStringList names = {
            QStringLiteral("cover"),
            QStringLiteral("couverture"),
            QStringLiteral("folder"),
            QStringLiteral("pochette"),
            QStringLiteral("artwork"),
            QStringLiteral("poster"),
            QStringLiteral("affiche"),
            QStringLiteral("logo"),
            QStringLiteral("icon"),
            QStringLiteral("icone"),
            QStringLiteral("ic\u00F4ne"),
        };
        return names;
    }();

    // 1. By name, in the order of the names; of pictures with the same name the newest.
    QStringList baseNames;
    baseNames.reserve(pictures.size());
    for (const QString& picture : pictures)
        baseNames.append(baseNameWithoutExtension(picture).toLower().normalized(QString::NormalizationForm_C));
    // Names are the outer loop, so an old "cover.jpg" wins over a newer "logo.png". The first
    // index found is the newest picture, as the list is newest first.
    for (const QString& coverName : coverNames) {
        const qsizetype index = baseNames.indexOf(coverName);
        if (index >= 0)
            return pictures.at(index);
    }

    // 2. By an application icon set below the folder.
    if (auto icon = appIconPath(folderPath))
        return icon;

    // 3. By looks, among the newest pictures that are not screenshots.
    QStringList candidates;
    for (const QString& picture : pictures) {
        if (!Screenshots::isScreenshot(picture))
            candidates.append(picture);
    }
    const qsizetype count = candidates.size();
    // One picture among 3 files qualifies (1 against 0.9), one among 4 does not (1 against 1.2);
    // three qualify among any number.
    if (!(count > enoughPictures || (count >= 1 && double(count) >= pictureShare * double(fileCount))))
        return std::nullopt;
    const ImageScorer judge = scorer ? scorer : ImageScorer(qOverload<const QString&>(&ImageScore::score));
    std::optional<QString> best;
    float bestScore = 0;
    // The limit counts pictures tried, so those without a score or marked as utility use up a
    // place too.
    for (qsizetype i = 0; i < count && i < mostScoredPictures; ++i) {
        const auto observation = judge(candidates.at(i));
        if (!observation || observation->isUtility)
            continue;
        const float score = observation->overallScore;
        // Scores of -0.5, -0.2, 0.1 and 0.1 choose the third picture: the first is too low, the
        // second is beaten, and the fourth only ties, so the newer one stays.
        if ((!best && double(score) > lowestCoverScore) || (best && score > bestScore)) {
            best = candidates.at(i);
            bestScore = score;
        }
    }
    return best;
}

std::optional<QString> FolderInsight::appIconPath(const QString& folderPath)
{
    static const QStringList skippedNames = {
        QStringLiteral("node_modules"),
        QStringLiteral("build"),
        QStringLiteral("DerivedData"),
        QStringLiteral("Pods"),
    };

    // The count, the stop flag and the result are shared by all levels of the walk, so the limit
    // holds for the whole search.
    int examined = 0;
    bool stop = false;
    std::optional<QString> found;

    // The largest PNG directly in an icon set (of equal sizes the first listed).
    auto largestPng = [](const QString& iconSet) -> std::optional<QString> {
        DIR* dir = ::opendir(QFile::encodeName(iconSet).constData());
        if (!dir)
            return std::nullopt;
        std::optional<QString> best;
        // Starts below zero so that a PNG whose size cannot be read, taken as 0, can still be
        // chosen.
        qint64 bestSize = -1;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0 || name.mid(dot + 1).toLower() != QLatin1String("png"))
                continue;
            struct stat st { };
            // Size means bytes in the file, and a link is measured by its target.
            const qint64 size = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 ? qint64(st.st_size) : 0;
            if (size > bestSize) {
                bestSize = size;
                best = childPath(iconSet, name);
            }
        }
        ::closedir(dir);
        return best;
    };

    // Depth first, like a directory enumerator that skips hidden entries and package
    // contents and does not follow links.
    std::function<void(const QString&, int)> walk = [&](const QString& folder, int level) {
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        // A folder that cannot be opened is passed over and the search goes on elsewhere.
        if (!dir)
            return;
        // Once the flag is set in a subfolder, the loops of its parents end here too, and each
        // still reaches its closedir.
        while (!stop) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            if (entry->d_name[0] == '.')
                continue;
            if (++examined > iconSearchLimit) {
                stop = true;
                break;
            }
            // Entries below the deepest level use up the count but are neither matched nor
            // entered, which also bounds the recursion.
            if (level > iconSearchDepth)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (skippedNames.contains(name))
                continue;
            const QString path = childPath(folder, name);
            bool isDirectory = entry->d_type == DT_DIR;
            // Some file systems do not report the type in the listing. Links are not followed here
            // either, so a link to a folder is never walked and cannot cause a loop.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st { };
                isDirectory
                    = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            // The first set that holds a PNG ends the search. A set without one is not entered,
            // and the walk continues with the next entry.
            if (name == QLatin1String("AppIcon.appiconset")) {
                if (auto png = largestPng(path)) {
                    found = png;
                    stop = true;
                }
                continue;
            }
            if (isDirectory && !Files::hasPackageExtension(name))
                walk(path, level + 1);
        }
        ::closedir(dir);
    };
    walk(folderPath, 1);
    return found;
}
