#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bookmarks that follow a moved folder: a small record of the folder's identity on disk,
// stored Base64-encoded in the library file.
namespace Bookmarks {

// A bookmark for an existing folder, or none when it cannot be made.
std::optional<QByteArray> make(const QString& path);

struct Resolution {
    QString path;  // where the folder is now
    bool isStale;  // the bookmark should be made again for the new place
};

// Finds the folder a bookmark names, without mounting anything. Never call it on the
// GUI thread: it may search the disk.
std::optional<Resolution> resolve(const QByteArray& bookmark);

} // namespace Bookmarks
