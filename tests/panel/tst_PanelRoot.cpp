// The panel root: what the main area shows, the header and footer, the banners during a
// search, the overlays over the panel, the overflow reported to the panel window and the fade
// at the bottom of the scroll view.
#include "PanelViewFixture.h"
#include "insights/SpreadContents.h"
#include "panel/AliasSuggestionBanner.h"
#include "panel/SortUndoBanner.h"
#include "panel/SuggestionsRow.h"
#include "support/ModelFixture.h"
#include "kit/Appearance.h"
#include "kit/PanelButton.h"
#include "panel/ColumnEndDropZone.h"
#include "panel/ColumnEndZones.h"
#include "panel/DropHighlight.h"
#include "panel/EmptyStateView.h"
#include "panel/GettingStartedBanner.h"
#include "panel/OnboardingView.h"
#include "panel/PanelFooter.h"
#include "panel/PanelHeader.h"
#include "panel/PanelRootView.h"
#include "panel/PanelStyle.h"
#include "panel/SearchResultsView.h"
#include "panel/ThemeColumnsView.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/AuroraBackground.h"
#include "tiles/FolderSpread.h"
#include "tiles/FolderTileView.h"
#include "tiles/HomonymLabel.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/ThemeCardView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// Holds one panel root over the fixture's model, together with the overflow values it reported. A
// test fills the store first, calls make() to build and show the root, then changes the model and
// calls settle() where a check depends on finished layouts or a fresh scroll measurement. The
// reference from make() is good only as long as the fixture, which owns the root.
struct RootFixture : ModelFixture {
    std::unique_ptr<PanelRootView> root;
    // The values passed to the model's overflow callback, oldest first. Tests read the last one
    // for its amount, and compare the size before and after a step to tell whether anything was
    // reported at all.
    QList<double> overflows;

    // The motion setting belongs to a singleton, so it outlives a single test. True means reduced
    // motion here; a test that wants animations has to override it again after the fixture is
    // built.
    RootFixture() { MotionPreference::instance()->setOverride(true); }
    ~RootFixture()
    {
        // The root goes while its model still exists and while motion is still reduced, so its
        // teardown runs under the same setting as the test. Only then is the shared override given
        // back.
        root.reset();
        MotionPreference::instance()->setOverride(std::nullopt);
    }

    PanelRootView& make(QSize size = { 960, 640 })
    {
        // Set before the root is built, so that values reported during construction and the first
        // layout are recorded too. The callback captures this fixture, which therefore has to
        // outlive its use.
        model->cardsOverflowChanged = [this](double overflow) { overflows.append(overflow); };
        root = std::make_unique<PanelRootView>(model.get());
        root->resize(size);
        root->show();
        settle();
        return *root;
    }
    void settle()
    {
        // Handling one layout request can post another for a parent or child, so one pass may
        // leave nested layouts unfinished. A null receiver delivers the pending requests of all
        // widgets; the fixed three rounds keep the wait bounded even if requests keep coming.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // Measured last, when the geometry has come to rest. The check lets settle() be called
        // without a root.
        if (root)
            root->measureScroll();
    }
    // Adds a theme and keeps the given number of folders in it, named after the theme and counted
    // from 0: "Work" with 2 gives "Work 0" and "Work 1". With 0 the theme stays empty.
    Theme theme(const QString& name, int folders, std::optional<qint64> column = 0)
    {
        const Theme made = store->addTheme(name, QStringLiteral("folder.fill"), ThemeTint::Blue, false, column);
        for (int i = 0; i < folders; ++i)
            keep(name + QStringLiteral(" %1").arg(i), made.id);
        return made;
    }
    // A null widget counts as not shown, so a test can ask about a view the root has not created.
    // isVisible() also needs the ancestors to be shown, so a view inside a hidden parent fails as
    // well.
    static bool shows(QWidget* widget) { return widget && !widget->isHidden() && widget->isVisible(); }
};

} // namespace

// Tests that need a panel build their own RootFixture, so models and stores are not shared between
// them; the motion override and the pointer's position are process-wide. Several rules are static
// functions of the root and are checked with plain values, some of them also through a built
// panel. QtTest pairs a slot ending in _data with the test of the same name and runs that test
// once per row.
class TestPanelRoot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { panelviews::pinFont(); }

    // The rows pin the order of the rules. Without completed onboarding a folder is enough to
    // bring up the board, while themes alone are not; once completed, either one gives the board
    // and having neither gives the empty state. The header and footer are missing just in the two
    // onboarding rows.
    void theMainArea_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("themes");
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("chrome");
        using Area = PanelRootView::MainArea;
        QTest::newRow("first launch") << false << false << false << int(Area::onboarding) << false;
        QTest::newRow("first launch, themes left") << false << false << true << int(Area::onboarding) << false;
        QTest::newRow("not completed, folders") << false << true << false << int(Area::board) << true;
        QTest::newRow("completed, folders") << true << true << true << int(Area::board) << true;
        QTest::newRow("completed, only themes") << true << false << true << int(Area::board) << true;
        QTest::newRow("completed, nothing") << true << false << false << int(Area::emptyState) << true;
    }
    void theMainArea()
    {
        QFETCH(bool, completed);
        QFETCH(bool, folders);
        QFETCH(bool, themes);
        QFETCH(int, area);
        QFETCH(bool, chrome);
        using Area = PanelRootView::MainArea;
        // The static rules are checked first, then a root built over a library in the same state,
        // so a row fails both when the rule is wrong and when the root does not apply it.
        QCOMPARE(int(PanelRootView::mainArea(completed, folders, themes)), area);
        QCOMPARE(PanelRootView::showsHeaderAndFooter(completed, folders), chrome);

        RootFixture f;
        f.store->setHasCompletedOnboarding(completed);
        if (themes)
            f.theme(QStringLiteral("Work"), 0);
        // This folder is kept without naming a theme, so the row with folders but no themes really
        // has an empty theme list.
        if (folders)
            f.keep(QStringLiteral("Loose"));
        PanelRootView& root = f.make();
        QCOMPARE(int(root.shownMainArea()), area);
        QCOMPARE(RootFixture::shows(root.header()), chrome);
        QCOMPARE(RootFixture::shows(root.footer()), chrome);
        QCOMPARE(RootFixture::shows(root.onboarding()), area == int(Area::onboarding));
        QCOMPARE(RootFixture::shows(root.scrollArea()), area == int(Area::board));
        QCOMPARE(RootFixture::shows(root.emptyState()), area == int(Area::emptyState));
    }

    void theMainAreaFollowsTheLibrary()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        PanelRootView& root = f.make();
        // A QPointer turns null when its widget is destroyed, which lets the test tell the switch
        // of the main area from the later end of the old view.
        QPointer<EmptyStateView> empty = root.emptyState();
        QVERIFY(empty);
        f.keep(QStringLiteral("Dropped"));
        // Checked without settle(): the root must have switched by the time keep() returns.
        QCOMPARE(root.shownMainArea(), PanelRootView::MainArea::board);
        // A click on "Find my folders" already on its way finds the button disarmed.
        QVERIFY(!empty || !empty->findButton()->isEnabled());
        // The old view may outlive the switch for a moment, so the check is retried while events
        // are handled.
        QTRY_VERIFY(!empty);
        QVERIFY(RootFixture::shows(root.board()));
    }

    // Two kept folders of one name, in a library as loaded at start: their tiles tell them
    // apart from the first paint, before the library changes.
    void sameNamedFoldersAreToldApartFromTheStart()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        const Theme code = f.theme(QStringLiteral("Code"), 0);
        // The two paths end in the same name and differ in the parent folder, which is what the
        // chips are expected to show. Both are kept before make(), so the root gets no later
        // library change that could bring the chips about.
        f.keep(QStringLiteral("Atlas/src"), code.id);
        f.keep(QStringLiteral("Beacon/src"), code.id);
        PanelRootView& root = f.make();
        QStringList differences;
        for (FolderTileView* tile : root.findChildren<FolderTileView*>()) {
            if (tile->folder().displayName() != QLatin1String("src"))
                continue;
            const HomonymLabel* label = tile->findChild<HomonymLabel*>();
            QVERIFY2(label, "the tile has its chip");
            differences.append(label->homonym().difference);
        }
        // Sorted so that the comparison does not depend on the order in which the tiles are found.
        differences.sort();
        QCOMPARE(differences, (QStringList { QStringLiteral("Atlas"), QStringLiteral("Beacon") }));
    }

    void aSearchShowsTheResultsAndTheAliasBannerOnly()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        const FolderItem kept = f.keep(QStringLiteral("proj_2024_final"));
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { kept.id, QStringLiteral("Projects") });
        PanelRootView& root = f.make();
        QVERIFY(RootFixture::shows(root.tourBanner()));
        QVERIFY(RootFixture::shows(root.aliasBanner()));
        QVERIFY(RootFixture::shows(root.board()));
        QVERIFY(!RootFixture::shows(root.results()));

        // The spaces around the word do not stop it from being a search; compare the query of
        // blanks alone further down.
        f.model->setQuery(QStringLiteral("  proj "));
        f.settle();
        QVERIFY(RootFixture::shows(root.results()));
        QVERIFY(RootFixture::shows(root.aliasBanner()));
        QVERIFY(!RootFixture::shows(root.tourBanner()));
        QVERIFY(!RootFixture::shows(root.sortBanner()));
        QVERIFY(!RootFixture::shows(root.board()));

        // Only spaces and tabs: no search.
        f.model->setQuery(QStringLiteral(" \t "));
        f.settle();
        QVERIFY(RootFixture::shows(root.board()));
        QVERIFY(RootFixture::shows(root.tourBanner()));
    }

    // With motion on, the alias and tour banners leave as pictures sliding to the top and the
    // new ones come in; with motion reduced they just go.
    void theBannersSlideOutAndIn()
    {
        for (const bool reduced : { false, true }) {
            RootFixture f;
            // Replaces the reduced motion set by the fixture's constructor, and does so before
            // make(), so that the root is built under the setting being tested.
            MotionPreference::instance()->setOverride(reduced);
            f.store->setHasCompletedOnboarding(true);
            const FolderItem kept = f.keep(QStringLiteral("proj_2024_final"));
            f.model->setAliasSuggestion(AppModel::AliasSuggestion { kept.id, QStringLiteral("Projects") });
            PanelRootView& root = f.make();
            // Fetched while the alias banner exists. Once the suggestion is withdrawn
            // aliasBanner() is null, but the pictures of leaving views are still counted on this
            // parent.
            QWidget* banners = root.aliasBanner()->parentWidget();
            QCOMPARE(ViewTransitions::leavingCount(banners), 0);

            f.model->setAliasSuggestion(std::nullopt);
            f.settle();
            QVERIFY(!root.aliasBanner());
            QCOMPARE(ViewTransitions::leavingCount(banners), reduced ? 0 : 1);

            // The search begins while the alias banner's picture is still sliding, so with motion
            // on that one stays in the count: 1 already leaving, plus the tour banner and the
            // board, makes 3. With motion reduced the alias banner left no picture, and the
            // board's fade alone makes 1.
            f.model->setQuery(QStringLiteral("proj"));
            f.settle();
            // The banner itself is hidden at once; what may still be seen moving is its picture.
            QVERIFY(!RootFixture::shows(root.tourBanner()));
            // The two banners slide out; the board fades out under the results, motion reduced or not.
            QCOMPARE(ViewTransitions::leavingCount(banners), reduced ? 1 : 3);

            f.model->setQuery(QString());
            f.settle();
            QVERIFY(RootFixture::shows(root.tourBanner()));
            QCOMPARE(ViewTransitions::isEntering(root.tourBanner()), !reduced);
        }
    }

    // Nothing inside the panel fills its background: the glass and the aurora show through the
    // board (QScrollArea::setWidget() turns filling on, which painted the board black without
    // a compositor).
    void theBoardShowsTheGlassThrough()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 3);
        PanelRootView& root = f.make();
        const QList<QScrollArea*> scrolls = root.findChildren<QScrollArea*>();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!scrolls.isEmpty());
        for (QScrollArea* scroll : scrolls) {
            QVERIFY(!scroll->viewport()->autoFillBackground());
            QVERIFY(scroll->widget());
            QVERIFY(!scroll->widget()->autoFillBackground());
        }
    }

    void theOverflowIsNotReportedDuringASearch()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 3);
        PanelRootView& root = f.make();
        QVERIFY(!f.overflows.isEmpty());
        // The content is shorter than the view: a negative overflow.
        QVERIFY(f.overflows.last() < 0);
        // The last value reported and the root's own measurement must agree. The root's is
        // optional, so the reported one is wrapped to give QCOMPARE two equal types.
        QCOMPARE(std::optional<double>(f.overflows.last()), root.measuredOverflow());

        f.model->setQuery(QStringLiteral("Work"));
        f.settle();
        // Counted after the search has settled, so that a report made on the way into it does not
        // disturb the comparison.
        const qsizetype reported = f.overflows.size();
        // The names contain the query, so the new folders belong to the search as well as to the
        // board. Together with the first 3 they make 43 in one theme, enough to outgrow the panel
        // and turn the negative overflow positive once the search ends.
        for (int i = 0; i < 40; ++i)
            f.keep(QStringLiteral("Work more %1").arg(i), f.store->themes().first().id);
        f.settle();
        QCOMPARE(f.overflows.size(), reported);

        // The search over, the next change is reported again.
        f.model->setQuery(QString());
        f.settle();
        QVERIFY(f.overflows.size() > reported);
        QVERIFY(f.overflows.last() > 0);
        QCOMPARE(std::optional<double>(f.overflows.last()), root.measuredOverflow());
    }

    void theOverflowIsMeasuredAgainstTheScrollView()
    {
        // The first two arguments add up and the last is taken away: 500 + 6 - 400 = 106, and 300
        // + 6 - 400 = -94. Content shorter than the view keeps its negative value and is not
        // raised to 0.
        QCOMPARE(PanelRootView::overflow(500, 6, 0, 400), 106.0);
        QCOMPARE(PanelRootView::overflow(300, 6, 0, 400), -94.0);
    }

    void theFadeNeedsMoreThanTwoBelow_data()
    {
        // The column gives how far the content reaches past the visible bottom edge. The limit is
        // strict: exactly 2 does not fade and 2.5 does, and a negative distance counts as nothing
        // below.
        QTest::addColumn<double>("below");
        QTest::addColumn<bool>("fades");
        QTest::newRow("nothing below") << 0.0 << false;
        QTest::newRow("exactly 2") << 2.0 << false;
        QTest::newRow("2.5") << 2.5 << true;
        QTest::newRow("a card") << 120.0 << true;
        QTest::newRow("content shorter") << -50.0 << false;
    }
    void theFadeNeedsMoreThanTwoBelow()
    {
        QFETCH(double, below);
        QFETCH(bool, fades);
        const double visibleMaxY = 600;
        // The distance becomes an absolute bottom edge: for 2.5 the content ends at 602.5 against
        // a visible edge of 600.
        QCOMPARE(PanelRootView::hasMoreBelow(visibleMaxY + below, 0, visibleMaxY), fades);
    }

    void theFadeFollowsTheScroll()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        // Sixty folders make the board taller than the 640 of the panel, so at the start there is
        // content below the fold.
        f.theme(QStringLiteral("Work"), 60);
        PanelRootView& root = f.make();
        QVERIFY(root.hasMoreBelow());
        QCOMPARE(root.bottomFadeAmount(), 1.0);
        QScrollBar* bar = root.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // settle() measures the scroll again, so the answers below belong to the new position. At
        // the very end nothing is left below and the fade drops from 1 to 0.
        f.settle();
        QVERIFY(!root.hasMoreBelow());
        QCOMPARE(root.bottomFadeAmount(), 0.0);
    }

    void theViewportIsRecordedInTheRootsCoordinates()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 2);
        PanelRootView& root = f.make();
        QWidget* viewport = root.scrollArea()->viewport();
        QCOMPARE(root.columnEnds()->viewport(),
            QRectF(QPointF(viewport->mapTo(&root, QPoint(0, 0))), QSizeF(viewport->size())));
        // In the viewport's own coordinates its top would be 0. A top beyond 40 shows that the
        // room taken by the header is included.
        QVERIFY(root.columnEnds()->viewport().top() > 40);
        // And the column ends in the same coordinates: a point in a zone answers its column.
        QVERIFY(!root.columnEnds()->zones().isEmpty());
        for (const ColumnEndZones::Zone& end : root.columnEnds()->zones()) {
            const QPointF inside = end.frame.topLeft() + QPointF(5, 5);
            // A column end scrolled out of view is skipped, since only points inside the viewport
            // are asked about here.
            if (root.columnEnds()->viewport().contains(inside))
                QCOMPARE(
                    root.columnEnds()->column(inside, f.store->columnCount()), std::optional<qint64>(end.column));
        }
    }

    void theAuroraTakesTheFirstFourThemes()
    {
        QList<Theme> themes;
        // Paired by position with the orders below: Red 4, Green 1, Orange 3, Mint 1, Brown 0.
        // Sorted by order that gives Brown, Green, Mint, Orange, Red, and the fifth, Red, falls
        // away. Green and Mint share order 1 and keep their places in the list, so the sort has to
        // be stable.
        const QList<ThemeTint> tints
            = { ThemeTint::Red, ThemeTint::Green, ThemeTint::Orange, ThemeTint::Mint, ThemeTint::Brown };
        const QList<int> orders = { 4, 1, 3, 1, 0 };
        for (int i = 0; i < tints.size(); ++i) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.tint = tints[i];
            theme.order = orders[i];
            themes.append(theme);
        }
        const QList<QColor> expected = { Appearance::tintColor(ThemeTint::Brown, false),
            Appearance::tintColor(ThemeTint::Green, false), Appearance::tintColor(ThemeTint::Mint, false),
            Appearance::tintColor(ThemeTint::Orange, false) };
        QCOMPARE(PanelRootView::auroraTints(themes, false), expected);
        // Without themes the aurora falls back to four system colours, taken with the same flag
        // that was passed in.
        const QList<QColor> none = { Appearance::systemColor(SystemColor::Blue, true),
            Appearance::systemColor(SystemColor::Purple, true), Appearance::systemColor(SystemColor::Teal, true),
            Appearance::systemColor(SystemColor::Pink, true) };
        QCOMPARE(PanelRootView::auroraTints({}, true), none);
    }

    void theDropHighlight_data()
    {
        // The highlight needs all three at once: something over the panel, no folder of the
        // panel's own being dragged, and no column end targeted. The two middle rows each break
        // one of the latter conditions.
        QTest::addColumn<bool>("targeted");
        QTest::addColumn<bool>("folderDragged");
        QTest::addColumn<bool>("columnTargeted");
        QTest::addColumn<bool>("shown");
        QTest::newRow("folders from outside") << true << false << false << true;
        QTest::newRow("over a column end") << true << false << true << false;
        QTest::newRow("a tile of the panel") << true << true << false << false;
        QTest::newRow("nothing over the panel") << false << false << false << false;
    }
    void theDropHighlight()
    {
        QFETCH(bool, targeted);
        QFETCH(bool, folderDragged);
        QFETCH(bool, columnTargeted);
        QFETCH(bool, shown);
        QCOMPARE(PanelRootView::showsDropHighlight(targeted, folderDragged, columnTargeted), shown);
    }

    void foldersFromOutsideLightUpThePanel()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 2);
        PanelRootView& root = f.make();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Incoming"))) });
        // The delegate is called directly, with no drag event sent, so this covers the panel's
        // reaction to an entered drag and not the delivery of the event.
        root.dropDelegate().entered({ DragReading::of(&data), QPointF(480, 120), Qt::NoModifier });
        QVERIFY(root.isDropTarget());
        QVERIFY(root.dropHighlight()->isShown());
        QCOMPARE(root.dropHighlight()->text(), QStringLiteral("Drop to add"));
        // Over a column's end the end itself answers; the highlight steps back.
        ModelStaging::setColumnDropTarget(*f.model, 0);
        QVERIFY(!root.dropHighlight()->isShown());
        // The column target is cleared before the drag leaves, so that the missing highlight at
        // the end is due to left() and not to the column rule.
        ModelStaging::setColumnDropTarget(*f.model, std::nullopt);
        root.dropDelegate().left();
        QVERIFY(!root.dropHighlight()->isShown());
    }

    void editingBlursAndStillsTheColumn()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        const Theme work = f.theme(QStringLiteral("Work"), 2);
        PanelRootView& root = f.make();
        QVERIFY(!root.isColumnInert());
        f.model->setEditingThemeID(work.id);
        // No settle() in between: the column's state and the editor have to follow the model
        // within the call that sets the ID.
        QVERIFY(root.isColumnInert());
        QVERIFY(root.editor());
        QVERIFY(root.editor()->isVisible());
        // No drop lands while the editor is open.
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Incoming"))) });
        // The same kind of drag that lights up the panel in the test before is refused here
        // because a theme is being edited.
        QVERIFY(!root.dropDelegate().validate({ DragReading::of(&data), QPointF(480, 300), Qt::NoModifier }));
        f.model->setEditingThemeID(std::nullopt);
        QVERIFY(!root.isColumnInert());
        QVERIFY(!root.editor());
        // A theme that is gone: no editor, but the column stays blurred while the ID is set.
        f.model->setEditingThemeID(QUuid::createUuid());
        QVERIFY(root.isColumnInert());
        QVERIFY(!root.editor());
        f.model->setEditingThemeID(std::nullopt);
        QVERIFY(!root.isColumnInert());
    }

    void theBusyGlow()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.keep(QStringLiteral("Loose"));
        PanelRootView& root = f.make();
        QVERIFY(!root.busyGlow()->isActive());
        // The glow has to follow the panel's rounded outline, so the two radii must stay equal.
        QCOMPARE(root.busyGlow()->cornerRadius(), PanelRootView::kCornerRadius);
        ModelStaging::setIsSorting(*f.model, true);
        QVERIFY(root.busyGlow()->isActive());
        ModelStaging::setIsSorting(*f.model, false);
        QVERIFY(!root.busyGlow()->isActive());
    }

    // The capsule lines up with the cards: 18 from the sides, 16 below the top and 10 above the
    // scroll view; the glass's shadows take no room of the layout.
    void theHeaderLinesUpWithTheCards()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 2);
        PanelRootView& root = f.make();
        PanelHeader* header = root.header();
        // The capsule is reached as the parent of the search field; putting another widget between
        // the two would make this test measure that one.
        QWidget* glass = header->searchField()->parentWidget();
        const QRect capsule(glass->mapTo(&root, QPoint(0, 0)), glass->size());
        QCOMPARE(capsule.left(), 18);
        QCOMPARE(capsule.top(), 16);
        QCOMPARE(capsule.height(), PanelHeader::kHeight);
        QWidget* viewport = root.scrollArea()->viewport();
        // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to
        // get the edge before the gap of 10 is counted.
        QCOMPARE(viewport->mapTo(&root, QPoint(0, 0)).y(), capsule.bottom() + 1 + 10);
        int right = 0;
        // Direct children only, which leaves out buttons nested deeper, such as any inside the
        // capsule. The point at x = width is one past the button's last pixel, so the rightmost
        // edge can be compared with the panel's width less 18, or 942 at 960.
        for (QAbstractButton* button : header->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            right = std::max(right, button->mapTo(&root, QPoint(button->width(), 0)).x());
        QCOMPARE(right, root.width() - 18);
        const QList<ThemeCardView*> cards = root.findChildren<ThemeCardView*>();
        QVERIFY(!cards.isEmpty());
        // The card's face, inside the bleed that its widget keeps for its shadow.
        QCOMPARE(cards.first()->mapTo(&root, QPoint(0, 0)).x() + ThemeCardView::kBleed, capsule.left());
    }

    // A spread opened by resting on a tile never stays once the pointer has left the panel, even
    // when the tile got no leave of its own; one opened from the keyboard stays, and so does a
    // resting one while the pointer is still over the panel (a menu opened over it).
    void aRestingSpreadGoesWhenThePointerLeaves()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        const FolderItem kept = f.keep(QStringLiteral("Projects"));
        PanelRootView& root = f.make();
        auto contents = std::make_shared<SpreadContents>();
        contents->fileCount = 3;
        QEvent leave(QEvent::Leave);

        // The last argument tells how the spread was opened: false for a rest of the pointer, true
        // for the keyboard.
        f.model->showSpread(kept.id, std::nullopt, contents, false);
        QVERIFY(f.model->spreading().isSpreadOut());
        QCursor::setPos(root.mapToGlobal(QPoint(100, 100)));
        // The leave event is sent while the pointer is still over the panel, as happens when a
        // menu opens. The root must therefore go by where the pointer is, and not by the event
        // alone.
        QCoreApplication::sendEvent(&root, &leave);
        QVERIFY(f.model->spreading().isSpreadOut());

        // 40 beyond the bottom right corner, clearly outside the panel.
        QCursor::setPos(root.mapToGlobal(QPoint(root.width() + 40, root.height() + 40)));
        QCoreApplication::sendEvent(&root, &leave);
        QVERIFY(!f.model->spreading().isSpreadOut());

        // The pointer is still outside from the step before, so it is the keyboard flag alone that
        // keeps this spread open.
        f.model->showSpread(kept.id, std::nullopt, contents, true);
        QCoreApplication::sendEvent(&root, &leave);
        QVERIFY(f.model->spreading().isSpreadOut());
    }

    // An open spread takes the pointer over its plate only: the tiles beside it can still be
    // pointed at, hovered and clicked, also once the themes changed or an editor came and went.
    void theSpreadLetsThePointerThroughBesideItsPlate_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("as built") << QString();
        QTest::newRow("after a theme changed") << QStringLiteral("theme");
        QTest::newRow("after the editor closed") << QStringLiteral("editor");
    }
    void theSpreadLetsThePointerThroughBesideItsPlate()
    {
        QFETCH(QString, before);
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        // One folder in each of two columns gives exactly one tile to open and one beside it.
        const Theme work = f.theme(QStringLiteral("Work"), 1, 0);
        f.theme(QStringLiteral("Home"), 1, 1);
        PanelRootView& root = f.make();
        if (before == QLatin1String("theme")) {
            f.store->renameTheme(work.id, QStringLiteral("Work Things"));
        } else if (before == QLatin1String("editor")) {
            // The editor is settled before it is closed, so its layer really is built and laid out
            // before it goes; the spread must still sit correctly among the layers afterwards.
            f.model->setEditingThemeID(work.id);
            f.settle();
            f.model->setEditingThemeID(std::nullopt);
        }
        f.settle();

        FolderTileView* opened = nullptr;
        FolderTileView* beside = nullptr;
        for (FolderTileView* tile : root.findChildren<FolderTileView*>()) {
            if (!RootFixture::shows(tile))
                continue;
            (tile->folder().themeID == work.id ? opened : beside) = tile;
        }
        QVERIFY(opened && beside);
        auto contents = std::make_shared<SpreadContents>();
        contents->fileCount = 3;
        f.model->showSpread(opened->folder().id, std::nullopt, contents, true);
        f.settle();
        QVERIFY(RootFixture::shows(root.findChild<FolderSpread*>()));

        const QPoint at = beside->mapTo(&root, beside->rect().center());
        QWidget* hit = root.childAt(at);
        // childAt() answers with the deepest child, which may be a label or another part of the
        // tile, so anything inside the tile counts as hitting it.
        QVERIFY2(hit == beside || beside->isAncestorOf(hit),
            qPrintable(QStringLiteral("the pointer lands on %1").arg(hit ? QString::fromUtf8(hit->metaObject()->className()) : QStringLiteral("nothing"))));

        // Over the plate the pointer is the spread's, also once the root laid its layers out again.
        root.resize(root.width(), root.height() + 40);
        f.settle();
        QWidget* plate = root.findChild<FolderSpread*>()->plateInput();
        QVERIFY(RootFixture::shows(plate));
        // The plate's geometry is used directly as a point of the root, which holds as long as the
        // plate's parent shares the root's coordinates.
        QCOMPARE(root.childAt(plate->geometry().center()), plate);
    }

    // Folders dragged in from another program over a column's end: every column end offers
    // "New Theme", the one under the pointer targeted. Let go, they become a new theme open in
    // the editor, and the board behind the editor is the finished one: the new card holds its
    // tiles, and the column ends offer nothing any more.
    void foldersDroppedAtAColumnEndLeaveNoHalfMadeBoard()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.theme(QStringLiteral("Work"), 2, 0);
        f.theme(QStringLiteral("Home"), 1, 1);
        PanelRootView& root = f.make();
        // The drag events below are sent by hand and press no button, so the fixture's input has
        // to report the left button as held.
        f.input->leftButtonDown = true;
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Incoming/Alpha"))),
            QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Incoming/Beta"))) });
        const QRectF viewport = root.columnEnds()->viewport();
        std::optional<ColumnEndZones::Zone> end;
        for (const ColumnEndZones::Zone& zone : root.columnEnds()->zones()) {
            // Column 1 is the one with "Home". Its end must lie at least partly in view, as the
            // drag is aimed at the visible part.
            if (zone.column == 1 && viewport.intersects(zone.frame))
                end = zone;
        }
        QVERIFY(end);
        // The centre of the visible part, not of the whole zone, so that the point is sure to lie
        // inside the viewport even when the zone runs on below it.
        const QPointF at = end->frame.intersected(viewport).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&root, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&root, &move);
        f.settle();
        QVERIFY(f.model->drag().isReceivingFolders());
        QCOMPARE(f.model->drag().columnDropTarget(), std::optional<qint64>(1));
        const QList<ColumnEndDropZone*> zones = root.findChildren<ColumnEndDropZone*>();
        // At least one for each of the two columns; fewer would let the loop pass without showing
        // that the other column offers a new theme too.
        QVERIFY(zones.size() >= 2);
        for (ColumnEndDropZone* zone : zones) {
            QVERIFY(zone->showsNewTheme());
            QCOMPARE(zone->isTargeted(), zone->column() == 1);
        }

        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&root, &drop);
        QVERIFY(drop.isAccepted());
        // The drop's work, once its event is over; then at once, as the editor's backdrop was
        // taken: no other event has been handled since.
        QCoreApplication::sendPostedEvents(&f.model->dropController(), QEvent::MetaCall);
        const std::optional<QUuid> made = f.model->editingThemeID();
        QVERIFY(made);
        QVERIFY(root.editor());
        ThemeCardView* card = nullptr;
        for (ThemeCardView* each : root.findChildren<ThemeCardView*>()) {
            if (each->theme().id == *made)
                card = each;
        }
        QVERIFY(card);
        QVERIFY(card->isVisibleTo(&root));
        // One tile each for Alpha and Beta.
        QCOMPARE(card->tiles().size(), 2);
        for (FolderTileView* tile : card->tiles()) {
            // An empty geometry would mean a tile that exists but was never given its place; the
            // next check makes sure that the place is within the card.
            QVERIFY(!tile->geometry().isEmpty());
            QVERIFY(card->rect().contains(tile->geometry()));
        }
        for (ColumnEndDropZone* zone : root.findChildren<ColumnEndDropZone*>())
            QVERIFY(!zone->foldersIncoming());
    }

    void theSearchFieldHasTheKeyboard()
    {
        RootFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.keep(QStringLiteral("Loose"));
        PanelRootView& root = f.make();
        // With the field as its focus proxy, the root passes on to it any keyboard focus it is
        // given, so typing can start a search without a click.
        QCOMPARE(root.focusProxy(), root.header()->searchField());
    }
};

QTEST_MAIN(TestPanelRoot)
#include "tst_PanelRoot.moc"
