#pragma once

#include "platform/Reverb.h"

#include <QAudio>
#include <QAudioFormat>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>

class QAudioSink;

// Stereo samples at one rate, one list per channel (deinterleaved 32-bit float).
struct AudioBuffer {
    int sampleRate = 44100;
    QList<float> left;
    QList<float> right;

    qsizetype frameLength() const { return left.size(); }
    bool operator==(const AudioBuffer&) const = default;
};

// The player and the mixer in one: buffers scheduled on it play back to back, each
// behind the ones before it, through the reverb (wet share in percent) and the output
// volume. Read by the audio sink; while nothing is scheduled it gives silence, so the
// reverb tail rings out and the stream never runs dry.
class AudioPlayer : public QIODevice {
    Q_OBJECT

public:
    explicit AudioPlayer(int sampleRate = 44100, QObject* parent = nullptr);

    void setWetDryMix(double percentWet) { m_wetDryMix = percentWet; }
    void setVolume(double volume) { m_volume = volume; }
    // What the sink reads: 32-bit float, or 16-bit integers where the device takes no float.
    void setSampleFormat(QAudioFormat::SampleFormat format) { m_sampleFormat = format; }
    QAudioFormat::SampleFormat sampleFormat() const { return m_sampleFormat; }

    // Queues the buffer behind whatever is already scheduled.
    void scheduleBuffer(const AudioBuffer& buffer);
    // Drops everything scheduled and the reverb tail.
    void stop();

    // Frames of scheduled buffers not yet handed to the sink.
    qint64 pendingFrames() const;
    // Frames of scheduled buffers handed to the sink since the player was made.
    qint64 playedFrames() const { return m_playedFrames; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

signals:
    // Every scheduled buffer has been handed to the sink.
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
    QAudioFormat::SampleFormat m_sampleFormat = QAudioFormat::Float;
    std::deque<Scheduled> m_queue;
    Reverb m_reverb;
    qint64 m_playedFrames = 0;
};

// The output path to the desktop's sound server: a player whose samples go to the
// default output device through a QAudioSink. Starting opens a stream on the device;
// stopping closes it again (the player and its settings stay).
class AudioEngine : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds bufferDuration { 100 };

    explicit AudioEngine(int sampleRate = 44100, QObject* parent = nullptr);
    ~AudioEngine() override;

    AudioPlayer* player() { return &m_player; }
    QAudioFormat format() const { return m_format; }

    // Settles the sample format with the default device. False (with the reason) when the
    // device does not take 32-bit float; the player then delivers 16-bit integers.
    bool connectPlayer(QString* error);

    // Opens the stream. False, with the reason, when there is no device or it cannot be opened.
    bool start(QString* error);
    // The latest start failed for the same reason as the one before it, with no start that
    // worked in between: a device that stays missing has nothing new to say.
    bool isFailureRepeated() const { return m_failureRepeated; }
    // Closes the stream and drops what the player still had scheduled.
    void stop();
    bool isRunning() const;
    // The open stream, if any.
    const QAudioSink* sink() const { return m_sink.get(); }

signals:
    // The stream broke down after it had started; the engine is stopped.
    void playbackFailed(const QString& error);

private:
    void onStateChanged(QAudio::State state);
    bool failed(const QString& reason, QString* error);

    QAudioFormat m_format;
    QString m_lastFailure;
    bool m_failureRepeated = false;
    AudioPlayer m_player;
    std::unique_ptr<QAudioSink> m_sink;
};

// Readable text for a sink's error.
QString audioErrorText(QAudio::Error error);
