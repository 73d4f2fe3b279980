#include "platform/AudioEngine.h"

#include "platform/AudioOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Where the output's module is: under the installed program's prefix (lib/cubbyhold), or
// where the build made it when the program (or a test) runs from that build.
QString modulePath()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString built = QStringLiteral(CUBBYHOLD_AUDIO_OUTPUT_MODULE);
    const QString buildFolder = QDir(QStringLiteral(CUBBYHOLD_BUILD_FOLDER)).canonicalPath();
    if (!buildFolder.isEmpty() && program.startsWith(buildFolder + QLatin1Char('/')))
        return built;
    return QFileInfo(program).absolutePath() + QStringLiteral("/../lib/cubbyhold/")
        + QFileInfo(built).fileName();
}

// The module's entry point, loaded once for the process and never unloaded: Qt Multimedia
// keeps its connection to the sound server for the life of the process.
MakeAudioOutput loadModule(QString* error)
{
    static QString failure;
    static const MakeAudioOutput make = [] {
        QLibrary module(modulePath());
        module.setLoadHints(QLibrary::PreventUnloadHint);
        const auto entry = reinterpret_cast<MakeAudioOutput>(module.resolve(makeAudioOutputName));
        if (!entry)
            failure = QStringLiteral("the audio output could not be loaded: %1").arg(module.errorString());
        return entry;
    }();
    if (!make && error)
        *error = failure;
    return make;
}

} // namespace

AudioEngine::AudioEngine(int sampleRate, QObject* parent)
    : QObject(parent)
    , m_player(sampleRate)
{
}

AudioEngine::~AudioEngine()
{
    stop();
}

AudioOutput* AudioEngine::output(QString* error)
{
    if (m_output)
        return m_output.get();
    const MakeAudioOutput make = loadModule(error);
    if (!make)
        return nullptr;
    m_output.reset(make());
    m_output->onFailure = [this](const QString& reason) {
        m_player.stop();
        emit playbackFailed(reason);
    };
    return m_output.get();
}

bool AudioEngine::connectPlayer(QString* error)
{
    AudioOutput* out = output(error);
    if (!out)
        return false;
    QString device;
    if (out->takesFloat(m_player.sampleRate(), &device))
        return true;
    // Every desktop sound server takes 16-bit stereo; keep going with that.
    m_player.setSampleFormat(AudioPlayer::SampleFormat::Int16);
    if (error)
        *error = QStringLiteral("the output device \"%1\" takes no 32-bit float samples; using 16-bit").arg(device);
    return false;
}

bool AudioEngine::start(QString* error)
{
    if (isRunning())
        return true;
    QString reason;
    AudioOutput* out = output(&reason);
    if (!out)
        return failed(reason, error);
    if (!out->start(&m_player, m_player.sampleRate(), m_player.sampleFormat() == AudioPlayer::SampleFormat::Float,
            bufferDuration, &reason))
        return failed(reason, error);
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
    if (m_output)
        m_output->stop();
    m_player.stop();
}

bool AudioEngine::isRunning() const
{
    return m_output && m_output->isRunning();
}
