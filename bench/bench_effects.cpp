// Frame costs of the intelligence effects on a 960 × 640 panel, and the layout of the names
// of 200 tiles with search highlights. Run it under the test X server for real window frames:
//     bash scripts/test-env env QT_QPA_PLATFORM=xcb build-release/bench/bench_effects
// One frame is a synchronous repaint of what the effect dirties (the glow's edge band, the
// aurora's whole panel with the content over it), flushed to the window. Each benchmark runs a
// fixed number of frames and reports p50_ms, p95_ms and max_ms.

#include "BenchSupport.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "tiles/AuroraBackground.h"
#include "tiles/HighlightedText.h"
#include "tiles/IntelligenceGlow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr QSize kPanel(960, 640);

// The panel's content as it paints with its caches: one pixmap blit of translucent plates.
class CachedContent : public QWidget {
public:
    explicit CachedContent(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal dpr = devicePixelRatioF();
        if (m_cache.size() != size() * dpr) {
            m_cache = QPixmap(size() * dpr);
            m_cache.setDevicePixelRatio(dpr);
            m_cache.fill(Qt::transparent);
            QPainter c(&m_cache);
            c.setRenderHint(QPainter::Antialiasing);
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 4; ++row)
                    c.fillPath(Drawing::continuousRoundedRect(QRectF(16 + column * 312, 60 + row * 142, 300, 130), 14),
                        QColor(255, 255, 255, 140));
        }
        p.drawPixmap(0, 0, m_cache);
    }

private:
    QPixmap m_cache;
};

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
        p.fillRect(event->rect(), Appearance::instance()->color(SystemColor::WindowBackground));
    }
};

void BM_GlowFrame(benchmark::State& state)
{
    MotionPreference::instance()->setOverride(false);
    Panel panel;
    auto* content = new CachedContent(&panel);
    content->setGeometry(panel.rect());
    auto* glow = new IntelligenceGlow(&panel);
    glow->setGeometry(panel.rect());
    glow->setCornerRadius(16);
    glow->setActive(true);
    glow->finishFade();
    if (!expose(panel))
        state.SkipWithError("the panel was never exposed");
    double t = 1000;
    MotionClock::pin(t);
    glow->repaint(); // builds the mask once, outside the frames
    QRegion band;
    {
        const QRect r = glow->rect();
        band = QRegion(r).subtracted(QRegion(r.adjusted(70, 70, -70, -70)));
    }
    std::vector<double> ms;
    QElapsedTimer timer;
    for (auto _ : state) {
        t += 1.0 / 60;
        MotionClock::pin(t);
        timer.start();
        glow->repaint(band);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    MotionClock::pin(std::nullopt);
    reportPercentiles(state, ms);
}
BENCHMARK(BM_GlowFrame)->Name("BM_GlowFrame/960x640")->Iterations(300)->Unit(benchmark::kMillisecond);

// The glow's one-off cost when its size changes: the three strokes masked and blurred, and the
// angle of every pixel of the edge band.
void BM_GlowResize(benchmark::State& state)
{
    IntelligenceGlow glow;
    glow.setCornerRadius(16);
    glow.setActive(true);
    glow.finishFade();
    QImage canvas(kPanel * 2, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    QElapsedTimer timer;
    int step = 0;
    for (auto _ : state) {
        glow.resize(kPanel.width(), kPanel.height() + (++step % 2)); // a new size every time
        canvas.setDevicePixelRatio(1);
        timer.start();
        glow.render(&canvas);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_GlowResize)->Name("BM_GlowResize/960x640")->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AuroraFrame(benchmark::State& state)
{
    MotionPreference::instance()->setOverride(false);
    Panel panel;
    auto* aurora = new AuroraBackground(&panel);
    aurora->setGeometry(panel.rect());
    aurora->setActive(true);
    auto* content = new CachedContent(&panel);
    content->setGeometry(panel.rect());
    if (!expose(panel))
        state.SkipWithError("the panel was never exposed");
    double t = 1000;
    MotionClock::pin(t);
    aurora->repaint();
    std::vector<double> ms;
    QElapsedTimer timer;
    for (auto _ : state) {
        t += 1.0 / AuroraBackground::kFramesPerSecond;
        MotionClock::pin(t);
        timer.start();
        aurora->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    MotionClock::pin(std::nullopt);
    aurora->setActive(false);
    reportPercentiles(state, ms);
}
BENCHMARK(BM_AuroraFrame)->Name("BM_AuroraFrame/960x640")->Iterations(300)->Unit(benchmark::kMillisecond);

// The names of 200 tiles as a tile shows them: 12 px semibold, two lines at most, cut in the
// middle, one-word names on one line shrinking to 0.8, with a search's highlights. "Layout" is
// what a tile computes for its size and cache (fitting, truncation, colour runs); "Paint" also
// shapes and draws each name into the tile's cache image.
const QStringList kNames = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés",
    "Taxes 2024", "Designs", "Quarterly statements and reports", "Contracts", "Music", "Scans", "Receipts", "Notes",
    QString::fromUtf8("Été à Paris 🇫🇷"), "Acme Corporation Limited", "my-project", "backend_api_service",
    "Extraordinarilylongfoldername" };

HighlightedText::Style nameStyle(bool oneWord)
{
    HighlightedText::Style style;
    style.font = QApplication::font();
    style.font.setPixelSize(12);
    style.font.setWeight(QFont::DemiBold);
    style.color = Qt::black;
    style.tint = QColor(0, 122, 255);
    style.maxLines = oneWord ? 1 : 2;
    style.elide = Qt::ElideMiddle;
    style.alignment = Qt::AlignHCenter | Qt::AlignTop;
    style.minimumScaleFactor = oneWord ? 0.8 : 1;
    return style;
}

// A search keystroke: the same 200 names as before, with new highlights.
void BM_HighlightedNamesLayout(benchmark::State& state)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    qsizetype shown = 0;
    int keystroke = 0;
    for (auto _ : state) {
        ++keystroke;
        timer.start();
        for (int i = 0; i < 200; ++i) {
            const QString name = kNames[i % kNames.size()] + QStringLiteral(" %1").arg(i);
            const QList<int> indices { 0, keystroke % 5, 2 + keystroke % 3, i % 7 };
            const auto fitted = HighlightedText::fit(name, indices, nameStyle(false), 92);
            shown += fitted.ranges.size();
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    benchmark::DoNotOptimize(shown);
    reportPercentiles(state, ms);
}
BENCHMARK(BM_HighlightedNamesLayout)->Name("BM_HighlightedNamesLayout/200")->Iterations(100)->Unit(benchmark::kMillisecond);

// 200 names never laid out before (the first showing of a panel).
void BM_HighlightedNamesFirstLayout(benchmark::State& state)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    qsizetype shown = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        timer.start();
        for (int i = 0; i < 200; ++i) {
            const QString& base = kNames[i % kNames.size()];
            const QString name = base + QStringLiteral(" %1").arg(round * 1000 + i);
            const auto fitted = HighlightedText::fit(name, { 0, 2, 3, i % 7 }, nameStyle(false), 92);
            shown += fitted.shown.size();
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    benchmark::DoNotOptimize(shown);
    reportPercentiles(state, ms);
}
BENCHMARK(BM_HighlightedNamesFirstLayout)
    ->Name("BM_HighlightedNamesFirstLayout/200")
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void BM_HighlightedNamesPaint(benchmark::State& state)
{
    QImage canvas(QSize(100, 40) * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    std::vector<double> ms;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        QPainter p(&canvas);
        for (int i = 0; i < 200; ++i) {
            const QString& name = kNames[i % kNames.size()];
            HighlightedText::paint(p, QRectF(4, 2, 92, 36), name, { 0, 2, 3, i % 7 }, nameStyle(!name.contains(' ')));
        }
        p.end();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_HighlightedNamesPaint)->Name("BM_HighlightedNamesPaint/200")->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    usePanelFont();
    return runBenchmarks(argc, argv);
}
