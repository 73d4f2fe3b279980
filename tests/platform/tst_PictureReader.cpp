// The checks made before a picture reaches its decoder: what each format declares must
// fit the file and the allocation limit, and no file may make a decode slow.

#include "platform/PictureReader.h"
#include "support/OrientedJpeg.h"
#include "support/PngBytes.h"
#include "support/TestTime.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

constexpr int limitMB = 128;

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot write a %s picture", format);
    return bytes;
}

QImage picture(QSize size = QSize(120, 80))
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    return image;
}

using PngBytes::chunk;

// A PNG of the test picture with `extra` inserted after its header chunk.
QByteArray pngWith(const QByteArray& extra)
{
    QByteArray bytes = encoded(picture(), "PNG");
    bytes.insert(33, extra);
    return bytes;
}

QByteArray withLength(QByteArray bytes, qsizetype at, quint32 length)
{
    qToBigEndian(length, bytes.data() + at);
    return bytes;
}

// A JPEG header (start of image, then a frame header of this kind) declaring a size.
QByteArray jpegFrame(quint8 frameMarker, quint16 width, quint16 height)
{
    QByteArray bytes("\xff\xd8", 2);
    QByteArray frame("\xff", 1);
    frame += char(frameMarker);
    frame += QByteArray("\x00\x11\x08", 3); // length 17, 8 bits
    frame += char(height >> 8);
    frame += char(height & 0xff);
    frame += char(width >> 8);
    frame += char(width & 0xff);
    frame += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return bytes + frame + QByteArray(200, '\0');
}

// A GIF of one pixel, its screen declared as width × height.
// A real JPEG whose frame header claims width × height: the decoder reads what data
// there is and fills the rest.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray bytes = encoded(picture(QSize(16, 16)), "JPEG", 90);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    qToBigEndian(height, bytes.data() + frame + 5);
    qToBigEndian(width, bytes.data() + frame + 7);
    return bytes;
}

// Writes `bytes` and then `padding` bytes after the picture's end, which decoders skip:
// a file bigger than what is read whole before decoding.
QString writeFile(const QString& path, const QByteArray& bytes, qint64 padding = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.resize(bytes.size() + padding))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that counts the bytes taken from the disk.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
};

// Far more than any camera's JPEG, and more than a file read whole before decoding.
constexpr qint64 bigFilePadding = 40 * 1024 * 1024;

QByteArray gifScreen(quint16 width, quint16 height)
{
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
                     "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        43);
    qToLittleEndian(width, bytes.data() + 6);
    qToLittleEndian(height, bytes.data() + 8);
    return bytes;
}

QByteArray bmpOf(qint32 width, qint32 height)
{
    QByteArray bytes = encoded(picture(QSize(4, 4)), "BMP");
    qToLittleEndian(width, bytes.data() + 18);
    qToLittleEndian(height, bytes.data() + 22);
    return bytes;
}

QByteArray webpCanvas(quint32 width, quint32 height)
{
    QByteArray bytes("RIFF\x00\x00\x00\x00WEBPVP8X", 16);
    QByteArray body(4, '\0');
    qToLittleEndian(quint32(10), body.data());
    body += QByteArray(4, '\0');
    QByteArray canvas(6, '\0');
    canvas[0] = char((width - 1) & 0xff);
    canvas[1] = char(((width - 1) >> 8) & 0xff);
    canvas[2] = char(((width - 1) >> 16) & 0xff);
    canvas[3] = char((height - 1) & 0xff);
    canvas[4] = char(((height - 1) >> 8) & 0xff);
    canvas[5] = char(((height - 1) >> 16) & 0xff);
    bytes += body + canvas;
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}

} // namespace

class TestPictureReader : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format"); // empty: refused before any decoder
        QTest::addColumn<bool>("decodes");
        const QImage image = picture();
        QTest::newRow("png") << encoded(image, "PNG") << QByteArray("png") << true;
        QTest::newRow("jpeg") << encoded(image, "JPEG", 90) << QByteArray("jpeg") << true;
        QTest::newRow("bmp") << encoded(image, "BMP") << QByteArray("bmp") << true;
        QTest::newRow("png with text") << pngWith(chunk("tEXt", "Software\0grim")) << QByteArray("png") << true;
        QTest::newRow("png with a small compressed text") << pngWith(chunk("zTXt", QByteArray(1000, 'x')))
                                                          << QByteArray("png") << true;

        // PNG: every chunk inside the file, and an end.
        QByteArray bomb = pngWith(QByteArray());
        bomb = bomb.left(33) + withLength(chunk("tEXt", "S"), 0, 0x7ffffff0u).left(9);
        QTest::newRow("png, 2 GB text in 42 bytes") << bomb << QByteArray() << false;
        QTest::newRow("png, text past the end") << withLength(pngWith(chunk("tEXt", "Comment\0hi")), 33, 5000)
                                                << QByteArray() << false;
        QTest::newRow("png, length over 2^31") << withLength(pngWith(chunk("tEXt", "Comment\0hi")), 33, 0x80000005u)
                                               << QByteArray() << false;
        QTest::newRow("png, cut short") << encoded(image, "PNG").chopped(20) << QByteArray() << false;
        QTest::newRow("png, compressed text beyond the limit")
            << pngWith(chunk("zTXt", QByteArray(200 * 1024, 'x'))) << QByteArray() << false;
        QByteArray wide = encoded(image, "PNG");
        qToBigEndian(quint32(60000), wide.data() + 16);
        qToBigEndian(quint32(60000), wide.data() + 20);
        QTest::newRow("png, 60000 x 60000") << wide << QByteArray() << false;

        // JPEG: the frame must fit.
        QTest::newRow("progressive jpeg, 60000 x 60000") << jpegFrame(0xc2, 60000, 60000) << QByteArray() << false;
        QTest::newRow("baseline jpeg, 65535 x 65535") << jpegFrame(0xc0, 65535, 65535) << QByteArray() << false;
        QTest::newRow("progressive jpeg, 8000 x 8000") << jpegFrame(0xc2, 8000, 8000) << QByteArray() << false;
        QTest::newRow("baseline jpeg, 8000 x 8000") << jpegFrame(0xc0, 8000, 8000) << QByteArray("jpeg") << false;
        QTest::newRow("16 x 16 jpeg claiming 16000 x 16000") << jpegClaiming(16000, 16000) << QByteArray("jpeg") << true;
        QTest::newRow("16 x 16 jpeg claiming 40000 x 40000") << jpegClaiming(40000, 40000) << QByteArray() << false;
        QTest::newRow("jpeg without a size") << jpegFrame(0xc0, 0, 100) << QByteArray() << false;
        QTest::newRow("jpeg segment past the end") << QByteArray("\xff\xd8\xff\xe1\xff\xf0xx", 8) << QByteArray() << false;

        // Others.
        QTest::newRow("gif screen 65535 x 65535") << gifScreen(65535, 65535) << QByteArray() << false;
        QTest::newRow("gif") << gifScreen(1, 1) << QByteArray("gif") << true;
        QTest::newRow("bmp 100000 x 100000") << bmpOf(100000, -100000) << QByteArray() << false;
        QTest::newRow("webp canvas 16383 x 16383") << webpCanvas(16383, 16383) << QByteArray() << false;
        QTest::newRow("webp canvas 64 x 64") << webpCanvas(64, 64) << QByteArray("webp") << false;
        QTest::newRow("svg is not decoded here") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
                                                 << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    }

    void formats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(bool, decodes);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(PictureReader::checkedFormat(bytes, limitMB).value_or(QByteArray()), format);
        const auto decoded = PictureReader::readBytes(bytes, 64, limitMB);
        // About a second at most; the margin absorbs a busy machine, a runaway decode takes many.
        QVERIFY2(timer.elapsed() < TestTime::limit(3000), qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(decoded.has_value(), decodes);
        if (format.isEmpty())
            QVERIFY(!decoded);
    }

    void readingLeavesTheDevicePosition()
    {
        QByteArray bytes = encoded(picture(), "PNG");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(PictureReader::checkedFormat(buffer, limitMB), std::optional<QByteArray>("png"));
        QCOMPARE(buffer.pos(), 0);
    }

    void reducedWithTheWholeSizeKept()
    {
        const auto decoded = PictureReader::readBytes(encoded(picture(QSize(400, 100)), "PNG"), 100, limitMB);
        QVERIFY(decoded);
        QCOMPARE(decoded->image.size(), QSize(100, 25));
        QCOMPARE(decoded->originalSize, QSize(400, 100));
        const auto whole = PictureReader::readBytes(encoded(picture(QSize(40, 10)), "PNG"), 0, limitMB);
        QVERIFY(whole);
        QCOMPARE(whole->image.size(), QSize(40, 10));
    }

    // Files decode as they are shown, with their EXIF orientation applied and their longer
    // side scaled to the one asked for (the JPEG decoder scales by 1/4 here, the rest is
    // smoothed), whether they are read whole first or, when big, as they are decoded.
    void filesComeUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("originalSize");
        QTest::addColumn<QPoint>("blueCorner"); // 0 or 1 per axis: where the stored top left shows
        const QSize wide(320, 160);
        const QSize tall(160, 320);
        QTest::newRow("upright") << 1 << qint64(0) << wide << QSize(1600, 800) << QPoint(0, 0);
        QTest::newRow("turned half") << 3 << qint64(0) << wide << QSize(1600, 800) << QPoint(1, 1);
        QTest::newRow("quarter clockwise") << 6 << qint64(0) << tall << QSize(800, 1600) << QPoint(1, 0);
        QTest::newRow("quarter anticlockwise") << 8 << qint64(0) << tall << QSize(800, 1600) << QPoint(0, 1);
        QTest::newRow("quarter clockwise, big file") << 6 << bigFilePadding << tall << QSize(800, 1600)
                                                     << QPoint(1, 0);
    }

    void filesComeUpright()
    {
        QFETCH(int, orientation);
        QFETCH(qint64, padding);
        QFETCH(QSize, size);
        QFETCH(QSize, originalSize);
        QFETCH(QPoint, blueCorner);
        QTemporaryDir dir;
        const QString path = writeFile(
            dir.filePath(QStringLiteral("camera.jpg")), OrientedJpeg::make(QSize(1600, 800), orientation), padding);
        const auto decoded = PictureReader::readFile(path, 320, limitMB);
        QVERIFY(decoded);
        QCOMPARE(decoded->image.size(), size);
        QCOMPARE(decoded->originalSize, originalSize);
        const QImage& image = decoded->image;
        const int x = blueCorner.x() ? image.width() - 6 : 5;
        const int y = blueCorner.y() ? image.height() - 6 : 5;
        QVERIFY2(OrientedJpeg::isBlue(image, x, y), qPrintable(image.pixelColor(x, y).name()));
        // Only that corner.
        QVERIFY(!OrientedJpeg::isBlue(image, image.width() - 1 - x, y));
        QVERIFY(!OrientedJpeg::isBlue(image, x, image.height() - 1 - y));
    }

    // A file is held to the same checks however it is read.
    void filesBeyondTheLimitAreRefused_data()
    {
        QTest::addColumn<qint64>("padding");
        QTest::newRow("read whole") << qint64(0);
        QTest::newRow("big file") << bigFilePadding;
    }

    void filesBeyondTheLimitAreRefused()
    {
        QFETCH(qint64, padding);
        QTemporaryDir dir;
        const QString bomb = writeFile(dir.filePath(QStringLiteral("bomb.jpg")), jpegClaiming(40000, 40000), padding);
        QVERIFY(!PictureReader::readFile(bomb, 320, limitMB));
        const QString honest = writeFile(dir.filePath(QStringLiteral("honest.jpg")), jpegClaiming(16, 16), padding);
        const auto decoded = PictureReader::readFile(honest, 320, limitMB);
        QVERIFY(decoded);
        QCOMPARE(decoded->image.size(), QSize(16, 16));
    }

    // What is no picture is turned away by its first bytes, not read whole first.
    void otherFilesAreNotReadWhole()
    {
        QTemporaryDir dir;
        QByteArray video(8 * 1024 * 1024, 'Z');
        video.replace(0, 12, QByteArray("\0\0\0\x20" "ftypisom", 12));
        CountingFile file(writeFile(dir.filePath(QStringLiteral("clip.mp4")), video));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!PictureReader::read(file, 320, limitMB));
        QVERIFY2(file.bytesRead < 1024 * 1024, qPrintable(QString::number(file.bytesRead)));
    }
};

QTEST_GUILESS_MAIN(TestPictureReader)
#include "tst_PictureReader.moc"
