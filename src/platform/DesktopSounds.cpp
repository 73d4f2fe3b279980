#include "platform/DesktopSounds.h"

#include <QProcess>
#include <QStandardPaths>

bool desktopEventSoundsEnabled(std::chrono::milliseconds timeLimit)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return true;
    QProcess process;
    process.setProgram(gsettings);
    process.setArguments(
        { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.sound"), QStringLiteral("event-sounds") });
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForFinished(int(timeLimit.count()))) {
        process.kill();
        process.waitForFinished(200);
        return true;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return true;
    return process.readAllStandardOutput().trimmed() != "false";
}
