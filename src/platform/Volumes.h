#pragma once

#include <QString>
#include <optional>

// External volumes, decided by string rules alone so that they hold while the disk is
// absent. A path lies on an external volume when it is below one of:
//   /Volumes/NAME, /media/USER/NAME, /run/media/USER/NAME, /mnt/NAME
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
