#pragma once

#include "platform/AudioPlayer.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class AudioOutput;

// The output path to the desktop's sound server: a player whose samples go to the default
// output device through an AudioOutput, loaded with its module the first time it is needed.
// Starting opens a stream on the device; stopping closes it again (the player and its
// settings stay).
class AudioEngine : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds bufferDuration { 100 };

    explicit AudioEngine(int sampleRate = 44100, QObject* parent = nullptr);
    ~AudioEngine() override;

    AudioPlayer* player() { return &m_player; }

    // Settles the sample format with the default device. False (with the reason) when the
    // device does not take 32-bit float (the player then delivers 16-bit integers), or when
    // the output cannot be loaded.
    bool connectPlayer(QString* error);

    // Opens the stream. False, with the reason, when the output cannot be loaded, or there
    // is no device or it cannot be opened.
    bool start(QString* error);
    // The latest start failed for the same reason as the one before it, with no start that
    // worked in between: a device that stays missing has nothing new to say.
    bool isFailureRepeated() const { return m_failureRepeated; }
    // Closes the stream and drops what the player still had scheduled.
    void stop();
    bool isRunning() const;

signals:
    // The stream broke down after it had started; the engine is stopped.
    void playbackFailed(const QString& error);

private:
    // The output, made on first use; none (with the reason) when its module cannot be loaded.
    AudioOutput* output(QString* error);
    bool failed(const QString& reason, QString* error);

    QString m_lastFailure;
    bool m_failureRepeated = false;
    AudioPlayer m_player;
    std::unique_ptr<AudioOutput> m_output;
};
