// Frame costs of the spread on a 960 × 640 panel: 12 drawers and 10 paper cards flying out of
// a folder's mouth and back into it, and the time from the pointer's rest to the plate's first
// frame for a folder of 1,000 entries. Run it under the test X server for real window frames:
//     bash scripts/test-env env QT_QPA_PLATFORM=xcb build-release/bench/bench_spread_frames [--scale 2]
// One frame is the window's handling of one update request (painting what the spread dirtied
// and flushing it to the screen), timed in QApplication::notify. The motion clock is pinned and
// moved on by 1/60 s per frame, so every run draws the same frames.

#include "BenchSupport.h"
#include "insights/SpreadContentsLoader.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "tiles/FolderSpread.h"
#include "tiles/SpreadThumbnails.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr QSize kPanel(960, 640);
const QRectF kTile(432, 500, 96, 104);

// Times every update request of one window.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    QWidget* watched = nullptr;
    std::vector<double>* frames = nullptr;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (frames && receiver == watched && event->type() == QEvent::UpdateRequest) {
            QElapsedTimer timer;
            timer.start();
            const bool handled = QApplication::notify(receiver, event);
            frames->push_back(timer.nsecsElapsed() / 1e6);
            return handled;
        }
        return QApplication::notify(receiver, event);
    }
};

TimedApplication* app()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

void report(benchmark::State& state, std::vector<double>& ms)
{
    reportPercentiles(state, ms);
    if (!ms.empty())
        state.counters["frames"] = double(ms.size());
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The panel under the spread as it paints with its caches: one blit of cards and tiles.
class Panel : public QWidget {
public:
    Panel()
    {
        resize(kPanel);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const qreal dpr = devicePixelRatioF();
        if (m_cache.size() != size() * dpr) {
            m_cache = QPixmap(size() * dpr);
            m_cache.setDevicePixelRatio(dpr);
            m_cache.fill(Appearance::instance()->color(SystemColor::WindowBackground));
            QPainter c(&m_cache);
            c.setRenderHint(QPainter::Antialiasing);
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 4; ++row)
                    c.fillPath(Drawing::continuousRoundedRect(QRectF(16 + column * 312, 60 + row * 142, 300, 130), 14),
                        QColor(0, 0, 0, 14));
        }
        p.drawPixmap(event->rect(), m_cache, QRectF(QRectF(event->rect()).topLeft() * dpr, event->rect().size() * dpr));
    }

private:
    QPixmap m_cache;
};

// A model on services of its own, keeping one folder.
struct Services : BenchServices {
    FolderItem folder;

    explicit Services(const QString& folderPath)
    {
        folder = store->addFolders({ folderPath }).value(0);
        startModel({}, { .storedInsights = false, .scanner = {} });
    }
};

// A folder of 12 subfolders and 10 files, half of them pictures, with more beside them.
const QString& fullFolder()
{
    static const QString path = [] {
        const QString root = scratch().filePath(QStringLiteral("Full"));
        for (int i = 0; i < 14; ++i)
            QDir().mkpath(root + QStringLiteral("/Folder %1").arg(i));
        for (int i = 0; i < 16; ++i) {
            if (i % 2 == 0) {
                QImage picture(800, 600, QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(i * 20, 160, 220));
                picture.save(root + QStringLiteral("/Picture %1.jpg").arg(i), "JPEG");
            } else {
                QFile file(root + QStringLiteral("/Notes %1.txt").arg(i));
                if (file.open(QIODevice::WriteOnly))
                    file.write("notes\n");
            }
        }
        return root;
    }();
    return path;
}

struct Scene {
    Services services;
    Panel panel;
    FolderSpread* spread;
    std::shared_ptr<const SpreadContents> contents;

    Scene()
        : services(fullFolder())
    {
        contents = std::make_shared<const SpreadContents>(SpreadContents::load(QUrl::fromLocalFile(fullFolder())));
        spread = new FolderSpread(services.model.get(), &panel);
        spread->setGeometry(panel.rect());
        spread->setSource(FolderSpread::Source { kTile, ThemeTint::Indigo, std::nullopt });
        // The cards' thumbnails are in the cache by the time a person rests on the folder again.
        int waiting = 0;
        QObject context;
        for (const SpreadContents::File& file : contents->files) {
            ++waiting;
            SpreadThumbnails::shared().thumbnail(file, &context, [&waiting](auto) { --waiting; });
        }
        for (int i = 0; i < 500 && waiting > 0; ++i)
            QTest::qWait(10);
    }
};

// Lets the frame ticker draw the frames of `seconds` of motion, one per 1/60 s of the pinned
// clock.
void runFrames(double& t, double seconds)
{
    const int count = int(std::ceil(seconds * 60));
    for (int i = 0; i < count; ++i) {
        t += 1.0 / 60;
        MotionClock::pin(t);
        QTest::qWait(17);
    }
}

// One spread out and back before measuring: the fonts, the symbol font and the shadow
// pieces are made once per process.
void warmUp(Scene& scene, double& t)
{
    MotionClock::pin(t);
    scene.services.model->showSpread(scene.services.folder.id, QUuid::createUuid(), scene.contents, true);
    runFrames(t, 1.5);
    scene.services.model->spreadController().close(SpreadController::Close::atOnce);
    QTest::qWait(20);
}

void BM_SpreadFlyOut(benchmark::State& state)
{
    MotionPreference::instance()->setOverride(false);
    Scene scene;
    if (!expose(scene.panel))
        state.SkipWithError("the panel was never exposed");
    app()->watched = scene.panel.window();
    std::vector<double> ms;
    double t = 1000;
    warmUp(scene, t);
    for (auto _ : state) {
        MotionClock::pin(t);
        app()->frames = &ms;
        scene.services.model->showSpread(scene.services.folder.id, QUuid::createUuid(), scene.contents, true);
        runFrames(t, 1.5);
        app()->frames = nullptr;
        if (scene.spread->isFrameDriverRunning())
            state.SkipWithError("frames still run once the items are placed");
        scene.services.model->spreadController().close(SpreadController::Close::atOnce);
        QTest::qWait(20);
    }
    MotionClock::pin(std::nullopt);
    report(state, ms);
}

void BM_SpreadPutBack(benchmark::State& state)
{
    MotionPreference::instance()->setOverride(false);
    Scene scene;
    if (!expose(scene.panel))
        state.SkipWithError("the panel was never exposed");
    app()->watched = scene.panel.window();
    std::vector<double> ms;
    double t = 1000;
    warmUp(scene, t);
    for (auto _ : state) {
        MotionClock::pin(t);
        scene.services.model->showSpread(scene.services.folder.id, QUuid::createUuid(), scene.contents, true);
        runFrames(t, 1.5);
        app()->frames = &ms;
        scene.services.model->spreadController().close(SpreadController::Close::afterItemsReturn);
        runFrames(t, 0.3);
        app()->frames = nullptr;
        scene.services.model->spreadController().close(SpreadController::Close::atOnce);
        QTest::qWait(20);
    }
    MotionClock::pin(std::nullopt);
    report(state, ms);
}

// From the end of the rest (the tile asks for the contents 0.15 s into it and for the spread
// 0.3 s after that: 0.45 s of waiting, added to the figure) to the plate's first frame on
// screen: the folder read off the GUI thread, the spread shown, the first frame painted.
void BM_RestToFirstPlateFrame(benchmark::State& state)
{
    MotionPreference::instance()->setOverride(false);
    const int entries = int(state.range(0));
    const QString root = scratch().filePath(QStringLiteral("Big%1").arg(entries));
    QDir().mkpath(root);
    for (int i = 0; i < entries; ++i) {
        if (i % 50 == 0) {
            QDir().mkpath(root + QStringLiteral("/Folder %1").arg(i));
        } else {
            QFile file(root + QStringLiteral("/File %1.txt").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
    Services services(root);
    Panel panel;
    auto* spread = new FolderSpread(services.model.get(), &panel);
    spread->setGeometry(panel.rect());
    spread->setSource(FolderSpread::Source { kTile, ThemeTint::Orange, std::nullopt });
    if (!expose(panel))
        state.SkipWithError("the panel was never exposed");
    app()->watched = panel.window();
    SpreadContentsLoader loader;
    std::vector<double> ms;
    double t = 5000;
    for (auto _ : state) {
        MotionClock::pin(t);
        QElapsedTimer timer;
        timer.start();
        bool loaded = false;
        loader.load(QUrl::fromLocalFile(root), &panel, [&](const QUrl&, const SpreadContents& contents) {
            services.model->showSpread(
                services.folder.id, QUuid::createUuid(), std::make_shared<const SpreadContents>(contents), false);
            loaded = true;
        });
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        t += 1.0 / 60;
        MotionClock::pin(t);
        panel.repaint(); // the first frame, flushed
        ms.push_back(timer.nsecsElapsed() / 1e6 + 450);
        services.model->spreadController().close(SpreadController::Close::atOnce);
        QTest::qWait(10);
        t += 2;
    }
    MotionClock::pin(std::nullopt);
    report(state, ms);
}

} // namespace

int main(int argc, char** argv)
{
    int scale = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atoi(argv[i + 1]);
            for (int j = i; j + 2 < argc + 1; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    TimedApplication application(argc, argv);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    const std::string size = "/960x640@" + std::to_string(scale) + "x";
    benchmark::RegisterBenchmark(("BM_SpreadFlyOut" + size).c_str(), BM_SpreadFlyOut)
        ->Iterations(4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SpreadPutBack" + size).c_str(), BM_SpreadPutBack)
        ->Iterations(8)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RestToFirstPlateFrame", BM_RestToFirstPlateFrame)
        ->Arg(1000)
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
