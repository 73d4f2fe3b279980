#pragma once

#include <QList>
#include <QString>
#include <optional>

// External volumes, decided by string rules alone so that they hold while the disk is
// absent. A path lies on an external volume when it is below one of:
//   /Volumes/NAME, /media/USER/NAME, /run/media/USER/NAME, /mnt/NAME
// and /media/NAME when NAME is not the name of a user of this machine.
namespace Volumes {

// The mount root of the external volume holding `path`, or none.
std::optional<QString> volumeRoot(const QString& path);

// Whether `path` lies on an external volume by the rules above.
inline bool isOnVolume(const QString& path)
{
    return volumeRoot(path).has_value();
}

// Whether `path` is itself a volume root ("/media/ann/Backup").
bool isVolumeRoot(const QString& path);

// Whether `path` is one of the bare folders that hold volume roots
// ("/Volumes", "/media", "/media/ann", "/run/media", "/run/media/ann", "/mnt").
bool isMountContainer(const QString& path);

} // namespace Volumes

// The mount table, read from /proc/self/mountinfo (or the file set for tests).
namespace Volumes {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    QString root;       // the folder of the filesystem that is mounted ("/" for a whole disk)
    QString mountPoint; // where it is mounted
    QString fsType;
    QString source;     // the device ("/dev/sdb1"), or a name for virtual filesystems

    bool operator==(const MountEntry&) const = default;
};

// The file the mount table is read from; tests point it at a file of their own. An empty
// path restores /proc/self/mountinfo.
QString mountInfoPath();
void setMountInfoPath(const QString& path);

// The folder of links from filesystem UUIDs to devices; tests point it elsewhere. An
// empty path restores /dev/disk/by-uuid.
QString diskByUuidPath();
void setDiskByUuidPath(const QString& path);

// The lines of a mountinfo file, with the kernel's octal escapes decoded.
QList<MountEntry> parseMountInfo(const QByteArray& text);
// The current mount table; empty when it cannot be read.
QList<MountEntry> mounts();

// Whether something is mounted exactly at `path`.
bool isMountPoint(const QString& path);

// Whether the external volume with this root is not connected: the root is missing, or
// it is a plain folder that nothing is mounted on (an empty /mnt/NAME stays behind after
// unmounting).
bool isDisconnected(const QString& root);

// The mount whose mount point holds `path` most closely (`path` should have its links
// resolved), or none.
std::optional<MountEntry> mountHolding(const QString& path, const QList<MountEntry>& table);

// The UUID of the filesystem a mount shows, found among the by-uuid links, or none
// (virtual filesystems have none).
std::optional<QString> filesystemUuid(const MountEntry& entry);

// The current mounts of the filesystem with this UUID.
QList<MountEntry> mountsOfFilesystem(const QString& uuid, const QList<MountEntry>& table);

} // namespace Volumes
