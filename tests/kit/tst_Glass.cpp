// Glass: the panel window's glass is the same on every row below its shaded top (the window
// repeats one row down its middle), opaque unless over a blur; a raised pane tinted while on, a
// button's plate brighter under the pointer and pressed, and a sheet's border drawn apart from
// its pane.

#include "kit/Appearance.h"
#include "kit/Glass.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

QImage painted(const Glass& glass, QSize size, qreal ratio = 1, bool border = false)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (border)
        glass.paintBorder(painter, QRectF(QPointF(), QSizeF(size)));
    else
        glass.paint(painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

QColor window(bool dark)
{
    return Appearance::systemColor(SystemColor::WindowBackground, dark);
}

} // namespace

class TestGlass : public QObject {
    Q_OBJECT
private slots:
    void windowRowsBelowItsShadedTopAreAlike_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("seeThrough");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("light") << false << false << 1.0;
        QTest::newRow("dark") << true << false << 1.0;
        QTest::newRow("light, see-through") << false << true << 1.0;
        QTest::newRow("dark, see-through, @2x") << true << true << 2.0;
    }

    void windowRowsBelowItsShadedTopAreAlike()
    {
        QFETCH(bool, dark);
        QFETCH(bool, seeThrough);
        QFETCH(qreal, ratio);
        const qreal radius = 30;
        const int height = Glass::kWindowShadedHeight + 120;
        const QImage image = painted(Glass::window(window(dark), seeThrough, radius), QSize(200, height), ratio);
        const int row = int(Glass::kWindowShadedHeight * ratio);
        const QImage repeated = image.copy(0, row, image.width(), 1);
        // Down to where the bottom corners begin.
        for (int y = row + 1; y < int((height - radius) * ratio); ++y)
            QVERIFY2(image.copy(0, y, image.width(), 1) == repeated, qPrintable(QString::number(y)));
        // The light along the top rim is above it.
        QVERIFY(image.copy(0, int(2 * ratio), image.width(), 1) != repeated);
    }

    void windowIsOpaqueUnlessOverABlur()
    {
        for (bool dark : { false, true }) {
            const QSize size(200, Glass::kWindowShadedHeight + 60);
            const QPoint middle(100, size.height() - 40);
            QCOMPARE(painted(Glass::window(window(dark), false, 30), size).pixelColor(middle), window(dark));
            const QColor seen = painted(Glass::window(window(dark), true, 30), size).pixelColor(middle);
            QCOMPARE(seen.alpha(), qRound(0.82 * 255));
        }
    }

    void raisedGlassIsTintedWhileOn()
    {
        const QColor accent = Appearance::systemColor(SystemColor::Blue, false);
        const QSize size(120, 44);
        const QImage off = painted(Glass::raised(false), size);
        const QImage on = painted(Glass::raised(false, true, accent), size);
        const QPoint middle(60, 22);
        QVERIFY(on.pixelColor(middle) != off.pixelColor(middle));
        QVERIFY(on.pixelColor(middle).blue() > on.pixelColor(middle).red());
        // Outside the capsule there is no glass, on or off.
        QCOMPARE(on.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(off.pixelColor(1, 1).alpha(), 0);
    }

    void plateBrightensUnderThePointerAndPressed()
    {
        for (bool dark : { false, true }) {
            const QSize size(80, 28);
            const QPoint middle(40, 14);
            const int away = painted(Glass::plate(dark, Glass::Pointer::Away), size).pixelColor(middle).alpha();
            const int over = painted(Glass::plate(dark, Glass::Pointer::Over), size).pixelColor(middle).alpha();
            const int down = painted(Glass::plate(dark, Glass::Pointer::Down), size).pixelColor(middle).alpha();
            QVERIFY2(away < over && over < down, qPrintable(QStringLiteral("%1 %2 %3").arg(away).arg(over).arg(down)));
            const QColor label = Appearance::systemColor(SystemColor::Label, dark);
            const auto onSheet = [&](Glass::Pointer pointer) {
                return painted(Glass::sheetPlate(dark, pointer, label), size).pixelColor(middle).alpha();
            };
            QVERIFY(onSheet(Glass::Pointer::Away) < onSheet(Glass::Pointer::Over));
            QVERIFY(onSheet(Glass::Pointer::Over) < onSheet(Glass::Pointer::Down));
        }
    }

    // The border lies over the card's content, so the pane leaves it out and the border alone
    // covers nothing inside.
    void sheetBorderIsDrawnApartFromItsPane()
    {
        const QSize size(200, 160);
        const Glass sheet = Glass::sheet(false);
        const QImage border = painted(sheet, size, 1, true);
        QCOMPARE(border.pixelColor(100, 80).alpha(), 0);
        QVERIFY(border.pixelColor(100, 0).alpha() > 0);
        const QImage pane = painted(sheet, size);
        QVERIFY(pane.pixelColor(100, 80).alpha() > 0);
        QVERIFY(pane.pixelColor(100, 0) != border.pixelColor(100, 0));
        // The other kinds have no border.
        QImage clear(size, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        QCOMPARE(painted(Glass::raised(false), size, 1, true), clear);
    }
};

QTEST_MAIN(TestGlass)
#include "tst_Glass.moc"
