// The spread's contents and thumbnails.
//
// Loading, warm cache, with a recently-used list of 5,000 entries: folders of 200, 1,000,
// 5,000 and 50,000 entries (30 % subfolders) and a folder of 30 subfolders of 1,000 entries
// each. Targets: under 10 ms for 200, 60 ms for 5,000, 600 ms for 50,000 entries.
// The loader's round trip (request → result on the GUI thread) for 1,000 entries.
// Thumbnails of a 4000 × 3000 JPEG: cold (decoded on a worker and handed back to the GUI
// thread) under 40 ms, cached under 0.1 ms; with the thumbnails layer's decode and the scaled
// JPEG decode alone beside it, to show where the cold time goes. The JPEG is a made-up
// photograph (see bigJpeg).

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
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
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

// A photograph's worth of JPEG, made the same way on every run: a sky and a field, a few
// dozen shaded shapes, fine texture over broad shading and a little grain, saved at
// quality 90. It comes to about 2.9 MB, as a 12-megapixel camera picture does. Not random
// noise: there the entropy decoding, which no scaling skips, costs as much as the bytes a
// noise picture takes (3.4 MB for ±12 grain on a gradient), which says little about photos.
QString bigJpeg()
{
    static const QString path = [] {
        constexpr int width = 4000;
        constexpr int height = 3000;
        constexpr double horizon = 0.55;
        QImage image(width, height, QImage::Format_RGB32);
        QRandomGenerator random(7);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient sky(0, 0, 0, height * horizon);
            sky.setColorAt(0, QColor(70, 120, 190));
            sky.setColorAt(1, QColor(200, 215, 230));
            p.fillRect(QRectF(0, 0, width, height * horizon), sky);
            QLinearGradient field(0, height * horizon, 0, height);
            field.setColorAt(0, QColor(90, 120, 60));
            field.setColorAt(1, QColor(40, 60, 30));
            p.fillRect(QRectF(0, height * horizon, width, height * (1 - horizon)), field);
            for (int i = 0; i < 60; ++i) {
                const QPointF centre(random.bounded(width), random.bounded(height));
                const double r = 40 + random.bounded(400.0);
                const QColor colour
                    = QColor::fromHsv(random.bounded(360), 60 + random.bounded(160), 60 + random.bounded(190));
                QRadialGradient shade(centre, r);
                shade.setColorAt(0, colour.lighter(130));
                shade.setColorAt(1, colour.darker(140));
                p.setBrush(shade);
                p.setPen(QPen(colour.darker(200), 1 + random.bounded(6.0)));
                if (i % 3 == 0) {
                    p.drawEllipse(centre, r, r * (0.4 + random.bounded(1.0)));
                } else if (i % 3 == 1) {
                    p.drawRoundedRect(QRectF(centre, QSizeF(r * 1.5, r)), 20, 20);
                } else {
                    QPolygonF shape;
                    for (int k = 0; k < 5; ++k)
                        shape << centre + QPointF(random.bounded(2 * r) - r, random.bounded(2 * r) - r);
                    p.drawPolygon(shape);
                }
            }
        }
        // Value noise: random values on a grid of `cell` pixels, blended between them.
        struct Noise {
            int cell;
            int columns;
            QList<float> values;
            Noise(int cell, QRandomGenerator& random)
                : cell(cell)
                , columns(width / cell + 2)
            {
                values.resize(qsizetype(columns) * (height / cell + 2));
                for (float& v : values)
                    v = float(random.bounded(1.0)) - 0.5f;
            }
            float at(int x, int y) const
            {
                const float fx = float(x) / cell;
                const float fy = float(y) / cell;
                const int ix = int(fx);
                const int iy = int(fy);
                const float tx = fx - ix;
                const float ty = fy - iy;
                const float* v = values.constData() + qsizetype(iy) * columns + ix;
                return (v[0] * (1 - tx) + v[1] * tx) * (1 - ty) + (v[columns] * (1 - tx) + v[columns + 1] * tx) * ty;
            }
        };
        const Noise fine(3, random);
        const Noise broad(48, random);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const float detail = y > height * horizon ? 100 : 30; // grass below, haze above
            for (int x = 0; x < width; ++x) {
                const int t = int(fine.at(x, y) * detail + broad.at(x, y) * 50) + int(random.bounded(5u)) - 2;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + t, 0, 255), std::clamp(qGreen(c) + t, 0, 255),
                    std::clamp(qBlue(c) + t, 0, 255));
            }
        }
        const QString file = scratch().filePath(QStringLiteral("camera.jpg"));
        if (!image.save(file, "JPG", 90))
            qFatal("cannot write %s", qPrintable(file));
        std::printf("4000 × 3000 JPEG: %.2f MB\n", QFileInfo(file).size() / 1048576.0);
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

// Where the cold time goes: the thumbnails layer's decode as the spread asks for it (cache
// look-up, header checks, scaled JPEG decode), the same as PNG bytes (as folder insights
// keep them), and the scaled JPEG decode alone, from the file's bytes read into memory as
// the layer reads them.
void BM_ThumbnailLayerDecode(benchmark::State& state)
{
    const QString path = bigJpeg();
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto image = Thumbnails::contentThumbnailImage(path, SpreadThumbnails::pixelSide);
        times.append(timer.nsecsElapsed() / 1e6);
        if (!image)
            state.SkipWithError("no picture");
    }
    addPercentiles(state, times);
}
BENCHMARK(BM_ThumbnailLayerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ThumbnailLayerPngBytes(benchmark::State& state)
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
BENCHMARK(BM_ThumbnailLayerPngBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_JpegScaledDecodeOnly(benchmark::State& state)
{
    const QString path = bigJpeg();
    QList<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        QByteArray bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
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
