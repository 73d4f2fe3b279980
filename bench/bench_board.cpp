// The panel's board as it is shown all day: the panel root at 960 × 640, offscreen, over a
// library of 200 folders in 20 themes and the inbox.
//
// - BM_BoardFirstPaint: building the root and painting it the first time, as it stands once the
//   panel is open (the cards' entrance over). The first build of the process is the cold one
//   (fonts, symbol font, caches); the later ones are warm.
// - BM_BoardRepaint: a full repaint of the panel as it stands.
// - BM_BoardRepaintHovered: the same with the pointer resting on a tile: its plate and shadow
//   grown, the papers of its newest files peeking out above it, drawn on the lift layer. Run
//   with QT_SCALE_FACTOR=2 for the figures at scale 2.
// - BM_SearchGlideFrames: a search starts ("in", or GLIDE_QUERY; 40 result tiles, 12 of them
//   seen on the board): the board fades out, the results fade in and the tiles of the folders
//   both show glide from their cards to their places among the results. Each frame of the motion (60 per second, the motion clock moved
//   by hand) is the glides moved on and the whole panel painted; the first, which starts it all
//   (pictures taken, layouts made), is reported on its own as start_ms.
// - BM_BoardResize: the panel narrowed from 960 to 560 in steps of 10, each step laid out and
//   painted (the column count changes on the way).

#include "BenchSupport.h"
#include "kit/FrameTicker.h"
#include "panel/PanelRootView.h"
#include "platform/MotionPreference.h"
#include "tiles/FolderTileView.h"
#include "tiles/TileGlider.h"
#include "tiles/TileLiftLayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace {

const QStringList words = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés", "Taxes",
    "Designs", "Drafts", "Contracts", "Music", "Scans", "Receipts", "Notes", "Proposals", "Acme Corp", "Prototypes",
    "backend_api", "Slides", "Research", "Travel", "Family", "Plans" };

// 20 themes over three columns holding 190 folders, and 10 folders in the inbox; real folders
// in the temporary home, so that none of them reads as missing.
struct Library : BenchServices {
    Library()
    {
        store->setColumnCount(3);
        QList<Theme> themes;
        for (int t = 0; t < 20; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = words.at(t % words.size()) + QStringLiteral(" %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            theme.tint = ThemeTints::allCases().at(t % ThemeTints::allCases().size());
            theme.order = t;
            theme.column = t % 3;
            themes.append(theme);
        }
        store->setThemes(themes);
        QList<FolderItem> folders;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int f = 0; f < 200; ++f) {
            const QString path = dir.filePath(QStringLiteral("Folders/%1 %2").arg(words.at(f % words.size())).arg(f));
            QDir().mkpath(path);
            FolderItem item = FolderItem::make(path, now);
            if (f < 190)
                item.themeID = themes.at(f % themes.size()).id;
            folders.append(item);
        }
        store->setFolders(folders);
        store->setHasCompletedOnboarding(true);
        startModel(standIns());
        settings->setTourDismissed(true);
        model->panelDidOpen();
    }
};

// The motion clock, pinned so that an entrance started at one moment is over at the next.
struct Clock {
    double now = 800000000.0;
    void pin() { MotionClock::pin(now); }
    // Past the cards' entrance.
    void skipEntrance()
    {
        now += 5;
        MotionClock::pin(now);
    }
};

// CPU time of this thread in ms: what the GUI thread spends, free of the machine's other load.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Panel {
    std::unique_ptr<QWidget> window;
    PanelRootView* root = nullptr;
    QImage frameBuffer { QSize(960, 640) * qApp->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied };
    QImage frame = frameBuffer;

    explicit Panel(AppModel* model, Clock& clock)
    {
        clock.pin();
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(960, 640);
        root = new PanelRootView(model, window.get());
        root->setGeometry(window->rect());
        window->show();
        // Measured as the board stands once the panel is open, its cards' entrance played out.
        clock.skipEntrance();
        settle();
    }

    // On screen the cards' entrances end at their next frame, and their effects come off:
    // let those frames run.
    void endEntrances()
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }

    void resize(int width)
    {
        window->resize(width, 640);
        root->setGeometry(window->rect());
        settle();
    }

    // Layout settles and the panel is painted, as the next frame would.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        paint();
    }
    void paint()
    {
        if (frame.size() != window->size() * window->devicePixelRatioF()) {
            // Kept while it holds the new size and is not twice as large, as the window's
            // backing store keeps its shared memory.
            const QSize size = window->size() * window->devicePixelRatioF();
            if (frameBuffer.width() < size.width() || frameBuffer.height() < size.height()
                || qint64(frameBuffer.width()) * frameBuffer.height() > 2 * qint64(size.width()) * size.height())
                frameBuffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
            frame = QImage(frameBuffer.bits(), size.width(), size.height(), frameBuffer.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
        }
        frame.setDevicePixelRatio(window->devicePixelRatioF());
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        window->render(&painter);
    }
};

void BM_BoardFirstPaint(benchmark::State& state)
{
    Library library;
    Clock motion;
    std::vector<double> warm;
    std::vector<double> warmCpu;
    double cold = -1;
    double coldCpu = -1;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const double start = threadMs();
        Panel panel(library.model.get(), motion);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double cpu = threadMs() - start;
        if (cold < 0) {
            cold = ms;
            coldCpu = cpu;
        } else {
            warm.push_back(ms);
            warmCpu.push_back(cpu);
        }
    }
    state.counters["cold_ms"] = cold;
    state.counters["cold_cpu_ms"] = coldCpu;
    reportPercentiles(state, warm, Rank::Floor, "warm_");
    reportPercentiles(state, warmCpu, Rank::Floor, "warm_cpu_");
}
BENCHMARK(BM_BoardFirstPaint)->Iterations(6)->Unit(benchmark::kMillisecond);

// Fifty synchronous repaints of the whole panel per iteration: wall and thread CPU times.
struct RepaintTimes {
    std::vector<double> wall;
    std::vector<double> cpu;
};

RepaintTimes timeRepaints(benchmark::State& state, Panel& panel)
{
    RepaintTimes times;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            clock.start();
            const double start = threadMs();
            panel.paint();
            times.wall.push_back(clock.nsecsElapsed() / 1e6);
            times.cpu.push_back(threadMs() - start);
        }
    }
    return times;
}

void BM_BoardRepaint(benchmark::State& state)
{
    Library library;
    Clock motion;
    Panel panel(library.model.get(), motion);
    panel.endEntrances();
    RepaintTimes times = timeRepaints(state, panel);
    reportPercentiles(state, times.wall, Rank::Floor);
    reportPercentiles(state, times.cpu, Rank::Floor, "cpu_");
}
BENCHMARK(BM_BoardRepaint)->Iterations(4)->Unit(benchmark::kMillisecond);

// Twelve files in a folder, the three newest pictures, so that its glyph holds papers.
void fillWithFiles(const QString& folder)
{
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < 12; ++i) {
        const bool picture = i >= 9;
        const QString path = folder + (picture ? QStringLiteral("/picture %1.png") : QStringLiteral("/note %1.txt")).arg(i);
        if (picture) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 40) % 360, 120, 220));
            image.save(path);
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("notes\n");
        }
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime);
    }
}

void BM_BoardRepaintHovered(benchmark::State& state)
{
    Library library;
    Clock motion;
    Panel panel(library.model.get(), motion);
    panel.endEntrances();
    // A tile of the second card of the middle column, well inside the panel.
    FolderTileView* tile = nullptr;
    for (FolderTileView* candidate : panel.root->findChildren<FolderTileView*>()) {
        const QPoint at = candidate->mapTo(panel.window.get(), QPoint());
        if (candidate->isVisible() && at.x() > 360 && at.y() > 260) {
            tile = candidate;
            break;
        }
    }
    if (!tile || !TileLiftLayer::of(tile)) {
        state.SkipWithError("no tile under a lift layer");
        return;
    }
    fillWithFiles(tile->folder().path);
    library.insights->refresh(library.store->folders(), {}, true);
    QElapsedTimer wait;
    wait.start();
    while ((library.insights->isRefreshing() || !tile->glyphContents() || tile->glyphContents()->papers.isEmpty())
        && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Hovered with motion: grown, lifted, peeking; measured once the springs are at rest.
    MotionPreference::instance()->setOverride(false);
    const QPointF point(30, 30);
    QEnterEvent enter(point, tile->mapToGlobal(point), tile->mapToGlobal(point));
    QCoreApplication::sendEvent(tile, &enter);
    motion.skipEntrance();
    panel.endEntrances();
    if (!tile->isHovering() || !TileLiftLayer::of(tile)->isLifted(tile)
        || !tile->glyphInputs().isPeeking) {
        state.SkipWithError("the tile is not lifted");
        return;
    }
    RepaintTimes times = timeRepaints(state, panel);
    state.counters["papers"] = double(tile->glyphContents() ? tile->glyphContents()->papers.size() : 0);
    state.counters["scale"] = panel.window->devicePixelRatioF();
    reportPercentiles(state, times.wall, Rank::Floor);
    reportPercentiles(state, times.cpu, Rank::Floor, "cpu_");
    MotionPreference::instance()->setOverride(true);
}
BENCHMARK(BM_BoardRepaintHovered)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_SearchGlideFrames(benchmark::State& state)
{
    Library library;
    Clock motion;
    Panel panel(library.model.get(), motion);
    panel.endEntrances();
    MotionPreference::instance()->setOverride(false);
    std::vector<double> frames;
    std::vector<double> cpu;
    std::vector<double> starts;
    int gliding = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        library.model->setQuery(qEnvironmentVariable("GLIDE_QUERY", QStringLiteral("in")));
        panel.settle();
        starts.push_back(clock.nsecsElapsed() / 1e6);
        gliding = int(panel.root->findChildren<QWidget*>(QStringLiteral("TileGhost")).size());
        // The spring's own length (0.45 s response): 48 frames.
        for (int i = 0; i < 48; ++i) {
            motion.now += 1.0 / 60;
            motion.pin();
            clock.start();
            const double start = threadMs();
            panel.root->tileSpace()->advance();
            panel.paint();
            frames.push_back(clock.nsecsElapsed() / 1e6);
            cpu.push_back(threadMs() - start);
        }
        // Back to the board, all motion played out, for the next round.
        library.model->setQuery(QString());
        panel.settle();
        motion.skipEntrance();
        panel.root->tileSpace()->advance();
        panel.endEntrances();
    }
    state.counters["gliding"] = gliding;
    state.counters["scale"] = panel.window->devicePixelRatioF();
    reportPercentiles(state, frames, Rank::Floor);
    reportPercentiles(state, cpu, Rank::Floor, "cpu_");
    reportPercentiles(state, starts, Rank::Floor, "start_");
    MotionPreference::instance()->setOverride(true);
}
BENCHMARK(BM_SearchGlideFrames)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_BoardResize(benchmark::State& state)
{
    Library library;
    Clock motion;
    Panel panel(library.model.get(), motion);
    panel.endEntrances();
    std::vector<double> samples;
    std::vector<double> cpu;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (int width = 950; width >= 560; width -= 10) {
            clock.start();
            const double start = threadMs();
            panel.resize(width);
            samples.push_back(clock.nsecsElapsed() / 1e6);
            cpu.push_back(threadMs() - start);
        }
        panel.resize(960);
    }
    reportPercentiles(state, samples, Rank::Floor);
    reportPercentiles(state, cpu, Rank::Floor, "cpu_");
}
BENCHMARK(BM_BoardResize)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    usePanelFont();
    // Entrances jump to their end: the board is measured as it stands once shown.
    MotionPreference::instance()->setOverride(true);
    return runBenchmarks(argc, argv);
}
