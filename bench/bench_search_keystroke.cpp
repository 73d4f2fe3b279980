// What a keystroke in the search field costs the GUI thread: the query is set and the
// kept-folder results are published (the disk and model searches are only scheduled).
// 3,000 and 10,000 kept folders in 40 themes, queries of 1 to 12 characters; and walking the board
// without a query (navigableIDs and moveSelection) over the same library.

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QStringList words = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés", "Taxes",
    "Designs", "Drafts", "Contracts", "Music", "Scans", "Receipts", "Notes", "Été 2024", "Acme Corp", "my-project",
    "backend_api", "Slides", "Research", "Travel", "Family", "Plans" };

struct Board : BenchServices {
    explicit Board(int folderCount)
    {
        fillBoard(words, folderCount, false);
        startModel(standIns());
    }
};

// Types "project notes" one character at a time, then clears the field.
void BM_SearchKeystroke(benchmark::State& state)
{
    Board board(int(state.range(0)));
    const QString text = QStringLiteral("project notes");
    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (int length = 1; length <= 12; ++length) {
            clock.start();
            board.model->setQuery(text.left(length));
            benchmark::DoNotOptimize(board.model->search().searchResults().size());
            samples.push_back(clock.nsecsElapsed() / 1e6);
        }
        board.model->setQuery(QString());
    }
    reportPercentiles(state, samples, Rank::Floor);
}
BENCHMARK(BM_SearchKeystroke)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WalkBoard(benchmark::State& state)
{
    Board board(int(state.range(0)));
    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        board.model->moveSelection(1);
        benchmark::DoNotOptimize(board.model->selection());
        samples.push_back(clock.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, samples, Rank::Floor);
}
BENCHMARK(BM_WalkBoard)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
