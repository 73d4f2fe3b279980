#pragma once

#include <QByteArray>
#include <optional>

class QIODevice;

// The chunks of a PNG that come from outside, one after another. Every chunk it gives lies
// whole inside the input (its declared length within the format's bound, its data and CRC
// before the end), so a reader never allocates from a length the file cannot back. The walk
// ends at the end of the input, at the first chunk that does not fit, after `mostChunks`,
// or at once when the input does not start with the PNG signature.
//
// It reads from the device's current position (which must be seekable) and puts the device
// back there when it goes. CRCs are not checked: the decoder does that.
class PngChunks {
public:
    // A walk that cannot reach the end in this many chunks is not worth it.
    static constexpr int defaultMostChunks = 1'000'000;

    struct Chunk {
        QByteArray type;
        // Where the chunk starts (its length field), from the start of the PNG.
        qint64 offset = 0;
        // The length of its data.
        qint64 length = 0;
    };

    explicit PngChunks(QIODevice& device, int mostChunks = defaultMostChunks);
    ~PngChunks();
    PngChunks(const PngChunks&) = delete;
    PngChunks& operator=(const PngChunks&) = delete;

    // The next chunk; none once the walk has ended.
    std::optional<Chunk> next();

    // The first `count` bytes of a chunk's data (all of it when negative); empty when they
    // cannot be read.
    QByteArray data(const Chunk& chunk, qint64 count = -1);

private:
    // `count` bytes at `offset` from the start, or an empty array when the input is shorter.
    QByteArray at(qint64 offset, qint64 count);

    QIODevice& m_device;
    qint64 m_start;
    qint64 m_size;
    qint64 m_next = 8; // after the signature
    int m_chunksLeft;
};
