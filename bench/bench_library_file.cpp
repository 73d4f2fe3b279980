// Load and save of a large library: 2,000 folders with 24 visits each and 100 themes.
// Both run on the GUI thread, so each must stay well under a frame budget or two.

#include "library/FolderStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes a large made-up library to a temporary folder, then times opening it and saving it. Both
// benchmarks make their own file before the timed loop, so neither depends on the other having
// run. The contents follow from the counters and a fixed base time, except for the random theme
// ids, so the amount of data stays the same between runs. The explicit save puts the file in place
// before its path is returned.
QString makeLibrary(const QString& folder)
{
    const QString file = folder + QStringLiteral("/library.json");
    FolderStore store(file);
    QList<Theme> themes;
    for (int t = 0; t < 100; ++t) {
        Theme theme;
        theme.id = QUuid::createUuid();
        theme.name = QStringLiteral("Theme %1").arg(t);
        theme.symbol = QStringLiteral("folder.fill");
        theme.tint = ThemeTints::allCases().at(t % 13);
        theme.order = t;
        theme.column = t % 3;
        themes.append(theme);
    }
    QList<FolderItem> folders;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (int f = 0; f < 2000; ++f) {
        FolderItem item = FolderItem::make(QStringLiteral("/home/ann/Projects/Area %1/Client %2/Folder %3")
                                               .arg(f % 7)
                                               .arg(f % 31)
                                               .arg(f),
                                           base);
        // 180 bytes of one letter that changes with the folder: folder 27 gets "b".
        item.bookmark = QByteArray(180, char('a' + f % 26));
        item.themeID = themes.at(f % 100).id;
        // Every third folder, 667 of the 2,000.
        if (f % 3 == 0)
            item.alias = QStringLiteral("Alias %1").arg(f);
        for (int v = 0; v < 24; ++v)
            item.visits.append(base.addSecs(v * 3600));
        folders.append(item);
    }
    store.setThemes(themes);
    store.setFolders(folders);
    store.save();
    return file;
}

void BM_LoadLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = makeLibrary(dir.path());
    for (auto _ : state) {
        // A new store at each pass, so its construction from the file and its destruction are both
        // timed.
        FolderStore store(file);
        benchmark::DoNotOptimize(store.folders().size());
    }
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

void BM_SaveLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = makeLibrary(dir.path());
    // Opened once outside the loop; nothing changes between the saves, so each pass saves the same
    // library.
    FolderStore store(file);
    for (auto _ : state)
        store.save();
}
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
