#include "platform/Bookmarks.h"

#include "platform/Files.h"
#include "platform/Volumes.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStandardPaths>
#include <QStringList>

#include <cstring>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Bookmarks {

namespace {

// 1: {v, path, dev, ino}, written by early versions; resolved by path alone.
// 2: the full record.
constexpr int recordVersion = 2;

struct Identity {
    dev_t dev = 0;
    quint64 ino = 0;
    bool hasBirthTime = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool isMountRoot = false; // something is mounted here (a bind mount keeps the device)
};

struct Record {
    int version = 0;
    QString path;
    Identity identity;
    QString fsUuid;
    QString mountRoot;
    QString relativePath;
};

// The identity of a directory, or none when it is not a directory. Never triggers an
// automount: an absent disk must stay absent.
std::optional<Identity> directoryIdentity(int dirfd, const char* path, bool followLinks)
{
    struct statx sx = {};
    const int flags = AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(dirfd, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    if (!S_ISDIR(sx.stx_mode))
        return std::nullopt;
    Identity id;
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.isMountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (sx.stx_mask & STATX_BTIME) {
        id.hasBirthTime = true;
        id.birthSeconds = sx.stx_btime.tv_sec;
        id.birthNanoseconds = sx.stx_btime.tv_nsec;
    }
    return id;
}

std::optional<Identity> directoryIdentity(const QString& path)
{
    return directoryIdentity(AT_FDCWD, QFile::encodeName(path).constData(), true);
}

// The same folder, wherever the filesystem sits: same inode and, where both know it, the
// same birth time (inode numbers are reused after a folder is deleted).
bool sameFolder(const Identity& stored, const Identity& found)
{
    if (stored.ino != found.ino)
        return false;
    if (stored.hasBirthTime && found.hasBirthTime)
        return stored.birthSeconds == found.birthSeconds && stored.birthNanoseconds == found.birthNanoseconds;
    return true;
}

QString number(quint64 value)
{
    return QString::number(value);
}

// 64-bit values are kept as text: JSON numbers are not exact beyond 2^53.
std::optional<quint64> readNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const quint64 n = value.toString().toULongLong(&ok);
    return ok ? std::optional<quint64>(n) : std::nullopt;
}

std::optional<Record> parse(const QByteArray& bookmark)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Record record;
    record.version = object.value(QLatin1String("v")).toInt(0);
    record.path = object.value(QLatin1String("path")).toString();
    if (record.version < 1 || record.path.isEmpty() || !record.path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (record.version == 1)
        return record;

    const auto dev = readNumber(object, "dev");
    const auto ino = readNumber(object, "ino");
    if (!dev || !ino)
        return std::nullopt;
    record.identity.dev = dev_t(*dev);
    record.identity.ino = *ino;
    if (const auto seconds = readNumber(object, "btime")) {
        record.identity.hasBirthTime = true;
        record.identity.birthSeconds = qint64(*seconds);
        record.identity.birthNanoseconds = quint32(object.value(QLatin1String("btimeNsec")).toInt(0));
    }
    record.fsUuid = object.value(QLatin1String("fsUuid")).toString();
    record.mountRoot = object.value(QLatin1String("mountRoot")).toString();
    record.relativePath = object.value(QLatin1String("rel")).toString();
    return record;
}

QString joined(const QString& directory, const QString& relative)
{
    if (relative.isEmpty())
        return directory;
    if (directory == QLatin1String("/"))
        return QLatin1Char('/') + relative;
    return directory + QLatin1Char('/') + relative;
}

bool isTrashName(const char* name)
{
    // <mount>/.Trash (which holds a .Trash/<uid> for each user) and <mount>/.Trash-<uid>
    if (std::strcmp(name, ".Trash") == 0)
        return true;
    if (std::strncmp(name, ".Trash-", 7) != 0 || name[7] == '\0')
        return false;
    for (const char* c = name + 7; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// A breadth-first search for the folder's inode below a few starting points, within a
// fixed budget of entries, on the folder's own filesystem only.
class InodeSearch {
public:
    InodeSearch(const Identity& wanted, QList<dev_t> devices, SearchStats* stats)
        : m_wanted(wanted)
        , m_devices(std::move(devices))
        , m_stats(stats)
    {
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (!dataHome.isEmpty()) {
            const QString trash = Files::standardizedPath(dataHome + QLatin1String("/Trash"));
            m_trashFolders.append(QFile::encodeName(trash));
            const QString canonical = QFileInfo(trash).canonicalFilePath();
            if (!canonical.isEmpty() && canonical != trash)
                m_trashFolders.append(QFile::encodeName(canonical));
        }
    }

    // Searches `root` to `maxDepth` levels, leaving out the subtree at `skip` (already
    // searched). Returns the folder's path when found.
    std::optional<QByteArray> search(const QByteArray& root, int maxDepth, const QByteArray& skip)
    {
        std::deque<std::pair<QByteArray, int>> queue;
        queue.emplace_back(root, 0);
        while (!queue.empty() && !exhausted()) {
            auto [directory, depth] = std::move(queue.front());
            queue.pop_front();
            if (auto found = readDirectory(directory, depth, maxDepth, skip, queue))
                return found;
        }
        return std::nullopt;
    }

    bool exhausted() const { return m_entries >= searchEntryBudget; }

private:
    bool onFilesystem(dev_t dev) const { return m_devices.contains(dev); }

    std::optional<QByteArray> readDirectory(const QByteArray& directory, int depth, int maxDepth,
        const QByteArray& skip, std::deque<std::pair<QByteArray, int>>& queue)
    {
        const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return std::nullopt;
        }
        if (m_stats)
            ++m_stats->directoriesVisited;
        struct stat self = {};
        const dev_t directoryDevice = ::fstat(fd, &self) == 0 ? self.st_dev : dev_t(-1);
        const QByteArray prefix = directory.endsWith('/') ? directory : directory + '/';
        std::optional<QByteArray> found;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (++m_entries > searchEntryBudget)
                break;
            if (m_stats)
                ++m_stats->entriesExamined;
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
                continue;
            if (isTrashName(name))
                continue;
            const bool maybeWanted = entry->d_ino == m_wanted.ino || entry->d_type == DT_UNKNOWN;
            const bool descend = depth + 1 < maxDepth;
            if (!maybeWanted && !descend)
                continue;
            // A mount point's entry carries the inode of the folder beneath it, so the
            // identity is always taken from statx.
            const auto id = directoryIdentity(::dirfd(dir), name, false);
            if (!id)
                continue;
            if (id->isMountRoot || id->dev != directoryDevice)
                continue; // never into another mount
            const QByteArray path = prefix + name;
            if (onFilesystem(id->dev) && sameFolder(m_wanted, *id)) {
                if (!isInTrash(QFile::decodeName(path))) {
                    found = path;
                    break;
                }
                continue;
            }
            if (descend && path != skip && !m_trashFolders.contains(path))
                queue.emplace_back(path, depth + 1);
        }
        ::closedir(dir);
        return found;
    }

    Identity m_wanted;
    QList<dev_t> m_devices;
    SearchStats* m_stats;
    QList<QByteArray> m_trashFolders;
    int m_entries = 0;
};

std::optional<Resolution> resolveByPathOnly(const Record& record)
{
    if (!QFileInfo(record.path).isDir() || isInTrash(record.path))
        return std::nullopt;
    // The early form cannot follow a move: have it made again in the full form.
    return Resolution { record.path, true };
}

// Where the stored path is gone: search its surroundings on the same filesystem.
std::optional<Resolution> searchNearby(const Record& record, const QList<dev_t>& devices, SearchStats* stats)
{
    // The nearest ancestor that still exists is where the search starts.
    QString start = Files::parentPath(Files::standardizedPath(record.path));
    std::optional<Identity> startIdentity;
    while (!(startIdentity = directoryIdentity(start))) {
        if (start == QLatin1String("/"))
            return std::nullopt;
        start = Files::parentPath(start);
    }
    if (!devices.contains(startIdentity->dev))
        return std::nullopt; // the filesystem is not there: never search another one

    InodeSearch search(record.identity, devices, stats);
    QString root = start;
    Identity rootIdentity = *startIdentity;
    QString searched;
    for (int up = 0; up <= searchLevelsUp && !search.exhausted(); ++up) {
        if (up > 0) {
            // Never climb out of the mount the folder was on.
            if (root == QLatin1String("/") || rootIdentity.isMountRoot)
                break;
            const QString parent = Files::parentPath(root);
            const auto parentIdentity = directoryIdentity(parent);
            if (!parentIdentity || parentIdentity->dev != startIdentity->dev)
                break;
            searched = root;
            root = parent;
            rootIdentity = *parentIdentity;
        }
        if (isInTrash(root))
            return std::nullopt;
        // Each level up searches one level deeper, so the tree already searched below
        // it would be searched again to the same depth: it is left out.
        if (auto found = search.search(QFile::encodeName(root), searchDepth + up, QFile::encodeName(searched)))
            return Resolution { Files::standardizedPath(QFile::decodeName(*found)), true };
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> make(const QString& path)
{
    const auto identity = directoryIdentity(path);
    if (!identity)
        return std::nullopt;

    QJsonObject record;
    record.insert(QLatin1String("v"), recordVersion);
    record.insert(QLatin1String("path"), path);
    record.insert(QLatin1String("dev"), number(identity->dev));
    record.insert(QLatin1String("ino"), number(identity->ino));
    if (identity->hasBirthTime) {
        record.insert(QLatin1String("btime"), number(quint64(identity->birthSeconds)));
        record.insert(QLatin1String("btimeNsec"), qint64(identity->birthNanoseconds));
    }

    // Where the filesystem is mounted, so that the folder is found again when the same
    // disk comes back under another mount point.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (const auto mount = Volumes::mountHolding(canonical, Volumes::mounts())) {
            if (const auto uuid = Volumes::filesystemUuid(*mount))
                record.insert(QLatin1String("fsUuid"), *uuid);
            record.insert(QLatin1String("mountRoot"), mount->mountPoint);
            const QString relative = canonical == mount->mountPoint
                ? QString()
                : canonical.mid(mount->mountPoint == QLatin1String("/") ? 1 : mount->mountPoint.size() + 1);
            record.insert(QLatin1String("rel"), relative);
        }
    }
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<Resolution> resolve(const QByteArray& bookmark, SearchStats* stats)
{
    const auto parsed = parse(bookmark);
    if (!parsed)
        return std::nullopt;
    const Record& record = *parsed;
    if (record.version == 1)
        return resolveByPathOnly(record);

    // 1. The folder is where it was. On the device it had, which is by far the most common
    // case, this needs no mount table (a check of every folder reads it otherwise once per
    // folder).
    const auto here = directoryIdentity(record.path);
    if (here && here->dev == record.identity.dev && sameFolder(record.identity, *here))
        return isInTrash(record.path) ? std::nullopt : std::optional(Resolution { record.path, false });

    const QList<Volumes::MountEntry> table = Volumes::mounts();
    const QList<Volumes::MountEntry> filesystemMounts
        = record.fsUuid.isEmpty() ? QList<Volumes::MountEntry>() : Volumes::mountsOfFilesystem(record.fsUuid, table);
    // The devices the filesystem may have now: the one it had, and those it is mounted
    // from (a disk plugged in again may get another device number).
    QList<dev_t> devices { record.identity.dev };
    for (const Volumes::MountEntry& mount : filesystemMounts) {
        const dev_t dev = makedev(mount.major, mount.minor);
        if (!devices.contains(dev))
            devices.append(dev);
    }

    // 1 again: where it was, on the device its filesystem has now.
    if (here && devices.contains(here->dev) && sameFolder(record.identity, *here))
        return isInTrash(record.path) ? std::nullopt : std::optional(Resolution { record.path, true });

    // 2. The filesystem is mounted somewhere else.
    for (const Volumes::MountEntry& mount : filesystemMounts) {
        const QString candidate = Files::standardizedPath(joined(mount.mountPoint, record.relativePath));
        if (candidate == Files::standardizedPath(record.path))
            continue;
        const auto there = directoryIdentity(candidate);
        if (there && devices.contains(there->dev) && sameFolder(record.identity, *there) && !isInTrash(candidate))
            return Resolution { candidate, true };
    }

    // 3. The folder moved nearby.
    if (auto found = searchNearby(record, devices, stats))
        return found;

    // 4. Another folder took its place (deleted and made again, restored from a backup):
    // that one is the folder at this path now, and the bookmark is made again for it so
    // that later checks need not search.
    if (directoryIdentity(record.path) && !isInTrash(record.path))
        return Resolution { record.path, true };
    return std::nullopt;
}

bool isInTrash(const QString& path)
{
    const QString standardized = Files::standardizedPath(path);
    const QStringList pieces = standardized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        bool numeric = false;
        if (piece.startsWith(QLatin1String(".Trash-"))) {
            piece.mid(7).toUInt(&numeric);
            if (numeric)
                return true;
        }
        if (piece == QLatin1String(".Trash") && i + 1 < pieces.size()) {
            pieces.at(i + 1).toUInt(&numeric);
            if (numeric)
                return true;
        }
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return false;
    const QString trash = Files::standardizedPath(dataHome + QLatin1String("/Trash"));
    if (Files::isSameOrInside(standardized, trash))
        return true;
    // The data folder may be reached through a link.
    const QString canonicalTrash = QFileInfo(trash).canonicalFilePath();
    if (canonicalTrash.isEmpty())
        return false;
    const QString canonical = QFileInfo(standardized).canonicalFilePath();
    return !canonical.isEmpty() && Files::isSameOrInside(canonical, canonicalTrash);
}

} // namespace Bookmarks
