#pragma once

#include "platform/AudioBuffer.h"
#include "platform/Reverb.h"

#include <QIODevice>
#include <QObject>
#include <deque>

// The player and the mixer in one: buffers scheduled on it play back to back, each
// behind the ones before it, through the reverb (wet share in percent) and the output
// volume. Read by the audio output; while nothing is scheduled it gives silence, so the
// reverb tail rings out and the stream never runs dry.
class AudioPlayer : public QIODevice {
    Q_OBJECT

public:
    // The samples the output reads.
    enum class SampleFormat { Float, Int16 };

    explicit AudioPlayer(int sampleRate = 44100, QObject* parent = nullptr);

    void setWetDryMix(double percentWet) { m_wetDryMix = percentWet; }
    void setVolume(double volume) { m_volume = volume; }
    // 32-bit float, or 16-bit integers where the device takes no float.
    void setSampleFormat(SampleFormat format) { m_sampleFormat = format; }
    SampleFormat sampleFormat() const { return m_sampleFormat; }
    int sampleRate() const { return m_sampleRate; }

    // Queues the buffer behind whatever is already scheduled.
    void scheduleBuffer(const AudioBuffer& buffer);
    // Drops everything scheduled and the reverb tail.
    void stop();

    // Frames of scheduled buffers not yet handed to the output.
    qint64 pendingFrames() const;
    // Frames of scheduled buffers handed to the output since the player was made.
    qint64 playedFrames() const { return m_playedFrames; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

signals:
    // Every scheduled buffer has been handed to the output.
    void drained();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Scheduled {
        AudioBuffer buffer;
        qsizetype position = 0;
    };

    int m_sampleRate;
    double m_wetDryMix = 0;
    double m_volume = 1;
    SampleFormat m_sampleFormat = SampleFormat::Float;
    std::deque<Scheduled> m_queue;
    Reverb m_reverb;
    qint64 m_playedFrames = 0;
};
