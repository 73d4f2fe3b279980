// The real program on an X server with an XEmbed tray (run it under scripts/test-env;
// it starts trayer itself):
//   start → tray icon: from starting the process to its icon docked in the tray (the
//     tray's window gets our icon window as a child), median of several starts
//     (goal < 400 ms); the same for the least Qt program that shows a tray icon
//     (minimal_tray), its starts taking turns with ours, and the ratio of the two medians
//     (goal ≤ 1.5);
//   idle memory: resident memory of the program with a library of 500 folders, after
//     the panel was shown once and hidden again, and two seconds of rest (goal < 80 MB).

#include "ProgramInTray.h"
#include "support/ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace ProgramInTray;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QProcess tray;
    QList<xcb_window_t> trayer;
    if (const std::optional<int> end
        = setUp("bench_startup", { QStringLiteral("trayer"), QStringLiteral("xdotool") }, tray, &trayer))
        return *end;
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
        startDocked(program, environmentFor(home.path()), trayer);
        QThread::msleep(500);
        const qint64 atStart = residentKiB(program.processId());
        // A second start shows the panel; the hot key hides it again.
        showPanel(environmentFor(home.path()));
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

    stopTray(tray);
    return 0;
}
