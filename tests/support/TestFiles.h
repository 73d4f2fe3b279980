#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to the file at `path`, replacing it, with the folders above it made first.
// False when any of it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes = {});
