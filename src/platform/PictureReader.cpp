#include "platform/PictureReader.h"

#include "platform/PngChunks.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>

#include <cstdlib>

namespace PictureReader {

namespace {

// A file whose headers cannot be walked in this many steps is not worth decoding.
constexpr int mostChunks = 1'000'000;
// Bigger files are decoded as they are read (a camera's JPEG is a few MB).
constexpr qint64 mostBytesInMemory = 32 * 1024 * 1024;
// Deflate inflates at most about this many times, which bounds what compressed PNG text
// and colour-profile chunks can grow to in the decoder.
constexpr qint64 deflateRatio = 1032;

// Reads headers at absolute offsets of a seekable device, remembering the start.
class Walker {
public:
    explicit Walker(QIODevice& device)
        : m_device(device)
        , m_start(device.pos())
        , m_size(device.size() - m_start)
    {
    }
    ~Walker() { m_device.seek(m_start); }
    qint64 size() const { return m_size; }
    // The device back at the start, for a reader that walks it on its own.
    QIODevice& rewound()
    {
        m_device.seek(m_start);
        return m_device;
    }
    // `count` bytes at `offset`, or an empty array when the file is shorter.
    QByteArray at(qint64 offset, qint64 count)
    {
        if (offset < 0 || count <= 0 || offset > m_size - count || !m_device.seek(m_start + offset))
            return QByteArray();
        QByteArray bytes = m_device.read(count);
        return bytes.size() == count ? bytes : QByteArray();
    }

private:
    QIODevice& m_device;
    qint64 m_start;
    qint64 m_size;
};

bool fitsLimit(qint64 width, qint64 height, qint64 bytesPerPixel, qint64 limit)
{
    return width > 0 && height > 0 && width <= limit / height / bytesPerPixel;
}

quint32 be32(const QByteArray& b, int at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}
quint16 be16(const QByteArray& b, int at)
{
    return qFromBigEndian<quint16>(b.constData() + at);
}
quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Every chunk must fit in the file, the file must end with IEND, and compressed text
// and colour profiles must not inflate beyond the limit.
bool checkPng(QIODevice& device, qint64 limit)
{
    PngChunks chunks(device, mostChunks);
    qint64 compressed = 0;
    bool first = true;
    while (const auto chunk = chunks.next()) {
        if (first) {
            first = false;
            const QByteArray header = chunks.data(*chunk, 13);
            if (chunk->type != "IHDR" || chunk->length != 13 || header.isEmpty())
                return false;
            const qint64 bytesPerPixel = quint8(header.at(8)) == 16 ? 8 : 4;
            if (!fitsLimit(be32(header, 0), be32(header, 4), bytesPerPixel, limit))
                return false;
        } else if (chunk->type == "IEND") {
            return true;
        } else if (chunk->type == "zTXt" || chunk->type == "iCCP") {
            compressed += chunk->length;
        } else if (chunk->type == "iTXt") {
            // Keyword (up to 79 bytes), its NUL, then the compression flag.
            const QByteArray start = chunks.data(*chunk, 81);
            const qsizetype nul = start.indexOf('\0');
            if (nul >= 0 && nul + 1 < start.size() && start.at(nul + 1) != 0)
                compressed += chunk->length;
        }
        if (compressed > limit / deflateRatio)
            return false;
    }
    return false;
}

bool isStartOfFrame(quint8 marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The segments before the frame header must fit in the file, and the frame must fit the
// limit: as decoded pixels, and for progressive frames as the coefficients the decoder
// keeps for the whole picture.
bool checkJpeg(Walker& file, qint64 limit)
{
    qint64 pos = 2;
    for (int segment = 0; segment < mostChunks; ++segment) {
        QByteArray marker = file.at(pos, 2);
        if (marker.isEmpty() || quint8(marker.at(0)) != 0xff)
            return false;
        const quint8 code = quint8(marker.at(1));
        if (code == 0xff) { // fill byte
            ++pos;
            continue;
        }
        if (code == 0x01 || (code >= 0xd0 && code <= 0xd8)) {
            pos += 2;
            continue;
        }
        if (code == 0xd9 || code == 0xda)
            return false; // image data or end before any frame
        const QByteArray lengthBytes = file.at(pos + 2, 2);
        if (lengthBytes.isEmpty())
            return false;
        const qint64 length = be16(lengthBytes, 0);
        if (length < 2 || length > file.size() - pos - 2)
            return false;
        if (isStartOfFrame(code)) {
            const QByteArray frame = file.at(pos + 4, 6);
            if (frame.isEmpty())
                return false;
            const qint64 height = be16(frame, 1);
            const qint64 width = be16(frame, 3);
            const qint64 components = quint8(frame.at(5));
            // A decoder scaling by 1/8 still goes over every block, data or not: the
            // picture may hold at most eight times the limit's pixels (268 million
            // for 128 MB), which it covers in well under a second.
            if (components < 1 || components > 4 || !fitsLimit(width, height, 4, limit * 8))
                return false;
            const bool progressive = code == 0xc2 || code == 0xc6 || code == 0xca || code == 0xce;
            const qint64 paddedWidth = (width + 15) / 16 * 16;
            const qint64 paddedHeight = (height + 15) / 16 * 16;
            return !progressive || fitsLimit(paddedWidth, paddedHeight, components * 2, limit);
        }
        pos += 2 + length;
    }
    return false;
}

bool checkGif(Walker& file, qint64 limit)
{
    const QByteArray screen = file.at(6, 4);
    return !screen.isEmpty() && fitsLimit(le16(screen, 0), le16(screen, 2), 4, limit);
}

bool checkBmp(Walker& file, qint64 limit)
{
    const QByteArray header = file.at(0, 26);
    if (header.isEmpty())
        return false;
    const qint64 dataOffset = le32(header, 10);
    const qint64 infoSize = le32(header, 14);
    if (dataOffset > file.size())
        return false;
    qint64 width = 0;
    qint64 height = 0;
    if (infoSize == 12) {
        width = le16(header, 18);
        height = le16(header, 20);
    } else if (infoSize >= 40) {
        width = qint32(le32(header, 18));
        height = qint32(le32(header, 22));
    } else {
        return false;
    }
    return fitsLimit(std::abs(width), std::abs(height), 4, limit);
}

bool checkWebp(Walker& file, qint64 limit)
{
    const QByteArray header = file.at(0, 30);
    if (header.isEmpty() || header.mid(8, 4) != "WEBP")
        return false;
    const qint64 riffSize = le32(header, 4);
    const qint64 chunkSize = le32(header, 16);
    if (riffSize + 8 > file.size() + 1 || chunkSize > riffSize - 12)
        return false;
    const QByteArray chunk = header.mid(12, 4);
    qint64 width = 0;
    qint64 height = 0;
    if (chunk == "VP8X") {
        width = 1 + (le32(header, 24) & 0xffffff);
        height = 1 + (le32(header, 26) >> 8);
    } else if (chunk == "VP8L") {
        if (quint8(header.at(20)) != 0x2f)
            return false;
        const quint32 bits = le32(header, 21);
        width = 1 + (bits & 0x3fff);
        height = 1 + ((bits >> 14) & 0x3fff);
    } else if (chunk == "VP8 ") {
        if (header.mid(23, 3) != QByteArray("\x9d\x01\x2a", 3))
            return false;
        width = le16(header, 26) & 0x3fff;
        height = le16(header, 28) & 0x3fff;
    } else {
        return false;
    }
    return fitsLimit(width, height, 4, limit);
}

QImage reduced(QImage image, int maxSide)
{
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::optional<QByteArray> checkedFormat(QIODevice& device, int allocationLimitMB)
{
    if (!device.isOpen() || device.isSequential() || allocationLimitMB <= 0)
        return std::nullopt;
    Walker file(device);
    const qint64 limit = qint64(allocationLimitMB) * 1024 * 1024;
    const QByteArray magic = file.at(0, 12);
    if (magic.isEmpty())
        return std::nullopt;
    if (magic.startsWith("\x89PNG\r\n\x1a\n"))
        return checkPng(file.rewound(), limit) ? std::optional(QByteArray("png")) : std::nullopt;
    if (magic.startsWith("\xff\xd8\xff"))
        return checkJpeg(file, limit) ? std::optional(QByteArray("jpeg")) : std::nullopt;
    if (magic.startsWith("GIF87a") || magic.startsWith("GIF89a"))
        return checkGif(file, limit) ? std::optional(QByteArray("gif")) : std::nullopt;
    if (magic.startsWith("BM"))
        return checkBmp(file, limit) ? std::optional(QByteArray("bmp")) : std::nullopt;
    if (magic.startsWith("RIFF"))
        return checkWebp(file, limit) ? std::optional(QByteArray("webp")) : std::nullopt;
    return std::nullopt;
}

std::optional<QByteArray> checkedFormat(const QByteArray& bytes, int allocationLimitMB)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return checkedFormat(buffer, allocationLimitMB);
}

std::optional<Picture> read(QIODevice& device, int maxSide, int allocationLimitMB)
{
    const auto format = checkedFormat(device, allocationLimitMB);
    if (!format)
        return std::nullopt;
    // A file is decoded from its bytes in memory when it is not too big. Qt's JPEG reader
    // then hands libjpeg the whole stream at once instead of 4 KB at a time, and libjpeg
    // takes its fast entropy decoder only with a few KB of data ahead of it: about a sixth
    // off a camera picture's thumbnail. The bytes are checked again, as they may differ
    // from the headers just read when the file is being written.
    if (!qobject_cast<QBuffer*>(&device)) {
        const qint64 start = device.pos();
        if (device.size() - start <= mostBytesInMemory) {
            const QByteArray bytes = device.read(device.size() - start);
            device.seek(start);
            return readBytes(bytes, maxSide, allocationLimitMB);
        }
    }
    QImageReader reader(&device, *format);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB);
    // The size as stored: a scaled size applies to the picture before it is turned upright.
    const QSize stored = reader.size();
    if (maxSide > 0 && stored.isValid() && (stored.width() > maxSide || stored.height() > maxSide))
        reader.setScaledSize(stored.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QSize original = stored.isValid() ? stored : image.size();
    if (stored.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        original.transpose();
    return Picture { reduced(image, maxSide), original };
}

std::optional<Picture> readBytes(const QByteArray& bytes, int maxSide, int allocationLimitMB)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, maxSide, allocationLimitMB);
}

std::optional<Picture> readFile(const QString& path, int maxSide, int allocationLimitMB)
{
    QFile file;
    if (!RegularFile::openForReading(file, path))
        return std::nullopt;
    return read(file, maxSide, allocationLimitMB);
}

} // namespace PictureReader
