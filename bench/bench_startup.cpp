// The real program on an X server with an XEmbed tray (run it under scripts/test-env;
// it starts trayer itself):
//   start → tray icon: from starting the process to its icon docked in the tray (the
//     tray's window gets our icon window as a child), median of several starts
//     (goal < 400 ms); the same for the least Qt program that shows a tray icon
//     (minimal_tray), its starts taking turns with ours, and the ratio of the two medians
//     (goal ≤ 1.5);
//   idle memory: resident memory of the program with a library of 500 folders, after
//     the panel was shown once and hidden again, and two seconds of rest (goal < 80 MB).

#include "library/FolderStore.h"
#include "support/ResidentMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection = nullptr;

QList<xcb_window_t> children(xcb_window_t window)
{
    QList<xcb_window_t> result;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!reply)
        return result;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    for (int i = 0; i < xcb_query_tree_children_length(reply); ++i)
        result.append(list[i]);
    free(reply);
    return result;
}

QByteArray windowClass(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    if (!reply)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// trayer's windows (its top-level and the panel inside it that takes the icons).
QList<xcb_window_t> trayWindows()
{
    QList<xcb_window_t> found;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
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
bool iconDocked(const QList<xcb_window_t>& tray, const QByteArray& name = "ubbyhold")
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

QProcessEnvironment environmentFor(const QString& home)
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

void prepareHome(const QString& home, int folders)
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

void stop(QProcess& program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
        std::printf("bench_startup: needs an X server and trayer (run it under scripts/test-env)\n");
        return 0;
    }
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;

    QProcess tray;
    tray.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--transparent"), QStringLiteral("false") });
    tray.waitForStarted();
    QList<xcb_window_t> trayer;
    for (int i = 0; i < 100 && trayer.isEmpty(); ++i) {
        QThread::msleep(50);
        trayer = trayWindows();
    }
    // Its panel comes a moment after its first window.
    QThread::msleep(500);
    trayer = trayWindows();
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        for (xcb_window_t w : trayer)
            std::printf("tray window 0x%x %s\n", w, windowClass(w).replace('\0', ' ').constData());

    // Start → icon docked, ours and the yardstick's in turns, so that both meet the same
    // load of a shared machine.
    const auto startToDock = [&](const QString& executable, const QByteArray& windowName) {
        QTemporaryDir home;
        prepareHome(home.path(), 0);
        QProcess program;
        program.setProcessEnvironment(environmentFor(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        program.start(executable, {});
        program.waitForStarted();
        while (!iconDocked(trayer, windowName) && clock.elapsed() < 10000)
            QThread::usleep(2000);
        const double elapsed = clock.nsecsElapsed() / 1e6;
        stop(program);
        // The tray lets go of the icon's window.
        for (int i = 0; i < 200 && iconDocked(trayer, windowName); ++i)
            QThread::msleep(10);
        return elapsed;
    };
    QList<double> startTimes;
    QList<double> minimalTimes;
    for (int run = 0; run < 9; ++run) {
        startTimes << startToDock(QStringLiteral(CUBBYHOLD_PROGRAM), "ubbyhold");
        minimalTimes << startToDock(QStringLiteral(MINIMAL_TRAY_PROGRAM), "inimal");
    }
    std::sort(startTimes.begin(), startTimes.end());
    std::sort(minimalTimes.begin(), minimalTimes.end());
    const double median = startTimes.at(startTimes.size() / 2);
    const double minimalMedian = minimalTimes.at(minimalTimes.size() / 2);
    std::printf("start -> tray icon docked: median %.0f ms, min %.0f ms, max %.0f ms (%lld starts; goal < 400 ms)\n",
        median, startTimes.first(), startTimes.last(), qlonglong(startTimes.size()));
    std::printf("minimal Qt tray program, start -> tray icon docked: median %.0f ms, min %.0f ms, max %.0f ms\n",
        minimalMedian, minimalTimes.first(), minimalTimes.last());
    std::printf("start -> tray icon ratio to the minimal Qt tray program: %.2f (goal <= 1.5)\n", median / minimalMedian);

    // Idle memory with 500 folders after one show and hide.
    {
        QTemporaryDir home;
        prepareHome(home.path(), 500);
        QProcess program;
        program.setProcessEnvironment(environmentFor(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
        program.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        while (!iconDocked(trayer) && clock.elapsed() < 10000)
            QThread::msleep(5);
        QThread::msleep(500);
        const qint64 atStart = residentKiB(program.processId());
        // A second start shows the panel; the hot key hides it again.
        QProcess again;
        again.setProcessEnvironment(environmentFor(home.path()));
        again.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
        again.waitForFinished(10000);
        QThread::msleep(1500);
        const qint64 shown = residentKiB(program.processId());
        QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+shift+space") });
        QThread::msleep(2000);
        const qint64 idle = residentKiB(program.processId());
        std::printf("resident memory, 500 folders: %.1f MB after start, %.1f MB with the panel shown, %.1f MB idle after "
                    "hiding (goal < 80 MB)\n",
            atStart / 1024.0, shown / 1024.0, idle / 1024.0);
        stop(program);
    }

    tray.terminate();
    tray.waitForFinished(3000);
    xcb_disconnect(connection);
    return 0;
}
