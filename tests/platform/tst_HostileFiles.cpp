// Readers of picture files against files made to hang or exhaust them: named pipes under
// a picture's name, and headers declaring far more than the file holds.

#include "support/PngBytes.h"
#include "support/StuckFiles.h"
#include "support/TestTime.h"
#include "platform/ImageScore.h"
#include "platform/Screenshots.h"
#include "platform/Thumbnails.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <sys/resource.h>

namespace {

// Returns the path so that a call can stand where the path is needed. A failure ends the whole
// program, as no test could go on without its file.
QString write(const QString& path, const QByteArray& bytes)
{
    // The path needs a slash: without one, left(-1) gives the whole string, and a folder would
    // take the file's name.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

using PngBytes::chunk;

QByteArray header(quint32 width, quint32 height)
{
    // The three bytes not set below stay zero: compression method, filter method and no
    // interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
}

// 42 bytes: a valid header, then a text chunk that declares nearly 2 GB and holds one byte.
QByteArray hugeTextPng()
{
    // The 42 bytes are 8 of signature, 25 of header chunk and 9 here: length, type and the single
    // "S", with no checksum after it.
    return header(16, 16) + chunk("tEXt", "S", 0x7ffffff0u);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each channel follows its own formula, so neighbours differ: pixel (10, 3) is red 114, green 17,
// blue 30.
QImage busy(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    return image;
}

// Linux reports this peak in kilobytes for the whole process. It never falls, so the difference of
// two readings is growth beyond the earlier peak.
qint64 peakMemoryMB()
{
    rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Points the cache and the thumbnailers into the test's own folder, so that results don't
    // depend on what the user has installed or cached.
    Thumbnails::Options options() const
    {
        Thumbnails::Options o;
        o.freedesktopCache = m_dir.filePath(QStringLiteral("fdo"));
        o.thumbnailerDirectories = { m_dir.filePath(QStringLiteral("no thumbnailers")) };
        return o;
    }

private slots:
    // Opening a pipe for reading normally blocks until a writer comes, so a reader has to look at
    // the file's type first.
    void namedPipesAreNotOpened()
    {
        const QString fifo = StuckFiles::makeFifo(m_dir.filePath(QStringLiteral("holiday.png")));
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { QVERIFY(!Screenshots::hasScreenshotSoftwareTag(fifo)); }));
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { QVERIFY(!Screenshots::isScreenshot(fifo)); }));
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { QVERIFY(!ImageScore::score(fifo)); }));
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { QVERIFY(!Thumbnails::contentThumbnail(fifo, 64, options())); }));
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { QVERIFY(!Thumbnails::scaledPngOfFile(fifo, 64, 64)); }));
    }

    void namedPipeInTheThumbnailCache()
    {
        // A cache entry that is a pipe is skipped, and the picture is decoded instead.
        const QString source = write(m_dir.filePath(QStringLiteral("photo.png")), png(busy(QSize(80, 60))));
        // The shared thumbnail cache names an entry by the MD5 of the file's URI. With any other
        // name the pipe would not be met and the test would prove nothing.
        const QByteArray uri = QUrl::fromLocalFile(source).toEncoded();
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        QDir().mkpath(m_dir.filePath(QStringLiteral("fdo/normal")));
        const QString fifo = StuckFiles::makeFifo(m_dir.filePath(QStringLiteral("fdo/normal/") + name + ".png"));
        std::optional<QByteArray> thumbnail;
        QVERIFY(StuckFiles::returnsPromptly(fifo, [&] { thumbnail = Thumbnails::contentThumbnail(source, 64, options()); }));
        QVERIFY(thumbnail);
        // 80 by 60 scaled to fit 64 is a factor of 0.8, hence 64 by 48.
        QCOMPARE(QImage::fromData(*thumbnail).size(), QSize(64, 48));
    }

    // Every reader of pictures refuses the 42-byte file at once, without taking its 2 GB.
    void declaredLengthsBeyondTheFile()
    {
        const QByteArray bomb = hugeTextPng();
        QCOMPARE(bomb.size(), 42);
        const QString path = write(m_dir.filePath(QStringLiteral("download.png")), bomb);
        // Taken after the file is built and before the first reader, so only the readers' growth
        // counts.
        const qint64 memoryBefore = peakMemoryMB();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Thumbnails::scaledPng(bomb, 64, 128));
        QVERIFY(!Thumbnails::scaledPngOfFile(path, 64, 128));
        QVERIFY(!Thumbnails::contentThumbnail(path, 64, options()));
        QVERIFY(!ImageScore::score(path));
        QVERIFY(!Screenshots::hasScreenshotSoftwareTag(path));
        const qint64 elapsed = timer.elapsed();
        const qint64 grown = peakMemoryMB() - memoryBefore;
        qInfo("42-byte PNG, five readers: %lld ms, peak memory +%lld MB", elapsed, grown);
        QVERIFY2(elapsed < TestTime::limit(1000), qPrintable(QString::number(elapsed)));
        // The declared length is just under 2048 MB, so filling even a small part of it would pass
        // this limit.
        QVERIFY2(grown < 64, qPrintable(QString::number(grown)));
    }

    // The counterpart to the refusals: readers that turned every file away would pass the other
    // tests but not this one.
    void honestPicturesStillDecode()
    {
        const QByteArray good = png(busy(QSize(300, 200)));
        const QString path = write(m_dir.filePath(QStringLiteral("fine.png")), good);
        QVERIFY(Thumbnails::scaledPng(good, 64, 128));
        QVERIFY(Thumbnails::contentThumbnail(path, 64, options()));
        QVERIFY(ImageScore::score(path));
    }
};

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_HostileFiles.moc"
