#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

// Input for tests on the real X server of the test environment comes from xdotool, as it
// would from the person or another program. A failed call fails the calling test.
namespace XdoTool {

inline void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        QFAIL(qPrintable(program + " " + arguments.join(' ') + " failed: " + process.readAllStandardError()));
}

// Presses and releases a key combination, "ctrl+shift+space" and the like.
inline void press(const QString& keys)
{
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
}

} // namespace XdoTool
