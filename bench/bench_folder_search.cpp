// The fuzzy search over kept folders runs on the GUI thread at every keystroke.
// Libraries of 500 and 5,000 folders with four-level paths, 30 % aliases and 20 themes;
// queries of 1, 3, 8 and 15 characters. The index is built once per library change.

#include "insights/FolderSearch.h"

#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Times the folder search three ways over made-up libraries: a search on a ready index, the
// building of that index, and a search that is handed the raw folders each time. The libraries are
// built before the timed loops, so their cost stays out of the figures. The first benchmark
// argument is the number of folders; in the two search benchmarks the second is a position in the
// table of queries.
const QStringList words = {
    QStringLiteral("Invoices"),
    QStringLiteral("Clients"),
    QStringLiteral("Projects"),
    QStringLiteral("Photos"),
    QStringLiteral("Archive"),
    QStringLiteral("Reports"),
    QStringLiteral("Résumés"),
    QStringLiteral("Taxes"),
    QStringLiteral("Designs"),
    QStringLiteral("Drafts"),
    QStringLiteral("Contracts"),
    QStringLiteral("Music"),
    QStringLiteral("Scans"),
    QStringLiteral("Receipts"),
    QStringLiteral("Notes"),
    QStringLiteral("Été 2024"),
    QStringLiteral("Acme Corp"),
    QStringLiteral("my-project"),
    QStringLiteral("backend_api"),
    QStringLiteral("v2.release"),
    QStringLiteral("Slides"),
    QStringLiteral("Research"),
    QStringLiteral("Travel"),
    QStringLiteral("Family"),
};

struct Library {
    QList<FolderItem> folders;
    QHash<QUuid, QString> themeNames;
};

Library makeLibrary(int count)
{
    // The fixed seed gives the same names, aliases and visit offsets at each run, so timings can
    // be compared; only the theme ids and the current time differ.
    QRandomGenerator random(42);
    Library library;
    QList<QUuid> themes;
    for (int t = 0; t < 20; ++t) {
        const QUuid id = QUuid::createUuid();
        themes.append(id);
        library.themeNames.insert(id, words.at(t % words.size()) + QStringLiteral(" and more"));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int f = 0; f < count; ++f) {
        auto word = [&] { return words.at(random.bounded(words.size())); };
        // The two-string arg() fills both places in one pass, so the numbers follow in order: f =
        // 40 gives a path such as /home/ann/Photos/Clients 3/Music/Notes 40. The closing f keeps
        // every path distinct.
        const QString path
            = QStringLiteral("/home/ann/%1/%2 %3/%4/%5 %6").arg(word(), word()).arg(f % 37).arg(word(), word()).arg(f);
        FolderItem item = FolderItem::make(path, now);
        if (random.bounded(100) < 30)
            item.alias = word() + QStringLiteral(" ") + word();
        item.themeID = themes.at(random.bounded(themes.size()));
        // The limit is drawn anew at each pass, so a folder gets from none to five visits, low
        // counts being the likelier.
        for (int v = 0; v < int(random.bounded(6)); ++v)
            item.visits.append(now.addDays(-int(random.bounded(120))));
        library.folders.append(item);
    }
    return library;
}

// The benchmarks pick these by position, so a new query also needs its number in the ArgsProduct
// lists.
const char* const queries[] = { "r", "inv", "invoices", "client invoices" };

void BM_SearchKeystroke(benchmark::State& state)
{
    const Library library = makeLibrary(int(state.range(0)));
    const FolderSearch::Index index(library.folders, library.themeNames);
    const QString query = QString::fromLatin1(queries[state.range(1)]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype hits = 0;
    for (auto _ : state) {
        const auto results = index.search(query, now);
        hits = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(
        QStringLiteral("query \"%1\" (%2 chars), %3 hits").arg(query).arg(query.size()).arg(hits).toStdString());
}
// Two sizes by four queries make eight cases. Each value given to "max" is the mean time of one
// repetition, so it is the slowest of ten means, not the slowest single search.
BENCHMARK(BM_SearchKeystroke)
    ->ArgsProduct({ { 500, 5000 }, { 0, 1, 2, 3 } })
    ->ArgNames({ "folders", "query" })
    ->Repetitions(10)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Once per library change: fold and prepare every name.
void BM_BuildIndex(benchmark::State& state)
{
    const Library library = makeLibrary(int(state.range(0)));
    for (auto _ : state) {
        FolderSearch::Index index(library.folders, library.themeNames);
        // The pass also times the destruction of the index.
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_BuildIndex)->Arg(500)->Arg(5000)->ArgNames({ "folders" })->Unit(benchmark::kMillisecond);

// For comparison: folding every name again at each keystroke.
void BM_SearchWithoutIndex(benchmark::State& state)
{
    const Library library = makeLibrary(int(state.range(0)));
    const QString query = QString::fromLatin1(queries[state.range(1)]);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderSearch::search(query, library.folders, library.themeNames, now).size());
}
// Query 1 is "inv", to be set against the same query in BM_SearchKeystroke.
BENCHMARK(BM_SearchWithoutIndex)
    ->ArgsProduct({ { 500, 5000 }, { 1 } })
    ->ArgNames({ "folders", "query" })
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
