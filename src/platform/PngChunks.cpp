/*
 * Walks chunk headers by absolute seeks: the place of the next header is kept in m_next, not in
 * the device, so data() may be called between two next() calls without disturbing the walk.
 */
#include "platform/PngChunks.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
// A chunk's length field, type and CRC.
constexpr qint64 framing = 12;
// The format allows no longer chunk.
constexpr qint64 mostChunkLength = 0x7fffffff;

} // namespace

PngChunks::PngChunks(QIODevice& device, int mostChunks)
    : m_device(device)
    , m_start(device.pos())
    , m_size(device.size() - m_start)
    , m_chunksLeft(mostChunks)
{
    if (at(0, signature.size()) != signature)
        m_chunksLeft = 0;
}

PngChunks::~PngChunks()
{
    m_device.seek(m_start);
}

std::optional<PngChunks::Chunk> PngChunks::next()
{
    if (m_chunksLeft <= 0)
        return std::nullopt;
    const QByteArray head = at(m_next, 8);
    const qint64 length = head.isEmpty() ? -1 : qint64(qFromBigEndian<quint32>(head.constData()));
    // Comparing with what is left after the framing keeps m_next inside the input. With 33 bytes,
    // the first chunk may hold 33 - 8 - 12 = 13 bytes, and m_next then becomes 33.
    if (length < 0 || length > mostChunkLength || length > m_size - m_next - framing) {
        m_chunksLeft = 0;
        return std::nullopt;
    }
    --m_chunksLeft;
    Chunk chunk { head.mid(4, 4), m_next, length };
    m_next += framing + length;
    return chunk;
}

QByteArray PngChunks::data(const Chunk& chunk, qint64 count)
{
    const qint64 length = count < 0 ? chunk.length : std::min(count, chunk.length);
    // Empty stands for a chunk without data as well as for a failed read.
    return length == 0 ? QByteArray() : at(chunk.offset + 8, length);
}

QByteArray PngChunks::at(qint64 offset, qint64 count)
{
    if (offset < 0 || count <= 0 || offset > m_size - count || !m_device.seek(m_start + offset))
        return QByteArray();
    QByteArray bytes = m_device.read(count);
    return bytes.size() == count ? bytes : QByteArray();
}
