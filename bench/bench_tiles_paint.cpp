// Paint costs of the folder glyph and of a board of folder tiles. Run it under the test X server
// for real window frames, at both scales:
//     bash scripts/test-env env QT_QPA_PLATFORM=xcb build-release/bench/bench_tiles_paint
//     bash scripts/test-env env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build-release/bench/bench_tiles_paint
// A board frame is a synchronous repaint of the whole window (200 tiles), flushed to the screen.

#include "BenchSupport.h"
#include "support/ModelFixture.h"
#include "kit/Appearance.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/FolderTileView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// A flat picture stands in for a real one. The premultiplied format is the one Qt's raster painter
// blends without converting first.
QImage thumbnail(QColor color)
{
    QImage image(128, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Sets tint, emoji, papers, strip and count together, so that a paint has all of them to draw. The
// strip's shares make up the whole: 0.5 + 0.3 + 0.2 = 1. Both glyph benchmarks call this before
// their timed loops, which keeps building the images out of the samples.
GlyphInputs fullGlyph()
{
    GlyphInputs in;
    in.tint = Appearance::instance()->tint(ThemeTint::Blue);
    in.emoji = QString::fromUtf8("🔥");
    GlyphContents c;
    c.fullness = 0.6;
    c.papers = { { thumbnail(Qt::red), true, false }, { thumbnail(Qt::gray), false, false },
        { thumbnail(Qt::green), true, false } };
    c.strip = { { ContentKind::Images, 0.5 }, { ContentKind::Documents, 0.3 }, { ContentKind::Other, 0.2 } };
    c.newCount = 7;
    in.contents = c;
    return in;
}

// Needs the application object. The targets are sized by this ratio, so at 2 a 120 x 120 target
// holds 240 x 240 pixels, while the glyph's rectangle stays in logical units.
qreal screenRatio()
{
    return qApp->devicePixelRatio();
}

void BM_GlyphFromCache(benchmark::State& state)
{
    QWidget owner;
    GlyphRenderer glyph(&owner);
    glyph.setInputs(fullGlyph(), false);
    const qreal dpr = screenRatio();
    QImage target(QSize(120, 120) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    {
        // One untimed paint, so that work done only on a first paint stays out of the samples. The
        // braces end this painter before the next one opens on the same image, as an image takes
        // one painter at a time.
        QPainter p(&target);
        glyph.paint(p, QRectF(20, 40, 62, 52), false);
    }
    std::vector<double> ms;
    QPainter p(&target);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        glyph.paint(p, QRectF(20, 40, 62, 52), false);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_GlyphFromCache)->Iterations(2000);

void BM_GlyphUncached(benchmark::State& state)
{
    const GlyphInputs inputs = fullGlyph();
    const qreal dpr = screenRatio();
    QImage target(QSize(120, 120) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    std::vector<double> ms;
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Draws straight from the inputs through the static function, with no GlyphRenderer object
        // that could keep a result between rounds.
        GlyphRenderer::render(p, QRectF(20, 40, 62, 52), inputs, GlyphPose {}, false, dpr);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_GlyphUncached)->Iterations(300);

// The order of the members matters: the window is destroyed before the fixture, so its child tiles
// go while the model they were given still exists. The list only points at the tiles; the window
// owns them.
struct Board {
    ModelFixture fixture;
    QWidget window;
    QList<FolderTileView*> tiles;

    explicit Board(int count)
    {
        window.setAttribute(Qt::WA_NoSystemBackground);
        const int columns = 20;
        for (int i = 0; i < count; ++i) {
            const FolderItem folder = fixture.keep(QStringLiteral("Folder %1").arg(i));
            auto* tile = new FolderTileView(fixture.model.get(), folder, ThemeTint(i % 13), {}, i, false, &window);
            // Cells are 86 x 106 and tiles 84 x 104, which leaves a gap of 2 between neighbours.
            // Tile 27 sits in column 7 of row 1, at (606, 110).
            tile->setGeometry(4 + (i % columns) * 86, 4 + (i / columns) * 106, 84, 104);
            tiles.append(tile);
        }
        // The row count rounds up, so a partly filled last row still fits: 200 tiles give 10 rows
        // and a window of 1728 x 1068.
        window.resize(8 + columns * 86, 8 + ((count + columns - 1) / columns) * 106);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 5000))
            qWarning("the window was not shown");
        window.repaint(); // fills the caches
    }
};

void BM_BoardRepaint(benchmark::State& state)
{
    Board board(int(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        board.window.repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_BoardRepaint)->Arg(200)->Iterations(100);

// Counts the tiles that get a paint event after the pointer comes onto one tile.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Counts paint events, so a tile painted twice adds two. Returning false lets the tile
        // still handle the event.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_HoverRepaint(benchmark::State& state)
{
    Board board(200);
    PaintCounter counter;
    for (FolderTileView* tile : board.tiles)
        tile->installEventFilter(&counter);
    std::vector<double> ms;
    int index = 0;
    double painted = 0;
    for (auto _ : state) {
        // Steps of 7 visit tiles 0, 7, 14 up to 133 in the 20 rounds, so no tile is hovered twice.
        FolderTileView* tile = board.tiles[(index++ * 7) % board.tiles.size()];
        counter.paints = 0;
        QEnterEvent enter(QPointF(30, 30), tile->mapToGlobal(QPointF(30, 30)), tile->mapToGlobal(QPointF(30, 30)));
        QCoreApplication::sendEvent(tile, &enter);
        // Starts after the enter event was delivered: the samples hold the repaint and the events
        // then pending, not the tile's enter handler. The paint count was reset earlier and
        // includes that handler.
        QElapsedTimer timer;
        timer.start();
        board.window.repaint(tile->geometry()); // what the first frame of the hover dirties
        QCoreApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        painted += counter.paints;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tile, &leave);
        // The tile settles before the next one is hovered.
        QTest::qWait(400);
    }
    // The average number of paint events in a round; 1 means that one tile was painted once.
    state.counters["tiles_painted"] = painted / double(ms.size());
    reportPercentiles(state, ms);
}
BENCHMARK(BM_HoverRepaint)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since they create widgets and read the pixel ratio
    // from it.
    QApplication app(argc, argv);
    Appearance::instance()->setOverride(false);
    return runBenchmarks(argc, argv);
}
