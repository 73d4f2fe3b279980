/*
 * Mixes queued stereo buffers into the interleaved byte stream that the output pulls through
 * readData(). scheduleBuffer() appends to a queue, and each read advances the front item's
 * position, drops finished items and passes every frame through the reverb and volume. The sample
 * format decides the frame size, 8 bytes for float and 4 for 16-bit, so it has to match what the
 * output was opened with.
 */
#include "platform/AudioPlayer.h"

#include <algorithm>
#include <cstring>
#include <limits>

AudioPlayer::AudioPlayer(int sampleRate, QObject* parent)
    : QIODevice(parent)
    , m_sampleRate(sampleRate)
    , m_reverb(sampleRate)
{
    // Unbuffered: QIODevice would otherwise read ahead of the output and delay what is scheduled.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void AudioPlayer::scheduleBuffer(const AudioBuffer& buffer)
{
    // Empty buffers are never queued, so a queue that isn't empty right after a read still has
    // frames to play.
    if (buffer.frameLength() > 0)
        m_queue.push_back({ buffer, 0 });
}

void AudioPlayer::stop()
{
    m_queue.clear();
    m_reverb.clear();
}

qint64 AudioPlayer::pendingFrames() const
{
    qint64 frames = 0;
    for (const Scheduled& item : m_queue)
        frames += item.buffer.frameLength() - item.position;
    return frames;
}

qint64 AudioPlayer::bytesAvailable() const
{
    // Never runs dry: silence follows the last buffer.
    return std::numeric_limits<int>::max() / 2 + QIODevice::bytesAvailable();
}

qint64 AudioPlayer::readData(char* data, qint64 maxSize)
{
    const int bytesPerSample = m_sampleFormat == SampleFormat::Int16 ? 2 : 4;
    // Whole frames only: in 16-bit, a maxSize of 4098 gives 1024 frames and a return value of
    // 4096.
    const qint64 frames = maxSize / (2 * bytesPerSample);
    const float wet = float(std::clamp(m_wetDryMix, 0.0, 100.0) / 100.0);
    const float dry = 1.0f - wet;
    const float volume = float(m_volume);
    bool wasPlaying = !m_queue.empty();

    for (qint64 frame = 0; frame < frames; ++frame) {
        float left = 0;
        float right = 0;
        while (!m_queue.empty() && m_queue.front().position >= m_queue.front().buffer.frameLength())
            m_queue.pop_front();
        if (!m_queue.empty()) {
            Scheduled& item = m_queue.front();
            left = item.buffer.left.at(item.position);
            // The frame count comes from the left list alone, so the right list must be at least
            // as long.
            right = item.buffer.right.at(item.position);
            ++item.position;
            ++m_playedFrames;
        }
        float wetLeft = 0;
        float wetRight = 0;
        // Runs on silent frames too, which is what lets the tail ring out after the queue empties.
        m_reverb.process(left, right, wetLeft, wetRight);
        const float outLeft = std::clamp((left * dry + wetLeft * wet) * volume, -1.0f, 1.0f);
        const float outRight = std::clamp((right * dry + wetRight * wet) * volume, -1.0f, 1.0f);
        if (bytesPerSample == 2) {
            const qint16 samples[2] = { qint16(outLeft * 32767.0f), qint16(outRight * 32767.0f) };
            std::memcpy(data + frame * 4, samples, sizeof samples);
        } else {
            const float samples[2] = { outLeft, outRight };
            std::memcpy(data + frame * 8, samples, sizeof samples);
        }
    }
    // Trimming again here lets drained() go out in the same read that took the last frame. Later
    // silent reads start with an empty queue and don't repeat it, nor does stop() cause it.
    while (!m_queue.empty() && m_queue.front().position >= m_queue.front().buffer.frameLength())
        m_queue.pop_front();
    if (wasPlaying && m_queue.empty())
        emit drained();
    return frames * 2 * bytesPerSample;
}

qint64 AudioPlayer::writeData(const char*, qint64)
{
    return -1;
}
