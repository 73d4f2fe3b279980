// The picture score behind automatic covers, on synthetic pictures.

#include "platform/ImageScore.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A detailed, colourful picture standing in for a photo: soft colour gradients with
// fine random detail on top.
QImage photo(QSize size, quint32 seed = 7)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed draws the same picture on each run, so the score thresholds are tested against
    // steady input.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The upper bound is exclusive, so detail runs from -40 to 40.
            const int detail = random.bounded(-40, 41);
            // Multiplying before dividing keeps the gradient, as x / size.width() alone is 0 in
            // integers. The noise raises red while it lowers green, so colour varies along with
            // brightness. Red stays within 20 to 249, green 80 to 239 and blue 31 to 220, so no
            // detail is flattened at 0 or 255.
            const int r = std::clamp(60 + 150 * x / size.width() + detail, 0, 255);
            const int g = std::clamp(120 + 80 * y / size.height() - detail, 0, 255);
            const int b = std::clamp(200 - 150 * x / size.width() + detail / 2, 0, 255);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

QImage blurred(const QImage& image)
{
    // Shrinking averages blocks of about 16 by 16 pixels, which removes the noise and keeps the
    // gradients: 1200 x 900 goes through 75 x 56 and back. A side under 16 pixels would shrink to
    // 0 and give a null image.
    return image.scaled(image.width() / 16, image.height() / 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A page of text: white paper with dark lines of "words".
QImage document(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRandomGenerator random(3);
    for (int y = 40; y < size.height() - 40; y += 22) {
        int x = 40;
        // The longest word is 59 pixels and starts at width - 81 at the latest, so at least 22
        // pixels stay white on the right.
        while (x < size.width() - 80) {
            const int word = random.bounded(15, 60);
            painter.fillRect(x, y, word, 9, QColor(30, 30, 30));
            x += word + 8;
        }
    }
    return image;
}

} // namespace

class TestImageScore : public QObject {
    Q_OBJECT

private slots:
    void sharpBeatsBlurred()
    {
        const QImage sharp = photo(QSize(1200, 900));
        const auto sharpScore = ImageScore::score(sharp);
        const auto blurScore = ImageScore::score(blurred(sharp));
        QVERIFY2(sharpScore.overallScore > blurScore.overallScore + 0.1f,
            qPrintable(QStringLiteral("%1 vs %2").arg(sharpScore.overallScore).arg(blurScore.overallScore)));
        QVERIFY(!sharpScore.isUtility);
        QVERIFY(!blurScore.isUtility);
        // A good photo clears the cover threshold.
        QVERIFY(sharpScore.overallScore > -0.3f);
    }

    void documentIsUtility()
    {
        const auto page = ImageScore::score(document(QSize(850, 1100)));
        QVERIFY(page.isUtility);
        // A picture of one flat colour counts as utility too, without any text in it.
        QImage flat(QSize(400, 300), QImage::Format_RGB32);
        flat.fill(QColor(40, 120, 200));
        QVERIFY(ImageScore::score(flat).isUtility);
    }

    void scoresStayInRange_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("photo") << photo(QSize(300, 200));
        // fill() returns nothing, so a lambda called on the spot lets the filled image be streamed
        // into the row.
        QTest::newRow("black") << [] {
            QImage i(50, 50, QImage::Format_RGB32);
            i.fill(Qt::black);
            return i;
        }();
        QTest::newRow("white") << [] {
            QImage i(50, 50, QImage::Format_RGB32);
            i.fill(Qt::white);
            return i;
        }();
        // A single pixel has no neighbour to be compared with.
        QTest::newRow("one pixel") << [] {
            QImage i(1, 1, QImage::Format_RGB32);
            i.fill(Qt::red);
            return i;
        }();
        QTest::newRow("transparent") << [] {
            QImage i(20, 20, QImage::Format_ARGB32);
            i.fill(Qt::transparent);
            return i;
        }();
    }

    void scoresStayInRange()
    {
        QFETCH(QImage, image);
        const auto observation = ImageScore::score(image);
        // A NaN fails here as well, since both comparisons are false for it.
        QVERIFY(observation.overallScore >= -1.0f && observation.overallScore <= 1.0f);
    }

    void biggerPicturesScoreHigher()
    {
        const QImage small = photo(QSize(200, 150));
        // The pixels are the same in both calls. Only the size passed along differs, so 12 million
        // pixels against 30,000 must raise the score by themselves.
        QVERIFY(ImageScore::score(small, QSize(4000, 3000)).overallScore > ImageScore::score(small).overallScore);
    }

    void scoresFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(photo(QSize(1600, 1200)).save(path, "JPG", 92));
        const auto fromFile = ImageScore::score(path);
        QVERIFY(fromFile);
        QVERIFY(!fromFile->isUtility);
        QVERIFY(fromFile->overallScore > -0.3f);

        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        // Closing writes out the buffered text, so that score() meets the bad content and not an
        // empty file.
        f.close();
        QVERIFY(!ImageScore::score(broken));
        QVERIFY(!ImageScore::score(dir.filePath(QStringLiteral("missing.png"))));
    }
};

QTEST_MAIN(TestImageScore)
#include "tst_ImageScore.moc"
