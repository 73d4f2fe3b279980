// A hover change reaching the footer: the model's hovered folder changes, the footer builds
// its row with every width variant, measures them, and paints the chosen one. Run it in a
// Release build:
//     bash scripts/test-env env QT_QPA_PLATFORM=offscreen build-release/bench/bench_footer
// Each benchmark runs a fixed number of changes and reports p50_ms, p95_ms and max_ms.

#include "BenchSupport.h"
#include "support/ModelFixture.h"
#include "kit/Appearance.h"
#include "panel/PanelFooter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_FooterHover(benchmark::State& state)
{
    const int folders = int(state.range(0));
    const int width = int(state.range(1));
    ModelFixture f;
    QList<QUuid> ids;
    for (int i = 0; i < folders; ++i)
        ids.append(f.keep(QStringLiteral("Folder with a fairly long name %1").arg(i)).id);
    PanelFooter footer(f.model.get());
    footer.resize(width, 28);
    const qreal dpr = 2;
    QImage canvas(footer.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    std::vector<double> ms;
    QElapsedTimer timer;
    int i = 0;
    for (auto _ : state) {
        timer.start();
        f.model->setHoveredFolderID(ids[i++ % ids.size()]);
        canvas.fill(Qt::transparent);
        footer.render(&canvas);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_FooterHover)
    ->ArgNames({ "folders", "width" })
    ->Args({ 200, 960 })
    ->Args({ 200, 560 })
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    usePanelFont();
    return runBenchmarks(argc, argv);
}
