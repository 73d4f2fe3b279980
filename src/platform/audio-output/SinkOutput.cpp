// The module libcubbyhold_audio_output.so: the AudioOutput on Qt Multimedia's QAudioSink. It
// alone links Qt Multimedia (and through it the sound server's client libraries); the audio
// engine loads it when the first sound plays.

#include "platform/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QObject>
#include <memory>

namespace {

// Readable text for a sink's error.
QString errorText(QAudio::Error error)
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

QAudioFormat stereo(int sampleRate, bool float32)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(2);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(float32 ? QAudioFormat::Float : QAudioFormat::Int16);
    return format;
}

class SinkOutput final : public AudioOutput {
public:
    ~SinkOutput() override { stop(); }

    bool takesFloat(int sampleRate, QString* device) override
    {
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull() || output.isFormatSupported(stereo(sampleRate, true)))
            return true;
        if (device)
            *device = output.description();
        return false;
    }

    bool start(QIODevice* source, int sampleRate, bool float32, std::chrono::milliseconds buffer,
        QString* error) override
    {
        if (isRunning())
            return true;
        m_sink.reset();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return failed(QStringLiteral("no audio output device is available"), error);
        const QAudioFormat format = stereo(sampleRate, float32);
        m_sink = std::make_unique<QAudioSink>(device, format);
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, &m_context,
            [this](QAudio::State state) { stateChanged(state); });
        // The sound server's default buffer holds seconds of silence ahead of a sound asked
        // for now; a short one keeps interface sounds on time.
        m_sink->setBufferSize(format.bytesForDuration(qint64(buffer.count()) * 1000));
        m_sink->start(source);
        // A stream that cannot be opened says so at once, without a state change.
        if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            const QString reason = errorText(m_sink->error() != QAudio::NoError ? m_sink->error() : QAudio::OpenError);
            m_sink.reset();
            return failed(reason, error);
        }
        return true;
    }

    void stop() override
    {
        if (m_sink) {
            // Taken out first: stopping reports a state change that must not look like a failure.
            std::unique_ptr<QAudioSink> sink = std::move(m_sink);
            sink->disconnect(&m_context);
            sink->stop();
        }
    }

    bool isRunning() const override { return m_sink && m_sink->state() != QAudio::StoppedState; }

private:
    static bool failed(const QString& reason, QString* error)
    {
        if (error)
            *error = reason;
        return false;
    }

    void stateChanged(QAudio::State state)
    {
        if (state != QAudio::StoppedState || !m_sink)
            return;
        const QAudio::Error error = m_sink->error();
        if (error == QAudio::NoError)
            return;
        // Not deleted here: we are inside one of the sink's own signals.
        m_sink.release()->deleteLater();
        if (onFailure)
            onFailure(errorText(error));
    }

    // The receiver of the sink's signals: gone with this output, and the connections with it.
    QObject m_context;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

extern "C" Q_DECL_EXPORT AudioOutput* cubbyhold_make_audio_output()
{
    return new SinkOutput;
}
