// What the real program costs while nothing happens, on an X server with an XEmbed tray (run it
// under scripts/test-env; it starts trayer itself), with a library of 200 folders:
//   hidden: the CPU and the wakeups a second over 20 s with the panel hidden (goal: none);
//   shown and still: the same over 20 s with the panel shown, the pointer parked away from
//     it and no key pressed, with motion reduced so that only the search field's caret
//     blinks, and only for its first 10 s, from 3 s after the showing (goal ≤ 0.2 % of a core
//     and ≤ 10 wakeups a second); then the same with motion as on most desktops, where the
//     aurora looks at its drift once a second and draws the wash again whole once a part of
//     it moved visibly, about every two seconds (goal ≤ 0.4 % of a core and ≤ 20 wakeups a
//     second, and the pool threads, Qt's paint threads among them, asleep).
// A wakeup is a thread switched out (asleep and woken again, or preempted), read from
// /proc/<pid>/task/*/status; the CPU is utime + stime from /proc/<pid>/stat. Each figure is
// followed by the wakeups by thread name.

#include "ProgramInTray.h"
#include "support/ProcessCost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace ProgramInTray;

namespace {

constexpr int kFolders = 200;
constexpr int kSeconds = 20;

// The cost of `pid` over the next kSeconds, printed as one line headed `what` and one line
// per kind of thread.
void measure(qint64 pid, const char* what, const char* goal)
{
    const std::optional<ProcessCost> start = ProcessCost::of(pid);
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(kSeconds);
    const std::optional<ProcessCost> end = ProcessCost::of(pid);
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (!start || !end) {
        std::printf("%s: the program is gone\n", what);
        return;
    }
    std::printf("%s, %d s: %.2f %% of a core, %.1f wakeups/s (%s)\n", what, kSeconds,
        100.0 * (end->cpuSeconds - start->cpuSeconds) / seconds, double(end->wakeups - start->wakeups) / seconds, goal);
    for (const ProcessCost::Kind& kind : ProcessCost::wakeupsByName(*start, *end))
        if (kind.wakeups > 0)
            std::printf("    %-24s %2d thread%s %7.1f wakeups/s\n", qPrintable(kind.name), kind.threads,
                kind.threads == 1 ? " " : "s", double(kind.wakeups) / seconds);
}

bool panelShown()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
            QStringLiteral("cubbyhold") });
    search.waitForFinished(5000);
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

// Starts the program in a home of its own, waits for its icon in the tray and for its
// start-up work to settle, measures it hidden when asked, then shows the panel and
// measures it shown and still.
void run(const QList<xcb_window_t>& trayer, bool motionReduced, bool measureHidden)
{
    QTemporaryDir home;
    prepareHome(home.path(), kFolders);
    QProcessEnvironment environment = environmentFor(home.path());
    environment.insert(
        QStringLiteral("CUBBYHOLD_REDUCE_MOTION"), motionReduced ? QStringLiteral("1") : QStringLiteral("0"));
    QProcess program;
    startDocked(program, environment, trayer);
    // The insights' first scan and the model's probe.
    QThread::sleep(3);
    if (measureHidden)
        measure(program.processId(), "hidden", "goal: 0");

    // The pointer parked away from where the panel comes; a second start shows the panel.
    QProcess::execute(
        QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("790") });
    showPanel(environment);
    // Past the opening and the first picture of every folder.
    QThread::sleep(3);
    if (!panelShown())
        std::printf("the panel did not show\n");
    measure(program.processId(),
        motionReduced ? "shown and still, motion reduced" : "shown and still, the aurora drifting",
        motionReduced ? "goal <= 0.2 % of a core, <= 10 wakeups/s"
                      : "goal <= 0.4 % of a core, <= 20 wakeups/s, the pool threads asleep");
    stop(program);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QProcess tray;
    QList<xcb_window_t> trayer;
    if (const std::optional<int> end
        = setUp("bench_idle_cost", { QStringLiteral("trayer"), QStringLiteral("xdotool") }, tray, &trayer))
        return *end;

    run(trayer, true, true);
    run(trayer, false, false);

    stopTray(tray);
    return 0;
}
