/*
 * Reads one boolean desktop setting through the gsettings program and keeps it current. A blocking
 * one-shot read runs on a pool thread, while a long-lived monitor process reports later changes.
 * Both end in setEnabled on the object's own thread, which signals only when the value differs.
 * The one-shot read counts an unreadable setting as enabled; the monitor ignores values it does
 * not recognise.
 */
#include "platform/DesktopSounds.h"

#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString schema = QStringLiteral("org.gnome.desktop.sound");
const QString key = QStringLiteral("event-sounds");

} // namespace

bool desktopEventSoundsEnabled(std::chrono::milliseconds timeLimit)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return true;
    QProcess process;
    process.setProgram(gsettings);
    process.setArguments({ QStringLiteral("get"), schema, key });
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // This is also false when the program failed to start, not just when time runs out.
    if (!process.waitForFinished(int(timeLimit.count()))) {
        process.kill();
        process.waitForFinished(200);
        return true;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return true;
    // Only the exact word turns sounds off: "false\n" is trimmed and gives false.
    return process.readAllStandardOutput().trimmed() != "false";
}

DesktopSoundSetting::DesktopSoundSetting(QObject* parent)
    : QObject(parent)
{
    refresh();
    startMonitor();
}

DesktopSoundSetting::~DesktopSoundSetting()
{
    if (m_monitor) {
        // Disconnected first, since waitForFinished can emit finished, whose handler would null
        // m_monitor in the middle of this teardown.
        m_monitor->disconnect(this);
        m_monitor->kill();
        m_monitor->waitForFinished(500);
    }
}

void DesktopSoundSetting::refresh()
{
    if (m_asking)
        return;
    m_asking = true;
    // Running gsettings takes tens of milliseconds: never on the GUI thread. The watcher
    // goes with this object, and with it the answer.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        // Cleared before setEnabled, so that a slot on changed() can call refresh() again.
        m_asking = false;
        watcher->deleteLater();
        setEnabled(watcher->result());
    });
    // The lambda captures nothing, so the pool thread never touches this object, even if it is
    // destroyed meanwhile.
    watcher->setFuture(QtConcurrent::run([] { return desktopEventSoundsEnabled(); }));
}

void DesktopSoundSetting::setEnabled(bool enabled)
{
    // An empty optional equals neither value, so the first answer always emits changed().
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void DesktopSoundSetting::startMonitor()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    m_monitor = new QProcess(this);
    m_monitor->setProgram(gsettings);
    m_monitor->setArguments({ QStringLiteral("monitor"), schema, key });
    m_monitor->setStandardInputFile(QProcess::nullDevice());
    m_monitor->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_monitor, &QProcess::readyReadStandardOutput, this, &DesktopSoundSetting::readMonitor);
    connect(m_monitor, &QProcess::finished, this, [this] {
        m_monitor->deleteLater();
        m_monitor = nullptr;
    });
    // A process that fails to start emits no finished signal, so the pointer is cleared here
    // instead.
    connect(m_monitor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_monitor) {
            m_monitor->deleteLater();
            m_monitor = nullptr;
        }
    });
    m_monitor->start(QIODevice::ReadOnly);
}

void DesktopSoundSetting::readMonitor()
{
    if (!m_monitor)
        return;
    // Output may arrive in pieces: "event-sounds: fa" stays buffered until "lse\n" completes the
    // line.
    m_monitorLine += m_monitor->readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_monitorLine.indexOf('\n')) >= 0) {
        // "event-sounds: false"
        const QByteArray line = m_monitorLine.left(newline).trimmed();
        m_monitorLine.remove(0, newline + 1);
        const QByteArray value = line.mid(line.lastIndexOf(':') + 1).trimmed();
        if (value == "true" || value == "false")
            setEnabled(value == "true");
    }
}
