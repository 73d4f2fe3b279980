// Resolving the bookmark of a folder that moved, in a tree of 20,020 directories
// (20 × 20 × 49 below the root). The search runs off the GUI thread, but it runs for every
// kept folder that has moved, so it must stay within its entry budget however big the
// tree around the folder is.

#include "platform/Bookmarks.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

struct Tree {
    QTemporaryDir dir;
    int directories = 0;

    Tree()
    {
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                for (int c = 0; c < 49; ++c)
                    QDir().mkpath(path(a, b, c));
        directories = 20 + 20 * 20 + 20 * 20 * 49;
    }

    QString path(int a, int b, int c) const { return dir.path() + QStringLiteral("/a%1/b%2/c%3").arg(a).arg(b).arg(c); }
};

Tree& tree()
{
    static Tree instance;
    return instance;
}

// Keeps a folder, changes the tree as `change` says, then resolves the bookmark again and
// again. The benchmark library calls each benchmark more than once: the folder is kept and
// the tree changed the first time only.
void resolveAfter(
    benchmark::State& state, const QString& kept, const std::function<void()>& change, const QString& expected)
{
    static QHash<QString, std::optional<QByteArray>> prepared;
    if (!prepared.contains(kept)) {
        prepared.insert(kept, Bookmarks::make(kept));
        change();
    }
    const std::optional<QByteArray> bookmark = prepared.value(kept);
    if (!bookmark) {
        state.SkipWithError("no bookmark");
        return;
    }
    Bookmarks::SearchStats stats;
    for (auto _ : state) {
        stats = {};
        const auto resolved = Bookmarks::resolve(*bookmark, &stats);
        if ((resolved ? resolved->path : QString()) != expected) {
            state.SkipWithError("resolved to the wrong place");
            break;
        }
    }
    state.counters["dirs_visited"] = stats.directoriesVisited;
    state.counters["entries"] = stats.entriesExamined;
    state.counters["budget"] = Bookmarks::searchEntryBudget;
    state.counters["tree_dirs"] = tree().directories;
}

void BM_ResolveInPlace(benchmark::State& state)
{
    const QString kept = tree().path(3, 4, 5);
    resolveAfter(
        state, kept, [] {}, kept);
}
BENCHMARK(BM_ResolveInPlace)->Unit(benchmark::kMicrosecond);

void BM_ResolveRenamed(benchmark::State& state)
{
    const QString kept = tree().path(5, 7, 3);
    const QString renamed = kept + QStringLiteral(" (old)");
    resolveAfter(
        state, kept, [&] { QDir().rename(kept, renamed); }, renamed);
}
BENCHMARK(BM_ResolveRenamed)->Unit(benchmark::kMicrosecond);

void BM_ResolveMovedToACousin(benchmark::State& state)
{
    // Into another folder of the grandparent: found on the search's first level up.
    const QString kept = tree().path(6, 7, 3);
    const QString moved = tree().path(6, 12, 40) + QStringLiteral("/moved here");
    resolveAfter(
        state, kept, [&] { QDir().rename(kept, moved); }, moved);
}
BENCHMARK(BM_ResolveMovedToACousin)->Unit(benchmark::kMicrosecond);

void BM_ResolveDeleted(benchmark::State& state)
{
    // The worst case: the folder is nowhere, so the search runs until its budget is spent.
    const QString kept = tree().path(8, 9, 10);
    resolveAfter(
        state, kept, [&] { QDir(kept).removeRecursively(); }, QString());
}
BENCHMARK(BM_ResolveDeleted)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("tree of %d directories, search budget %d entries, depth %d, %d levels up\n", tree().directories,
        Bookmarks::searchEntryBudget, Bookmarks::searchDepth, Bookmarks::searchLevelsUp);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
