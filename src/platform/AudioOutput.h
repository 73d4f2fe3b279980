#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QIODevice;

// The stream to the desktop's sound server: Qt Multimedia's sink on the default output
// device. It lives in a module of its own (audio-output/, libcubbyhold_audio_output.so) that
// the audio engine loads when the first sound plays: Qt Multimedia and the sound server's
// libraries stay out of every start of a program that may never play a sound.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Whether the default device takes 32-bit float stereo at `sampleRate` (also when there is
    // no device: nothing to settle then); the device's name in `device` when it does not.
    virtual bool takesFloat(int sampleRate, QString* device) = 0;
    // Opens a stream on the default device that reads `source` (stereo at `sampleRate`, 32-bit
    // float or 16-bit integers) with a buffer of `buffer`. False, with the reason, when there
    // is no device or it cannot be opened.
    virtual bool start(QIODevice* source, int sampleRate, bool float32, std::chrono::milliseconds buffer,
        QString* error)
        = 0;
    // Closes the stream; no failure is reported for it.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // A started stream broke down, with the reason; the output has stopped.
    std::function<void(const QString&)> onFailure;
};

// The module's one entry point: a new output, owned by the caller.
using MakeAudioOutput = AudioOutput* (*)();
inline constexpr char makeAudioOutputName[] = "cubbyhold_make_audio_output";
