#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QIODevice;

// Decoding pictures that come from outside. Decoders allocate from the lengths and sizes
// a file declares (a PNG text chunk of 2 GB, a progressive JPEG of 60,000 × 60,000 pixels)
// before they find the file is short, and the allocation limit of the image reader bounds
// only the decoded picture. So the headers are read here first, and a file is handed to
// its decoder only when what it declares fits its size and the allocation limit. Formats
// whose headers are not checked here are not decoded in the process at all.
namespace PictureReader {

struct Picture {
    QImage image;
    // The size of the whole picture, orientation applied; `image` may be a reduced copy.
    QSize originalSize;
};

// The format ("png", "jpeg", "gif", "bmp", "webp") of the bytes when their headers are
// sane for a decoder bounded by `allocationLimitMB`; none otherwise. Reads from the
// device's current position to its end and seeks back.
std::optional<QByteArray> checkedFormat(QIODevice& device, int allocationLimitMB);
std::optional<QByteArray> checkedFormat(const QByteArray& bytes, int allocationLimitMB);

// Decodes a picture with its orientation applied, reduced so that its longer side is at
// most `maxSide` (0: full size), the decoder bounded by `allocationLimitMB`. None when
// the bytes are no picture or fail the checks above. Any thread.
std::optional<Picture> read(QIODevice& device, int maxSide, int allocationLimitMB);
std::optional<Picture> readBytes(const QByteArray& bytes, int maxSide, int allocationLimitMB);
// The file is read only when it is a regular file (see RegularFile).
std::optional<Picture> readFile(const QString& path, int maxSide, int allocationLimitMB);

} // namespace PictureReader
