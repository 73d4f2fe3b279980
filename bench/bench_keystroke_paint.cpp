// What a keystroke in the search field costs until the results are on screen: the key goes to
// the field, the model searches its kept folders, the results view rebuilds its tiles, the
// layout settles and the panel (header and results in their scroll area, 960 × 640) is
// painted offscreen. 200 and 2,000 kept folders in 40 themes.
//
// The switch between the board and the results: the first character (nothing → results) and
// Escape clearing the field (results → nothing), once on the results' side only and once in
// the whole panel root, whose board of 200 folders is hidden while the results show.

#include "BenchSupport.h"
#include "kit/FrameTicker.h"
#include "panel/PanelHeader.h"
#include "panel/PanelRootView.h"
#include "panel/SearchResultsView.h"
#include "platform/MotionPreference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include <ctime>

namespace {

const QStringList words = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés", "Taxes",
    "Designs", "Drafts", "Contracts", "Music", "Scans", "Receipts", "Notes", "Proposals", "Acme Corp", "Prototypes",
    "backend_api", "Slides", "Research", "Travel", "Family", "Plans" };

// The model over a library of `folderCount` kept folders, and the panel's search views on it.
struct Panel : BenchServices {
    std::unique_ptr<QWidget> window;
    PanelHeader* header = nullptr;
    SearchResultsView* results = nullptr;
    QImage frame { QSize(960, 640), QImage::Format_ARGB32_Premultiplied };

    explicit Panel(int folderCount)
    {
        fillBoard(words, folderCount, true);
        startModel(standIns());

        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(14, 10, 14, 0);
        header = new PanelHeader(model.get(), window.get());
        column->addWidget(header);
        auto* scroll = new QScrollArea(window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        results = new SearchResultsView(model.get());
        scroll->setWidget(results);
        column->addWidget(scroll, 1);
        // The panel root shows the results only while a search is active.
        QObject::connect(
            model.get(), &AppModel::isSearchingChanged, results, [this] { results->setVisible(model->isSearching()); });
        results->setVisible(false);
        window->resize(960, 640);
        window->show();
        header->searchField()->setFocus();
        settle();
    }

    ~Panel()
    {
        window.reset();
        model.reset();
    }

    // Layout settles and the panel is painted, as the next frame would.
    void settle()
    {
        // Tiles that left the results go, as the event loop would have them go between frames.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        window->render(&painter);
    }

    void key(Qt::Key key, char ascii = 0)
    {
        QTest::keyClick(header->searchField(), key, Qt::NoModifier);
        Q_UNUSED(ascii);
    }
    void type(QChar c) { QTest::keyClick(header->searchField(), c.toLatin1()); }
};

// CPU time of this thread in ms: what the GUI thread spends, free of the machine's other load.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

const QStringList queries = { "pro", "invoices", "notes", "plans", "tax", "research", "clients", "music" };

// Every character after the first of each query, until the results are painted.
void BM_KeystrokePaint(benchmark::State& state)
{
    Panel panel(int(state.range(0)));
    std::vector<double> samples;
    std::vector<double> cpu;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (const QString& query : queries) {
            panel.type(query.at(0));
            panel.settle();
            for (qsizetype i = 1; i < query.size(); ++i) {
                clock.start();
                const double start = threadMs();
                panel.type(query.at(i));
                panel.settle();
                samples.push_back(clock.nsecsElapsed() / 1e6);
                cpu.push_back(threadMs() - start);
            }
            panel.key(Qt::Key_Escape);
            panel.settle();
        }
    }
    reportPercentiles(state, samples, Rank::Floor);
    reportPercentiles(state, cpu, Rank::Floor, "cpu_");
}
BENCHMARK(BM_KeystrokePaint)->Arg(200)->Arg(2000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The first character of each query (nothing → results) and Escape (results → nothing),
// painted; `rest` lets the panel come to rest between the steps that are not timed.
template <typename SomePanel, typename Rest>
void measureSwitches(benchmark::State& state, SomePanel& panel, Rest rest)
{
    std::vector<double> appear;
    std::vector<double> clear;
    std::vector<double> appearCpu;
    std::vector<double> clearCpu;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (const QString& query : queries) {
            clock.start();
            double start = threadMs();
            panel.type(query.at(0));
            panel.settle();
            appear.push_back(clock.nsecsElapsed() / 1e6);
            appearCpu.push_back(threadMs() - start);
            rest();
            panel.type(query.at(1));
            panel.settle();
            rest();
            clock.start();
            start = threadMs();
            panel.key(Qt::Key_Escape);
            panel.settle();
            clear.push_back(clock.nsecsElapsed() / 1e6);
            clearCpu.push_back(threadMs() - start);
            rest();
        }
    }
    reportPercentiles(state, appear, Rank::Floor, "to_results_");
    reportPercentiles(state, clear, Rank::Floor, "to_board_");
    reportPercentiles(state, appearCpu, Rank::Floor, "to_results_cpu_");
    reportPercentiles(state, clearCpu, Rank::Floor, "to_board_cpu_");
}

void BM_ResultsSwitch(benchmark::State& state)
{
    Panel panel(int(state.range(0)));
    measureSwitches(state, panel, [] { });
}
BENCHMARK(BM_ResultsSwitch)->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

// The whole panel root over the board, its cards' entrance played out, the field focused.
struct RootPanel : BenchServices {
    std::unique_ptr<QWidget> window;
    PanelRootView* root = nullptr;
    QImage frame { QSize(960, 640), QImage::Format_ARGB32_Premultiplied };
    double now = 800000000.0;

    explicit RootPanel(int folderCount)
    {
        fillBoard(words, folderCount, true);
        store->setHasCompletedOnboarding(true);
        startModel(standIns());
        settings->setTourDismissed(true);
        model->panelDidOpen();
        MotionClock::pin(now);
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(960, 640);
        root = new PanelRootView(model.get(), window.get());
        root->setGeometry(window->rect());
        window->show();
        root->header()->searchField()->setFocus();
        settle();
    }

    ~RootPanel()
    {
        window.reset();
        model.reset();
    }

    // Time moves on between keystrokes, so that what a keystroke started is over at the next.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        window->render(&painter);
    }
    void rest()
    {
        now += 5;
        MotionClock::pin(now);
        // The next frame of the shared ticker ends whatever moved, and drops its pictures.
        QElapsedTimer frames;
        frames.start();
        while (frames.elapsed() < 40)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
    }
    void type(QChar c) { QTest::keyClick(root->header()->searchField(), c.toLatin1()); }
    void key(Qt::Key key) { QTest::keyClick(root->header()->searchField(), key, Qt::NoModifier); }
};

// The same switch in the panel root: the board hides as the results show, and back.
void BM_PanelResultsSwitch(benchmark::State& state)
{
    RootPanel panel(int(state.range(0)));
    measureSwitches(state, panel, [&panel] { panel.rest(); });
}
BENCHMARK(BM_PanelResultsSwitch)->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
