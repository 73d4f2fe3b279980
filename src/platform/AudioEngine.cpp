#include "platform/AudioEngine.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <limits>

AudioPlayer::AudioPlayer(int sampleRate, QObject* parent)
    : QIODevice(parent)
    , m_sampleRate(sampleRate)
    , m_reverb(sampleRate)
{
    // Unbuffered: QIODevice would otherwise read ahead of the sink and delay what is scheduled.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void AudioPlayer::scheduleBuffer(const AudioBuffer& buffer)
{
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
    const int bytesPerSample = m_sampleFormat == QAudioFormat::Int16 ? 2 : 4;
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
            right = item.buffer.right.at(item.position);
            ++item.position;
            ++m_playedFrames;
        }
        float wetLeft = 0;
        float wetRight = 0;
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

QString audioErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError: return QStringLiteral("no error");
    case QAudio::OpenError: return QStringLiteral("the audio output device could not be opened");
    case QAudio::IOError: return QStringLiteral("the audio stream could not be written");
    case QAudio::UnderrunError: return QStringLiteral("the audio stream ran dry");
    case QAudio::FatalError: return QStringLiteral("the audio output device is no longer usable");
    }
    return QStringLiteral("unknown audio error");
}

AudioEngine::AudioEngine(int sampleRate, QObject* parent)
    : QObject(parent)
    , m_player(sampleRate)
{
    m_format.setSampleRate(sampleRate);
    m_format.setChannelCount(2);
    m_format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    m_format.setSampleFormat(QAudioFormat::Float);
}

AudioEngine::~AudioEngine()
{
    stop();
}

bool AudioEngine::connectPlayer(QString* error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || device.isFormatSupported(m_format))
        return true;
    // Every desktop sound server takes 16-bit stereo; keep going with that.
    m_format.setSampleFormat(QAudioFormat::Int16);
    m_player.setSampleFormat(QAudioFormat::Int16);
    if (error)
        *error = QStringLiteral("the output device \"%1\" takes no 32-bit float samples; using 16-bit")
                     .arg(device.description());
    return false;
}

bool AudioEngine::start(QString* error)
{
    if (isRunning())
        return true;
    m_sink.reset();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return failed(QStringLiteral("no audio output device is available"), error);
    m_sink = std::make_unique<QAudioSink>(device, m_format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &AudioEngine::onStateChanged);
    // The sound server's default buffer holds seconds of silence ahead of a sound asked
    // for now; a short one keeps interface sounds on time.
    m_sink->setBufferSize(m_format.bytesForDuration(bufferDuration.count() * 1000));
    m_sink->start(&m_player);
    // A stream that cannot be opened says so at once, without a state change.
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        const QString reason = audioErrorText(m_sink->error() != QAudio::NoError ? m_sink->error() : QAudio::OpenError);
        m_sink.reset();
        return failed(reason, error);
    }
    m_lastFailure.clear();
    m_failureRepeated = false;
    return true;
}

bool AudioEngine::failed(const QString& reason, QString* error)
{
    m_failureRepeated = reason == m_lastFailure;
    m_lastFailure = reason;
    if (error)
        *error = reason;
    return false;
}

void AudioEngine::stop()
{
    if (m_sink) {
        // Taken out first: stopping reports a state change that must not look like a failure.
        std::unique_ptr<QAudioSink> sink = std::move(m_sink);
        sink->disconnect(this);
        sink->stop();
    }
    m_player.stop();
}

bool AudioEngine::isRunning() const
{
    return m_sink && m_sink->state() != QAudio::StoppedState;
}

void AudioEngine::onStateChanged(QAudio::State state)
{
    if (state != QAudio::StoppedState || !m_sink)
        return;
    const QAudio::Error error = m_sink->error();
    if (error == QAudio::NoError)
        return;
    QString text = audioErrorText(error);
    // Not deleted here: we are inside one of the sink's own signals.
    m_sink.release()->deleteLater();
    m_player.stop();
    emit playbackFailed(text);
}
