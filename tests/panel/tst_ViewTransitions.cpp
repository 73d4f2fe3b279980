// The panel views' motion on a pinned motion clock: tiles that glide and
// come and go, banners and chips, the first-run screen's entrance, hover and check. Each runs
// only where it can be seen: hidden, or with reduced motion, every change is instant.
#include "PanelViewFixture.h"
#include "panel/SortUndoBanner.h"
#include "panel/SuggestionChip.h"
#include "panel/SuggestionsRow.h"
#include "support/HandClock.h"

#include "kit/FrameTicker.h"
#include "model/Springs.h"
#include "panel/DiskFolderTile.h"
#include "panel/OnboardingView.h"
#include "panel/PanelFooter.h"
#include "panel/SearchResultsView.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/FolderTileView.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

namespace {

// The search goes by object name and through every depth below the root, so a picture is found
// whether it hangs on the row, the banner's window or the footer. An empty list means that no
// leaving animation is still on screen.
QList<QWidget*> leavingPictures(const QWidget* root)
{
    return root->findChildren<QWidget*>(QStringLiteral("LeavingPicture"));
}

// There is one shared ticker for each frame rate, and either one running means that something is
// still asking for frames. The tests end on this check because an animation that forgets to let go
// of its ticker would keep waking the program after the motion is over.
bool framesRunning()
{
    return FrameTicker::shared(60)->isRunning() || FrameTicker::shared(30)->isRunning();
}

} // namespace

// The tests drive time by hand: a change is made, the state at time zero is checked, then the
// clock is advanced to the middle and past the end of the spring. The QTRY checks keep the event
// loop turning, since an animation may notice only on a later tick that it has ended. Values in
// the middle are checked as ranges, not as exact numbers, so a spring can be retuned a little
// without breaking them.
class tst_ViewTransitions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { panelviews::pinFont(); }
    // The override forces motion on whatever the desktop prefers; without it these tests would see
    // instant changes on a machine set to reduced motion.
    void init() { MotionPreference::instance()->setOverride(false); }
    // Both the preference and the clock are shared by the whole process. Qt Test runs this after a
    // failed test too, so a test may switch to reduced motion and return without restoring
    // anything.
    void cleanup()
    {
        MotionPreference::instance()->setOverride(std::nullopt);
        MotionClock::pin(std::nullopt);
    }

    // Children the layout moves start from where they stood and glide to their new places.
    void layoutGlide_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("glides") << false;
        QTest::newRow("motion reduced: in place at once") << true;
    }
    // The order is the contract: capture the old places, change the children, let the layout
    // settle, then glide from the captured places to the new ones.
    void layoutGlide()
    {
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        HandClock clock;
        QWidget container;
        auto* row = new QHBoxLayout(&container);
        // With no margins, boxes of 50 and gaps of 10, the three boxes stand at x = 0, 60 and 120.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        QList<QWidget*> boxes;
        for (int i = 0; i < 3; ++i) {
            auto* box = new QWidget(&container);
            box->setFixedSize(50, 50);
            row->addWidget(box);
            boxes.append(box);
        }
        // The stretch takes up the spare width, so the boxes stay packed to the left when one of
        // them goes.
        row->addStretch(1);
        container.resize(300, 50);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        LayoutGlide glide(&container);
        int moves = 0;
        connect(&glide, &LayoutGlide::moved, &container, [&] { ++moves; });
        QCOMPARE(boxes[2]->x(), 120);

        glide.capture();
        // The list now starts with the former second box, so boxes[1] below is the one that stood
        // at 120 and belongs at 60.
        delete boxes.takeFirst();
        // Activating applies the new geometry now. Left to the posted layout request, the boxes
        // would still be in their old places when glide() looks, and there would be nothing to
        // animate.
        row->activate();
        glide.glide(Springs::resultsGlide);
        if (reduced) {
            QVERIFY(!glide.isGliding());
            QCOMPARE(boxes[1]->x(), 60);
            return;
        }
        QVERIFY(glide.isGliding());
        QCOMPARE(boxes[1]->x(), 120); // still where it stood
        clock.advance(0.08);
        // Strictly between the two ends: the box has set off and has not yet arrived.
        QVERIFY(boxes[1]->x() < 120 && boxes[1]->x() > 60);
        QVERIFY(moves > 0);
        clock.advance(2);
        QTRY_VERIFY(!glide.isGliding());
        QCOMPARE(boxes[0]->x(), 0);
        QCOMPARE(boxes[1]->x(), 60);
        QTRY_VERIFY(!framesRunning());
    }

    // When the ranking changes, the local tiles glide; hidden, they are simply in place.
    void resultsGlideWhenTheRankingChanges_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("on screen") << true;
        QTest::newRow("hidden") << false;
    }
    // The hidden row never shows the view, yet it must reach the same order of tiles; only the
    // motion differs.
    void resultsGlideWhenTheRankingChanges()
    {
        QFETCH(bool, shown);
        HandClock clock;
        ModelFixture f;
        for (const char* name : { "Plans", "Photos", "Projects", "Podcasts", "Paperwork" })
            f.keep(QString::fromLatin1(name));
        SearchResultsView view(f.model.get());
        view.resize(900, 600);
        if (shown) {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        f.model->setQuery(QStringLiteral("p"));
        QCOMPARE(view.localTiles().size(), 5);
        // The first results may themselves be moving into place. That has to end first, or the
        // glide checked below could be a leftover of it.
        QTRY_VERIFY(!view.isGliding());
        // Asking for the last one by its whole name brings it first: it moves.
        FolderTileView* last = view.localTiles().last();
        const QPoint before = last->pos();
        f.model->setQuery(last->folder().displayName().toLower());
        // Comparing pointers shows that the same tile was moved to the front. A newly built tile
        // would have no old place to glide from.
        QCOMPARE(view.localTiles().first(), last);
        QCOMPARE(view.isGliding(), shown);
        if (shown) {
            // No time has passed since the query changed, so the tile is still drawn at its old
            // place although it is already first in the list.
            QCOMPARE(last->pos(), before);
            clock.advance(0.05);
            // Either coordinate will do, because the way to the first slot may lead left, up or
            // both, depending on how the tiles wrap.
            QVERIFY(last->x() < before.x() || last->y() < before.y());
            clock.advance(2);
            QTRY_VERIFY(!view.isGliding());
            QCOMPARE(last->pos(), QPoint(0, 0));
        }
        QTRY_VERIFY(!framesRunning());
    }

    // Tiles that leave the results are put aside and given to the next results.
    void localTilesAreReused()
    {
        ModelFixture f;
        for (const char* name : { "Plans", "Photos", "Projects", "Taxes", "Travel" })
            f.keep(QString::fromLatin1(name));
        SearchResultsView view(f.model.get());
        view.resize(900, 600);
        f.model->setQuery(QStringLiteral("p"));
        // These pointers are kept to tell a reused tile from a new one with the same name.
        const QList<FolderTileView*> first = view.localTiles();
        // Plans, Photos and Projects match; Taxes and Travel do not.
        QCOMPARE(first.size(), 3);
        f.model->setQuery(QString());
        QCOMPARE(view.pooledTileCount(), 3);
        // A folder that comes back gets its own tile again.
        f.model->setQuery(QStringLiteral("p"));
        // The lists are equal only if each folder has its former tile, in the same order.
        QCOMPARE(view.localTiles(), first);
        QCOMPARE(view.pooledTileCount(), 0);
        // Other folders are given the tiles put aside, showing their own names.
        f.model->setQuery(QString());
        f.model->setQuery(QStringLiteral("tax"));
        QCOMPARE(view.localTiles().size(), 1);
        FolderTileView* taxes = view.localTiles().first();
        QVERIFY(first.contains(taxes));
        QCOMPARE(taxes->folder().displayName(), QStringLiteral("Taxes"));
        // Three tiles were put aside and one was taken back for Taxes.
        QCOMPARE(view.pooledTileCount(), 2);
    }

    // The disk section fades in with its tiles; the disk tile grows on its hover spring and
    // offers keeping the folder as its second accessibility action.
    void diskSectionAndTile()
    {
        HandClock clock;
        ModelFixture f;
        f.keep(QStringLiteral("Plans"));
        // This folder exists on disk but is not kept, so it can turn up only through the disk
        // search.
        const QString planets = f.makeFolder(QStringLiteral("Planets"));
        SearchResultsView view(f.model.get());
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        f.model->setQuery(QStringLiteral("pla"));
        // The search delay runs on the fixture's scheduler, not on the motion clock, so it has to
        // be advanced separately.
        f.scheduler->advance(SearchController::diskSearchDelay);
        QTRY_VERIFY(!f.finder->subfolderRequests.isEmpty());
        // A request for subfolders comes before the search proper. It is answered with nothing, so
        // that the result below comes from the search alone.
        if (!f.finder->subfolderRequests.last().isFinished())
            f.finder->subfolderRequests.last().finish({});
        QTRY_VERIFY(!f.finder->searches.isEmpty() && !f.finder->searches.last().isFinished());
        f.finder->searches.last().finish({ QUrl::fromLocalFile(planets) });
        QTRY_VERIFY(view.isDiskSectionShown());
        DiskFolderTile* tile = view.diskTiles().first();
        // The fade is applied to the whole section, which is the tile's grandparent; another layer
        // of nesting would make this line look at the wrong widget.
        QWidget* section = tile->parentWidget()->parentWidget();
        QVERIFY(ViewTransitions::isEntering(section));
        clock.advance(2);
        QTRY_VERIFY(!ViewTransitions::isEntering(section));

        tile->hoverChanged(true);
        QVERIFY(tile->isAnimating());
        clock.advance(0.1);
        // The upper bound lies above the resting scale of 1.04 to leave room for the spring to
        // overshoot.
        QVERIFY(tile->hoverScale() > 1.0 && tile->hoverScale() < 1.06);
        clock.advance(2);
        QTRY_VERIFY(!tile->isAnimating());
        QCOMPARE(tile->hoverScale(), 1.04);
        // Switching the preference between the two hover changes shows that it is read at each
        // change, not once when the tile is made.
        MotionPreference::instance()->setOverride(true);
        tile->hoverChanged(false);
        QVERIFY(!tile->isAnimating());
        QCOMPARE(tile->hoverScale(), 1.0);

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(accessible && accessible->actionInterface());
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Planets"));
        const QStringList actions = accessible->actionInterface()->actionNames();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.last(), QStringLiteral("Keep at hand in Cubbyhold"));
        accessible->actionInterface()->doAction(actions.last());
        // The action has to reach the store, so the folder is looked for there and not in the
        // view.
        QTRY_VERIFY(std::any_of(f.store->folders().cbegin(), f.store->folders().cend(),
            [](const FolderItem& folder) { return folder.displayName() == QLatin1String("Planets"); }));
    }

    // A chip that goes leaves as a fading picture while the next one slides into its place.
    void chipLeavesAndTheOthersMakeRoom()
    {
        HandClock clock;
        ModelFixture f;
        QWidget window;
        window.resize(900, 120);
        auto* row = new SuggestionsRow(f.model.get(), &window);
        row->setGeometry(0, 0, 900, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString a = f.makeFolder("Alpha");
        const QString b = f.makeFolder("Beta");
        const QString c = f.makeFolder("Gamma");
        ModelStaging::setSuggestions(
            *f.model, { ModelFixture::candidate(a), ModelFixture::candidate(b), ModelFixture::candidate(c) });
        QTRY_COMPARE(row->chips().size(), 3);
        clock.advance(2);
        QTRY_VERIFY(!framesRunning());
        // Layout requests still waiting are delivered now, so that the position noted next is the
        // final one and a later change can only come from the dismissal.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        SuggestionsRow::Chip* gamma = row->chips().last();
        const int gammaX = gamma->x();

        // The middle chip goes, so Gamma has a gap to close on its left.
        row->dismiss(row->chips()[1]->candidate());
        QCOMPARE(row->chips().size(), 2);
        QCOMPARE(leavingPictures(row).size(), 1);
        // At time zero Gamma has not jumped, even though the layout already has one chip fewer.
        QCOMPARE(gamma->x(), gammaX);
        clock.advance(0.1);
        QVERIFY(gamma->x() < gammaX);
        clock.advance(3);
        QTRY_VERIFY(leavingPictures(row).isEmpty());
        QTRY_VERIFY(!framesRunning());
        QVERIFY(gamma->x() < gammaX);

        // Reduced motion: gone at once, nothing left behind.
        MotionPreference::instance()->setOverride(true);
        row->dismiss(row->chips().first()->candidate());
        QCOMPARE(row->chips().size(), 1);
        QVERIFY(leavingPictures(row).isEmpty());
        QVERIFY(!framesRunning());
    }

    // Keep takes the sort report away to the top, fading; the banner itself is gone at once.
    void sortReportLeavesToTheTop()
    {
        HandClock clock;
        ModelFixture f;
        f.keep("A");
        ModelStaging::setLastSort(
            *f.model, SortController::makeSortReport({ f.store->folders(), f.store->themes() }, *f.store));
        QWidget window;
        window.resize(800, 200);
        auto* banner = new SortUndoBanner(f.model.get(), &window);
        // The banner sits 80 pixels down, which leaves room above it for the picture to leave
        // through.
        banner->setGeometry(10, 80, 780, banner->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        banner->keep();
        QVERIFY(banner->isHidden());
        const QList<QWidget*> pictures = leavingPictures(&window);
        QCOMPARE(pictures.size(), 1);
        // A hidden widget keeps its geometry, so the banner's own top still serves as the
        // reference.
        QVERIFY(pictures.first()->geometry().top() < banner->geometry().top());
        // The picture is only for show and must not catch clicks meant for what lies beneath it.
        QVERIFY(pictures.first()->testAttribute(Qt::WA_TransparentForMouseEvents));
        clock.advance(2);
        QTRY_VERIFY(leavingPictures(&window).isEmpty());

        // It comes back in from the top.
        ModelStaging::setLastSort(
            *f.model, SortController::makeSortReport({ f.store->folders(), f.store->themes() }, *f.store));
        QVERIFY(!banner->isHidden());
        QVERIFY(ViewTransitions::isEntering(banner));
        clock.advance(2);
        QTRY_VERIFY(!ViewTransitions::isEntering(banner));
    }

    // The update badge grows in from nothing; on a hidden footer it is simply there.
    void updateBadgeGrowsIn()
    {
        HandClock clock;
        ModelFixture f;
        PanelFooter footer(f.model.get());
        footer.resize(960, 30);
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        f.updater->setPendingVersion(QStringLiteral("2.1"));
        QVERIFY(!footer.updateBadge()->isHidden());
        QVERIFY(ViewTransitions::isEntering(footer.updateBadge()));
        clock.advance(2);
        QTRY_VERIFY(!ViewTransitions::isEntering(footer.updateBadge()));
        f.updater->setPendingVersion(std::nullopt);
        QVERIFY(footer.updateBadge()->isHidden());
        QCOMPARE(leavingPictures(&footer).size(), 1);

        footer.hide();
        // The clock is not advanced here: hiding the footer alone has to clear a picture that is
        // still on its way out.
        QTRY_VERIFY(leavingPictures(&footer).isEmpty());
        f.updater->setPendingVersion(QStringLiteral("2.2"));
        QVERIFY(!ViewTransitions::isEntering(footer.updateBadge()));
    }

    // Each showing of the panel: the title waits 0.08 s, then springs in; hiding drops it at once.
    void onboardingTitleEntrance()
    {
        HandClock clock;
        ModelFixture f;
        // The panel is opened before the view exists, so the view must take the open state from
        // the model and cannot rely on hearing of the change.
        f.model->panelDidOpen();
        OnboardingView view(f.model.get());
        view.resize(960, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.isTitleShown());
        QCOMPARE(view.titleProgress(), 0.0);
        // 0.07 s is still inside the wait, so the spring must not have started.
        clock.advance(0.07);
        QCOMPARE(view.titleProgress(), 0.0);
        // That makes 0.32 s in all, of which 0.24 s belong to the spring.
        clock.advance(0.25);
        QVERIFY(view.titleProgress() > 0.1 && view.titleProgress() < 1);
        clock.advance(4);
        QTRY_COMPARE(view.titleProgress(), 1.0);
        // In place, the title carries no effect.
        const auto anyEffect = [&view] {
            const QList<QWidget*> all = view.findChildren<QWidget*>();
            return std::any_of(all.cbegin(), all.cend(), [](QWidget* w) { return w->graphicsEffect() != nullptr; });
        };
        QTRY_VERIFY(!anyEffect());

        f.model->panelDidClose();
        QVERIFY(!view.isTitleShown());
        QCOMPARE(view.titleProgress(), 0.0);
        f.model->panelDidOpen();
        // The wait applies again on reopening, so 0.22 s of spring are left out of these 0.3 s.
        clock.advance(0.3);
        QVERIFY(view.titleProgress() > 0.1);

        // Reduced motion: there at once.
        f.model->panelDidClose();
        MotionPreference::instance()->setOverride(true);
        f.model->panelDidOpen();
        QCOMPARE(view.titleProgress(), 1.0);
    }

    // A candidate grows while hovered; toggling tints it on the toggle's spring, bounces its
    // check and rolls the count.
    void candidateHoverToggleAndCount()
    {
        HandClock clock;
        ModelFixture f;
        OnboardingView view(f.model.get());
        view.resize(960, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        f.model->onboardingController().discoverFolders();
        QVERIFY(!f.finder->discoveries.isEmpty());
        f.finder->discoveries.last().finish(f.candidates(3));
        QTRY_COMPARE(view.tiles().size(), 3);
        // The arrival of the tiles rolls the count as well; it has to settle before the toggle's
        // own roll can be told apart.
        clock.advance(3);
        QTRY_VERIFY(!view.isCountRolling());
        CandidateTile* tile = view.tiles().first();
        QVERIFY(tile->isSelected());
        QCOMPARE(tile->selectionAmount(), 1.0);

        // The event is sent straight to the tile, so the test does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(60, 60), QPointF(60, 60), tile->mapToGlobal(QPointF(60, 60)));
        QCoreApplication::sendEvent(tile, &enter);
        clock.advance(0.08);
        QVERIFY(tile->hoverAmount() > 0 && tile->hoverAmount() < 1.2);
        clock.advance(2);
        QTRY_COMPARE(tile->hoverAmount(), 1.0);

        view.toggle(tile->candidate());
        QVERIFY(!tile->isSelected());
        // The check shrinks at the moment of the toggle, before any time passes, and springs back
        // to 1 from there.
        QVERIFY(tile->checkScale() < 1);
        QVERIFY(view.isCountRolling());
        // The text gives the new count, 3 − 1 = 2, while the digits are still rolling.
        QCOMPARE(view.countText(), QStringLiteral("2 folders selected"));
        clock.advance(0.1);
        // The spring may swing past its target of 0, hence the lower bound below zero.
        QVERIFY(tile->selectionAmount() < 1 && tile->selectionAmount() > -0.3);
        clock.advance(3);
        QTRY_VERIFY(!tile->isAnimating());
        QCOMPARE(tile->selectionAmount(), 0.0);
        QCOMPARE(tile->checkScale(), 1.0);
        QVERIFY(!view.isCountRolling());

        // Hidden: the change is there at once.
        view.hide();
        view.toggle(tile->candidate());
        // The second toggle selects the candidate again, so the amount goes from 0 to 1 without
        // the clock moving.
        QCOMPARE(tile->selectionAmount(), 1.0);
        QVERIFY(!tile->isAnimating());
        QVERIFY(!view.isCountRolling());
        QVERIFY(!framesRunning());
    }
};

QTEST_MAIN(tst_ViewTransitions)
#include "tst_ViewTransitions.moc"
