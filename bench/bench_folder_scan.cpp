// A scan of one large folder: 10,000 entries of mixed kinds, cover choice excluded (it
// depends on the pictures, not on the folder's size). Target: under 200 ms.
// The first scan of the process is reported on its own: it also loads the MIME database.

#include "insights/FolderInsight.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const char* const extensions[] = { "jpg", "png", "heic", "mp4", "mov", "mp3", "pdf", "txt", "docx", "xlsx", "cpp", "h",
    "py", "json", "sh", "zip", "iso", "dmg", "epub", "md", "", "bin", "svg", "key", "csv", "tar.gz" };

QString makeFolder(const QString& root, int entries)
{
    const QString folder = root + QStringLiteral("/big");
    QDir().mkpath(folder);
    for (int i = 0; i < entries; ++i) {
        if (i % 10 == 0) {
            QDir().mkpath(folder + QStringLiteral("/folder %1").arg(i));
            continue;
        }
        const char* ext = extensions[i % std::size(extensions)];
        QString name = QStringLiteral("entry %1").arg(i);
        if (*ext)
            name += QLatin1Char('.') + QLatin1String(ext);
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    return folder;
}

QTemporaryDir& fixtureRoot()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& fixture()
{
    static const QString folder = makeFolder(fixtureRoot().path(), 10'000);
    return folder;
}

void BM_ScanLargeFolder(benchmark::State& state)
{
    const QString& folder = fixture();
    for (auto _ : state) {
        auto contents = FolderInsight::scanContents(folder);
        benchmark::DoNotOptimize(contents);
        if (!contents || contents->insight.itemCount != 10'000)
            state.SkipWithError("scan failed");
    }
}
BENCHMARK(BM_ScanLargeFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const QString& folder = fixture();
    // The first scan of the process: nothing of the program's own is warm yet.
    QElapsedTimer timer;
    timer.start();
    const auto first = FolderInsight::scanContents(folder);
    const double firstMs = timer.nsecsElapsed() / 1e6;
    std::printf("first scan in a fresh process (10,000 entries, MIME database loaded on the way): %.1f ms, "
                "%lld entries, %lld kinds\n",
        firstMs, first ? (long long)first->insight.itemCount : -1LL,
        first ? (long long)first->insight.kinds.size() : -1LL);
    std::printf("target: under 200 ms\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
