// The insights refresh of a library whose folders have not changed: 500 kept folders,
// each with three pictures. Target: under 150 ms wall, with no directory listed.
// Also the memory that the picture cache takes for the 1,500 papers of those folders.

#include "insights/FolderInsights.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Builds a library of picture folders on disk, refreshes it once from nothing, then times further
// refreshes in which no folder has changed. The scan function given to the store counts its calls,
// which is how a listing of an unchanged folder is noticed. The library is made once and shared,
// so the first refresh and its memory report come before the timed ones, and the count runs on
// through the whole process.
constexpr int folderCount = 500;
constexpr int papersPerFolder = 3;

// Atomic, so that the count holds even when scans run on several threads.
std::atomic<int> listings { 0 };

// Photo-like pictures: colour gradients with fine detail, as JPEG.
QByteArray photo(quint32 seed)
{
    // The seed sets both the hue and the noise, so a given seed gives the same picture again.
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    const int hue = random.bounded(360);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The divisions and remainders come before the sums: at this size saturation runs from
            // 80 to 199 and value from 90 to 229, both within the 0 to 255 that fromHsv accepts.
            const QColor c = QColor::fromHsv((hue + x / 8) % 360, 80 + y / 4 % 170, 90 + (x + y) / 8 % 160);
            // One offset from -12 to 12 for all three channels changes the brightness; the clamps
            // below keep the sums in a byte.
            const int d = random.bounded(-12, 13);
            image.setPixel(x, y,
                qRgb(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                    std::clamp(c.blue() + d, 0, 255)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 88);
    return bytes;
}

// The field must include its colon: for "VmRSS:", a line "VmRSS:   51200 kB" gives 51200. The
// result is -1 when the file can't be opened or has no such line.
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void waitIdle(const FolderInsights& store)
{
    // Sleeps until an event comes instead of spinning, and returns at once when no refresh is
    // running.
    while (store.isRefreshing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Library {
    QTemporaryDir root;
    QList<FolderItem> folders;
    std::unique_ptr<FolderInsights> store;
};

Library& library()
{
    // Never deleted, so the store's destructor can't run after main's QGuiApplication has gone.
    static Library* lib = [] {
        auto* l = new Library;
        QList<QByteArray> photos;
        for (int i = 0; i < 30; ++i)
            photos.append(photo(quint32(i + 1)));
        for (int f = 0; f < folderCount; ++f) {
            const QString path = l->root.filePath(QStringLiteral("Folder %1").arg(f));
            QDir().mkpath(path);
            for (int p = 0; p < papersPerFolder; ++p) {
                QFile out(path + QStringLiteral("/photo %1.jpg").arg(p));
                out.open(QIODevice::WriteOnly);
                // Thirty pictures serve 1,500 files: folder 11, picture 2 takes number 35 % 30 =
                // 5. The three in one folder always differ.
                out.write(photos.at((f * papersPerFolder + p) % photos.size()));
            }
            l->folders.append(FolderItem::make(path));
        }
        // The encoded photos are in memory at both readings, so they don't count as growth.
        const long rssBefore = statusKb("VmRSS:");
        l->store = std::make_unique<FolderInsights>(l->root.filePath(QStringLiteral("insights.json")),
            l->root.filePath(QStringLiteral("Thumbnails")), l->root.filePath(QStringLiteral("Covers")), nullptr,
            [](const QString& path) {
                ++listings;
                return FolderInsight::scan(path);
            });
        QElapsedTimer timer;
        timer.start();
        l->store->refresh(l->folders, {}, true);
        waitIdle(*l->store);
        const double firstMs = timer.nsecsElapsed() / 1e6;

        qint64 compressed = 0;
        qint64 decoded = 0;
        int papers = 0;
        for (auto it = l->store->images().cbegin(); it != l->store->images().cend(); ++it) {
            compressed += it->image.size();
            QByteArray bytes = it->image;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            // The size is asked of the reader without decoding the picture; at 4 bytes a pixel,
            // 100 × 100 would count as 40,000 bytes.
            const QSize size = QImageReader(&buffer).size();
            decoded += qint64(size.width()) * size.height() * 4;
            if (it.key().startsWith(QLatin1String("paper:")))
                ++papers;
        }
        const long rssAfter = statusKb("VmRSS:");
        std::printf("first refresh (500 folders listed, 1,500 papers and the covers made): %.0f ms, %d listings\n",
            firstMs, listings.load());
        std::printf("picture cache: %d papers + %lld covers, %.1f MB kept as PNG bytes (%.1f KB each); decoded they "
                    "would take %.1f MB\n",
            papers, (long long)(l->store->images().size() - papers), compressed / 1048576.0,
            compressed / 1024.0 / std::max<qsizetype>(1, l->store->images().size()), decoded / 1048576.0);
        std::printf("process memory: resident %.1f MB before, %.1f MB after the first refresh, peak %.1f MB\n",
            rssBefore / 1024.0, rssAfter / 1024.0, statusKb("VmHWM:") / 1024.0);
        return l;
    }();
    return *lib;
}

void BM_RefreshUnchangedFolders(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        const int before = listings.load();
        lib.store->refresh(lib.folders, {}, true);
        waitIdle(*lib.store);
        if (listings.load() != before)
            state.SkipWithError("an unchanged folder was listed");
    }
    // Takes off the one listing per folder of the first refresh, so 500 in all gives 0.
    state.counters["listings"] = double(listings.load() - folderCount);
}
// Wall time, because the thread sleeps in waitIdle and its own CPU time would miss work done
// elsewhere.
BENCHMARK(BM_RefreshUnchangedFolders)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which reads it; a platform already chosen
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    library();
    std::printf("target: refresh of 500 unchanged folders under 150 ms, 0 listings\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("listings during the unchanged refreshes: %d\n", listings.load() - folderCount);
    return 0;
}
