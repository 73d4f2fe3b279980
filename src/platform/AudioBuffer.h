#pragma once

#include <QList>

// Stereo samples at one rate, one list per channel (deinterleaved 32-bit float).
struct AudioBuffer {
    int sampleRate = 44100;
    QList<float> left;
    QList<float> right;

    qsizetype frameLength() const { return left.size(); }
    bool operator==(const AudioBuffer&) const = default;
};
