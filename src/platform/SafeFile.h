#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// File writes that never leave a half-written file and moves that never replace one.
namespace SafeFile {

// Writes `bytes` to `path` through a temporary file beside it and a rename, creating the
// folder that holds it; a link at `path` is followed and kept, and an existing file keeps
// its permissions. Every byte is written and on the disk before the rename. On any failure
// (a full disk included) the old file is untouched, the temporary removed, and `error`
// says why. The temporary is noted in the leftover journal while it exists.
bool writeAtomically(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// The same without the leftover journal and without waiting for the disk: for the journal itself.
bool writeAtomicallyUnjournalled(const QString& path, QByteArrayView bytes, QString* error = nullptr);

// Whether a file name is one of the temporaries writeAtomically() writes under:
// ".<name>.cubbyhold-save-<16 hex digits>".
bool isSaveTemporaryName(const QString& fileName);

// Renames `from` to `to` without replacing anything: when `to` is taken, "-1", "-2" …
// are appended to it. Returns the name used, or none (with `error`) on failure.
std::optional<QString> renameWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

} // namespace SafeFile
