#pragma once

// PNG files put together by hand: chunks a test inserts, or headers it rewrites.

#include <QByteArray>
#include <optional>

namespace PngBytes {

// The CRC-32 a PNG chunk carries over its type and data.
quint32 crc32(const QByteArray& bytes);

// A chunk of `type` holding `data`. With `declaredLength`, its length field says that
// instead and the CRC is left off, as in a file cut short.
QByteArray chunk(const QByteArray& type, const QByteArray& data, std::optional<quint32> declaredLength = {});

} // namespace PngBytes
