// CachedPicture: a picture drawn again only when its size, pixel ratio or key change, a picture
// made elsewhere kept under a key, and a one-off picture drawn as the kept ones are.

#include "kit/CachedPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

// Fills the picture with `colour` and counts the drawings.
struct Drawer {
    int drawings = 0;
    QColor colour = Qt::red;

    std::function<void(QPainter&)> operator()()
    {
        return [this](QPainter& painter) {
            ++drawings;
            painter.fillRect(QRectF(0, 0, 1000, 1000), colour);
        };
    }
};

} // namespace

class TestCachedPicture : public QObject {
    Q_OBJECT
private slots:
    void drawnAgainOnlyWhenSizeRatioOrKeyChange_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<CachedPicture::Key>("key");
        QTest::addColumn<bool>("drawnAgain");
        QTest::newRow("the same") << QSizeF(20, 10) << 1.0 << CachedPicture::Key(7) << false;
        QTest::newRow("wider") << QSizeF(21, 10) << 1.0 << CachedPicture::Key(7) << true;
        QTest::newRow("taller") << QSizeF(20, 11) << 1.0 << CachedPicture::Key(7) << true;
        QTest::newRow("another ratio") << QSizeF(20, 10) << 2.0 << CachedPicture::Key(7) << true;
        QTest::newRow("another key") << QSizeF(20, 10) << 1.0 << CachedPicture::Key(8) << true;
    }

    void drawnAgainOnlyWhenSizeRatioOrKeyChange()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, ratio);
        QFETCH(CachedPicture::Key, key);
        QFETCH(bool, drawnAgain);
        CachedPicture cache;
        Drawer drawer;
        const QPixmap first = cache.picture(QSizeF(20, 10), 1, 7, drawer());
        QCOMPARE(drawer.drawings, 1);
        QCOMPARE(first.size(), QSize(20, 10));

        drawer.colour = Qt::blue;
        const QPixmap& second = cache.picture(size, ratio, key, drawer());
        QCOMPARE(drawer.drawings, drawnAgain ? 2 : 1);
        QCOMPARE(second.size(), (size * ratio).toSize());
        QCOMPARE(second.devicePixelRatio(), ratio);
        // What it shows is the last drawing: a picture kept shows the old colour.
        QCOMPARE(second.toImage().pixelColor(0, 0), drawnAgain ? QColor(Qt::blue) : QColor(Qt::red));
        QVERIFY(cache.holds(ratio, key));
    }

    void aClearedPictureIsDrawnAgain()
    {
        CachedPicture cache;
        Drawer drawer;
        cache.picture(QSizeF(8, 8), 1, 0, drawer());
        cache.clear();
        QVERIFY(cache.kept().isNull());
        QVERIFY(!cache.holds(1, 0));
        cache.picture(QSizeF(8, 8), 1, 0, drawer());
        QCOMPARE(drawer.drawings, 2);
    }

    // A picture redrawn at the same size reuses its pixels: what the last drawing left where the
    // new one draws nothing must not show through.
    void aPictureDrawnAgainStartsClear()
    {
        CachedPicture cache;
        cache.picture(QSizeF(8, 8), 1, 1, [](QPainter& p) { p.fillRect(QRect(0, 0, 8, 8), Qt::red); });
        const QPixmap& again
            = cache.picture(QSizeF(8, 8), 1, 2, [](QPainter& p) { p.fillRect(QRect(0, 0, 4, 8), Qt::blue); });
        const QImage image = again.toImage();
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(6, 1).alpha(), 0);
    }

    void anEmptySizeHasNoPictureAndIsNotDrawn()
    {
        CachedPicture cache;
        Drawer drawer;
        QVERIFY(cache.picture(QSizeF(0, 10), 1, 0, drawer()).isNull());
        QVERIFY(CachedPicture::drawn(QSizeF(10, 0), 2, drawer()).isNull());
        QCOMPARE(drawer.drawings, 0);
    }

    // A picture made elsewhere (shared among views) is kept under the key it shows, at its own
    // ratio.
    void aPictureKeptIsHeldForItsRatioAndKey()
    {
        CachedPicture cache;
        QVERIFY(!cache.holds(1, 0));
        QPixmap made(QSize(11, 11));
        made.setDevicePixelRatio(2);
        made.fill(Qt::green);
        cache.keep(made, 42);
        QVERIFY(cache.holds(2, 42));
        QVERIFY(!cache.holds(1, 42));
        QVERIFY(!cache.holds(2, 43));
        QCOMPARE(cache.kept().cacheKey(), made.cacheKey());
    }

    // A one-off picture is what the cache would have drawn, pixel for pixel.
    void aOneOffPictureMatchesAKeptOne()
    {
        const auto draw = [](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(10, 120, 240, 180));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(1.5, 2.25, 17, 9));
        };
        CachedPicture cache;
        for (qreal ratio : { 1.0, 1.5, 2.0 }) {
            const QPixmap once = CachedPicture::drawn(QSizeF(20.5, 12), ratio, draw);
            QCOMPARE(once.devicePixelRatio(), ratio);
            QCOMPARE(once.toImage(), cache.picture(QSizeF(20.5, 12), ratio, 0, draw).toImage());
        }
    }
};

QTEST_MAIN(TestCachedPicture)
#include "tst_CachedPicture.moc"
