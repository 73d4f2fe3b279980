// Onboarding, the empty state and the getting-started tour on the real model, with the fake
// clock of the model fixture for the tour's timing.
#include "PanelViewFixture.h"
#include "kit/FrameTicker.h"
#include "kit/PanelButton.h"
#include "panel/EmptyStateView.h"
#include "panel/GettingStartedBanner.h"
#include "panel/OnboardingView.h"
#include "support/ModelStaging.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

namespace {

// Counts the paint events a widget and its children receive.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void answerDiscovery(ModelFixture& f, const QList<FolderDiscovery::Candidate>& found)
{
    QVERIFY(!f.finder->discoveries.isEmpty());
    f.finder->discoveries.last().finish(found);
    QVERIFY(QTest::qWaitFor([&] { return !f.model->onboarding().isDiscovering(); }, 5000));
}

} // namespace

class tst_FirstRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(panelviews::pinFont()); }
    void init() { OnboardingView::setRegisteredHotKeyProvider({}); }

    // Twelve placeholders while discovery runs, then the candidates, fourteen of them chosen.
    void skeletonsThenCandidates()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        view.resize(960, 640);
        f.model->onboardingController().discoverFolders();
        QCOMPARE(view.skeletons().size(), 12);
        QCOMPARE(view.tiles().size(), 0);
        QCOMPARE(view.countText(), QStringLiteral("0 folders selected"));
        QVERIFY(!view.addButton()->isEnabled());
        QCOMPARE(view.privacyNoteOpacity(), 0.0);

        answerDiscovery(f, f.candidates(20));
        QCOMPARE(view.skeletons().size(), 0);
        const QList<CandidateTile*> tiles = view.tiles();
        QCOMPARE(tiles.size(), 20);
        int selected = 0;
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->isSelected(), i < 14);
            selected += tiles[i]->isSelected();
        }
        QCOMPARE(selected, 14);
        // Tints by position: eleven, then blue again.
        QCOMPARE(tiles[0]->tint(), ThemeTint::Blue);
        QCOMPARE(tiles[1]->tint(), ThemeTint::Purple);
        QCOMPARE(tiles[10]->tint(), ThemeTint::Cyan);
        QCOMPARE(tiles[11]->tint(), ThemeTint::Blue);
        QCOMPARE(view.countText(), QStringLiteral("14 folders selected"));
        QVERIFY(view.addButton()->isEnabled());
        QCOMPARE(view.privacyNoteOpacity(), 1.0);
    }

    // The grid cut by the foot of its scroll view fades out there, as the board does, while more
    // candidates lie below; a grid that fits, or one scrolled to its end, is not faded.
    void gridFadesAtItsFoot_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("toTheEnd");
        QTest::addColumn<bool>("faded");
        QTest::newRow("twenty, a row cut") << 20 << false << true;
        QTest::newRow("twenty, scrolled to the end") << 20 << true << false;
        QTest::newRow("four, all seen") << 4 << false << false;
    }
    void gridFadesAtItsFoot()
    {
        QFETCH(int, found);
        QFETCH(bool, toTheEnd);
        QFETCH(bool, faded);
        ModelFixture f;
        OnboardingView view(f.model.get());
        view.resize(960, 640);
        view.show();
        f.model->onboardingController().discoverFolders();
        answerDiscovery(f, f.candidates(found));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        if (toTheEnd) {
            auto* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        QTRY_COMPARE(view.hasMoreBelow(), faded);
        QTRY_COMPARE(view.bottomFadeAmount(), faded ? 1.0 : 0.0);
    }

    // Toggling selects and deselects; with nothing selected, or while sorting, Add is off.
    void toggling()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        f.model->onboardingController().discoverFolders();
        answerDiscovery(f, f.candidates(2));
        QCOMPARE(view.countText(), QStringLiteral("2 folders selected"));
        CandidateTile* first = view.tiles().first();
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(60, 60));
        QVERIFY(!first->isSelected());
        QCOMPARE(view.countText(), QStringLiteral("1 folder selected"));
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(60, 60));
        QVERIFY(first->isSelected());
        QCOMPARE(f.feedback->haptics.size(), 2);

        ModelStaging::setIsSorting(*f.model, true);
        QVERIFY(!view.addButton()->isEnabled());
        ModelStaging::setIsSorting(*f.model, false);
        QVERIFY(view.addButton()->isEnabled());
        view.toggle(view.tiles()[0]->candidate());
        view.toggle(view.tiles()[1]->candidate());
        QVERIFY(!view.addButton()->isEnabled());
        QCOMPARE(view.privacyNoteOpacity(), 0.0);
    }

    // Ctrl+Q quits during onboarding as it does from the rest of the panel; Q alone does not.
    void controlQQuits()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        int quits = 0;
        view.quit = [&quits] { ++quits; };
        f.model->onboardingController().discoverFolders();
        answerDiscovery(f, f.candidates(3));
        QTest::keyClick(&view, Qt::Key_Q);
        QTest::keyClick(&view, Qt::Key_Q, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(quits, 0);
        QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        // From a tile that has the focus, too.
        view.tiles().first()->setFocus();
        QTest::keyClick(view.tiles().first(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 2);
    }

    // Return presses Add These Folders, only while it is enabled.
    void returnPressesAdd()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        f.model->onboardingController().discoverFolders();
        answerDiscovery(f, f.candidates(3));
        QSignalSpy pressed(view.addButton(), &QAbstractButton::clicked);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        for (CandidateTile* tile : view.tiles())
            view.toggle(tile->candidate());
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
    }

    // The keyboard tip names only a hot key in force; the subtitle follows the model's status.
    void tipsAndSubtitle()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        QCOMPARE(view.tipTexts(), QStringList({ "Click a folder to open it", "Your folders stay put" }));
        QCOMPARE(
            view.subtitleText(), QStringLiteral("Pick the folders you use the most: Cubbyhold groups them by theme."));
        QVERIFY(f.settings->hotKey().has_value());
        OnboardingView::setRegisteredHotKeyProvider([&f] { return f.settings->hotKey(); });
        view.refreshTips();
        QCOMPARE(view.tipTexts().size(), 3);
        QCOMPARE(view.tipTexts().last(), QStringLiteral("Or from the keyboard"));
    }

    // Skip completes onboarding with an empty library.
    void skip()
    {
        ModelFixture f;
        OnboardingView view(f.model.get());
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        QVERIFY(f.store->hasCompletedOnboarding());
        QVERIFY(f.store->folders().isEmpty());
    }

    // Find my folders empties the library and starts discovery, only while it is still empty.
    void findMyFolders()
    {
        ModelFixture f;
        f.store->setHasCompletedOnboarding(true);
        f.store->dismissSuggestion(QStringLiteral("/somewhere"));
        EmptyStateView view(f.model.get());
        QVERIFY(view.findButton()->isEnabled());
        QTest::mouseClick(view.findButton(), Qt::LeftButton);
        QVERIFY(!f.store->hasCompletedOnboarding());
        QVERIFY(f.store->dismissedSuggestionPaths().isEmpty());
        QCOMPARE(f.finder->discoveries.size(), 1);
        QVERIFY(f.model->onboarding().isDiscovering());
    }

    void findMyFoldersGuard()
    {
        ModelFixture f;
        f.store->setHasCompletedOnboarding(true);
        EmptyStateView view(f.model.get());
        // A folder arrives (a drop on the tray) before the click lands.
        f.keep("Arrived");
        QVERIFY(!view.findButton()->isEnabled());
        view.findMyFolders();
        QCOMPARE(f.store->folders().size(), 1);
        QVERIFY(f.store->hasCompletedOnboarding());
        QCOMPARE(f.finder->discoveries.size(), 0);

        // A theme left without folders also counts as not empty.
        ModelFixture g;
        g.store->setHasCompletedOnboarding(true);
        EmptyStateView other(g.model.get());
        g.store->addTheme("Kept", "star.fill", ThemeTint::Red, false);
        other.findMyFolders();
        QCOMPARE(g.store->themes().size(), 1);
        QCOMPARE(g.finder->discoveries.size(), 0);
    }

    // Each step ticks; the fourth changes the title, and 2.5 s later the tour is gone.
    void tour()
    {
        ModelFixture f;
        f.onboard();
        GettingStartedBanner banner(f.model.get());
        QVERIFY(!banner.isHidden());
        QCOMPARE(banner.titleText(), QStringLiteral("Getting started"));
        f.model->onboardingController().completeTourStep(AppModel::TourStep::open);
        f.model->onboardingController().completeTourStep(AppModel::TourStep::peek);
        f.model->onboardingController().completeTourStep(AppModel::TourStep::drop);
        QVERIFY(!banner.isFinished());
        f.model->onboardingController().completeTourStep(AppModel::TourStep::recall);
        QVERIFY(banner.isFinished());
        QCOMPARE(banner.titleText(), QString::fromUtf8("You’re all set."));
        f.scheduler->advance(std::chrono::milliseconds(2400));
        QVERIFY(!banner.isHidden());
        f.scheduler->advance(std::chrono::milliseconds(100));
        QVERIFY(f.settings->tourDismissed());
        QVERIFY(banner.isHidden());
    }

    // The drop step names the tray icon only where a drag resting on it opens the panel. That
    // is asked when the banner shows, not at each paint: it costs an X round trip, once a
    // second while the aurora drifts.
    void theDropStepAsksAboutTheTrayWhenShown()
    {
        ModelFixture f;
        f.onboard();
        int asked = 0;
        bool opens = false;
        GettingStartedBanner::setSpringOpensProvider([&asked, &opens] {
            ++asked;
            return opens;
        });
        auto forget = qScopeGuard([] { GettingStartedBanner::setSpringOpensProvider({}); });
        GettingStartedBanner banner(f.model.get());
        banner.resize(920, banner.heightForWidth(920));
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        asked = 0;
        for (int i = 0; i < 5; ++i)
            banner.repaint();
        QCOMPARE(banner.heightForWidth(400), banner.heightForWidth(400));
        QCOMPARE(asked, 0);

        // The icon docked while the banner was hidden: its next showing says so, and the rows
        // make room for the longer text.
        const int shortText = banner.heightForWidth(400);
        opens = true;
        banner.hide();
        banner.show();
        QVERIFY(asked > 0);
        QVERIFY(banner.heightForWidth(400) > shortText);
    }

    void hideTour()
    {
        ModelFixture f;
        f.onboard();
        GettingStartedBanner banner(f.model.get());
        QCOMPARE(banner.closeButton()->toolTip(), QStringLiteral("Hide Getting started"));
        QTest::mouseClick(banner.closeButton(), Qt::LeftButton, {}, QPoint(11, 11));
        QVERIFY(f.settings->tourDismissed());
        QVERIFY(banner.isHidden());
    }

    // Side by side when the four rows fit, stacked otherwise.
    void stepLayout()
    {
        QVERIFY(GettingStartedBanner::fitsSideBySide({ 200, 200, 200, 200 }, 860));
        // A little short of four full rows: narrower rows, still side by side.
        QVERIFY(GettingStartedBanner::fitsSideBySide({ 200, 200, 200, 200 }, 859));
        QVERIFY(GettingStartedBanner::fitsSideBySide({ 200, 200, 200, 200 }, 660));
        QVERIFY(!GettingStartedBanner::fitsSideBySide({ 200, 200, 200, 200 }, 659));
        QVERIFY(GettingStartedBanner::fitsSideBySide({ 120, 300, 90, 200 }, 570));
        QVERIFY(!GettingStartedBanner::fitsSideBySide({ 120, 300, 90, 200 }, 569));
        ModelFixture f;
        f.onboard();
        GettingStartedBanner banner(f.model.get());
        banner.resize(920, banner.heightForWidth(920));
        QVERIFY(banner.isSideBySide());
        const int wide = banner.heightForWidth(920);
        // The panel narrowed to 810–860: the steps stay side by side, a line taller at most,
        // rather than stacking into a band three rows taller.
        for (const int width : { 740, 790 }) {
            banner.resize(width, banner.heightForWidth(width));
            QVERIFY(banner.isSideBySide());
            QVERIFY2(banner.heightForWidth(width) <= wide + 20, qPrintable(QString::number(width)));
        }
        banner.resize(480, banner.heightForWidth(480));
        QVERIFY(!banner.isSideBySide());
        QVERIFY(banner.heightForWidth(480) > wide);
    }

    // Hidden, the shimmer and the bob paint nothing and run no timer.
    void noFramesWhileHidden()
    {
        ModelFixture f;
        f.store->setHasCompletedOnboarding(true);
        QWidget window;
        window.resize(960, 640);
        auto* onboarding = new OnboardingView(f.model.get(), &window);
        onboarding->setGeometry(0, 0, 960, 400);
        auto* empty = new EmptyStateView(f.model.get(), &window);
        empty->setGeometry(0, 400, 960, 240);
        f.model->onboardingController().discoverFolders();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(onboarding->skeletons().first()->isAnimating());
        QVERIFY(empty->isBobbing());
        PaintCounter counter(&window);
        QTest::qWait(200);
        QVERIFY(counter.paints > 0);

        window.hide();
        QVERIFY(!onboarding->skeletons().first()->isAnimating());
        QVERIFY(!empty->isBobbing());
        QVERIFY(!FrameTicker::shared(30)->isRunning());
        counter.paints = 0;
        QTest::qWait(1000);
        QCOMPARE(counter.paints, 0);
    }
};

QTEST_MAIN(tst_FirstRun)
#include "tst_FirstRun.moc"
