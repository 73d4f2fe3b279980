// Memory in long use, on a real X server (run it under scripts/test-env): the real panel
// with its real content on a library of eight kept folders of pictures, opened 300 times
// (SOAK_OPENINGS to change that). Before each opening a new picture arrives in one of the
// kept folders; each opening waits until the glyphs show it, rests the pointer on two
// tiles until their spreads are out with their thumbnails, then hides the panel as the
// program does (the heap trimmed once it is hidden). Resident memory is read after each
// opening (and every 25 openings printed with the pictures on the views' budget and the heap
// in use):
//   BM_PanelSoak: resident_start_mb (after the first opening), resident_end_mb (goal < 90),
//     last100_growth_mb (from the 100th-to-last opening to the last; goal < 5) and the
//     growth per opening over the whole run (growth_per_opening_kb).
//   BM_LargeLibraryOpenings: a library of 10,000 kept folders opened 50 times, its board
//     scrolled through at each opening: resident_end_mb (goal ≤ 150).

#include "BenchSupport.h"
#include "panel/PanelRootView.h"
#include "platform/MemoryRelease.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"
#include "support/ResidentMemory.h"
#include "tiles/FolderTileView.h"
#include "tiles/PictureBudget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <malloc.h>

using namespace std::chrono_literals;

namespace {

constexpr int keptFolders = 8;

// Events until `done` or `ms` have passed; whether `done` came.
template <class Condition>
bool waitFor(Condition done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

// A photograph-like picture: a gradient under random soft shapes, different every time.
void writePicture(const QString& path, QRandomGenerator& random)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 600);
    gradient.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 220));
    gradient.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 140));
        painter.drawEllipse(QPointF(random.bounded(800), random.bounded(600)), random.bounded(10, 120),
            random.bounded(10, 120));
    }
    painter.end();
    image.save(path, "JPG", 85);
}

struct Soak : BenchServices {
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::unique_ptr<PanelController> controller;
    QStringList folders;
    QRandomGenerator random { 43 };
    int pictures = 0;

    Soak()
    {
        for (int f = 0; f < keptFolders; ++f) {
            const QString path = dir.filePath(QStringLiteral("Pictures/Album %1").arg(f + 1));
            QDir().mkpath(path);
            for (int i = 0; i < 6; ++i)
                writePicture(path + QStringLiteral("/Photo %1.jpg").arg(pictures++), random);
            folders << path;
        }
        store->addFolders(folders);
        store->setHasCompletedOnboarding(true);
        ModelEnvironment environment;
        environment.scheduler = scheduler;
        startModel(environment);
        controller = std::make_unique<PanelController>(*model, new PanelRootView(model.get()));
        controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        // As the program does once the hidden panel's views have let go of their pictures.
        QObject::connect(controller.get(), &PanelController::panelHidden, [] {
            QMetaObject::invokeMethod(qApp, [] { MemoryRelease::trim(); }, Qt::QueuedConnection);
        });
    }

    ~Soak()
    {
        controller.reset();
        model.reset();
        QCoreApplication::processEvents();
    }

    QList<FolderTileView*> tiles() const
    {
        QList<FolderTileView*> shown;
        for (FolderTileView* tile : controller->panel()->findChildren<FolderTileView*>())
            if (tile->isVisible())
                shown << tile;
        return shown;
    }

    // Whether the glyph of the folder at `path` shows `picture` among its papers.
    bool glyphShows(const QString& folderPath, const QString& picture) const
    {
        const QList<FolderItem> all = store->folders();
        const auto folder
            = std::find_if(all.begin(), all.end(), [&](const FolderItem& item) { return item.path == folderPath; });
        if (folder == all.end())
            return false;
        const std::optional<FolderInsight> record = insights->insight(*folder);
        return record && record->recentFiles.contains(picture)
            && insights->images().contains(QStringLiteral("paper:") + picture);
    }

    // Rests the pointer on the tile until its spread is out, then leaves it.
    bool restOn(FolderTileView* tile)
    {
        QWindow* window = controller->panel()->windowHandle();
        const QPoint centre = tile->mapTo(tile->window(), tile->glyphFrame().center().toPoint());
        QTest::mouseMove(window, centre - QPoint(12, 0));
        QTest::mouseMove(window, centre);
        scheduler->advance(160ms);
        settle(20);
        scheduler->advance(320ms);
        const bool out = waitFor([&] { return model->spreading().hasSpread(); }, 3000);
        // The cards' thumbnails are made off the GUI thread.
        settle(120);
        model->spreadController().close(SpreadController::Close::atOnce);
        settle(10);
        return out;
    }

    // One opening; false when something did not come.
    bool open(int index)
    {
        const QString folder = folders.at(index % keptFolders);
        const QString picture = folder + QStringLiteral("/Photo %1.jpg").arg(pictures++);
        writePicture(picture, random);

        controller->show();
        bool ok = waitFor([&] { return glyphShows(folder, picture) && !insights->isRefreshing(); }, 5000);
        settle(30);
        const QList<FolderTileView*> shown = tiles();
        for (FolderTileView* tile : shown)
            if (tile->folder().path == folder || tile == shown.value((index + 3) % std::max<qsizetype>(1, shown.size())))
                ok = restOn(tile) && ok;
        QTest::mouseMove(controller->panel()->windowHandle(), QPoint(2, 2));
        controller->hide(PanelController::HideCause::person);
        ok = waitFor([&] { return !controller->isPanelVisible(); }, 3000) && ok;
        scheduler->advance(1s);
        settle(40);
        return ok;
    }
};

void BM_PanelSoak(benchmark::State& state)
{
    const int openings = qEnvironmentVariableIsSet("SOAK_OPENINGS") ? qEnvironmentVariableIntValue("SOAK_OPENINGS") : 300;
    for (auto _ : state) {
        Soak soak;
        QList<double> residentMB;
        int failed = 0;
        for (int i = 0; i < openings; ++i) {
            failed += soak.open(i) ? 0 : 1;
            residentMB << residentKiB() / 1024.0;
            if ((i + 1) % 25 == 0)
                std::fprintf(stderr,
                    "bench_panel_soak: %d openings, %.1f MB resident, %.1f MB of pictures on the views' budget, %.1f MB "
                    "in use on the heap\n",
                    i + 1, residentMB.last(), PictureBudget::shared().bytes() / 1048576.0, mallinfo2().uordblks / 1048576.0);
        }
        const double last = residentMB.last();
        const double before100 = residentMB.value(std::max<qsizetype>(0, residentMB.size() - 101));
        state.counters["resident_start_mb"] = residentMB.first();
        state.counters["resident_end_mb"] = last;
        state.counters["last100_growth_mb"] = last - before100;
        state.counters["growth_per_opening_kb"] = (last - residentMB.first()) * 1024 / std::max(1, openings - 1);
        state.counters["openings_incomplete"] = failed;
        if (failed > openings / 10)
            state.SkipWithError("more than a tenth of the openings did not show the new picture or the spreads");
    }
}

// The real panel over a library of many kept folders (empty ones, in 20 themes), opened 50
// times; at each opening the board is scrolled to the bottom and back, so that the tiles of
// every card come into sight once. Resident memory after the last opening.
void BM_LargeLibraryOpenings(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        BenchServices services;
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = services.dir.filePath(QStringLiteral("Folders/Project %1").arg(i, 5, 10, QLatin1Char('0')));
            QDir().mkpath(path);
            paths << path;
        }
        services.store->addFolders(paths);
        QList<Theme> themes;
        for (int t = 0; t < 20; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = QStringLiteral("Theme %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            theme.order = t;
            theme.column = t % 3;
            themes.append(theme);
        }
        services.store->setThemes(themes);
        QList<FolderItem> folders = services.store->folders();
        for (int f = 0; f < folders.size(); ++f)
            folders[f].themeID = themes.at(f % themes.size()).id;
        services.store->setFolders(folders);
        services.store->setHasCompletedOnboarding(true);
        auto scheduler = std::make_shared<FakeScheduler>();
        ModelEnvironment environment;
        environment.scheduler = scheduler;
        services.startModel(environment);
        PanelController controller(*services.model, new PanelRootView(services.model.get()));
        controller.anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        QObject::connect(&controller, &PanelController::panelHidden, [] {
            QMetaObject::invokeMethod(qApp, [] { MemoryRelease::trim(); }, Qt::QueuedConnection);
        });
        int failed = 0;
        for (int i = 0; i < 50; ++i) {
            controller.show();
            failed += waitFor([&] { return controller.isPanelVisible(); }, 3000) ? 0 : 1;
            settle(60);
            auto* root = static_cast<PanelRootView*>(controller.panel()->findChild<PanelRootView*>());
            if (QScrollArea* scroll = root ? root->findChild<QScrollArea*>() : nullptr) {
                QScrollBar* bar = scroll->verticalScrollBar();
                for (int step = 0; step <= 10; ++step) {
                    bar->setValue(bar->maximum() * (i % 2 == 0 ? step : 10 - step) / 10);
                    settle(5);
                }
            }
            controller.hide(PanelController::HideCause::person);
            failed += waitFor([&] { return !controller.isPanelVisible(); }, 3000) ? 0 : 1;
            scheduler->advance(1s);
            settle(30);
        }
        state.counters["resident_end_mb"] = residentKiB() / 1024.0;
        state.counters["tiles_alive"] = double(controller.panel()->findChildren<FolderTileView*>().size());
        state.counters["openings_incomplete"] = failed;
    }
}

} // namespace

BENCHMARK(BM_PanelSoak)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LargeLibraryOpenings)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // The panel's own motion stays out of the way: hides end at once.
    qputenv("CUBBYHOLD_REDUCE_MOTION", "1");
    // The heap as the program sets it up.
    MemoryRelease::configure();
    QApplication app(argc, argv);
    usePanelFont();
    return runBenchmarks(argc, argv);
}
