/*
 * Checks the pure geometry of a folder's spread: how many drawers and cards fit a room, how large
 * the plate holding them is, where it lies beside a tile, and which rectangles accept a click.
 * Most checks are table-driven, a `_data` slot filling the rows that the slot of the same name
 * fetches. The stages build on each other: contents and room give a plan, the plan gives a size,
 * and the layout places that size near the tile, planning again when it does not fit. No test
 * keeps state for another, so rows can be added or reordered freely.
 */
#include "tiles/SpreadPlan.h"

#include <QTest>

namespace {

// The first two numbers say how many items are loaded, the last two how many the folder holds in
// all. A negative total means that everything is loaded, so a plain 0 still counts as a real
// total.
SpreadContents contentsWith(int subfolders, int files, int folderCount = -1, int fileCount = -1)
{
    SpreadContents contents;
    for (int i = 0; i < subfolders; ++i)
        contents.subfolders.append(
            { QUrl::fromLocalFile(QStringLiteral("/home/ann/Work/sub%1").arg(i)), QStringLiteral("sub%1").arg(i), i });
    // Dates fall by one from 1000 as the index grows, so file 0 is the newest and the list is
    // already ordered newest first.
    for (int i = 0; i < files; ++i)
        contents.files.append({ QUrl::fromLocalFile(QStringLiteral("/home/ann/Work/file%1.txt").arg(i)),
            QStringLiteral("file%1").arg(i), 1000.0 - i, false, false });
    // With 12 loaded and a total of 13, one subfolder exists that has no entry in the list. That
    // is how a test makes a plan report more than it can show.
    contents.folderCount = folderCount < 0 ? subfolders : folderCount;
    contents.fileCount = fileCount < 0 ? files : fileCount;
    return contents;
}

// Used as the height where only the width or the item counts should limit the plan.
constexpr double unbounded = SpreadPlan::unboundedHeight;

} // namespace

class TestSpreadPlan : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the input first and the expected plan last. The order of the values must
    // follow the order of the columns, because they are streamed by position and only their types
    // are checked.
    void plan_data()
    {
        QTest::addColumn<int>("subfolders"); // loaded
        QTest::addColumn<int>("files"); // loaded
        QTest::addColumn<int>("folderCount");
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<QSizeF>("room");
        QTest::addColumn<int>("drawers");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("shownFiles");
        QTest::addColumn<bool>("hasMore");

        const QSizeF wide(2000, unbounded);
        // Ten files alone fill five columns of two rows. With subfolders beside them the limit is
        // four columns, so the third row here shows 8 of its 10 files and reports more.
        QTest::newRow("no subfolders, 10 files") << 0 << 10 << 0 << 10 << wide << 0 << 5 << 10 << false;
        QTest::newRow("no subfolders, 10 of 40 files") << 0 << 10 << 0 << 40 << wide << 0 << 5 << 10 << true;
        QTest::newRow("subfolders, 10 files") << 3 << 10 << 3 << 10 << wide << 3 << 4 << 8 << true;
        // Both lists are shown whole, yet there is more: the total of 13 exceeds the 12 loaded.
        // Comparing with the loaded count alone would lose the footer.
        QTest::newRow("12 of 13 subfolders, 2 files") << 12 << 2 << 13 << 2 << wide << 12 << 2 << 2 << true;
        QTest::newRow("everything fits") << 2 << 3 << 2 << 3 << wide << 2 << 3 << 3 << false;
        QTest::newRow("no subfolders, 5 files: one row") << 0 << 5 << 0 << 5 << wide << 0 << 5 << 5 << false;
        // Beside drawers, five files exceed one row of four, so they are split over two rows:
        // three above and two below. Without drawers, as in the row before, five still fit side by
        // side.
        QTest::newRow("subfolders, 5 files: two rows of 3") << 1 << 5 << 1 << 5 << wide << 1 << 3 << 5 << false;
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << wide << 0 << 0 << 0 << false;

        // Height: 62 is always reserved; each drawer behind the front one takes 31; a second
        // row needs 152 more than 8 short of it.
        QTest::newRow("room under 116: one drawer, one row")
            << 5 << 10 << 5 << 10 << QSizeF(2000, 100) << 1 << 4 << 4 << true;
        // The front drawer takes 54 and the three behind it 31 each, so 62 + 54 + 93 = 209 holds
        // exactly four. Below 116 even the front drawer does not fit, but one is still planned.
        QTest::newRow("room for four drawers")
            << 12 << 0 << 12 << 0 << QSizeF(2000, 62 + 54 + 3 * 31) << 4 << 0 << 0 << true;
        QTest::newRow("just short of a fifth drawer")
            << 12 << 0 << 12 << 0 << QSizeF(2000, 62 + 54 + 4 * 31 - 0.5) << 4 << 0 << 0 << true;
        // Two rows of cards need 144 + 8 + 144 = 296 beyond the reserved 62. The 62 are the two
        // paddings of 16 and a footer of 30, held back even here, where no footer is shown.
        QTest::newRow("two rows just fit") << 0 << 10 << 0 << 10 << QSizeF(2000, 62 + 296) << 0 << 5 << 10 << false;
        QTest::newRow("two rows just miss") << 0 << 10 << 0 << 10 << QSizeF(2000, 62 + 295) << 0 << 5 << 5 << true;

        // Width: columns drop one at a time; the rows stay.
        QTest::newRow("five columns just fit") << 0 << 10 << 0 << 10 << QSizeF(526, unbounded) << 0 << 5 << 10 << false;
        // Each column takes 94 and a gap of 6 separates them: 300 less 32 of padding leaves 268,
        // enough for two columns (194) but not three (294). The two rows stay, so four files show.
        QTest::newRow("narrow: two columns") << 0 << 10 << 0 << 10 << QSizeF(300, unbounded) << 0 << 2 << 4 << true;
        QTest::newRow("narrower than a card") << 0 << 10 << 0 << 10 << QSizeF(50, unbounded) << 0 << 1 << 2 << true;
        // Drawers take 230 and a gap of 22 from the width first: 500 - 32 - 252 = 216, which holds
        // two columns of 194.
        QTest::newRow("narrow with drawers") << 2 << 10 << 2 << 10 << QSizeF(500, unbounded) << 2 << 2 << 4 << true;
        QTest::newRow("one row, narrow") << 0 << 4 << 0 << 4 << QSizeF(230, unbounded) << 0 << 2 << 2 << true;
    }

    void plan()
    {
        QFETCH(int, subfolders);
        QFETCH(int, files);
        QFETCH(int, folderCount);
        QFETCH(int, fileCount);
        QFETCH(QSizeF, room);
        QFETCH(int, drawers);
        QFETCH(int, columns);
        QFETCH(int, shownFiles);
        QFETCH(bool, hasMore);
        const SpreadPlan::Plan expected { drawers, columns, shownFiles, hasMore };
        QCOMPARE(SpreadPlan::plan(subfolders, files, folderCount, fileCount, room), expected);
        // The overload taking contents must agree with the one taking bare counts, so both are
        // held to the same expected plan.
        QCOMPARE(SpreadPlan::plan(contentsWith(subfolders, files, folderCount, fileCount), room), expected);
    }

    void size_data()
    {
        QTest::addColumn<int>("drawers");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QSizeF>("size");
        // Width is 32 + 5 × 94 + 4 × 6 = 526 and height 32 + 2 × 144 + 8 = 328. The footer of the
        // next row adds 30 to the height and nothing to the width.
        QTest::newRow("5 × 2 files") << 0 << 5 << 10 << false << QSizeF(526, 328);
        QTest::newRow("5 × 2 files and a footer") << 0 << 5 << 10 << true << QSizeF(526, 358);
        QTest::newRow("3 drawers, 4 × 2 files, footer") << 3 << 4 << 8 << true << QSizeF(678, 358);
        // The taller side sets the height: 12 drawers need 54 + 11 × 31 = 395, more than one card
        // row of 144, so the plate is 32 + 395 + 30 = 457 high.
        QTest::newRow("12 drawers taller than the files") << 12 << 2 << 2 << true << QSizeF(478, 457);
        QTest::newRow("one drawer alone") << 1 << 0 << 0 << false << QSizeF(262, 86);
        QTest::newRow("a last row half full") << 0 << 3 << 5 << false << QSizeF(326, 328);
        QTest::newRow("empty") << 0 << 0 << 0 << false << QSizeF(32, 32);
    }

    void size()
    {
        QFETCH(int, drawers);
        QFETCH(int, columns);
        QFETCH(int, files);
        QFETCH(bool, hasMore);
        QFETCH(QSizeF, size);
        QCOMPARE(SpreadPlan::size(drawers, columns, files, hasMore), size);
    }

    void layout_data()
    {
        QTest::addColumn<QRectF>("tile");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<int>("subfolders");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("isAbove");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("shownFiles");

        // A 120 × 110 tile: its glyph's mouth is 62 × 52 at (mid x − 31, top + 8).
        const QSizeF panel(960, 640);
        // The plate is centred on the tile, 460 - 263 = 197, and its bottom edge lies 6 below the
        // tile's top: 406 - 328 = 78. That leaves 2 between the plate and the mouth at 408.
        QTest::newRow("fits above") << QRectF(400, 400, 120, 110) << panel << 0 << 10 << true << QPointF(197, 78)
                                    << QSizeF(526, 328) << 10;
        QTest::newRow("exactly fits above")
            << QRectF(400, 330, 120, 110) << panel << 0 << 10 << true << QPointF(197, 8) << QSizeF(526, 328) << 10;
        // One pixel higher and the top would be 335 - 328 = 7, inside the margin of 8. Below does
        // not fit either, so the larger side above is planned again: one row and a footer, 32 +
        // 144 + 30 = 206, ending at 335.
        QTest::newRow("just misses above: planned again above")
            << QRectF(400, 329, 120, 110) << panel << 0 << 10 << true << QPointF(197, 129) << QSizeF(526, 206) << 5;
        // Below, overlapping the tile's bottom edge by 4.
        QTest::newRow("below") << QRectF(400, 20, 120, 110) << panel << 0 << 10 << false << QPointF(197, 126)
                               << QSizeF(526, 328) << 10;
        QTest::newRow("below, a little room to spare") << QRectF(400, 300, 120, 60) << QSizeF(960, 700) << 0 << 10
                                                       << false << QPointF(197, 356) << QSizeF(526, 328) << 10;
        // Room on neither side: the larger one, planned again for its room.
        QTest::newRow("neither: above has more") << QRectF(400, 150, 120, 110) << QSizeF(960, 400) << 0 << 10 << true
                                                 << QPointF(197, 8) << QSizeF(526, 206) << 5;
        // Above there is 156 - 8 = 148, below 404 - 256 = 148. Neither holds even the one-row
        // plate of 206, so it is pushed down to the top margin of 8 and covers part of the tile.
        QTest::newRow("neither: a tie goes above") << QRectF(400, 150, 120, 110) << QSizeF(960, 412) << 0 << 10 << true
                                                   << QPointF(197, 8) << QSizeF(526, 206) << 5;
        // The bottom margin pushes the plate up over the tile.
        QTest::newRow("neither: below has more") << QRectF(400, 100, 120, 110) << QSizeF(960, 400) << 0 << 10 << false
                                                 << QPointF(197, 186) << QSizeF(526, 206) << 5;
        // Kept 8 from the panel's edges.
        QTest::newRow("at the left edge")
            << QRectF(0, 400, 120, 110) << panel << 0 << 10 << true << QPointF(8, 78) << QSizeF(526, 328) << 10;
        QTest::newRow("at the right edge")
            << QRectF(840, 400, 120, 110) << panel << 0 << 10 << true << QPointF(426, 78) << QSizeF(526, 328) << 10;
        // The margins leave 284 of width, so two columns fit and the plate is 226 wide. A panel
        // narrower than a card still gets one column; its plate of 126 starts at the left margin
        // and runs past the right edge of the panel.
        QTest::newRow("narrow panel") << QRectF(90, 400, 120, 110) << QSizeF(300, 640) << 0 << 10 << true
                                      << QPointF(37, 48) << QSizeF(226, 358) << 4;
        QTest::newRow("panel narrower than a card") << QRectF(0, 400, 100, 110) << QSizeF(100, 640) << 0 << 10 << true
                                                    << QPointF(8, 48) << QSizeF(126, 358) << 2;
        QTest::newRow("drawers and files")
            << QRectF(400, 500, 120, 110) << panel << 3 << 10 << true << QPointF(121, 148) << QSizeF(678, 358) << 8;
    }

    void layout()
    {
        QFETCH(QRectF, tile);
        QFETCH(QSizeF, bounds);
        QFETCH(int, subfolders);
        QFETCH(int, files);
        QFETCH(bool, isAbove);
        QFETCH(QPointF, origin);
        QFETCH(QSizeF, size);
        QFETCH(int, shownFiles);
        const SpreadPlan::Layout layout = SpreadPlan::layout(tile, bounds, contentsWith(subfolders, files));
        QCOMPARE(layout.isAbove, isAbove);
        QCOMPARE(layout.origin, origin);
        QCOMPARE(layout.size, size);
        QCOMPARE(layout.files, shownFiles);
        // Ties the stages together: the size stored in the layout must be the one its own plan
        // yields, also after planning again.
        QCOMPARE(layout.size, SpreadPlan::size(layout.plan()));
        QCOMPARE(layout.mouth, QRectF(tile.center().x() - 31, tile.top() + 8, 62, 52));
        // The point lies on the tile's vertical centre line, 20.8 into a mouth 52 high, which is
        // two fifths of the way down.
        QCOMPARE(layout.mouthPoint, QPointF(tile.center().x(), tile.top() + 8 + 20.8));
        QVERIFY(layout.origin.x() >= 8 && layout.origin.y() >= 8);
    }

    void targetsDrawersTopToBottomThenFilesByRow()
    {
        const SpreadContents contents = contentsWith(3, 5);
        // The three numbers are drawers, columns and files, in that order. Drawers come out in
        // reverse, rearmost first, so the order of the targets runs from top to bottom as seen.
        const QList<SpreadTarget> targets = SpreadPlan::spreadTargets(contents.subfolders, contents.files, 3, 3, 5);
        const QList<SpreadTarget> expected = {
            { contents.subfolders.at(2).url, true, QRectF(16, 16, 230, 31) },
            { contents.subfolders.at(1).url, true, QRectF(16, 47, 230, 31) },
            // The newest subfolder is the front drawer, at the bottom and full height.
            { contents.subfolders.at(0).url, true, QRectF(16, 78, 230, 54) },
            { contents.files.at(0).url, false, QRectF(268, 16, 94, 144) },
            { contents.files.at(1).url, false, QRectF(368, 16, 94, 144) },
            { contents.files.at(2).url, false, QRectF(468, 16, 94, 144) },
            { contents.files.at(3).url, false, QRectF(268, 168, 94, 144) },
            { contents.files.at(4).url, false, QRectF(368, 168, 94, 144) },
        };
        QCOMPARE(targets, expected);
        // The frames are where the view draws the items.
        QCOMPARE(SpreadPlan::drawerRect(0, 3), QRectF(16, 78, 230, 54));
        // Only the corner is compared for a rear drawer, because its target is cut to the 31 above
        // the next drawer so that targets do not overlap.
        QCOMPARE(SpreadPlan::drawerRect(2, 3).topLeft(), targets.at(0).frame.topLeft());
        for (int k = 0; k < 5; ++k)
            QCOMPARE(SpreadPlan::cardRect(k, 3, 3), targets.at(3 + k).frame);
    }

    void targetsOfShownItemsOnly()
    {
        const SpreadContents contents = contentsWith(3, 4);
        // Two drawers of three subfolders, no columns given: one column of cards from the left pad.
        QList<SpreadTarget> targets = SpreadPlan::spreadTargets(contents.subfolders, contents.files, 2, 0, 2);
        // With two drawers the third subfolder has no target, and the front drawer moves up to 16
        // + 31 = 47. Zero columns count as one, so the second file lies under the first at 16 +
        // 144 + 8 = 168.
        QCOMPARE(targets.size(), 4);
        QCOMPARE(targets.at(0).url, contents.subfolders.at(1).url);
        QCOMPARE(targets.at(1), (SpreadTarget { contents.subfolders.at(0).url, true, QRectF(16, 47, 230, 54) }));
        QCOMPARE(targets.at(3).frame, QRectF(268, 168, 94, 144));

        // No drawers: cards start at the padding.
        targets = SpreadPlan::spreadTargets({}, contents.files, 0, 5, 4);
        QCOMPARE(targets.size(), 4);
        QCOMPARE(targets.first(), (SpreadTarget { contents.files.at(0).url, false, QRectF(16, 16, 94, 144) }));
        QCOMPARE(targets.last().frame, QRectF(316, 16, 94, 144));

        // A plan larger than what was loaded never reads past it.
        QCOMPARE(SpreadPlan::spreadTargets(contents.subfolders, contents.files, 9, 4, 9).size(), 7);
        // Nothing loaded and nothing planned gives an empty list, with zero columns again doing no
        // harm.
        QVERIFY(SpreadPlan::spreadTargets({}, {}, 0, 0, 0).isEmpty());
    }

    void footer()
    {
        // 13 subfolders (12 loaded) and 2 files, all 12 drawers and both files shown: 1 more.
        const SpreadContents contents = contentsWith(12, 2, 13, 2);
        const SpreadPlan::Plan plan = SpreadPlan::plan(contents, QSizeF(2000, unbounded));
        QVERIFY(plan.hasMore);
        // Counted from the totals, not from the loaded lists: 13 + 2 held, less 12 + 2 shown,
        // leaves 1.
        QCOMPARE(SpreadPlan::moreCount(contents, plan), 1);
        const QSizeF plate = SpreadPlan::size(plan);
        // A row ending 4 above the plate's bottom edge, as wide as the plate.
        QCOMPARE(SpreadPlan::footerRect(plate), QRectF(0, plate.height() - 34, plate.width(), 30));
        // Everything shown: no footer and nothing more.
        const SpreadContents all = contentsWith(2, 3);
        const SpreadPlan::Plan full = SpreadPlan::plan(all, QSizeF(2000, unbounded));
        QVERIFY(!full.hasMore);
        QCOMPARE(SpreadPlan::moreCount(all, full), 0);
    }
};

// Runs without an application object, which is enough as long as the tests here only calculate and
// need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestSpreadPlan)
#include "tst_SpreadPlan.moc"
