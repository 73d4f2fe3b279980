#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

// Reading the contents of files that come from outside (downloads, hand-edited files, other
// programs' caches). A named pipe, a device or a socket under a file's name would make a
// plain open or read wait forever, so a file is opened without blocking and read only when
// the opened descriptor is a regular file.
namespace RegularFile {

// Opens `path` for reading into `file` when it is a regular file (links followed), checked
// on the opened descriptor. False, with `file` closed and `error` saying why, for anything
// else or on failure.
bool openForReading(QFile& file, const QString& path, QString* error = nullptr);

// The whole contents of a regular file of at most `maxBytes`; none for anything else, for
// a larger file, or on a read error (with `error` saying why).
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* error = nullptr);

} // namespace RegularFile
