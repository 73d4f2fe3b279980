// The spread's contents and thumbnails.
//
// Loading, warm cache, with a recently-used list of 5,000 entries: folders of 200, 1,000,
// 5,000 and 50,000 entries (30 % subfolders) and a folder of 30 subfolders of 1,000 entries
// each. Targets: under 10 ms for 200, 60 ms for 5,000, 600 ms for 50,000 entries.
// The loader's round trip (request → result on the GUI thread) for 1,000 entries.
// Thumbnails of a 4000 × 3000 JPEG: cold (decoded on a worker and handed back to the GUI
// thread) under 40 ms, cached under 0.1 ms; with the thumbnails layer's decode and the scaled
// JPEG decode alone beside it, to show where the cold time goes.

#include "insights/SpreadContents.h"
#include "insights/SpreadContentsLoader.h"
#include "platform/Thumbnails.h"
#include "tiles/SpreadThumbnails.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int recentEntries = 5000;

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const char* const extensions[] = { ".txt", ".pdf", ".jpg", ".png", ".mp4", ".mp3", ".zip", ".docx", ".cpp", "" };

void touch(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

// A folder of `entries` entries, 30 % of them subfolders (each with a few entries inside).
QString makeFolder(const QString& name, int entries)
{
    const QString path = scratch().filePath(name);
    QDir().mkpath(path);
    for (int i = 0; i < entries; ++i) {
        if (i % 10 < 3) {
            const QString sub = path + QStringLiteral("/folder %1").arg(i);
            QDir().mkpath(sub);
            if (i % 30 == 0) {
                for (int k = 0; k < 5; ++k)
                    touch(sub + QStringLiteral("/item %1").arg(k));
            }
        } else {
            touch(path + QStringLiteral("/file %1%2").arg(i).arg(QLatin1String(extensions[i % 10])));
        }
    }
    return path;
}

QString makeWideFolder()
{
    const QString path = scratch().filePath(QStringLiteral("wide"));
    for (int s = 0; s < 30; ++s) {
        const QString sub = path + QStringLiteral("/sub %1").arg(s);
        QDir().mkpath(sub);
        for (int i = 0; i < 1000; ++i)
            touch(sub + QStringLiteral("/file %1.txt").arg(i));
    }
    return path;
}

// The desktop's list: some entries name files of the benchmark folders, most name others.
void writeRecentlyUsed(const QStringList& folders)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                     "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                     "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (int i = 0; i < recentEntries; ++i) {
        const QString folder = i % 4 == 0 ? folders.at(i / 4 % folders.size()) : QStringLiteral("/home/ann/Elsewhere");
        const QString path = folder + QStringLiteral("/file %1%2").arg(i % 1000 * 10 + 1).arg(QLatin1String(".pdf"));
        const QByteArray stamp = now.addSecs(-i * 60).toString(Qt::ISODateWithMs).toLatin1();
        xml += "  <bookmark href=\"" + QUrl::fromLocalFile(path).toEncoded() + "\" added=\"" + stamp + "\" modified=\""
            + stamp + "\" visited=\"" + stamp
            + "\">\n    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"application/pdf\"/>"
              "<bookmark:applications><bookmark:application name=\"viewer\" exec=\"viewer %u\" modified=\""
            + stamp + "\" count=\"2\"/></bookmark:applications></metadata></info>\n  </bookmark>\n";
    }
    xml += "</xbel>\n";
    const QString file = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size())
        qFatal("cannot write %s", qPrintable(file));
}

struct Folders {
    QHash<int, QString> bySize;
    QString wide;
};

Folders& folders()
{
    static Folders* f = [] {
        auto* made = new Folders;
        for (int size : { 200, 1000, 5000, 50000 })
            made->bySize.insert(size, makeFolder(QStringLiteral("folder %1").arg(size), size));
        made->wide = makeWideFolder();
        writeRecentlyUsed(made->bySize.values());
        // The first load reads the recently-used list; later ones only look at its date.
        QElapsedTimer timer;
        timer.start();
        SpreadContents::load(QUrl::fromLocalFile(made->bySize.value(200)));
        std::printf(
            "first load (recently-used list of %d entries read): %.1f ms\n", recentEntries, timer.nsecsElapsed() / 1e6);
        return made;
    }();
    return *f;
}

void addPercentiles(benchmark::State& state, QList<double> ms)
{
    if (ms.isEmpty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms.at(ms.size() / 2);
    state.counters["p95_ms"] = ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95)));
    state.counters["max_ms"] = ms.last();
}

void BM_SpreadLoad(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(folders().bySize.value(int(state.range(0))));
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SpreadContents contents = SpreadContents::load(url);
        times.append(timer.nsecsElapsed() / 1e6);
        if (contents.folderCount + contents.fileCount != state.range(0))
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(contents);
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_SpreadLoad)->Arg(200)->Arg(1000)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpreadLoadThirtyFullSubfolders(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(folders().wide);
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const SpreadContents contents = SpreadContents::load(url);
        times.append(timer.nsecsElapsed() / 1e6);
        if (contents.subfolders.size() != 12 || contents.subfolders.first().itemCount != 1000)
            state.SkipWithError("wrong contents");
        benchmark::DoNotOptimize(contents);
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_SpreadLoadThirtyFullSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

// Request → result applied on the GUI thread, through the loader and the event loop.
void BM_SpreadLoaderRoundTrip(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(folders().bySize.value(int(state.range(0))));
    SpreadContentsLoader loader;
    QObject context;
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        loader.load(url, &context, [&](const QUrl&, const SpreadContents&) { loop.quit(); });
        loop.exec();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_SpreadLoaderRoundTrip)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photo-like picture: smooth colour with grain, so it compresses like a camera's JPEG.
QString bigJpeg()
{
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random.bounded(24u)) - 12;
                line[x] = qRgb(std::clamp(x / 16 + grain, 0, 255), std::clamp(y / 12 + grain, 0, 255),
                    std::clamp((x + y) / 28 + grain, 0, 255));
            }
        }
        const QString file = scratch().filePath(QStringLiteral("camera.jpg"));
        if (!image.save(file, "JPG", 90))
            qFatal("cannot write %s", qPrintable(file));
        std::printf("4000 × 3000 JPEG: %.1f MB\n", QFileInfo(file).size() / 1048576.0);
        return file;
    }();
    return path;
}

void BM_SpreadThumbnailCold(benchmark::State& state)
{
    const QString path = bigJpeg();
    SpreadThumbnails thumbnails;
    QList<double> times;
    double date = 1000;
    for (auto _ : state) {
        // A new date is a new key: nothing cached.
        const SpreadContents::File file { QUrl::fromLocalFile(path), QStringLiteral("camera.jpg"), date += 1, true,
            false };
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        SpreadThumbnails::EntryPtr result;
        thumbnails.thumbnail(file, &thumbnails, [&](SpreadThumbnails::EntryPtr entry) {
            result = entry;
            loop.quit();
        });
        loop.exec();
        times.append(timer.nsecsElapsed() / 1e6);
        if (!result || result->isIcon)
            state.SkipWithError("no picture");
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_SpreadThumbnailCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Where the cold time goes: the thumbnails layer's whole decode (cache look-up, scaled JPEG
// decode, PNG bytes), and the scaled JPEG decode alone.
void BM_ThumbnailLayerDecode(benchmark::State& state)
{
    const QString path = bigJpeg();
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto png = Thumbnails::contentThumbnail(path, SpreadThumbnails::pixelSide);
        times.append(timer.nsecsElapsed() / 1e6);
        if (!png)
            state.SkipWithError("no picture");
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_ThumbnailLayerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_JpegScaledDecodeOnly(benchmark::State& state)
{
    const QString path = bigJpeg();
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QImageReader reader(path);
        reader.setScaledSize(QSize(320, 240));
        const QImage image = reader.read();
        times.append(timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            state.SkipWithError("no picture");
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_JpegScaledDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SpreadThumbnailCached(benchmark::State& state)
{
    const QString path = bigJpeg();
    SpreadThumbnails thumbnails;
    const SpreadContents::File file { QUrl::fromLocalFile(path), QStringLiteral("camera.jpg"), 1000, true, false };
    {
        QEventLoop loop;
        thumbnails.thumbnail(file, &thumbnails, [&](SpreadThumbnails::EntryPtr) { loop.quit(); });
        loop.exec();
    }
    for (auto _ : state) {
        SpreadThumbnails::EntryPtr result;
        thumbnails.thumbnail(file, &thumbnails, [&](SpreadThumbnails::EntryPtr entry) { result = entry; });
        if (!result)
            state.SkipWithError("not cached");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SpreadThumbnailCached)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: its recently-used list, and no thumbnail cache that already holds the picture.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QGuiApplication app(argc, argv);
    folders();
    std::printf("targets: load of 200 / 5,000 / 50,000 entries under 10 / 60 / 600 ms; "
                "cold thumbnail of a 4000 × 3000 JPEG under 40 ms, cached under 0.1 ms\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
