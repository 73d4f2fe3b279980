// The theme board: columns from the width and when the library is told, cards numbered row by
// row, where "New Theme" shows, and the column ends registered where drops are measured.
#include "kit/Palette.h"
#include "model/AnimationContext.h"
#include "support/ModelFixture.h"
#include "panel/ColumnEndDropZone.h"
#include "kit/PanelButton.h"
#include "panel/ColumnEndZones.h"
#include "panel/ThemeColumnsView.h"
#include "support/ModelStaging.h"
#include "tiles/FolderTileView.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <memory>

namespace {

// A model with a board on it, and the zones object in which the board's column ends are
// registered. `space` is the common parent, and the registered frames are in its coordinates.
struct BoardFixture : ModelFixture {
    // The panel root stands in as the space the zones register in.
    std::unique_ptr<QWidget> space = std::make_unique<QWidget>();
    // Made from `space`, so it has to be declared after it.
    ColumnEndZones* columnEnds = new ColumnEndZones(space.get());
    ThemeColumnsView* board = nullptr;

    BoardFixture()
    {
        store->setHasCompletedOnboarding(true);
        space->resize(1200, 900);
    }
    ~BoardFixture()
    {
        // Takes the board and the zones object with it while the model and the store, which belong
        // to the base, are still alive.
        space.reset();
    }

    // The board gets no glider here; the test of gliding makes its own. With `show` false the
    // board can be looked at before it has been laid out.
    ThemeColumnsView* makeBoard(bool show = true)
    {
        board = new ThemeColumnsView(model.get(), nullptr, columnEnds, space.get());
        // Off the origin, so that a frame registered in the board's coordinates instead of the
        // space's would be noticed.
        board->move(20, 30);
        if (show)
            space->show();
        return board;
    }
    // Resizes twice. The first width can change the number of columns, the board rebuilds in the
    // turn of the event loop that follows, and the height for the same width may then be another.
    void setWidth(int width)
    {
        board->resize(width, board->heightForWidth(width));
        QCoreApplication::processEvents();
        board->resize(width, board->heightForWidth(width));
    }
    // Adds a theme with `folders` folders, named "Work0", "Work1" and so on. Without a column the
    // theme is stored as not yet placed.
    Theme theme(const QString& name, std::optional<qint64> column, int folders = 0)
    {
        const Theme made = store->addTheme(name, QStringLiteral("folder.fill"), ThemeTint::Blue, false, column);
        for (int i = 0; i < folders; ++i)
            keep(name + QString::number(i), made.id);
        return made;
    }
};

} // namespace

class TestThemeColumns : public QObject {
    Q_OBJECT

private slots:
    void columnsFromTheWidth_data()
    {
        // The first column needs 236 and a further one 250 more, so the steps are at 486, 736 and
        // 986. The rows stand on both sides of the first two. Widths that are no use as a width
        // still give one column, never zero.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("0") << 0.0 << 1;
        QTest::newRow("negative") << -50.0 << 1;
        QTest::newRow("not a number") << qQNaN() << 1;
        QTest::newRow("infinite") << qInf() << 1;
        QTest::newRow("235") << 235.0 << 1;
        QTest::newRow("485") << 485.0 << 1;
        QTest::newRow("486") << 486.0 << 2;
        QTest::newRow("735") << 735.0 << 2;
        QTest::newRow("736") << 736.0 << 3;
        QTest::newRow("986") << 986.0 << 4;
    }
    void columnsFromTheWidth()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(ThemeColumnsView::columnCount(width), columns);
    }

    void theLibraryHearsOnlyOfMeasuredWidths()
    {
        BoardFixture f;
        // A count that none of the widths below gives, so that any write to the library shows.
        f.store->setColumnCount(4);
        f.theme(QStringLiteral("Work"), std::nullopt);
        f.makeBoard(false);
        // Not laid out yet: no width is assumed and the library keeps its columns.
        QCOMPARE(f.board->measuredWidth(), std::nullopt);
        QCOMPARE(f.store->columnCount(), 4);
        f.space->show();
        // 560 is past 486 and short of 736, which makes two columns.
        f.setWidth(560);
        QCOMPARE(f.store->columnCount(), 2);
        QCOMPARE(f.board->shownColumns(), 2);
        f.setWidth(485);
        QCOMPARE(f.store->columnCount(), 1);
        f.setWidth(486);
        QCOMPARE(f.store->columnCount(), 2);
        f.setWidth(736);
        QCOMPARE(f.store->columnCount(), 3);
        // Squeezed below 236 for a moment: the count it would give is not passed on.
        f.setWidth(200);
        QCOMPARE(f.store->columnCount(), 3);
        // The board does know its width; it is just the library that is not told.
        QCOMPARE(f.board->measuredWidth(), std::optional<qreal>(200));
        // Back at a real width, the library follows again.
        f.setWidth(400);
        QCOMPARE(f.store->columnCount(), 1);
    }

    void aNarrowFirstWidthWritesNothing()
    {
        BoardFixture f;
        f.theme(QStringLiteral("Work"), 2);
        f.makeBoard();
        // Would make one column, and Work, in column 2, would have to move for a width that does
        // not last.
        f.setWidth(200);
        QCOMPARE(f.store->columnCount(), 3);
        QCOMPARE(f.store->theme(f.store->themes().first().id)->column, std::optional<qint64>(2));
    }

    void themesWithoutAColumnArePlaced()
    {
        BoardFixture f;
        // Starts with one column, so the layout below raises the count to three while both themes
        // still lack a column.
        f.store->setColumnCount(1);
        const Theme a = f.theme(QStringLiteral("A"), std::nullopt);
        const Theme b = f.theme(QStringLiteral("B"), std::nullopt);
        f.makeBoard();
        f.setWidth(736);
        // Which column they get is left open; what matters is that the choice is stored in the
        // library and not just shown.
        QVERIFY(f.store->theme(a.id)->column.has_value());
        QVERIFY(f.store->theme(b.id)->column.has_value());
    }

    void cardsAreNumberedRowByRow()
    {
        BoardFixture f;
        QList<QUuid> first;
        // Five cards in column 0 and one in each of the others, so that the numbering has to skip
        // the empty places.
        for (int i = 0; i < 5; ++i)
            first.append(f.theme(QStringLiteral("First %1").arg(i), 0).id);
        const Theme second = f.theme(QStringLiteral("Second"), 1);
        const Theme third = f.theme(QStringLiteral("Third"), 2);
        f.makeBoard();
        f.setWidth(800);
        QCOMPARE(f.board->shownColumns(), 3);
        QHash<QUuid, ThemeColumnsView::Placement> placed;
        for (const ThemeColumnsView::Placement& p : f.board->placements()) {
            placed.insert(p.themeID, p);
            // Position times columns plus column. The fifth card of column 0 has 4 * 3 + 0 = 12,
            // though only seven cards exist.
            QCOMPARE(p.index, ThemeColumnsView::cardIndex(p.position, p.column, 3));
        }
        QCOMPARE(placed.value(first[0]).index, 0);
        QCOMPARE(placed.value(second.id).index, 1);
        QCOMPARE(placed.value(third.id).index, 2);
        QCOMPARE(placed.value(first[1]).index, 3);
        QCOMPARE(placed.value(first[4]).index, 12);
        // One under the other in their column, columns side by side.
        QVERIFY(placed.value(first[1]).frame.top() > placed.value(first[0]).frame.bottom());
        QVERIFY(placed.value(second.id).frame.left() > placed.value(first[0]).frame.right());
        QCOMPARE(placed.value(second.id).frame.top(), placed.value(first[0]).frame.top());
    }

    void theInboxIsLastInTheLastColumn()
    {
        BoardFixture f;
        f.theme(QStringLiteral("Work"), 2);
        // Kept without a theme, so it goes to the inbox; an empty inbox would take no place on the
        // board.
        f.keep(QStringLiteral("Loose"));
        f.makeBoard();
        f.setWidth(800);
        const ThemeColumnsView::Placement last = f.board->placements().last();
        // Work is at position 0 of column 2 and the inbox follows at 1, although columns 0 and 1
        // are empty.
        QCOMPARE(last.themeID, Theme::inboxID());
        QCOMPARE(last.column, 2);
        QCOMPARE(last.position, 1);
    }

    void whereNewThemeShows_data()
    {
        // Read as a set of words: the test starts a drag for each word it finds in the text, so
        // "theme+outside" starts two.
        QTest::addColumn<QString>("drag");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<int>("buttonHeight");
        // The height kept free below the button. The minimum height of an end is the sum: 44 + 10
        // = 54 at rest, 88 + 90 = 178 with both kinds of drag, and the filler alone where there is
        // no button.
        QTest::addColumn<int>("filler");
        QTest::newRow("nothing dragged") << "" << QList<bool> { false, false, true } << 44 << 10;
        QTest::newRow("a folder tile") << "folder" << QList<bool> { true, true, true } << 88 << 10;
        QTest::newRow("folders from outside") << "outside" << QList<bool> { true, true, true } << 88 << 10;
        QTest::newRow("a theme card") << "theme" << QList<bool> { false, false, false } << 0 << 90;
        QTest::newRow("a theme card while folders arrive")
            << "theme+outside" << QList<bool> { true, true, true } << 88 << 90;
    }
    void whereNewThemeShows()
    {
        QFETCH(QString, drag);
        QFETCH(QList<bool>, shown);
        QFETCH(int, buttonHeight);
        QFETCH(int, filler);
        BoardFixture f;
        // Column 2 is the emptiest; the inbox would count in it, but it is empty.
        const Theme work = f.theme(QStringLiteral("Work"), 0, 3);
        f.theme(QStringLiteral("Home"), 1, 3);
        f.makeBoard();
        f.setWidth(800);
        if (drag.contains(QLatin1String("folder")))
            f.model->dropController().startFolderDrag(f.store->folders().first().id);
        if (drag.contains(QLatin1String("outside")))
            ModelStaging::setIsReceivingFolders(*f.model, true);
        if (drag.contains(QLatin1String("theme")))
            f.model->dropController().startThemeDrag(work.id);
        const QList<ColumnEndDropZone*> zones = f.board->zones();
        // 800 is past 736 and short of 986.
        QCOMPARE(zones.size(), 3);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(zones[c]->showsNewTheme(), shown[c]);
            // The height is asked just where the button shows; elsewhere it counts as 0 in the sum
            // below.
            if (shown[c])
                QCOMPARE(zones[c]->button()->sizeHint().height(), buttonHeight);
            QCOMPARE(zones[c]->minimumHeight(), (shown[c] ? buttonHeight : 0) + filler);
            // Every end reaches the bottom of the board.
            QCOMPARE(zones[c]->geometry().bottom(), zones[0]->geometry().bottom());
        }
    }

    void theInboxCountsInTheLastColumn()
    {
        BoardFixture f;
        f.theme(QStringLiteral("Work"), 0, 1);
        f.theme(QStringLiteral("Home"), 1, 1);
        // Nine loose folders make column 2 the longest. Columns 0 and 1 are equally full, and the
        // left one gets the button.
        for (int i = 0; i < 9; ++i)
            f.keep(QStringLiteral("Loose %1").arg(i));
        f.makeBoard();
        f.setWidth(800);
        QList<bool> shown;
        for (ColumnEndDropZone* zone : f.board->zones())
            shown.append(zone->showsNewTheme());
        QCOMPARE(shown, (QList<bool> { true, false, false }));
    }

    void theTargetedEndIsOutlined()
    {
        BoardFixture f;
        const Theme work = f.theme(QStringLiteral("Work"), 0);
        f.makeBoard();
        f.setWidth(800);
        ModelStaging::setIsReceivingFolders(*f.model, true);
        // The target is set directly and stays at column 1 while the kind of drag changes below.
        ModelStaging::setColumnDropTarget(*f.model, 1);
        const QList<ColumnEndDropZone*> zones = f.board->zones();
        QVERIFY(zones[1]->isTargeted());
        QVERIFY(zones[1]->button()->isTargeted());
        QVERIFY(!zones[0]->button()->isTargeted());
        QCOMPARE(zones[1]->button()->outlineColor(), Palette::accent());
        // The arriving folders must end first: as long as they are there the button shows even
        // during the drag of a card.
        ModelStaging::setIsReceivingFolders(*f.model, false);
        f.model->dropController().startThemeDrag(work.id);
        // A theme card over the end: the zone itself is the target, the button is gone.
        QVERIFY(!zones[1]->button()->isTargeted());
        QVERIFY(zones[1]->isTargeted());
    }

    void aClickOnNewThemeOpensTheEditorOnANewTheme()
    {
        BoardFixture f;
        f.theme(QStringLiteral("Work"), 0, 2);
        f.makeBoard();
        f.setWidth(800);
        // Columns 1 and 2 are both empty and the first of them has the button, so the new theme is
        // expected in column 1.
        ColumnEndDropZone* zone = f.board->zones().at(1);
        QVERIFY(zone->showsNewTheme());
        zone->button()->click();
        QCOMPARE(f.store->themes().size(), 2);
        // The click made the theme and opened the editor on it, so the edited theme is also the
        // way to find it in the store.
        const std::optional<QUuid> made = f.model->editingThemeID();
        QVERIFY(made);
        QCOMPARE(f.store->theme(made)->column, std::optional<qint64>(1));
    }

    void aFolderMovedInAnAnimationGlidesToItsNewCard()
    {
        // The board rebuilds once per turn, after the change; the tile must still glide.
        BoardFixture f;
        const Theme from = f.theme(QStringLiteral("From"), 0, 3);
        const Theme to = f.theme(QStringLiteral("To"), 1, 1);
        auto* glider = new TileGlider(f.space.get());
        // Made here and not with makeBoard(), which passes no glider.
        f.board = new ThemeColumnsView(f.model.get(), glider, f.columnEnds, f.space.get());
        f.space->show();
        f.setWidth(800);
        QVERIFY(QTest::qWaitForWindowExposed(f.space.get()));
        const FolderItem moved = f.store->folders(from.id).first();
        {
            // The context is gone at the closing brace, before the board rebuilds. The animation
            // has to be remembered from the time of the change, or the tile would jump.
            AnimationContext animation(Spring { 0.5, 0.8 });
            f.model->moveFolderToTheme(moved.id, to.id);
        }
        // The glider knows tiles by the folder's path. The glide starts in a later turn of the
        // event loop, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(glider->isGliding(moved.path), 2000);
    }

    // A board of thousands of folders in the panel's scroll area builds the tiles in sight and
    // a margin around it, more as it scrolls, and lets go of those left far behind; the
    // keyboard's selection scrolls a tile out of sight in, which is then built.
    void aLargeBoardBuildsOnlyTheTilesInSight()
    {
        BoardFixture f;
        const Theme small = f.theme(QStringLiteral("Small"), 0, 3);
        const Theme big = f.store->addTheme(QStringLiteral("Big"), QStringLiteral("folder.fill"), ThemeTint::Blue, false, 1);
        // setFolders() gets the whole library, so the three folders of Small are taken along.
        QList<FolderItem> library = f.store->folders();
        for (int i = 0; i < 3000; ++i) {
            // Made without files on disk; the board needs just the items.
            FolderItem item = FolderItem::make(QStringLiteral("/nowhere/Folder %1").arg(i));
            item.themeID = big.id;
            library.append(item);
        }
        f.store->setFolders(library);
        const QList<FolderItem> bigFolders = f.store->folders(big.id);

        // Declared after the fixture and so destroyed before it: the board inside uses the
        // fixture's model.
        QScrollArea scroll;
        scroll.setFrameShape(QFrame::NoFrame);
        scroll.setWidgetResizable(true);
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.resize(760, 600);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        // Puts the board 40 below the top of the content, so that what is in sight has to be
        // worked out in the board's own coordinates.
        stack->setContentsMargins(0, 40, 0, 0);
        auto* board = new ThemeColumnsView(f.model.get(), nullptr, f.columnEnds, content);
        stack->addWidget(board);
        scroll.setWidget(content);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QCoreApplication::processEvents();
        // 3000 folders at three a row are 1000 rows, so the height counts all of them, built or
        // not. Without that the scroll bar would change its range as tiles come and go.
        QVERIFY(board->height() > 100000);

        // Searches again at each call, so it sees the tiles as they are after a scroll.
        const auto built = [&] { return board->findChildren<FolderTileView*>(); };
        const auto inReach = [&] {
            const QRect shown(board->mapFrom(scroll.viewport(), QPoint(0, 0)), scroll.viewport()->size());
            // Twice the margin above and below what is in sight, since tiles are not dropped the
            // moment they leave the margin.
            const QRect reach = shown.adjusted(0, -2 * (ThemeColumnsView::kSightMargin + ThemeCardView::kSightSlack), 0,
                2 * (ThemeColumnsView::kSightMargin + ThemeCardView::kSightSlack));
            for (FolderTileView* tile : built()) {
                if (!reach.intersects(QRect(tile->mapTo(board, QPoint(0, 0)), tile->size())))
                    return false;
            }
            return true;
        };
        const auto tileOf = [&](const FolderItem& folder) {
            // Null both when the card is missing and when the folder has no tile at the moment.
            auto* card = static_cast<ThemeCardView*>(board->card(big.id));
            return card ? card->tile(folder.id) : nullptr;
        };
        // 760 wide: three columns, three tiles a row.
        QVERIFY(!built().isEmpty());
        // Out of 3003 folders. The bound is loose on purpose; it tells a windowed board from one
        // that builds everything.
        QVERIFY(built().size() < 80);
        QVERIFY(inReach());
        QVERIFY(tileOf(bigFolders.first()));
        // Folder 300 is in row 100, far below the viewport and its margin.
        QVERIFY(!tileOf(bigFolders.at(300)));
        QVERIFY(static_cast<ThemeCardView*>(board->card(small.id))->tiles().size() == 3);

        // Scrolled to the middle: the tiles there, and none of the top.
        scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        QVERIFY(built().size() < 80);
        QVERIFY(inReach());
        QVERIFY(!tileOf(bigFolders.first()));
        // Half of the scroll range is about row 500 of 1000, where folder 1500 stands.
        QVERIFY(tileOf(bigFolders.at(1500)));

        // The keyboard walks back from the first folder to the last one, far below.
        scroll.verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        f.model->setSelection(f.store->folders(small.id).first().id);
        // One step back from the first folder wraps round to the last one, in the card of Big.
        f.model->moveSelection(-1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(bigFolders.last().id));
        // The scrolling and the building of the tile have happened after this turn; the tile is
        // looked up only then.
        QCoreApplication::processEvents();
        FolderTileView* last = tileOf(bigFolders.last());
        QVERIFY(last);
        // In the viewport's coordinates. The tile must be in sight as a whole, not just touch the
        // edge.
        const QRect where(last->mapTo(scroll.viewport(), QPoint(0, 0)), last->size());
        QVERIFY2(scroll.viewport()->rect().contains(where), qPrintable(QStringLiteral("%1, %2").arg(where.y()).arg(where.height())));
        QVERIFY(last->isVisible());
        QVERIFY(built().size() < 80);
        QVERIFY(inReach());
    }

    void columnEndsAreRegisteredInTheSpace()
    {
        BoardFixture f;
        f.theme(QStringLiteral("Work"), 0, 4);
        f.makeBoard();
        f.setWidth(800);
        const QList<ColumnEndDropZone*> zones = f.board->zones();
        QCOMPARE(f.columnEnds->zones().size(), 3);
        for (ColumnEndDropZone* zone : zones) {
            // The token ties a zone widget to its entry, so the entry is found whatever order they
            // are kept in.
            const ColumnEndZones::Zone end = f.columnEnds->zones().value(zone->token());
            QCOMPARE(end.column, qint64(zone->column()));
            // In the coordinates of the space: the board's offset of (20, 30) is part of it.
            QCOMPARE(end.frame, QRectF(QPointF(zone->mapTo(f.space.get(), QPoint(0, 0))), QSizeF(zone->size())));
        }
        // The board moves (a scroll): every frame follows.
        f.board->move(20, -100);
        const ColumnEndZones::Zone moved = f.columnEnds->zones().value(zones[0]->token());
        QCOMPARE(moved.frame.topLeft(), QPointF(zones[0]->mapTo(f.space.get(), QPoint(0, 0))));
        // The viewport is given before a point is looked up; here it is the whole space, 1200 by
        // 900.
        f.columnEnds->setViewport(QRectF(0, 0, 1200, 900));
        QCOMPARE(f.columnEnds->column(moved.frame.center(), f.store->columnCount()), std::optional<qint64>(0));

        // Fewer columns: the zones that went took their entries with them.
        f.setWidth(485);
        QCOMPARE(f.board->zones().size(), 1);
        QCOMPARE(f.columnEnds->zones().size(), 1);
        // Hidden (a search shows its results): nothing to drop on.
        f.board->hide();
        QVERIFY(f.columnEnds->zones().isEmpty());
        // The entry comes back with the showing alone, without a new layout from the test.
        f.board->show();
        QCOMPARE(f.columnEnds->zones().size(), 1);
        // Deleting the board takes it out of its parent, so the fixture does not delete it again.
        // The entries must go with it, or a drop could be measured against a zone that no longer
        // exists.
        delete f.board;
        QVERIFY(f.columnEnds->zones().isEmpty());
    }
};

QTEST_MAIN(TestThemeColumns)
#include "tst_ThemeColumns.moc"
