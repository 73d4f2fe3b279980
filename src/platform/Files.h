#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The file layer: path clean-up, display names, packages and hidden entries.
namespace Files {

// The absolute, lexically cleaned form of a path: "." and ".." folded, no doubled
// and no trailing slash. Symbolic links are not resolved. A relative path is taken
// relative to the current directory.
QString standardizedPath(const QString& path);

// The absolute path of what a path handed in from outside (a drop) names for the kernel.
// "." and ".." are settled by the file system, not as text: "link/.." is the folder above
// the link's target, and ".." after a file or a missing folder leads nowhere. So the part up
// to the last "." or ".." is resolved (links included) and the rest is cleaned as text, so
// that a link at the end is still the link; a path without them is the standardized one.
// Where the kernel finds nothing, the path keeps its dots and finds nothing either. None
// when the resolved part has bytes that no text stands for (not UTF-8).
std::optional<QString> physicalPath(const QString& path);

// The last component of a path taken as a directory path ("/a/b/" → "b"); "" for "/".
QString lastPathComponent(const QString& path);

// The parent of a standardized path ("/a/b" → "/a", "/a" → "/", "/" → "/").
QString parentPath(const QString& path);

// The name shown for a path: its file name; the root is shown as "Computer".
QString displayName(const QString& path);

// Whether a directory name carries one of the package extensions, so that folders
// copied from a Mac (Photos libraries, applications …) behave as single items.
bool hasPackageExtension(const QString& name);

// A directory that counts as a package (a directory with a package extension).
bool isPackage(const QString& path);

// Whether the path exists and is a directory (following links).
bool isDirectory(const QString& path);

// Whether `path` equals `ancestor` or lies below it (both standardized).
bool isSameOrInside(const QString& path, const QString& ancestor);

// Whether the text is a valid UTF-8 encoding as the file system stores names.
bool isValidUtf8Path(const QByteArray& encoded);

// Whether a URL names a file of this computer: the scheme "file", no host or "localhost" (in
// any case), and a path.
bool isLocalFileUrl(const QUrl& url);
// The path of what such a URL with an absolute path names, as the file system reads it ("."
// and ".." settled there, physicalPath). None for anything else, and none for a path whose
// bytes no text stands for (not UTF-8, or holding a NUL): a name put in its place would name
// another file. The one reading of a file URL, for drops and for other programs' lists alike.
std::optional<QString> localPath(const QUrl& url);

} // namespace Files
