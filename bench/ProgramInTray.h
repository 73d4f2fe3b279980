#pragma once

// What the benchmarks of the real program (CUBBYHOLD_PROGRAM) share: trayer as the tray, the
// program's own temporary home, and the X server's window tree to tell when its icon has docked.

#include "library/FolderStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace ProgramInTray {

inline xcb_connection_t*& connection()
{
    static xcb_connection_t* instance = nullptr;
    return instance;
}

inline QList<xcb_window_t> children(xcb_window_t window)
{
    QList<xcb_window_t> result;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
    if (!reply)
        return result;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    for (int i = 0; i < xcb_query_tree_children_length(reply); ++i)
        result.append(list[i]);
    free(reply);
    return result;
}

inline QByteArray windowClass(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(),
        xcb_get_property(connection(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    if (!reply)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// trayer's windows (its top-level and the panel inside it that takes the icons).
inline QList<xcb_window_t> trayWindows()
{
    QList<xcb_window_t> found;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    QList<xcb_window_t> pending = children(root);
    for (int depth = 0; depth < 3 && !pending.isEmpty(); ++depth) {
        QList<xcb_window_t> next;
        for (xcb_window_t w : pending) {
            if (windowClass(w).contains("trayer") || windowClass(w).contains("panel"))
                found.append(w);
            next += children(w);
        }
        pending = next;
    }
    return found;
}

// Whether a window whose class holds `name` has docked inside the tray.
inline bool iconDocked(const QList<xcb_window_t>& tray, const QByteArray& name = "ubbyhold")
{
    // The tray wraps each icon in a socket window of its own.
    for (xcb_window_t w : tray) {
        for (xcb_window_t child : children(w)) {
            if (windowClass(child).contains(name))
                return true;
            for (xcb_window_t grandchild : children(child))
                if (windowClass(grandchild).contains(name))
                    return true;
        }
    }
    return false;
}

// Whether there is an X server and every one of `tools`; says what is missing otherwise.
inline bool hasDesktop(const char* program, const QStringList& tools)
{
    bool found = !qEnvironmentVariableIsEmpty("DISPLAY");
    for (const QString& tool : tools)
        found = found && !QStandardPaths::findExecutable(tool).isEmpty();
    if (!found)
        std::printf("%s: needs an X server and %s (run it under scripts/test-env)\n", program,
            qPrintable(tools.join(QStringLiteral(", "))));
    return found;
}

// Connects to the X server and starts trayer at the top right of the screen, waiting until
// its panel is there; returns its windows (none when the X server could not be reached).
inline QList<xcb_window_t> startTray(QProcess& tray)
{
    connection() = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection()))
        return {};
    tray.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--transparent"),
            QStringLiteral("false") });
    tray.waitForStarted();
    QList<xcb_window_t> trayer;
    for (int i = 0; i < 100 && trayer.isEmpty(); ++i) {
        QThread::msleep(50);
        trayer = trayWindows();
    }
    // Its panel comes a moment after its first window.
    QThread::msleep(500);
    return trayWindows();
}

inline QProcessEnvironment environmentFor(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// A home whose library keeps `folders` folders (made under it) and has been through onboarding.
inline void prepareHome(const QString& home, int folders)
{
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList paths;
    for (int i = 0; i < folders; ++i) {
        const QString path = home + QStringLiteral("/Folders/Folder %1").arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        paths << path;
    }
    FolderStore store(home + QStringLiteral("/.local/share/Cubbyhold/library.json"));
    if (!paths.isEmpty())
        store.addFolders(paths, std::nullopt);
    store.setHasCompletedOnboarding(true);
    store.save();
}

// What main does first: unbuffered output, the checks for an X server and `tools`, then trayer
// (startTray), whose windows go to `windows`. Says what main returns at once when there is
// nothing to measure: 0 without a desktop (a skip, not a failure), 1 when no tray came up.
inline std::optional<int> setUp(
    const char* program, const QStringList& tools, QProcess& tray, QList<xcb_window_t>* windows)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!hasDesktop(program, tools))
        return 0;
    *windows = startTray(tray);
    if (windows->isEmpty()) {
        std::printf("%s: no tray came up\n", program);
        return 1;
    }
    return std::nullopt;
}

// Ends trayer and the connection to the X server.
inline void stopTray(QProcess& tray)
{
    tray.terminate();
    tray.waitForFinished(3000);
    xcb_disconnect(connection());
}

// Starts the program and waits until its icon has docked in the tray (10 s at the most).
inline void startDocked(QProcess& program, const QProcessEnvironment& environment, const QList<xcb_window_t>& tray)
{
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
    program.waitForStarted();
    QElapsedTimer clock;
    clock.start();
    while (!iconDocked(tray) && clock.elapsed() < 10000)
        QThread::msleep(5);
}

// A second start of the program, which asks the one running to show its panel and ends.
inline void showPanel(const QProcessEnvironment& environment)
{
    QProcess again;
    again.setProcessEnvironment(environment);
    again.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
    again.waitForFinished(10000);
}

// SIGTERM, then a kill if it has not ended within 5 s.
inline void stop(QProcess& program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
}

} // namespace ProgramInTray
