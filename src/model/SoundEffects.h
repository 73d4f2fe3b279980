#pragma once

#include "platform/AudioEngine.h"
#include "platform/DesktopSounds.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QObject>
#include <chrono>
#include <memory>

// The program's two interface sounds, synthesised in memory: a rising shimmer as a sort
// begins and a two-note chime when its result is applied or sounds are switched on. Each
// is rendered once and kept; it plays through a large-hall reverb, and the audio stream
// is closed again a few seconds after the last sound. Nothing plays while the desktop's
// event sounds are off. GUI thread only.
class SoundEffects : public QObject {
    Q_OBJECT

public:
    enum class Effect { shimmer, chime };

    static constexpr int sampleRate = 44100;
    static constexpr std::chrono::milliseconds defaultIdleStopDelay { 4000 };
    static constexpr double reverbWetDryMix = 32;
    static constexpr double outputVolume = 0.5;

    // The instance every part of the program uses, made at first use and owned by the application.
    static SoundEffects& shared();

    // The idle stop waits on `scheduler` (the real clock when none is given).
    explicit SoundEffects(QObject* parent = nullptr, std::chrono::milliseconds idleStopDelay = defaultIdleStopDelay,
        std::shared_ptr<Scheduler> scheduler = nullptr);
    ~SoundEffects() override;

    // Master switch; while off, play does nothing.
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }

    // Plays the effect at once, or behind a sound still playing. Never reports a failure to
    // the caller: a sound that cannot play is logged and not heard. Callers check the
    // person's sound setting themselves.
    void play(Effect effect);

    // The desktop's event-sound setting (on when it cannot be read), asked now: blocking.
    static bool systemSoundsEnabled();
    // The same setting as last heard, read in the background and followed while this
    // object lives; none until the first answer (sounds play meanwhile).
    std::optional<bool> desktopSoundsEnabled() const { return m_desktopSounds.eventSoundsEnabled(); }

    // The effect's samples at the given rate: whole frames of its length, stereo.
    static AudioBuffer render(Effect effect, int sampleRate);

    // What has been built so far (for the settings window's tests and our own).
    bool hasEngine() const { return m_engine != nullptr; }
    bool isEngineRunning() const { return m_engine && m_engine->isRunning(); }
    AudioEngine* engine() const { return m_engine.get(); }
    bool hasRenderedBuffer(Effect effect) const { return m_buffers.contains(effect); }
    bool isStopPending() const { return m_stopTask.isPending() || m_stopWhenDrained; }

signals:
    // The idle stop closed the audio stream.
    void engineStopped();

private:
    AudioPlayer* preparePlayer();
    // Closes the stream once the idle delay has passed from now, in place of a stop already due.
    void scheduleStop();
    void stopEngine();

    bool m_isEnabled = true;
    DesktopSoundSetting m_desktopSounds;
    std::unique_ptr<AudioEngine> m_engine;
    QHash<Effect, AudioBuffer> m_buffers;
    std::chrono::milliseconds m_idleStopDelay;
    std::shared_ptr<Scheduler> m_scheduler;
    ScheduledTask m_stopTask;
    bool m_stopWhenDrained = false;
};

inline size_t qHash(SoundEffects::Effect effect, size_t seed = 0)
{
    return ::qHash(int(effect), seed);
}
