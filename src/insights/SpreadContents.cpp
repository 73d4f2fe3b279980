#include "insights/SpreadContents.h"

#include "insights/InsightDate.h"
#include "platform/FileTypes.h"
#include "platform/Files.h"
#include "platform/RecentlyUsed.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <memory>
#include <optional>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using LastUses = QHash<QString, double>;

// When each file of the desktop's recently-used list was last used. The list is read again
// only when the file changes (a new modification time, size or inode), so a load costs one
// stat of it and a hash lookup per ranked file.
class LastUseIndex {
public:
    std::shared_ptr<const LastUses> current()
    {
        const QString file = RecentlyUsed::defaultFile();
        struct stat st { };
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return empty();
        const Stamp stamp { file, qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size),
            quint64(st.st_ino) };
        QMutexLocker lock(&m_mutex);
        if (m_uses && stamp == m_stamp)
            return m_uses;
        auto uses = std::make_shared<LastUses>();
        for (const RecentlyUsed::Entry& entry : RecentlyUsed::read(file)) {
            if (entry.isDirectory)
                continue;
            const QDateTime latest = entry.latest();
            if (!latest.isValid())
                continue;
            const double used = InsightDate::fromDateTime(latest);
            auto it = uses->find(entry.path);
            if (it == uses->end())
                uses->insert(entry.path, used);
            else
                *it = std::max(*it, used);
        }
        m_stamp = stamp;
        m_uses = std::move(uses);
        return m_uses;
    }

private:
    struct Stamp {
        QString file;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        qint64 size = -1;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    static std::shared_ptr<const LastUses> empty()
    {
        static const auto none = std::make_shared<const LastUses>();
        return none;
    }

    QMutex m_mutex;
    Stamp m_stamp;
    std::shared_ptr<const LastUses> m_uses;
};

LastUseIndex& lastUseIndex()
{
    // Never destroyed: a load may still be running on a worker while the program exits.
    static LastUseIndex* index = new LastUseIndex;
    return *index;
}

double timeOf(const statx_timestamp& t)
{
    return InsightDate::fromUnix(t.tv_sec, t.tv_nsec);
}

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

struct Candidate {
    QString name;
    double date = InsightDate::distantPast;
    qsizetype order = 0; // place in the listing, so that equal dates keep it
    bool hasKind = false; // the kind could be read (for a link: from its target)
    QString typeName; // the name the content type is judged by (a link's: its target's)
};

bool newerFirst(const Candidate& a, const Candidate& b)
{
    return a.date > b.date || (a.date == b.date && a.order < b.order);
}

// The newest `count` candidates, newest first, ties in listing order.
void keepNewest(QList<Candidate>& list, qsizetype count)
{
    if (list.size() > count) {
        std::partial_sort(list.begin(), list.begin() + count, list.end(), newerFirst);
        list.resize(count);
    } else {
        std::sort(list.begin(), list.end(), newerFirst);
    }
}

} // namespace

SpreadContents SpreadContents::load(const QUrl& folder, const std::function<bool()>& isCancelled)
{
    SpreadContents contents;
    if (!folder.isLocalFile())
        return contents;
    const QString folderPath = Files::standardizedPath(folder.toLocalFile());
    const QByteArray encodedFolder = QFile::encodeName(folderPath);
    const int dirFd = ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return contents;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return contents;
    }

    QList<Candidate> folders;
    QList<Candidate> files;
    int folderCount = 0;
    int fileCount = 0;
    qsizetype order = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* rawName = entry->d_name;
        if (rawName[0] == '.')
            continue; // hidden, and "." and ".."
        Candidate candidate;
        candidate.name = QFile::decodeName(rawName);
        candidate.order = order++;
        // A name that is not UTF-8 has no text of its own: the text standing in for it (with
        // U+FFFD) would be the address of another file, or of none. Such an entry is counted
        // but never shown, so that nothing opens or drags another file in its place.
        const bool shown = QFile::encodeName(candidate.name) == rawName;

        struct statx sx { };
        const bool readable = ::statx(dirFd, rawName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                  STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx)
            == 0;
        bool isDirectory = false;
        bool isPackage = false;
        if (readable) {
            // Dates are always the entry's own, a link's included.
            const double modified = timeOf(sx.stx_mtime);
            const double added = (sx.stx_mask & STATX_BTIME) ? timeOf(sx.stx_btime) : modified;
            candidate.date = std::max(modified, added);
            if (S_ISLNK(sx.stx_mode)) {
                // A link is of the kind of what it points to; a dangling one has no kind.
                struct statx target { };
                char resolved[PATH_MAX];
                if (::statx(dirFd, rawName, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0
                    && ::realpath((encodedFolder + '/' + rawName).constData(), resolved)) {
                    candidate.hasKind = true;
                    candidate.typeName = Files::lastPathComponent(QFile::decodeName(resolved));
                    isDirectory = S_ISDIR(target.stx_mode);
                    isPackage = isDirectory && Files::hasPackageExtension(candidate.typeName);
                }
            } else {
                candidate.hasKind = true;
                candidate.typeName = candidate.name;
                isDirectory = S_ISDIR(sx.stx_mode);
                isPackage = isDirectory && Files::hasPackageExtension(candidate.name);
            }
        }
        const bool isFolder = isDirectory && !isPackage;
        ++(isFolder ? folderCount : fileCount);
        if (shown)
            (isFolder ? folders : files).append(std::move(candidate));
        errno = 0;
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    if (!listed)
        return contents;

    contents.folderCount = folderCount;
    contents.fileCount = fileCount;
    if (isCancelled && isCancelled())
        return contents;

    keepNewest(folders, maxSubfolders);
    for (const Candidate& candidate : std::as_const(folders)) {
        if (isCancelled && isCancelled())
            return contents;
        const QUrl url = QUrl::fromLocalFile(childPath(folderPath, candidate.name));
        contents.subfolders.append(Subfolder { url, candidate.name, visibleItemCount(url) });
    }

    keepNewest(files, rankedFiles);
    if (!files.isEmpty()) {
        const std::shared_ptr<const LastUses> uses = lastUseIndex().current();
        if (!uses->isEmpty()) {
            // Ties of the second ranking keep the order of the first.
            for (qsizetype i = 0; i < files.size(); ++i)
                files[i].order = i;
            for (Candidate& candidate : files) {
                const auto it = uses->constFind(childPath(folderPath, candidate.name));
                if (it != uses->constEnd() && *it >= candidate.date)
                    candidate.date = *it;
            }
            keepNewest(files, maxFiles);
        }
    }
    for (qsizetype i = 0; i < files.size() && i < maxFiles; ++i) {
        const Candidate& candidate = files.at(i);
        File file;
        file.url = QUrl::fromLocalFile(childPath(folderPath, candidate.name));
        file.name = candidate.name;
        file.date = candidate.date;
        if (candidate.hasKind) {
            const FileTypes::Type type = FileTypes::typeForName(candidate.typeName);
            file.isMovie = type.conforms(FileTypes::Family::Movie) && !type.conforms(FileTypes::Family::Audio);
            file.isPicture = type.conforms(FileTypes::Family::Image) || file.isMovie;
        }
        contents.files.append(file);
    }
    return contents;
}

int SpreadContents::visibleItemCount(const QUrl& folder)
{
    if (!folder.isLocalFile())
        return 0;
    DIR* dir = ::opendir(QFile::encodeName(folder.toLocalFile()).constData());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count;
}
