#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Small pictures of files: a thumbnail of the content where one can be made, else the
// icon of the file's type.
//
// A file's type is judged by its name alone, and a file is opened only to draw it: when
// its name says it is a picture, or when a thumbnailer takes its type.
//
// Content thumbnails come, in this order, from the freedesktop thumbnail cache
// (~/.cache/thumbnails, checked against the file's modification time), from decoding
// the file in the process when it is a picture whose headers pass PictureReader's checks
// (scaled while decoding, with an allocation limit), and from a thumbnailer installed under …/share/thumbnailers
// whose MIME types match. Only regular files are read (see RegularFile). A thumbnailer is run with an argument list, never through a
// shell, within a time limit and an output-size limit: the files are often downloads
// and nothing in them may decide what runs or how long.
namespace Thumbnails {

struct Options {
    // The freedesktop thumbnail cache; empty for ~/.cache/thumbnails (XDG_CACHE_HOME).
    QString freedesktopCache;
    // Folders holding *.thumbnailer entries; empty for every "thumbnailers" folder of the
    // XDG data folders (~/.local/share, /usr/local/share, /usr/share).
    QStringList thumbnailerDirectories;
    std::chrono::milliseconds timeLimit { 10000 };
    // Largest picture a thumbnailer may write, in bytes.
    qint64 maxOutputBytes = 16 * 1024 * 1024;
    // Largest decoded picture, in MB.
    int allocationLimitMB = 128;
    // Whether only pictures (by their names) are drawn from their content: other files are
    // neither opened nor given to a thumbnailer.
    bool picturesOnly = false;
};

// The type of a file by its name alone; the file is never opened. Any thread.
QMimeType typeByName(const QString& path);

// A thumbnail of the file's content whose longer side is at most `pixelSide`, as PNG
// bytes; none when no thumbnail can be made. Blocking (a thumbnailer may run for up to
// the time limit): call it off the GUI thread.
std::optional<QByteArray> contentThumbnail(const QString& path, int pixelSide, const Options& options = {});
// The same thumbnail as a picture, for a caller that keeps pictures rather than bytes: a
// PNG's encoding and decoding add half again to the decode of a camera's JPEG.
std::optional<QImage> contentThumbnailImage(const QString& path, int pixelSide, const Options& options = {});

// The icon names of the file's type (by its name), most specific first. Any thread.
QStringList iconNames(const QString& path);

// The first of the icons that the icon theme has, drawn at `pixelSide`, as PNG bytes;
// none when the theme has none of them. GUI thread only.
std::optional<QByteArray> renderIcon(const QStringList& iconNames, int pixelSide);

// Decodes picture bytes (or a file) into PNG bytes whose longer side is at most
// `pixelSide`, with the picture's orientation applied and the decoder bounded by
// `allocationLimitMB`. None when the bytes are not a picture. Any thread.
std::optional<QByteArray> scaledPng(const QByteArray& bytes, int pixelSide, int allocationLimitMB);
std::optional<QByteArray> scaledPngOfFile(const QString& path, int pixelSide, int allocationLimitMB);

// The words of a thumbnailer's Exec line with its field codes filled in (%i input
// path, %u input URI, %o output path, %s size, %% a percent sign); none when the line
// cannot be split (an open quote) or names no program.
std::optional<QStringList> expandExec(
    const QString& exec, const QString& inputPath, const QString& outputPath, int size);

} // namespace Thumbnails
