// The lift layer over a theme card on the X server, driven by the real pointer: what a hovered
// tile draws beyond its rectangle shows on the layer, follows the tile and goes with the hover,
// and the layer never stands between the pointer and the tiles beneath it.

#include "PinnedFont.h"
#include "support/ModelFixture.h"
#include "tiles/FolderTileView.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"
#include "tiles/TileLiftLayer.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTest>
#include <QWindow>

namespace {

// A card of six folders in two rows of three, under a lift layer, in a window on the screen.
struct LiftScene {
    ModelFixture f;
    QWidget window;
    ThemeCardView* card = nullptr;
    TileLiftLayer* layer = nullptr;

    LiftScene()
    {
        const Theme theme = f.store->addTheme(QStringLiteral("Paperwork"), QStringLiteral("doc.text.fill"),
            ThemeTint::Blue, false);
        for (const char* name : { "Invoices", "Receipts", "Contracts", "Payslips", "Bank", "Pension" }) {
            const QString path = f.foldersRoot() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            f.store->addFolders({ path }, theme.id);
        }
        window.setAttribute(Qt::WA_NoSystemBackground, false);
        window.setAutoFillBackground(true);
        card = new ThemeCardView(f.model.get(), *f.store->theme(theme.id), f.store->folders(theme.id), 0,
            new TileGlider(&window), &window);
        card->setGeometry(30, 40, 300, card->heightForWidth(300));
        layer = new TileLiftLayer(&window);
        window.resize(360, 40 + card->height() + 40);
        window.move(40, 40);
        card->reveal()->setPresented(true);
    }

    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // The card's entrance over: its tiles paint themselves, no effect in between.
        return QTest::qWaitFor([this] { return !card->graphicsEffect(); }, 5000);
    }

    FolderTileView* tile(int index) const { return card->tiles().at(index); }
    QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(&window, QPoint()), w->size()); }
    QPoint global(QPoint p) const { return window.mapToGlobal(p); }
    // The real pointer, moved by the X server; the window hears of it as of any motion.
    void pointAt(QPoint p) const { QCursor::setPos(global(p)); }
    QColor pixel(QPoint p) { return window.grab().toImage().pixelColor(p * window.devicePixelRatioF()); }
};

// Lets a hover's springs come to rest (about half a second), with room to spare.
void settle()
{
    QTest::qWait(1200);
}

int darkness(const QColor& c)
{
    return 3 * 255 - (c.red() + c.green() + c.blue());
}

} // namespace

class TestTileLiftLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinApplicationFont(); }
    void cleanup() { QCursor::setPos(QPoint(0, 0)); }

    // The hovered tile's shadow falls on the tile below it, drawn by the layer; the pointer
    // moved onto that shadow reaches the tile below, which takes the hover and the click; the
    // layer is never the widget under the pointer.
    void theLiftedDrawingTakesNoInput()
    {
        LiftScene s;
        QVERIFY(s.show());
        FolderTileView* upper = s.tile(1);
        FolderTileView* lower = s.tile(4);
        const QRect upperRect = s.inWindow(upper);
        // Just under the upper tile: the lower tile's top, where the upper one's shadow falls.
        const QPoint onShadow(upperRect.center().x(), upperRect.bottom() + 6);
        QVERIFY(s.inWindow(lower).contains(onShadow));
        const QColor before = s.pixel(onShadow);

        s.pointAt(upperRect.center());
        QTRY_VERIFY(upper->isHovering());
        QTRY_VERIFY(s.layer->isLifted(upper));
        QVERIFY(s.layer->overflow(upper).contains(onShadow));
        // Settled: the shadow is there, darker than the card was.
        QTRY_VERIFY2(darkness(s.pixel(onShadow)) > darkness(before) + 6, qPrintable(s.pixel(onShadow).name()));

        QVERIFY(s.layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(s.layer->focusPolicy(), Qt::NoFocus);
        for (int y = 0; y < s.window.height(); y += 7) {
            for (int x = 0; x < s.window.width(); x += 7) {
                const QPoint at(x, y);
                QVERIFY(QApplication::widgetAt(s.global(at)) != s.layer);
                QVERIFY(s.window.childAt(at) != s.layer);
            }
        }
        QCOMPARE(QApplication::widgetAt(s.global(onShadow)), lower);

        s.pointAt(onShadow);
        QTRY_VERIFY(lower->isHovering());
        QTRY_VERIFY(!upper->isHovering());
        QCOMPARE(s.f.model->hoveredFolderID(), lower->folder().id);
        QTest::mouseClick(s.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, onShadow);
        QTRY_COMPARE(s.f.model->selection(), std::optional<QUuid>(lower->folder().id));
    }

    // What the layer draws stays with the tile when the card moves and when the tiles flow into
    // other rows, and is drawn there.
    void theLiftedDrawingFollowsTheTile()
    {
        LiftScene s;
        QVERIFY(s.show());
        FolderTileView* tile = s.tile(1);
        s.pointAt(s.inWindow(tile).center());
        QTRY_VERIFY(s.layer->isLifted(tile));
        settle();
        const auto relative = [&] { return s.layer->overflow(tile).translated(-s.inWindow(tile).topLeft()); };
        const QRegion shape = relative();
        QVERIFY(!shape.isEmpty());

        s.card->move(s.card->pos() + QPoint(12, 20));
        QTRY_COMPARE(relative(), shape);
        // The card narrows to two tiles a row: the tile moves inside the card, and what the
        // layer draws is around it again, not on it.
        const QPoint inCard = tile->mapTo(s.card, QPoint());
        s.card->resize(210, s.card->heightForWidth(210));
        QTRY_VERIFY(tile->mapTo(s.card, QPoint()) != inCard);
        const auto expected = [&] {
            QRegion region(tile->liftBounds().toAlignedRect().translated(s.inWindow(tile).topLeft()));
            region -= s.inWindow(tile);
            return region & s.layer->rect();
        };
        QTRY_COMPARE(s.layer->overflow(tile), expected());
        QVERIFY(!s.layer->overflow(tile).intersects(s.inWindow(tile)));

        const QRect moved = s.inWindow(tile);
        const QPoint onShadow(moved.center().x(), moved.bottom() + 6);
        QVERIFY(s.layer->overflow(tile).contains(onShadow));
        // The pointer brought back onto the tile where it is now.
        s.pointAt(moved.center());
        QTRY_VERIFY(tile->isHovering());
        settle();
        const QColor lifted = s.pixel(onShadow);
        QCursor::setPos(QPoint(0, 0));
        QTRY_VERIFY(!s.layer->isLifted(tile));
        QTRY_VERIFY2(darkness(s.pixel(onShadow)) + 6 < darkness(lifted),
            qPrintable(s.pixel(onShadow).name() + QLatin1Char(' ') + lifted.name()));
    }

    // Once the pointer leaves and the springs have come to rest, the layer holds nothing and
    // the board looks as it did before the hover.
    void theLiftedDrawingGoesWhenHoverEnds()
    {
        LiftScene s;
        QVERIFY(s.show());
        FolderTileView* tile = s.tile(4);
        const QRect rect = s.inWindow(tile);
        const QPoint below(rect.center().x(), rect.bottom() + 8);
        const QPoint beside(rect.left() - 6, rect.center().y());
        const QImage before = s.window.grab().toImage();

        s.pointAt(rect.center());
        QTRY_VERIFY(s.layer->isLifted(tile));
        QTRY_VERIFY(s.window.grab().toImage() != before);
        QCursor::setPos(QPoint(0, 0));
        QTRY_VERIFY(!tile->isHovering());
        QTRY_VERIFY(s.layer->liftedTiles().isEmpty());
        const QImage after = s.window.grab().toImage();
        const qreal dpr = s.window.devicePixelRatioF();
        for (const QPoint& p : { below, beside, rect.topLeft() - QPoint(0, 4) })
            QCOMPARE(after.pixelColor(p * dpr), before.pixelColor(p * dpr));
    }
};

QTEST_MAIN(TestTileLiftLayer)
#include "tst_TileLiftLayer.moc"
