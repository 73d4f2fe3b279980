#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bookmarks that follow a moved folder: a small record of the folder's identity on disk,
// stored Base64-encoded in the library file.
//
// The record holds the path, the device, inode and birth time of the folder, and the
// filesystem's UUID with the mount point and the path below it. Resolving it looks at the
// stored path first, then at the places the same filesystem is mounted now, and last
// searches a small neighbourhood of the old place for the same inode. It never mounts
// anything and never follows a folder into a trash.
namespace Bookmarks {

// A bookmark for an existing folder, or none when it cannot be made.
std::optional<QByteArray> make(const QString& path);

struct Resolution {
    QString path;  // where the folder is now
    bool isStale;  // the bookmark should be made again for the new place
};

// What a resolution cost; filled in when asked for.
struct SearchStats {
    int directoriesVisited = 0; // directories whose entries were read
    int entriesExamined = 0;    // entries read from them
};

// Bounds of the search for a folder whose stored path is gone: the tree of its nearest
// surviving ancestor `searchDepth` levels deep, then up to `searchLevelsUp` levels
// further up (each one level deeper), and never more than `searchEntryBudget` entries in
// all. The search stays on the folder's filesystem.
inline constexpr int searchDepth = 3;
inline constexpr int searchLevelsUp = 2;
inline constexpr int searchEntryBudget = 5000;

// Finds the folder a bookmark names, without mounting anything. Never call it on the
// GUI thread: it may search the disk.
std::optional<Resolution> resolve(const QByteArray& bookmark, SearchStats* stats = nullptr);

// Whether a path lies in a trash folder: $XDG_DATA_HOME/Trash, or a disk's
// .Trash-<uid> or .Trash/<uid>. A folder there counts as gone.
bool isInTrash(const QString& path);

} // namespace Bookmarks
