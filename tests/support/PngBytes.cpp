/*
 * Builds PNG chunks byte by byte: big-endian length, type, data, then the CRC.
 */
#include "support/PngBytes.h"

#include <QtEndian>

namespace PngBytes {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        // Low bit first: 0u - 1u is all ones, so the polynomial is applied when a 1 drops out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data, std::optional<quint32> declaredLength)
{
    QByteArray bytes(4, '\0');
    // Counts the data alone: 13 bytes under a four-letter type make a 25-byte chunk.
    qToBigEndian(declaredLength.value_or(quint32(data.size())), bytes.data());
    bytes += type + data;
    if (declaredLength)
        return bytes;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return bytes + crc;
}

} // namespace PngBytes
