#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// File writes that never leave a half-written file and moves that never replace one.
namespace SafeFile {

// Writes `bytes` to `path` through a temporary file and a rename, creating the folder
// that holds it. On failure the old file is untouched and `error` says why.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames `from` to `to` without replacing anything: when `to` is taken, "-1", "-2" …
// are appended to it. Returns the name used, or none (with `error`) on failure.
std::optional<QString> renameWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

} // namespace SafeFile
