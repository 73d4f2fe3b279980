// The floating panel on a real X server (run it under scripts/test-env), with a library of
// 200 folders (or as many as the benchmark's first argument says) in 20 themes and the panel's
// real content:
//   BM_HotKeyToFirstPaint: the hot key pressed through XTest → the end of the first frame in
//     which the panel painted after the show (a picture taken for the open animation is no
//     frame); split into the way to show(), show(), the wait for the window manager to map
//     the window (to its first expose event), and that frame;
//   BM_Show: the synchronous show() call;
//   BM_RefitFrame: the frames of the 0.22 s height refit (all the work between two frames
//     in which the panel painted), and whether the last frame has the target height; and, for
//     comparison, the frames of the shown panel at rest during one second ("idle_": its
//     aurora drifts at 30 frames a second, each a repaint of the whole panel).
//   BM_AddFolders: 10,000 folders dropped at once on the shown panel (see there).
// Each runs without a compositing manager and, when xcompmgr is installed, with one
// (translucent panel, open animation from a picture of the panel). The hot key is timed on
// libraries of 200, 2,000 and 10,000 folders.

#include "BenchSupport.h"
#include "library/FolderStore.h"
#include "model/HotKeyCenter.h"
#include "model/SortState.h"
#include "panel/PanelRootView.h"
#include "platform/HotKeyBackend.h"
#include "platform/X11Windows.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <time.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The time this thread has spent on the processor.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times what the event loop does for the panel's window.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;

    // The start and end of the last frame: the last top-level event in which the panel painted.
    Clock::time_point lastFrameStart;
    Clock::time_point lastFrameEnd;
    int frames = 0;
    // Set by the panel when it paints (FloatingPanel::framePainted).
    bool painted = false;
    // Every top-level event handled, for frame costs: start and end.
    bool recording = false;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> work;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth > 0)
            return QApplication::notify(receiver, event);
        ++depth;
        painted = false;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        // Read before: the event may delete its receiver (and a posted event goes with it).
        const char* receiverClass = receiver->metaObject()->className();
        const int eventType = int(event->type());
        if (event->type() == QEvent::Expose && !exposed) {
            exposed = true;
            firstExpose = start;
        }
        const bool result = QApplication::notify(receiver, event);
        const auto end = Clock::now();
        --depth;
        if (recording) {
            work.emplace_back(start, end);
            if (const double ms = msSince(start, end); ms > slowMs)
                slow.push_back({ start, ms, threadCpuMs() - cpuStart,
                    QStringLiteral("%1 (event %2)").arg(QString::fromLatin1(receiverClass)).arg(eventType) });
        }
        if (painted) {
            lastFrameStart = start;
            lastFrameEnd = end;
            ++frames;
            if (recording)
                frameEnds.push_back(end);
        }
        return result;
    }

    std::vector<Clock::time_point> frameEnds;
    // The top-level events longer than slowMs while recording: when, how long, what for.
    struct Slow {
        Clock::time_point start;
        double ms;
        double cpuMs; // of it, on the processor (the rest: waiting for it, on a loaded machine)
        QString what;
    };
    double slowMs = 1e9;
    std::vector<Slow> slow;
    // The first expose of a window since `exposed` was last cleared: the window manager has
    // mapped it.
    bool exposed = true;
    Clock::time_point firstExpose;

private:
    int depth = 0;
};

BenchApplication* app()
{
    return static_cast<BenchApplication*>(QCoreApplication::instance());
}

// The program's services and the panel, on a library of `count` folders.
struct Setup : BenchServices {
    std::unique_ptr<PanelController> controller;
    std::unique_ptr<HotKeyCenter> hotKeys;
    Clock::time_point showCalled;
    Clock::time_point showReturned;
    bool reportsFromBench = false;

    explicit Setup(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("Folders/Project %1").arg(i, 3, 10, QLatin1Char('0')));
            QDir().mkpath(path);
            paths << path;
        }
        store->addFolders(paths);
        // Twenty themes in three columns, as a person's board would be.
        QList<Theme> themes;
        for (int t = 0; t < 20; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = QStringLiteral("Theme %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            theme.tint = ThemeTints::allCases().at(t % ThemeTints::allCases().size());
            theme.order = t;
            theme.column = t % 3;
            themes.append(theme);
        }
        store->setThemes(themes);
        QList<FolderItem> folders = store->folders();
        for (int f = 0; f < folders.size(); ++f)
            folders[f].themeID = themes.at(f % themes.size()).id;
        store->setFolders(folders);
        store->setHasCompletedOnboarding(true);
        startModel();
        controller = std::make_unique<PanelController>(*model, new PanelRootView(model.get()));
        controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        QObject::connect(controller->panel(), &FloatingPanel::framePainted, [] { app()->painted = true; });
        hotKeys = std::make_unique<HotKeyCenter>(HotKeyBackend::createX11());
        hotKeys->registerHotKey(KeyCombo { 49, 1179648 }, [this] {
            showCalled = Clock::now();
            controller->show();
            showReturned = Clock::now();
        });
    }

    ~Setup()
    {
        hotKeys.reset();
        controller.reset();
        model.reset();
        QCoreApplication::processEvents();
    }

    void hideAndSettle()
    {
        controller->hide(PanelController::HideCause::person);
        QElapsedTimer clock;
        clock.start();
        while ((controller->isPanelVisible() || clock.elapsed() < 250) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

// Presses Ctrl+Shift+Space as the keyboard would, through a connection of its own.
class Keyboard {
public:
    Keyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        auto code = [&](xcb_keysym_t keysym) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            const uint8_t value = codes ? codes[0] : 0;
            std::free(codes);
            return value;
        };
        m_control = code(0xffe3);
        m_shift = code(0xffe1);
        m_space = code(0x20);
        xcb_key_symbols_free(symbols);
    }
    ~Keyboard() { xcb_disconnect(m_connection); }

    // Returns when the press of Space is on its way to the server.
    Clock::time_point pressHotKey()
    {
        fake(XCB_KEY_PRESS, m_control);
        fake(XCB_KEY_PRESS, m_shift);
        const auto start = Clock::now();
        fake(XCB_KEY_PRESS, m_space);
        xcb_flush(m_connection);
        fake(XCB_KEY_RELEASE, m_space);
        fake(XCB_KEY_RELEASE, m_shift);
        fake(XCB_KEY_RELEASE, m_control);
        xcb_flush(m_connection);
        return start;
    }

private:
    void fake(uint8_t type, uint8_t code)
    {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    uint8_t m_control = 0;
    uint8_t m_shift = 0;
    uint8_t m_space = 0;
};

// A compositing manager for the run of one benchmark, when asked for.
class Compositor {
public:
    explicit Compositor(bool wanted)
    {
        if (!wanted)
            return;
        m_process.start(QStringLiteral("xcompmgr"), {});
        m_process.waitForStarted(5000);
        QElapsedTimer clock;
        clock.start();
        while (!X11Windows::isCompositing() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~Compositor()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
        QElapsedTimer clock;
        clock.start();
        while (X11Windows::isCompositing() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    QProcess m_process;
};

void report(benchmark::State& state, std::vector<double> samples)
{
    reportPercentiles(state, samples, Rank::Floor);
    if (!samples.empty())
        state.counters["samples"] = double(samples.size());
}

bool compositorWanted(benchmark::State& state)
{
    const bool wanted = state.range(1) == 1;
    if (wanted && QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        state.SkipWithError("xcompmgr is not installed");
        return false;
    }
    return true;
}

void BM_HotKeyToFirstPaint(benchmark::State& state)
{
    if (!compositorWanted(state))
        return;
    Compositor compositor(state.range(1) == 1);
    Setup setup(int(state.range(0)));
    Keyboard keyboard;
    std::vector<double> samples;
    std::vector<double> toShow;
    std::vector<double> showing;
    std::vector<double> toFrame;
    std::vector<double> toExpose;
    std::vector<double> frame;
    for (auto _ : state) {
        const int framesBefore = app()->frames;
        app()->exposed = false;
        const auto pressed = keyboard.pressHotKey();
        QElapsedTimer clock;
        clock.start();
        while ((!setup.controller->isPanelVisible() || app()->frames == framesBefore) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        samples.push_back(msSince(pressed, app()->lastFrameEnd));
        toShow.push_back(msSince(pressed, setup.showCalled));
        showing.push_back(msSince(setup.showCalled, setup.showReturned));
        toFrame.push_back(msSince(setup.showReturned, app()->lastFrameStart));
        toExpose.push_back(msSince(setup.showReturned, app()->firstExpose));
        frame.push_back(msSince(app()->lastFrameStart, app()->lastFrameEnd));
        state.PauseTiming();
        setup.hideAndSettle();
        state.ResumeTiming();
    }
    report(state, samples);
    // Of that, the way from the key to the program (the X server and the event loop).
    std::sort(toShow.begin(), toShow.end());
    state.counters["key_to_show_p50_ms"] = toShow[toShow.size() / 2];
    // The rest: show() itself, the way to the first frame (the window manager maps the window),
    // and the painting of that frame.
    for (auto* part : { &showing, &toFrame, &toExpose, &frame })
        std::sort(part->begin(), part->end());
    state.counters["show_p50_ms"] = showing[showing.size() / 2];
    state.counters["show_to_frame_p50_ms"] = toFrame[toFrame.size() / 2];
    // Of that, the way to the window's first expose event.
    state.counters["show_to_expose_p50_ms"] = toExpose[toExpose.size() / 2];
    state.counters["frame_p50_ms"] = frame[frame.size() / 2];
}

void BM_Show(benchmark::State& state)
{
    if (!compositorWanted(state))
        return;
    Compositor compositor(state.range(1) == 1);
    Setup setup(int(state.range(0)));
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        setup.controller->show();
        samples.push_back(msSince(start));
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        setup.hideAndSettle();
        state.ResumeTiming();
    }
    report(state, samples);
}

void BM_RefitFrame(benchmark::State& state)
{
    if (!compositorWanted(state))
        return;
    Compositor compositor(state.range(1) == 1);
    Setup setup(int(state.range(0)));
    // The bench says how much the cards overflow; the content's own reports (its board never
    // fits this screen) would turn every shrink back into a growth.
    setup.model->cardsOverflowChanged = [&setup](double overflow) {
        if (setup.reportsFromBench)
            setup.controller->cardsOverflowChanged(overflow);
    };
    setup.controller->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::vector<double> frameCosts;
    {
        app()->work.clear();
        app()->frameEnds.clear();
        app()->recording = true;
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        app()->recording = false;
        std::vector<double> idleCosts;
        Clock::time_point previous = app()->work.empty() ? Clock::now() : app()->work.front().first;
        for (const auto& end : app()->frameEnds) {
            double cost = 0;
            for (const auto& [s, e] : app()->work)
                if (s >= previous && e <= end)
                    cost += msSince(s, e);
            idleCosts.push_back(cost);
            previous = end;
        }
        reportPercentiles(state, idleCosts, Rank::Floor, "idle_");
        state.counters["idle_frames"] = double(idleCosts.size());
    }
    int missedTargets = 0;
    bool grow = true;
    for (auto _ : state) {
        app()->work.clear();
        app()->frameEnds.clear();
        app()->recording = true;
        // 640 stored; the cards want 40 more (680, also the most the 800-high screen allows),
        // then no more than the stored height.
        setup.reportsFromBench = true;
        setup.model->cardsOverflowChanged(grow ? 40 : -40);
        setup.reportsFromBench = false;
        QElapsedTimer clock;
        clock.start();
        while ((setup.controller->fittingHeight() || clock.elapsed() < 260) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        app()->recording = false;
        // A frame's cost: all the work handled since the previous frame ended.
        Clock::time_point previous = app()->work.empty() ? Clock::now() : app()->work.front().first;
        for (const auto& end : app()->frameEnds) {
            double cost = 0;
            for (const auto& [s, e] : app()->work) {
                if (s >= previous && e <= end)
                    cost += msSince(s, e);
            }
            frameCosts.push_back(cost);
            previous = end;
        }
        const int expected = grow ? 680 : 640;
        // The window manager's answer to the last frame may still be on its way.
        QElapsedTimer answer;
        answer.start();
        while (std::abs(setup.controller->panel()->height() - expected) > 1 && answer.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (std::abs(setup.controller->panel()->height() - expected) > 1)
            ++missedTargets;
        grow = !grow;
    }
    report(state, frameCosts);
    state.counters["missed_final_height"] = missedTargets;
}

// 10,000 folders dropped at once on a shown panel over a library of 200: the folders are
// checked and kept, saved, shown and sorted. Every 5 ms a timer asks the event loop for a turn;
// how late its turns came is how long a click would have waited (late_max_ms). done_ms: from
// the drop to the library saved with them and a frame painted with them; sorted_ms: to the
// end of their sort.
void BM_AddFolders(benchmark::State& state)
{
    Setup setup(200);
    const int count = int(state.range(0));
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = setup.dir.filePath(QStringLiteral("Dropped/Folder %1").arg(i, 5, 10, QLatin1Char('0')));
        QDir().mkpath(path);
        urls.append(QUrl::fromLocalFile(path));
    }
    setup.controller->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    for (auto _ : state) {
        std::optional<Clock::time_point> saved;
        const QMetaObject::Connection onSave = QObject::connect(
            setup.store.get(), &FolderStore::saved, [&saved] { saved = saved.value_or(Clock::now()); });
        bool sortStarted = false;
        std::optional<Clock::time_point> sorted;
        const QMetaObject::Connection onSort
            = QObject::connect(&setup.model->sorting(), &SortState::isSortingChanged, [&] {
                  if (setup.model->sorting().isSorting())
                      sortStarted = true;
                  else if (sortStarted)
                      sorted = Clock::now();
              });
        double lateMax = 0;
        Clock::time_point lastTick = Clock::now();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            lateMax = std::max(lateMax, msSince(lastTick, now) - 5);
            lastTick = now;
        });
        probe.start();
        const qsizetype before = setup.store->folders().size();
        std::optional<Clock::time_point> kept;
        const QMetaObject::Connection onChange = QObject::connect(setup.store.get(), &FolderStore::foldersChanged, [&] {
            if (!kept && setup.store->folders().size() >= before + count)
                kept = Clock::now();
        });
        std::optional<Clock::time_point> shown;
        app()->work.clear();
        app()->slow.clear();
        app()->slowMs = 40;
        app()->recording = true;
        const auto start = Clock::now();
        QMetaObject::invokeMethod(
            setup.model.get(), [&] { setup.model->addFolders(urls, std::nullopt); }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        while ((!saved || !shown || !sorted) && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (kept && !shown && app()->lastFrameEnd > *kept)
                shown = app()->lastFrameEnd;
        }
        probe.stop();
        app()->recording = false;
        // What held the GUI thread long, for whoever must shorten it.
        for (const auto& slow : app()->slow)
            std::fprintf(stderr, "event at %.0f ms took %.1f ms (%.1f ms on the processor): %s\n",
                msSince(start, slow.start), slow.ms, slow.cpuMs, qPrintable(slow.what));
        app()->slowMs = 1e9;
        QObject::disconnect(onSave);
        QObject::disconnect(onSort);
        QObject::disconnect(onChange);
        if (!saved || !shown || !sorted) {
            state.SkipWithError("the folders were not saved, shown and sorted within 30 s");
            return;
        }
        state.counters["kept_ms"] = msSince(start, *kept);
        state.counters["done_ms"] = msSince(start, std::max(*saved, *shown));
        state.counters["sorted_ms"] = msSince(start, *sorted);
        state.counters["late_max_ms"] = lateMax;
        state.counters["folders"] = double(setup.store->folders().size());
    }
}

} // namespace

BENCHMARK(BM_HotKeyToFirstPaint)
    ->Args({ 200, 0 })
    ->Args({ 200, 1 })
    ->Args({ 2000, 0 })
    ->Args({ 10000, 0 })
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFolders)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show)->Args({ 200, 0 })->Args({ 200, 1 })->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefitFrame)->Args({ 200, 0 })->Args({ 200, 1 })->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_panel_show needs an X server: run it under scripts/test-env\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    BenchApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
