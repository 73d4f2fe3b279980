#pragma once

#include "platform/FileTypes.h"

#include <QList>
#include <QString>
#include <optional>

// The kinds of entry that a folder summary counts. Stored by their names.
enum class ContentKind { Folders, Images, Videos, Audio, Documents, Code, Archives, Other };

namespace ContentKinds {

QString toString(ContentKind kind);
std::optional<ContentKind> fromString(const QString& raw);
// The kind's name as the person reads it ("images"), translated.
QString label(ContentKind kind);
// Every kind, in declaration order.
const QList<ContentKind>& allCases();

// The kind of one directory entry from its type (none when the entry could not be
// read), whether it is a directory and whether it is a package. A package is never a
// folder: it is judged by its type like a file.
ContentKind fromType(const std::optional<FileTypes::Type>& type, bool isDirectory, bool isPackage);

} // namespace ContentKinds

inline size_t qHash(ContentKind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}
