#pragma once

#include <QByteArray>
#include <QFile>

#include <cstring>

// Writes `megabytes` of bytes that no file system compresses (xorshift noise, the same on
// every run) at the file's position: a large dense file for the copy benchmarks.
inline bool writeNoise(QFile& file, qint64 megabytes)
{
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 m = 0; m < megabytes; ++m) {
        for (qsizetype i = 0; i < chunk.size(); i += 4) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::memcpy(chunk.data() + i, &x, 4);
        }
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}
