#include "model/SoundEffects.h"

#include "platform/DesktopSounds.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

struct Partial {
    double ratio;
    double gain;
};

// Every bell has the same overtones; the higher ones are quieter and die sooner.
constexpr std::array<Partial, 4> bellPartials { { { 1.0, 1.0 }, { 2.01, 0.32 }, { 3.0, 0.1 }, { 4.16, 0.05 } } };

struct Bell {
    double start; // seconds from the beginning of the sound
    double frequency;
    double gain;
    double pan; // −1 left … +1 right
    double decay; // per second
};

struct Recipe {
    double length; // seconds
    std::vector<Bell> bells;
    bool hasShimmerVoice;
};

Recipe recipe(SoundEffects::Effect effect)
{
    if (effect == SoundEffects::Effect::chime) {
        return { 2.0, { { 0.0, 987.77, 0.2, -0.25, 2.6 }, { 0.11, 1318.51, 0.22, 0.25, 2.3 } }, false };
    }
    constexpr std::array<double, 6> frequencies { 659.26, 830.61, 987.77, 1108.73, 1318.51, 1661.22 };
    Recipe shimmer { 2.6, {}, true };
    for (int j = 0; j < 6; ++j)
        shimmer.bells.push_back({ 0.075 * j, frequencies[j], 0.16 - 0.012 * j, j % 2 == 0 ? -0.45 : 0.45, 3.4 });
    return shimmer;
}

constexpr double twoPi = 2 * std::numbers::pi;
// Below this a bell is inaudible and skipped.
constexpr double envelopeFloor = 0.0005;
constexpr double attackTime = 0.006;
constexpr double fadeTime = 0.05;

// Three soft sines that swell and fade over 1.8 s, with a 5.5 Hz tremolo.
double shimmerVoice(double t)
{
    if (t >= 1.8)
        return 0;
    const double swell = std::sin(std::numbers::pi * std::min(t / 1.8, 1.0));
    const double tremolo = 1 + 0.25 * std::sin(twoPi * 5.5 * t);
    const double tones
        = std::sin(twoPi * 329.63 * t) + 0.7 * std::sin(twoPi * 493.88 * t) + 0.4 * std::sin(twoPi * 659.26 * t + 0.4);
    return 0.045 * swell * tremolo * tones;
}

} // namespace

SoundEffects& SoundEffects::shared()
{
    static QPointer<SoundEffects> instance;
    if (!instance)
        instance = new SoundEffects(QCoreApplication::instance());
    return *instance;
}

SoundEffects::SoundEffects(
    QObject* parent, std::chrono::milliseconds idleStopDelay, std::shared_ptr<Scheduler> scheduler)
    : QObject(parent)
    , m_idleStopDelay(idleStopDelay)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
{
}

SoundEffects::~SoundEffects() = default;

bool SoundEffects::systemSoundsEnabled()
{
    return desktopEventSoundsEnabled();
}

void SoundEffects::play(Effect effect)
{
    // The desktop's setting as last heard: asking it here would make every sound wait
    // for a subprocess on the GUI thread. It is asked again for the next sound.
    if (!m_isEnabled || !m_desktopSounds.eventSoundsEnabled().value_or(true))
        return;
    m_desktopSounds.refresh();
    AudioPlayer* player = preparePlayer();
    if (!player)
        return;
    auto buffer = m_buffers.constFind(effect);
    if (buffer == m_buffers.constEnd())
        buffer = m_buffers.insert(effect, render(effect, sampleRate));
    player->scheduleBuffer(*buffer);
    // The stream stays open until the delay has passed after the latest sound.
    scheduleStop();
}

void SoundEffects::scheduleStop()
{
    m_stopTask.cancel();
    m_stopTask = m_scheduler->after(m_idleStopDelay, this, [this] { stopEngine(); });
}

AudioPlayer* SoundEffects::preparePlayer()
{
    if (m_engine && m_engine->isRunning())
        return m_engine->player();
    if (!m_engine) {
        m_engine = std::make_unique<AudioEngine>(sampleRate);
        m_engine->player()->setWetDryMix(reverbWetDryMix);
        m_engine->player()->setVolume(outputVolume);
        QString error;
        if (!m_engine->connectPlayer(&error))
            qCCritical(lcSound, "Audio connection failed: %s", qUtf8Printable(error));
        // Sounds queued back to back can outlast the idle delay (shimmer and chime: 4.6 s);
        // the stream then stays open until they are through, and the delay starts over.
        connect(m_engine->player(), &AudioPlayer::drained, this, [this] {
            if (std::exchange(m_stopWhenDrained, false))
                scheduleStop();
        });
        connect(m_engine.get(), &AudioEngine::playbackFailed, this, [this](const QString& error) {
            m_stopTask.cancel();
            m_stopWhenDrained = false;
            qCCritical(lcSound, "Playback failed: %s", qUtf8Printable(error));
        });
    }
    QString error;
    if (!m_engine->start(&error)) {
        // Said once: without a sound card every sound would say it again.
        if (!m_engine->isFailureRepeated())
            qCCritical(lcSound, "Sound engine failed: %s", qUtf8Printable(error));
        return nullptr;
    }
    return m_engine->player();
}

void SoundEffects::stopEngine()
{
    if (!m_engine)
        return;
    if (m_engine->isRunning() && m_engine->player()->pendingFrames() > 0) {
        m_stopWhenDrained = true;
        return;
    }
    const bool wasRunning = m_engine->isRunning();
    m_engine->stop();
    if (wasRunning)
        emit engineStopped();
}

AudioBuffer SoundEffects::render(Effect effect, int rate)
{
    const Recipe sound = recipe(effect);
    const double sampleRate = rate;
    // The whole part of rate × length; the nudge keeps 44100 × 2.6 from landing just below 114660.
    const qsizetype frames = qsizetype(std::floor(sampleRate * sound.length + 1e-7));

    AudioBuffer buffer;
    buffer.sampleRate = rate;
    buffer.left.resize(frames);
    buffer.right.resize(frames);

    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        double left = 0;
        double right = 0;
        for (const Bell& bell : sound.bells) {
            const double tau = t - bell.start;
            if (tau < 0)
                continue;
            const double attack = std::min(tau / attackTime, 1.0);
            const double envelope = std::exp(-bell.decay * tau) * attack;
            if (!(envelope > envelopeFloor))
                continue;
            double partials = 0;
            for (const Partial& partial : bellPartials) {
                // Every partial starts at phase 0 when the bell strikes.
                partials += partial.gain * std::sin(twoPi * bell.frequency * partial.ratio * tau)
                    * std::exp(-0.35 * (partial.ratio - 1) * bell.decay * tau);
            }
            const double sample = bell.gain * envelope * partials;
            left += sample * (1 - bell.pan) / 2;
            right += sample * (1 + bell.pan) / 2;
        }
        if (sound.hasShimmerVoice) {
            const double voice = shimmerVoice(t);
            left += voice / 2;
            right += voice / 2;
        }
        // The last 50 ms fall linearly to silence.
        const double fade = std::min((sound.length - t) / fadeTime, 1.0);
        buffer.left[i] = float(std::clamp(left * fade, -1.0, 1.0));
        buffer.right[i] = float(std::clamp(right * fade, -1.0, 1.0));
    }
    return buffer;
}
