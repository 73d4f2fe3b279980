// The real program on an X server with an XEmbed tray (run it under scripts/test-env;
// it starts trayer itself):
//   start → tray icon: from starting the process to its icon docked in the tray (the
//     tray's window gets our icon window as a child), median of several starts
//     (goal < 400 ms); the same for the least Qt program that shows a tray icon
//     (minimal_tray), its starts taking turns with ours, and the ratio of the two medians
//     (goal ≤ 1.3); also the median of the ratios of each start of ours to the yardstick's
//     start right after it, which a shared machine's changing load moves less;
//   private memory 2 s after start: Private_Clean + Private_Dirty of smaps_rollup, ours with
//     a library of 60 folders and the minimal program's, in turns, median of a few starts
//     (goal ≤ 8 MB);
//   hot key → panel painted, at the first opening: in those same runs of ours, Ctrl+Shift+Space
//     pressed through XTest → the panel's pixels on the screen (a row across the panel no
//     longer shows what was there before, nor one colour alone), median;
//   idle memory: resident memory of the program with a library of 500 folders, after
//     the panel was shown once and hidden again, and two seconds of rest (goal < 80 MB).

#include "ProgramInTray.h"
#include "support/ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace ProgramInTray;

namespace {

using Clock = std::chrono::steady_clock;

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The screen's pixels in `area` (root coordinates), 32 bits each; empty when unreadable.
QList<quint32> screenPixels(const QRect& area)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection(),
        xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
            uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    QList<quint32> pixels;
    if (!reply)
        return pixels;
    const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(reply));
    const int count = xcb_get_image_data_length(reply) / 4;
    pixels.reserve(count);
    for (int i = 0; i < count; ++i)
        pixels.append(data[i] & 0xffffff);
    free(reply);
    return pixels;
}

// The program's panel on screen: a viewable window of its class at least 300 px wide, in
// root coordinates; empty while there is none.
QRect shownPanel()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    QList<xcb_window_t> pending = children(root);
    for (int depth = 0; depth < 3 && !pending.isEmpty(); ++depth) {
        QList<xcb_window_t> next;
        for (xcb_window_t w : pending) {
            if (windowClass(w).contains("ubbyhold")) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    connection(), xcb_get_window_attributes(connection(), w), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attributes);
                xcb_get_geometry_reply_t* geometry
                    = viewable ? xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), w), nullptr)
                               : nullptr;
                if (geometry && geometry->width >= 300) {
                    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                        connection(), xcb_translate_coordinates(connection(), w, root, 0, 0), nullptr);
                    const QRect rect = at ? QRect(at->dst_x, at->dst_y, geometry->width, geometry->height) : QRect();
                    free(at);
                    free(geometry);
                    if (!rect.isEmpty())
                        return rect;
                    continue;
                }
                free(geometry);
            }
            next += children(w);
        }
        pending = next;
    }
    return {};
}

// Presses Ctrl+Shift+Space as the keyboard would, and returns when Space went out.
Clock::time_point pressHotKey()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection());
    const auto code = [&](xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const uint8_t value = codes ? codes[0] : 0;
        free(codes);
        return value;
    };
    const uint8_t control = code(0xffe3), shift = code(0xffe1), space = code(0x20);
    xcb_key_symbols_free(symbols);
    const auto fake = [&](uint8_t type, uint8_t key) {
        xcb_test_fake_input(connection(), type, key, XCB_CURRENT_TIME, root, 0, 0, 0);
    };
    fake(XCB_KEY_PRESS, control);
    fake(XCB_KEY_PRESS, shift);
    const Clock::time_point start = Clock::now();
    fake(XCB_KEY_PRESS, space);
    xcb_flush(connection());
    fake(XCB_KEY_RELEASE, space);
    fake(XCB_KEY_RELEASE, shift);
    fake(XCB_KEY_RELEASE, control);
    xcb_flush(connection());
    return start;
}

// The hot key pressed → the panel painted on the screen, in ms; -1 when it did not come
// within 5 s. A row across the panel a third of the way down is painted once nearly all of
// it differs from the screen before the press and it is not of one colour (a window not yet
// painted shows what was there, or its background colour alone).
double hotKeyToPainted()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QList<quint32> before = screenPixels(whole);
    const Clock::time_point start = pressHotKey();
    while (std::chrono::duration<double>(Clock::now() - start).count() < 5) {
        const QRect panel = shownPanel().intersected(whole);
        if (!panel.isEmpty() && before.size() == whole.width() * whole.height()) {
            const int y = panel.top() + panel.height() / 3;
            const QList<quint32> row = screenPixels(QRect(panel.left(), y, panel.width(), 1));
            int changed = 0;
            bool oneColour = true;
            for (int i = 0; i < row.size(); ++i) {
                changed += row.at(i) != before.at(y * whole.width() + panel.left() + i);
                oneColour = oneColour && row.at(i) == row.first();
            }
            if (!row.isEmpty() && !oneColour && changed >= row.size() * 9 / 10)
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        QThread::usleep(1000);
    }
    return -1;
}

} // namespace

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
    // Starts a program in a home of its own with `folders` kept; the clock runs from the start
    // and stands once its icon has docked.
    const auto startUntilDocked = [&](QProcess& program, const QTemporaryDir& home, const QString& executable,
                                      const QByteArray& windowName, int folders) {
        prepareHome(home.path(), folders);
        program.setProcessEnvironment(environmentFor(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        program.start(executable, {});
        program.waitForStarted();
        while (!iconDocked(trayer, windowName) && clock.elapsed() < 10000)
            QThread::usleep(2000);
        return clock;
    };
    // Stops it, and waits until the tray has let go of the icon's window.
    const auto stopUndocked = [&](QProcess& program, const QByteArray& windowName) {
        stop(program);
        for (int i = 0; i < 200 && iconDocked(trayer, windowName); ++i)
            QThread::msleep(10);
    };
    const auto startToDock = [&](const QString& executable, const QByteArray& windowName) {
        QTemporaryDir home;
        QProcess program;
        const double elapsed = startUntilDocked(program, home, executable, windowName, 0).nsecsElapsed() / 1e6;
        stopUndocked(program, windowName);
        return elapsed;
    };
    QList<double> startTimes;
    QList<double> minimalTimes;
    // Each start of ours over the yardstick's start right after it: a pair meets nearly the
    // same load, where the machine's load changes from one pair to the next.
    QList<double> pairRatios;
    for (int run = 0; run < 9; ++run) {
        startTimes << startToDock(QStringLiteral(CUBBYHOLD_PROGRAM), "ubbyhold");
        minimalTimes << startToDock(QStringLiteral(MINIMAL_TRAY_PROGRAM), "inimal");
        pairRatios << startTimes.last() / minimalTimes.last();
    }
    std::sort(startTimes.begin(), startTimes.end());
    std::sort(minimalTimes.begin(), minimalTimes.end());
    const double startMedian = median(startTimes);
    const double minimalMedian = median(minimalTimes);
    std::printf("start -> tray icon docked: median %.0f ms, min %.0f ms, max %.0f ms (%lld starts; goal < 400 ms)\n",
        startMedian, startTimes.first(), startTimes.last(), qlonglong(startTimes.size()));
    std::printf("minimal Qt tray program, start -> tray icon docked: median %.0f ms, min %.0f ms, max %.0f ms\n",
        minimalMedian, minimalTimes.first(), minimalTimes.last());
    std::printf("start -> tray icon ratio to the minimal Qt tray program: %.2f (goal <= 1.3)\n", startMedian / minimalMedian);
    std::printf("start -> tray icon ratio to the minimal Qt tray program, start by start: median %.2f\n",
        median(pairRatios));

    // Private memory 2 s after start, ours (with a library) and the yardstick's in turns; then
    // the hot key opens our panel for the first time.
    {
        QList<double> ours, minimal, hotKey;
        const auto privateAfterStart = [&](const QString& executable, const QByteArray& windowName, int folders) {
            QTemporaryDir home;
            QProcess program;
            const QElapsedTimer clock = startUntilDocked(program, home, executable, windowName, folders);
            QThread::msleep(std::max<qint64>(0, 2000 - clock.elapsed()));
            const qint64 kib = privateKiB(program.processId());
            if (executable == QLatin1String(CUBBYHOLD_PROGRAM))
                hotKey << hotKeyToPainted();
            stopUndocked(program, windowName);
            return kib / 1024.0;
        };
        for (int run = 0; run < 5; ++run) {
            ours << privateAfterStart(QStringLiteral(CUBBYHOLD_PROGRAM), "ubbyhold", 60);
            minimal << privateAfterStart(QStringLiteral(MINIMAL_TRAY_PROGRAM), "inimal", 0);
        }
        std::sort(hotKey.begin(), hotKey.end());
        std::printf("private memory 2 s after start, 60 folders: median %.1f MB (minimal Qt tray program: %.1f MB; "
                    "goal <= 8 MB)\n",
            median(ours), median(minimal));
        std::printf("hot key -> panel painted, first opening, 60 folders: median %.0f ms, min %.0f ms, max %.0f ms\n",
            median(hotKey), hotKey.first(), hotKey.last());
    }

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
