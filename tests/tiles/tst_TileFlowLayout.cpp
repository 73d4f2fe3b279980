#include "tiles/TileFlowLayout.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QTest>
#include <QWidget>
#include <limits>

using Columns = TileFlowLayout::Columns;

class tst_TileFlowLayout : public QObject {
    Q_OBJECT

private slots:
    void columns_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("width"); // NaN: none proposed
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<double>("filled");
        const double none = std::numeric_limits<double>::quiet_NaN();
        const double infinite = std::numeric_limits<double>::infinity();
        QTest::newRow("300 wide") << 84.0 << 2.0 << 300.0 << 7 << 3 << 296.0 / 3 << 300.0;
        QTest::newRow("exactly two") << 84.0 << 2.0 << 170.0 << 7 << 2 << 84.0 << 170.0;
        QTest::newRow("one short of two") << 84.0 << 2.0 << 169.0 << 7 << 1 << 169.0 << 169.0;
        QTest::newRow("narrower than one tile") << 84.0 << 2.0 << 50.0 << 3 << 1 << 50.0 << 50.0;
        QTest::newRow("natural width, 5 tiles") << 84.0 << 2.0 << none << 5 << 5 << 84.0 << 428.0;
        QTest::newRow("infinite width, 5 tiles") << 84.0 << 2.0 << infinite << 5 << 5 << 84.0 << 428.0;
        QTest::newRow("natural width, no tiles") << 84.0 << 2.0 << none << 0 << 1 << 84.0 << 84.0;
        QTest::newRow("negative width") << 84.0 << 2.0 << -40.0 << 4 << 1 << 0.0 << 0.0;
        QTest::newRow("zero width") << 84.0 << 2.0 << 0.0 << 4 << 1 << 0.0 << 0.0;
        QTest::newRow("more columns than tiles") << 84.0 << 2.0 << 595.0 << 2 << 6 << (595.0 - 10) / 6 << 595.0;
        QTest::newRow("no spacing") << 100.0 << 0.0 << 350.0 << 9 << 3 << 350.0 / 3 << 350.0;
        // Guards: nothing here may reach an undefined conversion to int.
        QTest::newRow("zero minimum and spacing") << 0.0 << 0.0 << 300.0 << 4 << 4 << 75.0 << 300.0;
        QTest::newRow("NaN minimum") << none << 0.0 << 300.0 << 3 << 3 << 100.0 << 300.0;
        QTest::newRow("negative spacing") << 84.0 << -10.0 << 300.0 << 7 << 3 << 100.0 << 300.0;
        QTest::newRow("tiny minimum, huge width") << 1e-9 << 0.0 << 1e12 << 3 << 100000 << 1e7 << 1e12;
        QTest::newRow("infinite minimum") << infinite << 2.0 << 300.0 << 3 << 1 << 300.0 << 300.0;
        QTest::newRow("infinite minimum, natural width") << infinite << 2.0 << none << 3 << 1 << 0.0 << 0.0;
    }
    void columns()
    {
        QFETCH(double, minimum);
        QFETCH(double, spacing);
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(double, tileWidth);
        QFETCH(double, filled);
        const std::optional<qreal> proposed = std::isnan(width) ? std::nullopt : std::optional<qreal>(width);
        const Columns c = TileFlowLayout::columns(minimum, spacing, proposed, count);
        QCOMPARE(c.count, columns);
        QVERIFY2(qAbs(c.tileWidth - tileWidth) < 1e-6 * std::max(1.0, tileWidth),
            qPrintable(QString::number(c.tileWidth)));
        QCOMPARE(c.width, filled);
    }

    void rowHeights()
    {
        QCOMPARE(TileFlowLayout::rowHeights({ 90, 104, 90, 96, 90, 90, 110 }, 3), QList<qreal>({ 104, 96, 110 }));
        QCOMPARE(TileFlowLayout::rowHeights({}, 3), QList<qreal>());
        QCOMPARE(TileFlowLayout::rowHeights({ 5, 7 }, 0), QList<qreal>({ 5, 7 })); // at least one column
        QCOMPARE(TileFlowLayout::totalHeight({ 104, 96, 110 }, 2), 314.0);
        QCOMPARE(TileFlowLayout::totalHeight({}, 2), 0.0);
    }

    // Seven tiles in three columns: rows of 3, 3 and 1; the last tile sits in the first column;
    // tiles are top-aligned in rows as tall as their tallest tile.
    void placing()
    {
        const QList<qreal> heights { 90, 104, 90, 96, 90, 90, 110 };
        const QList<QRectF> frames = TileFlowLayout::place(QRectF(10, 20, 300, 0), 84, 2, heights);
        QCOMPARE(frames.size(), 7);
        const qreal t = 296.0 / 3;
        QCOMPARE(frames[0], QRectF(10, 20, t, 90));
        QCOMPARE(frames[1], QRectF(10 + t + 2, 20, t, 104));
        QCOMPARE(frames[2].left(), 10 + 2 * (t + 2));
        QCOMPARE(frames[3].top(), 20 + 104 + 2.0);
        QCOMPARE(frames[6], QRectF(10, 20 + 104 + 2 + 96 + 2, t, 110));
        QVERIFY(TileFlowLayout::place(QRectF(0, 0, 300, 0), 84, 2, {}).isEmpty());
    }

    // The layout on real widgets: height for width, whole-pixel columns without gaps, hidden
    // tiles taking no room, and no tiles giving no height.
    void onWidgets()
    {
        QWidget area;
        auto* flow = new TileFlowLayout(84, 2, &area);
        QList<QWidget*> tiles;
        for (int i = 0; i < 7; ++i) {
            auto* tile = new QWidget;
            tile->setFixedHeight(i == 4 ? 120 : 90);
            flow->addWidget(tile);
            tiles << tile;
        }
        QVERIFY(flow->hasHeightForWidth());
        QCOMPARE(flow->heightForWidth(300), 90 + 2 + 120 + 2 + 90);
        QCOMPARE(flow->heightForWidth(430), 120 + 2 + 90); // five columns
        area.resize(300, flow->heightForWidth(300));
        flow->setGeometry(area.rect());
        QCOMPARE(tiles[0]->geometry(), QRect(0, 0, 99, 90));
        QCOMPARE(tiles[1]->geometry().left(), tiles[0]->geometry().right() + 1 + 2);
        QCOMPARE(tiles[2]->geometry().right(), 299);
        QCOMPARE(tiles[6]->geometry().topLeft(), QPoint(0, 90 + 2 + 120 + 2));
        QCOMPARE(flow->sizeHint(), QSize(7 * 84 + 6 * 2, 120));

        tiles[1]->hide();
        flow->invalidate();
        QCOMPARE(flow->heightForWidth(300), 90 + 2 + 120); // six visible tiles: two rows
        TileFlowLayout empty(84, 2);
        QCOMPARE(empty.heightForWidth(300), 0);
        QCOMPARE(empty.sizeHint(), QSize(84, 0));
    }

    // Tiles of a fixed width narrower than their columns (the first run's) stand in the middle
    // of each column, so the grid has the same margin on either side.
    void fixedWidthTilesAreCentredInTheirColumns()
    {
        QWidget area;
        auto* flow = new TileFlowLayout(130, 4, &area);
        flow->setContentsMargins(21, 0, 21, 0);
        QList<QWidget*> tiles;
        for (int i = 0; i < 8; ++i) {
            auto* tile = new QWidget;
            tile->setFixedSize(130, 118);
            flow->addWidget(tile);
            tiles << tile;
        }
        area.resize(960, flow->heightForWidth(960));
        flow->setGeometry(area.rect());
        // Six columns of 149.67 in 918.
        QCOMPARE(tiles[0]->width(), 130);
        const int leading = tiles[0]->geometry().left();
        const int trailing = area.width() - 1 - tiles[5]->geometry().right();
        QVERIFY2(std::abs(leading - trailing) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(leading).arg(trailing)));
        QVERIFY(leading > 21);
        QCOMPARE(tiles[6]->geometry().left(), leading);
        // Evenly apart.
        const int gap = tiles[1]->geometry().left() - tiles[0]->geometry().right();
        for (int i = 2; i < 6; ++i)
            QVERIFY(std::abs(tiles[i]->geometry().left() - tiles[i - 1]->geometry().right() - gap) <= 1);
    }

    // Places of one height worked out from their count alone match the tiles laid out one by
    // one, and the places whose rows reach into a stretch of height are found without tiles.
    void placesOfOneHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::newRow("three columns, a short last row") << 300 << 7;
        QTest::newRow("uneven tile widths") << 292 << 100;
        QTest::newRow("one column") << 60 << 5;
        QTest::newRow("one row") << 1000 << 4;
    }
    void placesOfOneHeight()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QWidget eager;
        auto* flow = new TileFlowLayout(84, 2, &eager);
        QWidget lazy;
        auto* grid = new TileFlowLayout(84, 2, &lazy);
        grid->setSlots(count, 104);
        QList<QWidget*> tiles;
        for (int i = 0; i < count; ++i) {
            auto* tile = new QWidget;
            tile->setFixedHeight(104);
            flow->addWidget(tile);
            tiles << tile;
        }
        QCOMPARE(grid->heightForWidth(width), flow->heightForWidth(width));
        QCOMPARE(grid->sizeHint(), flow->sizeHint());
        QCOMPARE(grid->minimumSize(), flow->minimumSize());
        const QRect bounds(0, 0, width, flow->heightForWidth(width));
        flow->setGeometry(bounds);
        // Only a few places hold a tile, each at its place.
        auto* held = new QWidget;
        auto* other = new QWidget;
        grid->addWidgetAt(held, count - 1);
        grid->addWidgetAt(other, count / 2);
        grid->setGeometry(bounds);
        QCOMPARE(held->geometry(), tiles.last()->geometry());
        QCOMPARE(other->geometry(), tiles.at(count / 2)->geometry());
        QCOMPARE(grid->indexOf(held), count - 1);
        for (int i = 0; i < count; ++i)
            QCOMPARE(grid->slotRect(i), tiles.at(i)->geometry());

        // The places that meet each stretch are those of the tiles that meet it.
        for (int top = -50; top < bounds.height() + 50; top += 37) {
            const int bottom = top + 150;
            const auto [first, last] = grid->slotsWithin(top, bottom);
            for (int i = 0; i < count; ++i) {
                const QRect tile = tiles.at(i)->geometry();
                const bool meets = tile.top() < bottom && tile.bottom() >= top;
                if (meets)
                    QVERIFY2(i >= first && i < last, qPrintable(QStringLiteral("%1 in %2 … %3").arg(i).arg(top).arg(bottom)));
            }
            // Nothing beyond the rows that meet it and the gaps beside them.
            QVERIFY(first == last || grid->slotRect(first).top() <= bottom);
            QVERIFY(first == last || grid->slotRect(last - 1).bottom() + 2 >= top);
        }
        QCOMPARE(grid->slotsWithin(10, 10), (std::pair<int, int> { 0, 0 }));
    }

    // In a resizable scroll area (the onboarding grid, the search results) the content is as
    // tall as its rows at the area's width: scrolling ends at the last row, not on a blank
    // stretch as tall as every tile stacked in one column.
    void inScrollArea_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("24 candidates, four columns") << 24 << 4 * 124 + 3 * 10 << 6;
        QTest::newRow("10 results, three columns") << 10 << 3 * 124 + 2 * 10 << 4;
        QTest::newRow("3 tiles, one row") << 3 << 5 * 124 + 4 * 10 << 1;
    }
    void inScrollArea()
    {
        QFETCH(int, tiles);
        QFETCH(int, width);
        QFETCH(int, rows);
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QWidget;
        auto* flow = new TileFlowLayout(124, 10, grid);
        for (int i = 0; i < tiles; ++i) {
            auto* tile = new QWidget;
            tile->setFixedHeight(112);
            flow->addWidget(tile);
        }
        column->addWidget(grid);
        area.setWidget(content);
        area.resize(width + area.verticalScrollBar()->sizeHint().width(), 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.viewport()->width(), width);
        const int rowsHeight = rows * 112 + (rows - 1) * 10;
        QTRY_COMPARE(content->height(), std::max(rowsHeight, area.viewport()->height()));
        QCOMPARE(area.verticalScrollBar()->maximum(), std::max(0, rowsHeight - area.viewport()->height()));
    }
};

QTEST_MAIN(tst_TileFlowLayout)
#include "tst_TileFlowLayout.moc"
