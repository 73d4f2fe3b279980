/*
 * Answers two kinds of question about external disks. The first part works on the text of a path
 * alone: a path is split into components, and rootDepth() says how many of them form a volume
 * root, which volumeRoot(), isVolumeRoot() and isMountContainer() compare with the number present.
 * The second part reads the mount table afresh on each mounts() call, parses it into entries, and
 * matches those entries with paths or with the by-uuid device links. The two system locations it
 * reads can be replaced, and a mutex guards them.
 */
#include "platform/Volumes.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Volumes {

namespace {

// Whether a user of this machine has this name: the current user, or a name in the
// password database. Answers are kept: the database does not change under a running program.
bool isUserName(const QString& name)
{
    // The lock is held through the database lookup as well, so two threads asking for the same
    // name do not both query it.
    static QMutex mutex;
    static QHash<QString, bool> known;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return *found;
    const QByteArray encoded = name.toLocal8Bit();
    passwd entry { };
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    bool isUser = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && encoded == entry.pw_name;
    // Reached for names other than the current user's. The call returns 0 with a null result when
    // there is no such name, so both are checked; a failed lookup counts as no user and is
    // remembered too.
    if (!isUser)
        isUser = ::getpwnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &result) == 0 && result;
    known.insert(name, isUser);
    return isUser;
}

// How many leading components make the root for each kind of volume path, or 0.
int rootDepth(const QStringList& pieces)
{
    if (pieces.isEmpty())
        return 0;
    const QString& first = pieces.at(0);
    if (first == QLatin1String("Volumes") || first == QLatin1String("mnt"))
        return 2;
    // Disks are mounted at /media/USER/NAME by udisks, and at /media/NAME by hand or by
    // older systems: the second level is a user's only when a user has that name.
    if (first == QLatin1String("media"))
        return pieces.size() >= 2 && !isUserName(pieces.at(1)) ? 2 : 3;
    if (first == QLatin1String("run") && pieces.size() > 1 && pieces.at(1) == QLatin1String("media"))
        return 4;
    return 0;
}

} // namespace

std::optional<QString> volumeRoot(const QString& path)
{
    // Relative paths are on no volume. Empty components are skipped below, so "/mnt//Disk/" gives
    // "/mnt/Disk".
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int depth = rootDepth(pieces);
    // A path shorter than its depth is only a container. With a user ann, "/media/ann/Backup/a"
    // has depth 3 and gives "/media/ann/Backup", while "/media/ann" has two components and gives
    // none.
    if (depth == 0 || pieces.size() < depth)
        return std::nullopt;
    return QLatin1Char('/') + pieces.mid(0, depth).join(QLatin1Char('/'));
}

bool isVolumeRoot(const QString& path)
{
    const auto root = volumeRoot(path);
    // Needed before the comparison: "/" has no components and a depth of 0, which would otherwise
    // count as equal.
    if (!root)
        return false;
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.size() == rootDepth(pieces);
}

bool isMountContainer(const QString& path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int depth = rootDepth(pieces);
    if (depth == 0)
        return false;
    // "/run/media/ann" has three components of the four a root needs, so it is a container; "/run"
    // alone has depth 0 and is not.
    return pieces.size() < depth;
}

} // namespace Volumes

// ---- Mount table ----

namespace Volumes {

namespace {

// Guards the two paths below. The getters return copies, so the lock is not held while files are
// read.
QMutex g_pathsMutex;
QString g_mountInfoPath;
QString g_diskByUuidPath;

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
QString decodeField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // "My\040Disk" becomes "My Disk": octal 040 is 32, the space. A backslash without
            // three octal digits after it is kept as it stands.
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // The bytes are decoded together at the end, since one character of a name may take several
    // bytes.
    return QFile::decodeName(out);
}

struct DeviceTarget {
    QString canonicalPath;
    // Set only for a block device; stat follows the link, so this is the number of the device it
    // leads to.
    std::optional<dev_t> rdev;
};

DeviceTarget deviceTarget(const QString& linkOrDevice)
{
    DeviceTarget target;
    target.canonicalPath = QFileInfo(linkOrDevice).canonicalFilePath();
    struct stat st = {};
    if (::stat(QFile::encodeName(linkOrDevice).constData(), &st) == 0 && S_ISBLK(st.st_mode))
        target.rdev = st.st_rdev;
    return target;
}

// Device numbers are compared first. Some filesystems, btrfs among them, show a number in the
// mount table that is not their block device's, so the resolved device paths are compared as well.
// Sources such as "tmpfs" are no paths and must not be resolved against the current folder.
bool showsDevice(const MountEntry& entry, const DeviceTarget& target)
{
    if (target.rdev && makedev(entry.major, entry.minor) == *target.rdev)
        return true;
    if (target.canonicalPath.isEmpty() || !entry.source.startsWith(QLatin1Char('/')))
        return false;
    const QString source = QFileInfo(entry.source).canonicalFilePath();
    return source == target.canonicalPath;
}

} // namespace

QString mountInfoPath()
{
    QMutexLocker lock(&g_pathsMutex);
    return g_mountInfoPath.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : g_mountInfoPath;
}

void setMountInfoPath(const QString& path)
{
    QMutexLocker lock(&g_pathsMutex);
    g_mountInfoPath = path;
}

QString diskByUuidPath()
{
    QMutexLocker lock(&g_pathsMutex);
    return g_diskByUuidPath.isEmpty() ? QStringLiteral("/dev/disk/by-uuid") : g_diskByUuidPath;
}

void setDiskByUuidPath(const QString& path)
{
    QMutexLocker lock(&g_pathsMutex);
    g_diskByUuidPath = path;
}

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> table;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional fields…] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // Six fixed fields and the dash are the least a line can have; this also drops the empty
        // piece after the last newline.
        if (fields.size() < 7)
            continue;
        // The number of optional fields varies, so type and source are found from the dash. In "41
        // 28 8:17 / /mnt/Disk rw shared:5 - ext4 /dev/sdb1 rw" the dash is field 7, the type field
        // 8 and the source field 9.
        const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"), 6);
        if (dash < 0)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        MountEntry entry;
        bool majorOk = false;
        bool minorOk = false;
        entry.major = numbers.at(0).toUInt(&majorOk);
        entry.minor = numbers.at(1).toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        entry.root = decodeField(fields.at(3));
        entry.mountPoint = decodeField(fields.at(4));
        entry.fsType = dash + 1 < fields.size() ? decodeField(fields.at(dash + 1)) : QString();
        entry.source = dash + 2 < fields.size() ? decodeField(fields.at(dash + 2)) : QString();
        table.append(entry);
    }
    return table;
}

QList<MountEntry> mounts()
{
    QFile file(mountInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A proc file has no size: read until the end.
    return parseMountInfo(file.readAll());
}

bool isMountPoint(const QString& path)
{
    // The table holds resolved paths, so a path through a symbolic link matches only in its
    // canonical form.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QList<MountEntry> table = mounts();
    return std::any_of(table.cbegin(), table.cend(), [&](const MountEntry& entry) {
        return entry.mountPoint == path || (!canonical.isEmpty() && entry.mountPoint == canonical);
    });
}

bool isDisconnected(const QString& root)
{
    if (!QFileInfo::exists(root))
        return true;
    return !isMountPoint(root);
}

// Mount points holding the same path lie inside one another, so the longest is the closest: for
// "/mnt/a/b", "/mnt/a" wins over "/".
std::optional<MountEntry> mountHolding(const QString& path, const QList<MountEntry>& table)
{
    std::optional<MountEntry> best;
    for (const MountEntry& entry : table) {
        if (!Files::isSameOrInside(path, entry.mountPoint))
            continue;
        // The later of two mounts on the same point hides the earlier one.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}

std::optional<QString> filesystemUuid(const MountEntry& entry)
{
    const QDir links(diskByUuidPath());
    // The links lead to block devices, which QDir lists only with the System flag.
    const QFileInfoList infos = links.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        if (showsDevice(entry, deviceTarget(info.absoluteFilePath())))
            return info.fileName();
    }
    return std::nullopt;
}

QList<MountEntry> mountsOfFilesystem(const QString& uuid, const QList<MountEntry>& table)
{
    // The UUID becomes a file name below, so one that could lead out of the folder, such as "..",
    // is refused.
    if (uuid.isEmpty() || uuid.contains(QLatin1Char('/')) || uuid.startsWith(QLatin1Char('.')))
        return {};
    const QString link = diskByUuidPath() + QLatin1Char('/') + uuid;
    if (!QFileInfo(link).exists())
        return {};
    // Resolved once for the whole table. Several entries can match, as one filesystem may be
    // mounted in more than one place.
    const DeviceTarget target = deviceTarget(link);
    QList<MountEntry> found;
    for (const MountEntry& entry : table) {
        if (showsDevice(entry, target))
            found.append(entry);
    }
    return found;
}

} // namespace Volumes
