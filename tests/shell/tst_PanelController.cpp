// The panel controller without a window manager: placement, the show and hide sequences
// with their guards, the check after losing the keyboard, the wait for an authentication
// dialog, holds, the height refit, live resizing and the keys the window takes. Runs on the
// offscreen platform with one 1920 × 1080 screen; the test moves the clock by hand.
#include "PanelFixture.h"

#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "shell/PanelMotion.h"
#include "support/HandClock.h"
#include "support/ModelStaging.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr QRect kScreen(0, 0, 1920, 1080);

// The panel window takes the key (the way a key reaches a window from the platform).
void sendKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sent to the QWindow and not to a widget, so the key takes the normal way to whatever has the
    // focus and the panel can take it on the way.
    QTest::keyClick(window, key, modifiers);
}

// Calls back whenever it is painted (on screen or into a picture).
class PaintProbe : public QWidget {
public:
    // The parent owns the probe, which is why the tests create it with a bare new and never delete
    // it.
    PaintProbe(QWidget* parent, std::function<void()> painted)
        : QWidget(parent)
        , m_painted(std::move(painted))
    {
        // A child added to a parent that is already on screen stays hidden until it is shown
        // itself, and a hidden widget gets no paint events.
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { m_painted(); }

private:
    std::function<void()> m_painted;
};

} // namespace

class TestPanelController : public QObject {
    Q_OBJECT

private:
    // Built afresh by init() for each test row, so no pin, selection, stored size or refitted
    // height carries over from one row to the next.
    std::unique_ptr<PanelFixture> f;
    std::unique_ptr<QWidget> other; // a window of our own that takes the keyboard away

    // Waits out any animation (open, close, refit) at its real length.
    void settle() { QTest::qWait(int(PanelMotion::openSeconds(false) * 1000) + 150); }

    // Call this only once the panel is the active window; otherwise there is no keyboard to lose
    // and the controller's check never starts. It waits for both sides of the change, the other
    // window active and the panel not, so the loss has been delivered when it returns. The waiting
    // is in real time and does not move the fake scheduler.
    void takeKeyboardAway()
    {
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        QTRY_VERIFY(!f->panel().isActiveWindow());
    }

private slots:
    void init()
    {
        // The preference is one shared instance that outlives the fixture. Without this line a
        // test that reduced the motion would change the timing of those that run after it.
        MotionPreference::instance()->setOverride(false);
        f = std::make_unique<PanelFixture>(false);
        other = std::make_unique<QWidget>();
        other->setGeometry(10, 10, 100, 100);
    }

    // Qt Test runs this after a failed row as well, so no panel or active window is left behind to
    // disturb the next one.
    void cleanup()
    {
        other.reset();
        f.reset();
    }

    // Nothing is shown here, so these values come from building the fixture alone. The 960 × 640
    // is the starting size that the numbers for placing, refitting and dragging below rest on.
    void warmUpLeavesThePanelHidden()
    {
        QVERIFY(!f->panel().isVisible());
        QVERIFY(!f->model->isPanelVisible());
        QCOMPARE(f->panel().size(), QSize(960, 640));
        QCOMPARE(f->panel().minimumSize(), QSize(560, 420));
    }

    // In numbers: an icon at 1000 and 24 wide has its middle at 1012, so a panel 960 wide starts
    // at 532, with its top at 24 + 8 = 32. Centred, the left edge is (1920 − 960) / 2 = 480 and
    // the top is 540 − 320 − 64.8 = 155.2, rounded to 155.
    void showPlaces_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<bool>("withAnchor");
        QTest::addColumn<QRect>("expected");
        // Under the icon: centred on it, 8 below it (the screen reserves no room for the bar
        // that holds the icon, so the usable area's top would put the panel over it).
        QTest::newRow("under the icon") << int(AppSettings::PanelPlacement::menuBar) << true
                                        << QRect(1012 - 480, 24 + 8, 960, 640);
        // Centred, 6 % of the height above the middle.
        QTest::newRow("centre") << int(AppSettings::PanelPlacement::center) << true
                                << QRect(480, qRound(540 - 320 - 0.06 * 1080), 960, 640);
        // Placement under the icon needs an icon. Without an anchor the panel falls back to the
        // centred place, 480 and 155.
        QTest::newRow("no icon") << int(AppSettings::PanelPlacement::menuBar) << false
                                 << QRect(480, qRound(540 - 320 - 0.06 * 1080), 960, 640);
    }

    // The geometry is compared straight after show(), while the open animation is running: the
    // window stands at its final place from the start, and the animation moves only what is drawn
    // in it.
    void showPlaces()
    {
        QFETCH(int, placement);
        QFETCH(bool, withAnchor);
        QFETCH(QRect, expected);
        f->settings->setPlacement(AppSettings::PanelPlacement(placement));
        if (withAnchor)
            f->controller->anchorProvider = [] { return QRectF(1000, 0, 24, 24); };
        f->controller->show();
        QVERIFY(f->panel().isVisible());
        QCOMPARE(f->panel().geometry(), expected);
        QVERIFY(f->model->isPanelVisible());
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QCOMPARE(f->feedback->haptics.size(), 1);
        QVERIFY(f->controller->isOpenAnimationRunning());
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        settle();
        QVERIFY(!f->panel().isAnimating());
    }

    void openPictureShowsThePanelAsItOpened()
    {
        // show() draws nothing: the open animation's picture is drawn once the window is on
        // its way, before the first frame, and shows every view that moves with time (the
        // cards' entrances start as the panel opens) as at the instant the panel opened.
        bool showReturned = false;
        // Only the first paint is recorded. Later paints of the live panel would carry later times
        // and frame counts.
        std::optional<double> picturedAt;
        std::optional<int> framesWhenPictured;
        // Created before show(), so a count of 0 at the first paint proves that the picture came
        // before every frame.
        QSignalSpy frames(&f->panel(), &FloatingPanel::framePainted);
        PaintProbe* probe = new PaintProbe(f->content, [&] {
            QVERIFY(showReturned);
            if (!picturedAt) {
                picturedAt = MotionClock::now();
                framesWhenPictured = int(frames.size());
            }
        });
        probe->setGeometry(0, 0, 20, 20);
        // These two readings bracket the instant at which the panel opened; the time seen while
        // the picture is drawn has to lie between them.
        const double before = MotionClock::now();
        f->controller->show();
        const double after = MotionClock::now();
        showReturned = true;
        QVERIFY(f->controller->isOpenAnimationRunning());
        QVERIFY(f->panel().isAnimating());
        QVERIFY(!f->panel().hasAnimationPicture());
        QVERIFY(f->model->isPanelVisible());
        // Sleeping does not run the event loop, so nothing is drawn meanwhile, and the clock is
        // now at least 40 ms past the second reading. A picture that used the time of its drawing
        // would fall outside the bracket.
        QThread::msleep(40);
        QCoreApplication::processEvents();
        QVERIFY(f->panel().hasAnimationPicture());
        QVERIFY(picturedAt);
        QVERIFY(*picturedAt >= before && *picturedAt <= after);
        QCOMPARE(framesWhenPictured, std::optional<int>(0));
        QTRY_VERIFY(frames.size() > 0);
    }

    // No events are processed between the two calls, so the open has not drawn its picture yet.
    // The close cannot rely on it and has to see to the picture itself, which is why it must be
    // there as soon as hide() returns.
    void hideBeforeTheOpenPictureClosesFromIt()
    {
        f->controller->show();
        f->controller->hide(PanelController::HideCause::person);
        QVERIFY(f->controller->isCloseAnimationRunning());
        QVERIFY(f->panel().hasAnimationPicture());
        QTRY_VERIFY(!f->panel().isVisible());
    }

    // Both calls come before the event loop runs. The second show() must not ask for a second
    // drawing, so the probe is painted exactly once.
    void showAgainBeforeTheOpenPictureDrawsItOnce()
    {
        int pictures = 0;
        PaintProbe* probe = new PaintProbe(f->content, [&] { ++pictures; });
        probe->setGeometry(0, 0, 20, 20);
        f->controller->show();
        f->controller->show();
        QCoreApplication::processEvents();
        QVERIFY(f->panel().hasAnimationPicture());
        QCOMPARE(pictures, 1);
    }

    // The key ends the animation within its own delivery: the checks follow without any wait. The
    // letter also has to arrive in the search field, so ending the animation must not swallow the
    // key that caused it.
    void typingDuringTheOpenShowsTheLivePanel()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        QVERIFY(f->controller->isOpenAnimationRunning());
        QVERIFY(f->panel().isAnimating());
        sendKey(f->panel().windowHandle(), Qt::Key_A);
        QVERIFY(!f->controller->isOpenAnimationRunning());
        QVERIFY(!f->panel().isAnimating());
        QCOMPARE(f->content->search->text(), QStringLiteral("a"));
    }

    // The open and the close as the window shows them, read at set instants of the motion
    // clock. The open fades over 0.16 s along an ease-out (0.18 s with motion reduced), blooms
    // from 82 % with a little overshoot and drops 18 pixels into place; the close fades and
    // shrinks to 94 % along an ease-in of 0.14 s. With motion reduced the panel only fades in
    // and goes at once.
    void openAndCloseFollowTheClock_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full motion") << false;
        QTest::newRow("reduced motion: fades only") << true;
    }

    void openAndCloseFollowTheClock()
    {
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        HandClock clock;
        const double start = clock.now;
        FloatingPanel& panel = f->panel();
        // Takes seconds since the start, not a step: going from 0.08 to 0.1 advances the clock by
        // 0.02. The instants in this test only ever rise, so the clock never runs backwards.
        auto frameAt = [&](double seconds) {
            clock.advance(start + seconds - clock.now);
            return panel.animationFrame();
        };
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // At the very start nothing is visible yet. In full motion the panel is small and 18
        // pixels above its place; with motion reduced it already has its final size and place.
        const PanelMotion::Frame first = frameAt(0);
        QCOMPARE(first.opacity, 0.0);
        QCOMPARE(first.scale, reduced ? 1.0 : PanelMotion::bloomFrom);
        QCOMPARE(first.translationY, reduced ? 0.0 : -18.0);
        // Half-way through the full fade: the ease-out is well past half.
        const PanelMotion::Frame early = frameAt(0.08);
        // The same 0.08 s is half of the full fade of 0.16 s, giving about 0.685, but only 44 % of
        // the reduced fade of 0.18 s, giving about 0.623.
        QVERIFY2(qAbs(early.opacity - (reduced ? 0.623 : 0.685)) < 0.01, qPrintable(QString::number(early.opacity)));
        // Samples the scale every 0.02 s and keeps the largest. It has to pass 1, or there is no
        // overshoot, and stay under 1.018, or the bounce is too strong.
        if (!reduced) {
            double highest = 0;
            for (double t = 0.1; t < 0.4; t += 0.02)
                highest = std::max(highest, frameAt(t).scale);
            QVERIFY2(highest > 1.001 && highest < 1.018, qPrintable(QString::number(highest)));
        }
        const double openSeconds = PanelMotion::openSeconds(reduced);
        // With motion reduced the open lasts exactly as long as its fade. In full motion it lasts
        // until the bloom has settled, well after the fade of 0.16 s is over.
        QVERIFY(reduced ? openSeconds == PanelMotion::reducedFadeInSeconds : openSeconds > 0.4 && openSeconds < 0.9);
        QVERIFY(f->controller->isOpenAnimationRunning());
        // One millisecond past the end, so that rounding in the sum of seconds cannot leave the
        // clock just short of it.
        frameAt(openSeconds + 1e-3);
        QVERIFY(!f->controller->isOpenAnimationRunning());
        QVERIFY(!panel.isAnimating());

        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        // Also counted from the start, because frameAt() expects that: the panel rests for one
        // second between the end of the open and the close.
        const double closing = openSeconds + 1;
        clock.advance(start + closing - clock.now);
        f->controller->hide(PanelController::HideCause::person);
        // With motion reduced the panel is hidden before hide() returns, without a step of the
        // clock, so there is no close to follow.
        if (reduced) {
            QCOMPARE(hidden.size(), 1);
            return;
        }
        // Half-way through its time the ease-in has covered only about 0.315 of the way, which
        // leaves an opacity of 1 − 0.315 = 0.685. The scale is checked by reading that progress
        // back from the opacity and asking closeFrame() for the scale that belongs to it.
        const PanelMotion::Frame midway = frameAt(closing + PanelMotion::closeSeconds / 2);
        QVERIFY2(qAbs(midway.opacity - 0.685) < 0.01, qPrintable(QString::number(midway.opacity)));
        // Shrinking along the same curve as the fade.
        QVERIFY(qAbs(midway.scale - PanelMotion::closeFrame(1 - midway.opacity).scale) < 0.001);
        QVERIFY(panel.isVisible());
        frameAt(closing + PanelMotion::closeSeconds + 1e-3);
        QCOMPARE(hidden.size(), 1);
        QVERIFY(!panel.isVisible());
        QVERIFY(!panel.isAnimating());
    }

    // The pin is set before the panel is shown, so show() itself has to choose the level from the
    // model's state; no change arrives afterwards to correct it.
    void pinnedPanelShowsFloating()
    {
        f->model->setIsPinnedOpen(true);
        f->controller->show();
        QCOMPARE(f->panel().level(), FloatingPanel::floatingLevel);
    }

    void hideRunsItsCloseAndReportsIt()
    {
        f->controller->show();
        settle();
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        // Empty until the first hide, so a caller can tell "never hidden" from a time.
        QVERIFY(!f->controller->lastHideStart());
        // Moves the scheduler on after the show, so the time stored by hide() can be told from one
        // taken when the panel opened.
        f->fakeScheduler().advance(5.0);
        f->controller->hide(PanelController::HideCause::person);
        QVERIFY(f->controller->isHiding());
        QCOMPARE(f->controller->lastHideStart(), f->scheduler->now());
        QVERIFY(f->controller->isCloseAnimationRunning());
        // During the close the window is still up and the model still counts the panel as visible.
        // Both change only at the end, together with the signal.
        QVERIFY(f->panel().isVisible());
        QVERIFY(f->model->isPanelVisible());
        // A second hide during the close does nothing.
        f->controller->hide(PanelController::HideCause::person);
        // Exactly one signal, although hide() was called twice.
        QTRY_COMPARE(hidden.size(), 1);
        QVERIFY(!f->panel().isVisible());
        QVERIFY(!f->controller->isHiding());
        QVERIFY(!f->model->isPanelVisible());
        QVERIFY(!f->panel().isAnimating());
    }

    // A close ends with the panel hidden first and its picture taken away after. The next
    // show may animate nothing (without a compositing manager it never does): the live
    // panel shows then, not the closed animation's empty picture over it.
    void animationEndedWhileHiddenLeavesTheLivePanel()
    {
        FloatingPanel& panel = f->panel();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Goes through the steps of a close directly on the panel, without the controller. The
        // order matters: the animation is ended after the window is hidden, when no further paint
        // would replace what was last shown. closeFrame(1) is the end of the close, where nothing
        // is left to see.
        panel.beginAnimation();
        panel.setAnimationFrame(PanelMotion::closeFrame(1), {});
        QVERIFY(panel.isAnimating());
        panel.hide();
        panel.endAnimation();
        QVERIFY(!panel.isAnimating());

        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!panel.isAnimating());
        QVERIFY(!panel.hasAnimationPicture());
        // Compares one pixel of the window as it is drawn with the same pixel of the glass. The
        // check on alpha keeps two fully transparent pixels from passing as equal.
        const QImage seen = panel.grab().toImage();
        const QColor glass = panel.background().toImage().pixelColor(480, 400);
        QCOMPARE(seen.pixelColor(480, 400), glass);
        QVERIFY(glass.alpha() > 0);
    }

    void heldPanelRefusesOnlyAutomaticHides_data()
    {
        QTest::addColumn<bool>("sorting");
        QTest::newRow("pinned") << false;
        QTest::newRow("sorting") << true;
    }

    // Pinning and sorting are two ways to hold the panel, and both raise it to the floating level.
    // A held panel ignores a hide that comes by itself, but Escape still closes it without
    // releasing the hold first.
    void heldPanelRefusesOnlyAutomaticHides()
    {
        QFETCH(bool, sorting);
        f->controller->show();
        if (sorting)
            ModelStaging::setIsSorting(*f->model, true);
        else
            f->model->setIsPinnedOpen(true);
        QCOMPARE(f->panel().level(), FloatingPanel::floatingLevel);
        f->controller->hide(PanelController::HideCause::automatic);
        QVERIFY(!f->controller->isHiding());
        // Escape is the person's own hide.
        sendKey(f->panel().windowHandle(), Qt::Key_Escape);
        QVERIFY(f->controller->isHiding());
        QTRY_VERIFY(!f->panel().isVisible());
        ModelStaging::setIsSorting(*f->model, false);
    }

    void showDuringCloseKeepsThePanel()
    {
        f->controller->show();
        settle();
        f->controller->hide(PanelController::HideCause::person);
        // Leaves the close part of the way through its 0.14 s when show() is called.
        QTest::qWait(40);
        f->controller->show();
        QVERIFY(!f->controller->isHiding());
        // Longer than the whole close, so a leftover ending of the interrupted one would have
        // hidden the panel by now.
        QTest::qWait(int(PanelMotion::closeSeconds * 1000) + 200);
        QVERIFY(f->panel().isVisible());
        QVERIFY(f->model->isPanelVisible());
    }

    void childWindowKeyRefusesEveryHide_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("a dialog of the panel") << false;
        QTest::newRow("a menu of the panel") << true;
    }

    // Stricter than a pin: while a window belonging to the panel is in use, even the person's own
    // hide is refused. The two rows differ in how Qt reports that window, a dialog as the active
    // window and a menu as the active popup, so both have to be recognised.
    void childWindowKeyRefusesEveryHide()
    {
        QFETCH(bool, menu);
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        std::unique_ptr<QWidget> child;
        if (menu) {
            auto* popup = new QMenu(&f->panel());
            popup->addAction(QStringLiteral("Rename"));
            // The menu has a parent and an owner here. That is sound because a QObject deleted
            // first takes itself off its parent's list, so the panel will not delete it again.
            child.reset(popup);
            popup->popup(f->panel().geometry().center());
            QTRY_VERIFY(QApplication::activePopupWidget() == popup);
        } else {
            child = std::make_unique<QWidget>(&f->panel(), Qt::Dialog);
            child->resize(200, 100);
            child->show();
            child->windowHandle()->requestActivate();
            QTRY_VERIFY(QApplication::activeWindow() == child.get());
        }
        f->controller->hide(PanelController::HideCause::person);
        f->controller->hide(PanelController::HideCause::automatic);
        QVERIFY(!f->controller->isHiding());
        QVERIFY(f->panel().isVisible());
        // With the child gone the next hide is accepted at once; the refusal leaves nothing behind
        // that has to be cleared.
        child.reset();
        f->controller->hide(PanelController::HideCause::person);
        QVERIFY(f->controller->isHiding());
    }

    void lostKeyboardHidesAfterTheCheck()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        takeKeyboardAway();
        // The check runs 0.12 s after the loss, on the scheduler's time: at 0.11 s the panel still
        // stands, and the next 0.01 s hides it.
        f->fakeScheduler().advance(0.11);
        QVERIFY(!f->controller->isHiding());
        f->fakeScheduler().advance(0.01);
        QVERIFY(f->controller->isHiding());
        QTRY_VERIFY(!f->panel().isVisible());
    }

    void keyboardBackWithinTheCheckKeepsThePanel()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        takeKeyboardAway();
        // The keyboard comes back at 0.05 s. The further 0.2 s reach 0.25 s, well past the 0.12 s
        // at which the panel would have gone.
        f->fakeScheduler().advance(0.05);
        f->panel().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        f->fakeScheduler().advance(0.2);
        QVERIFY(!f->controller->isHiding());
        QVERIFY(f->panel().isVisible());
    }

    void alertHoldsThePanelUntilItGoes()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        // Read after the show, so only requests made from here on are counted.
        const qint64 requests = f->model->search().searchFocusRequest();
        // Must be set before the keyboard is lost and the check falls due: the check decides by it
        // whether to hide the panel or to wait.
        f->alertOnScreen = true;
        takeKeyboardAway();
        f->fakeScheduler().advance(0.12);
        QVERIFY(f->controller->isWaitingForSystemAlert());
        QCOMPARE(f->panel().level(), FloatingPanel::floatingLevel);
        QVERIFY(f->panel().isVisible());
        // Clicks elsewhere and further checks do not hide it meanwhile.
        f->controller->hide(PanelController::HideCause::automatic);
        QVERIFY(!f->controller->isHiding());
        // The wait does not run out by itself: after another 0.9 s with the dialog still up, the
        // panel is still waiting.
        f->fakeScheduler().advance(0.9);
        QVERIFY(f->controller->isWaitingForSystemAlert());

        f->alertOnScreen = false;
        // Within 0.3 s of the dialog going, the wait is over. The panel returns to its normal
        // level, asks once for the search focus and takes the keyboard back.
        f->fakeScheduler().advance(0.3);
        QVERIFY(!f->controller->isWaitingForSystemAlert());
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QCOMPARE(f->model->search().searchFocusRequest(), requests + 1);
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        QTRY_VERIFY(f->content->search->hasFocus());
    }

    // The authentication dialog stays on screen throughout, so it is the hide that ends the wait.
    // What follows a normal end, the request for focus and the return of the keyboard, must not
    // happen to a panel the person has closed.
    void personsHideEndsTheWaitWithoutReturn()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        f->alertOnScreen = true;
        takeKeyboardAway();
        f->fakeScheduler().advance(0.12);
        QVERIFY(f->controller->isWaitingForSystemAlert());
        f->controller->hide(PanelController::HideCause::person);
        QTRY_VERIFY(!f->panel().isVisible());
        // Read after the panel has gone, so that any later request would show as a difference.
        const qint64 requests = f->model->search().searchFocusRequest();
        f->fakeScheduler().advance(0.3);
        QVERIFY(!f->controller->isWaitingForSystemAlert());
        QVERIFY(!f->panel().isVisible());
        QCOMPARE(f->model->search().searchFocusRequest(), requests);
    }

    // Releasing a hold while the panel has the keyboard starts no check. It lowers the level and
    // puts the focus in the search field, with exactly one request.
    void holdReleaseWhileOursHasTheKeyboard()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        f->model->setIsPinnedOpen(true);
        const qint64 requests = f->model->search().searchFocusRequest();
        f->model->setIsPinnedOpen(false);
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QCOMPARE(f->model->search().searchFocusRequest(), requests + 1);
        QVERIFY(f->content->search->hasFocus());
    }

    void holdChangesDoNothingWhileHidden()
    {
        f->model->setIsPinnedOpen(true);
        f->model->setIsPinnedOpen(false);
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        // The count is still 0 because the panel was never shown: a hold that ends while it is
        // hidden must not ask for focus.
        QCOMPARE(f->model->search().searchFocusRequest(), 0);
    }

    // The new height is the stored 640 plus the overflow. So 640.6 is rounded to 641, 2640 is cut
    // to 85 % of the screen, 918, and 340 is raised to the stored 640. An overflow of 0.5 or less
    // starts no refit.
    void refitFollowsTheCards_data()
    {
        QTest::addColumn<double>("overflow");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("animates");
        QTest::newRow("200 more") << 200.0 << 840 << true;
        QTest::newRow("0.5 more: nothing") << 0.5 << 640 << false;
        QTest::newRow("0.6 more") << 0.6 << 641 << true;
        QTest::newRow("shorter cards: the stored height") << -300.0 << 640 << false;
        QTest::newRow("taller than the screen allows") << 2000.0 << qRound(0.85 * 1080) << true;
    }

    void refitFollowsTheCards()
    {
        QFETCH(double, overflow);
        QFETCH(int, height);
        QFETCH(bool, animates);
        f->controller->anchorProvider = [] { return QRectF(1000, 0, 24, 24); };
        f->controller->show();
        settle();
        const QRect before = f->panel().geometry();
        f->model->cardsOverflowChanged(overflow);
        // The height of the cards is noted even when the panel does not follow it: the row with
        // −300 gives 340 while the window stays at 640.
        QCOMPARE(f->controller->cardsHeight().value_or(-1), 640 + overflow);
        // Holds a value only while a refit is running, so the tests also use it to wait for the
        // end.
        QCOMPARE(f->controller->fittingHeight().has_value(), animates);
        if (animates) {
            // A grow sizes the window once, at the start; the panel's edge then moves
            // inside it from where it was.
            QCOMPARE(f->panel().height(), height);
            QCOMPARE(f->panel().visibleHeight(), before.height());
        }
        QTest::qWait(100);
        // Left out for the row of 0.6: between 640 and 641 there is no whole height to be seen on
        // the way.
        if (overflow > 100) {
            // Half-way there after 0.1 s.
            QCOMPARE(f->panel().height(), height);
            QVERIFY(f->panel().visibleHeight() > before.height());
            QVERIFY(f->panel().visibleHeight() < height);
        }
        QTRY_VERIFY(!f->controller->fittingHeight());
        QVERIFY(!f->panel().isRefitting());
        QCOMPARE(f->panel().height(), height);
        QCOMPARE(f->panel().visibleHeight(), height);
        // The panel grows downwards only; its upper left corner stays under the icon.
        QCOMPARE(f->panel().y(), before.y());
        QCOMPARE(f->panel().x(), before.x());

        // The next show opens at that height.
        f->controller->hide(PanelController::HideCause::person);
        QTRY_VERIFY(!f->panel().isVisible());
        f->controller->show();
        if (overflow > 100)
            QCOMPARE(f->panel().height(), height);
    }

    void refitWithReducedMotionIsImmediate()
    {
        MotionPreference::instance()->setOverride(true);
        f->controller->show();
        // Nothing is waited for below: with motion reduced the window has its new height when this
        // call returns.
        f->model->cardsOverflowChanged(200);
        QCOMPARE(f->panel().height(), 840);
        QVERIFY(!f->controller->fittingHeight());
    }

    void showStopsARunningRefit_data()
    {
        QTest::addColumn<double>("grownBy");
        QTest::addColumn<double>("overflow");
        QTest::addColumn<int>("height");
        QTest::newRow("during a grow") << 0.0 << 200.0 << 840;
        QTest::newRow("during a shrink") << 200.0 << -200.0 << 640;
    }

    // Overflow is measured against the panel's present height. The second row first grows the
    // panel from 640 to 840, and the −200 then leads from 840 back to 640.
    void showStopsARunningRefit()
    {
        QFETCH(double, grownBy);
        QFETCH(double, overflow);
        QFETCH(int, height);
        f->controller->anchorProvider = [] { return QRectF(400, 0, 24, 24); };
        f->controller->show();
        settle();
        if (grownBy > 0) {
            f->model->cardsOverflowChanged(grownBy);
            QTRY_VERIFY(!f->controller->fittingHeight());
        }
        f->model->cardsOverflowChanged(overflow);
        QVERIFY(f->controller->fittingHeight());
        QTest::qWait(60);
        QVERIFY(f->panel().isRefitting());
        // The icon moved, and the panel is shown again at once.
        f->controller->anchorProvider = [] { return QRectF(1400, 0, 24, 24); };
        // The refit is dropped and its final height taken at once. The new icon's middle is at
        // 1412, so the panel starts at 932, with its top at 32 as before.
        f->controller->show();
        QVERIFY(!f->controller->fittingHeight());
        QVERIFY(!f->panel().isRefitting());
        const QRect shown = f->panel().geometry();
        QCOMPARE(shown, QRect(1412 - 480, 24 + 8, 960, height));
        QCOMPARE(f->panel().visibleGeometry(), shown);
        // Longer than a whole refit, so a step left over from the stopped one would have moved the
        // panel by now.
        QTest::qWait(int(PanelMotion::refitSeconds * 1000) + 200);
        QCOMPARE(f->panel().geometry(), shown);
        QCOMPARE(f->panel().visibleGeometry(), shown);
    }

    // The window is resized once per refit: at the start of a grow, at the end of a shrink.
    // Between, every frame repaints only the strip the panel's edge crossed and the band
    // riding on it; nothing of the content above the moving range.
    void refitResizesTheWindowOnce_data()
    {
        QTest::addColumn<double>("grownBy");
        QTest::addColumn<double>("overflow");
        QTest::newRow("grow") << 0.0 << 200.0;
        QTest::newRow("shrink") << 200.0 << -200.0;
    }

    void refitResizesTheWindowOnce()
    {
        QFETCH(double, grownBy);
        QFETCH(double, overflow);
        // The search field's caret must not blink: its repaints are not the refit's.
        const int flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        // The flash time belongs to the whole application. The guard puts it back even when a
        // failed check leaves the test early.
        auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
        f->controller->show();
        settle();
        if (grownBy > 0) {
            f->model->cardsOverflowChanged(grownBy);
            QTRY_VERIFY(!f->controller->fittingHeight());
        }
        // From 640 to 840 for the grow, and from 840 to 640 for the shrink.
        const int from = f->panel().height();
        const int to = int(from + overflow);
        const int top = f->panel().y();

        // Notes the heights the window is resized to and the areas the content repaints. It
        // returns false for each event, so nothing is held back from the widgets.
        struct Recorder : QObject {
            QList<int> heights;
            QList<QRect> contentPaints;
            QWidget* content = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                // Only the panel's own window has no parent; resizes of the content inside it are
                // left out.
                if (event->type() == QEvent::Resize && !watched->parent())
                    heights << static_cast<QResizeEvent*>(event)->size().height();
                if (event->type() == QEvent::Paint && watched == content)
                    contentPaints << static_cast<QPaintEvent*>(event)->rect();
                return false;
            }
        } recorder;
        recorder.content = f->content;
        f->panel().installEventFilter(&recorder);
        f->content->installEventFilter(&recorder);

        f->model->cardsOverflowChanged(overflow);
        QVERIFY(f->panel().isRefitting());
        // A grow needs the room before the edge can move into it, so its resize comes first. A
        // shrink keeps the tall window until the edge has arrived, so nothing is recorded yet.
        QCOMPARE(recorder.heights, overflow > 0 ? QList<int> { to } : QList<int> {});
        QCOMPARE(f->panel().visibleHeight(), from);
        QList<int> seen;
        // Looks about once per frame. The window stays at the larger of the two heights, 840 in
        // both rows, with its top fixed, while only the visible height changes.
        while (f->controller->fittingHeight()) {
            seen << f->panel().visibleHeight();
            QCOMPARE(f->panel().height(), std::max(from, to));
            QCOMPARE(f->panel().y(), top);
            QTest::qWait(16);
        }
        // Still a single resize in both rows: the grow's from the start, or the shrink's that has
        // now come at the end.
        QCOMPARE(recorder.heights, QList<int> { to });
        QVERIFY(!f->panel().isRefitting());
        QCOMPARE(f->panel().geometry().height(), to);
        QCOMPARE(f->panel().visibleHeight(), to);
        QCOMPARE(f->panel().y(), top);

        // The edge moved one way, through heights between the two.
        QVERIFY(seen.size() >= 2);
        // Read forwards the heights rise for a grow; read backwards they rise for a shrink.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()) || std::is_sorted(seen.rbegin(), seen.rend()));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [&](int h) { return h != from && h != to; }));

        // Frames of the edge: no repaint of the content above where the band started to
        // move. (The shrink's last repaint, after the window's resize, is a whole one.)
        const int band = int(FloatingPanel::cornerRadius) + 2;
        // The rounded lower edge rides on a band a little taller than the corner radius. In both
        // rows it travels between 640 and 840, so content above 640 less that band has no reason
        // to be repainted.
        const int moving = std::min(from, to) - band;
        // The window's one resize repaints all of it, once.
        const auto whole = [&](const QRect& painted) { return painted.top() == 0 && painted.height() >= moving; };
        // Waits, because the shrink's full repaint is delivered only after the window's resize.
        // Exactly one is allowed; a second would mean that a frame redrew everything.
        QTRY_COMPARE(std::count_if(recorder.contentPaints.cbegin(), recorder.contentPaints.cend(), whole), 1);
        recorder.contentPaints.removeIf(whole);
        // Without this the loop below would also pass if no strip had been painted at all.
        QVERIFY(!recorder.contentPaints.isEmpty());
        for (const QRect& painted : std::as_const(recorder.contentPaints))
            QVERIFY2(painted.top() >= moving - 1,
                qPrintable(QStringLiteral("repainted %1,%2 %3x%4")
                               .arg(painted.x())
                               .arg(painted.y())
                               .arg(painted.width())
                               .arg(painted.height())));
    }

    // A drag of the panel's edge during a refit starts from the panel as it is seen.
    void liveResizeDuringARefitStartsFromTheSeenPanel()
    {
        f->controller->show();
        settle();
        f->model->cardsOverflowChanged(200);
        QTest::qWait(100);
        QVERIFY(f->panel().isRefitting());
        const QRect seen = f->panel().visibleGeometry();
        QVERIFY(seen.height() > 640 && seen.height() < 840);
        // The upper right corner is at the same place in the window and in the panel as seen.
        // Below, the two differ: the window is already 840 high while the visible edge is still on
        // its way.
        QWidget* corner = f->panel().childAt(f->panel().width() - 2, 2);
        QVERIFY(corner);
        QTest::mousePress(corner, Qt::LeftButton, {}, corner->rect().center());
        QVERIFY(f->panel().isInLiveResize());
        QVERIFY(!f->panel().isRefitting());
        QVERIFY(!f->controller->fittingHeight());
        // The press alone, before any movement, ends the refit and gives the window the geometry
        // that was visible, so the edge does not jump under the pointer.
        QCOMPARE(f->panel().geometry(), seen);
        QTest::mouseRelease(corner, Qt::LeftButton, {}, corner->rect().center());
    }

    void liveResizeStoresTheSize_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QSizeF>("stored");
        // Grown for the cards to 840 and only widened: the stored height stays 640.
        QTest::newRow("wider only") << QPoint(100, 0) << QSizeF(1060, 640);
        // Dragged in both directions, both numbers are stored: 960 + 100 = 1060, and 840 + 30 =
        // 870, counted from the height the cards had given.
        QTest::newRow("wider and taller") << QPoint(100, 30) << QSizeF(1060, 870);
    }

    void liveResizeStoresTheSize()
    {
        QFETCH(QPoint, drag);
        QFETCH(QSizeF, stored);
        f->controller->show();
        f->model->cardsOverflowChanged(200);
        settle();
        QCOMPARE(f->panel().height(), 840);

        QWidget* corner = f->panel().childAt(f->panel().width() - 2, f->panel().height() - 2);
        QVERIFY(corner);
        // Confirms that the widget found is the grip of the lower right corner, which sizes in
        // both directions.
        QCOMPARE(corner->cursor().shape(), Qt::SizeFDiagCursor);
        const QPoint start = corner->rect().center();
        QSignalSpy started(&f->panel(), &FloatingPanel::liveResizeStarted);
        QTest::mousePress(corner, Qt::LeftButton, {}, start);
        QVERIFY(f->panel().isInLiveResize());
        QCOMPARE(started.size(), 1);
        // Overflow reports during the drag are noted but do not refit.
        f->model->cardsOverflowChanged(-100);
        // A refit now would fight with the pointer over the height, so the window must keep
        // following the drag alone.
        QVERIFY(!f->controller->fittingHeight());
        // Built by hand so that it carries the held left button and the exact global position of
        // the drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + drag), corner->mapToGlobal(QPointF(start + drag)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(corner, &move);
        QCOMPARE(f->panel().size(), QSize(960 + drag.x(), 840 + drag.y()));
        QTest::mouseRelease(corner, Qt::LeftButton, {}, start + drag);
        QVERIFY(!f->panel().isInLiveResize());
        QCOMPARE(f->settings->panelSize(), stored);
    }

    void modifiedReturnOpensTheSelection_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("searchFocused");
        QTest::addColumn<int>("kind"); // -1: nothing opened, else RecordingWorkspace::Call::Kind
        QTest::newRow("Ctrl+Return reveals") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                                             << int(RecordingWorkspace::Call::Kind::reveal);
        QTest::newRow("Ctrl+Enter reveals") << Qt::Key_Enter
                                            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << true
                                            << int(RecordingWorkspace::Call::Kind::reveal);
        // The alternate application is not installed: a plain open.
        QTest::newRow("Alt+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::AltModifier) << true
                                    << int(RecordingWorkspace::Call::Kind::open);
        // The same keys as the first row, but with the focus outside the search field: nothing may
        // open.
        QTest::newRow("focus elsewhere") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                         << -1;
        QTest::newRow("Shift+Return is not taken") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                   << true << -1;
        QTest::newRow("Super+Return is not taken") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::MetaModifier)
                                                   << true << -1;
    }

    void modifiedReturnOpensTheSelection()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, searchFocused);
        QFETCH(int, kind);
        const FolderItem folder = f->keep(QStringLiteral("Invoices"));
        // A pinned panel refuses automatic hides, so it stays up while the test moves the focus
        // about.
        f->model->setIsPinnedOpen(true);
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        f->model->setSelection(folder.id);
        if (searchFocused)
            f->content->search->setFocus();
        else
            f->panel().setFocus();
        // Waits until the model has followed the change of focus, so that the key is not sent
        // while it still holds the old state.
        QTRY_COMPARE(f->model->search().isSearchFocused(), searchFocused);

        // What reaches the search field.
        int fieldReturns = 0;
        connect(f->content->search, &QLineEdit::returnPressed, this, [&] { ++fieldReturns; });
        sendKey(f->panel().windowHandle(), key, modifiers);
        if (kind < 0) {
            // For keys that are not taken the test asks only that nothing was opened, not where
            // they ended up.
            QVERIFY(f->workspace->calls.isEmpty());
        } else {
            QCOMPARE(f->workspace->calls.size(), 1);
            QCOMPARE(int(f->workspace->calls.first().kind), kind);
            // Taken by the panel: the field never saw it.
            QCOMPARE(fieldReturns, 0);
        }
    }

    // Nothing is selected here. A key the panel has no use for must not be swallowed, so the field
    // receives its Return exactly once.
    void modifiedReturnWithNothingToOpenGoesOn()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        f->content->search->setFocus();
        int fieldReturns = 0;
        connect(f->content->search, &QLineEdit::returnPressed, this, [&] { ++fieldReturns; });
        sendKey(f->panel().windowHandle(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(f->workspace->calls.isEmpty());
        QCOMPARE(fieldReturns, 1);
    }

    void escapeHides()
    {
        f->controller->show();
        QVERIFY(QTest::qWaitForWindowActive(&f->panel()));
        // Escape has to close the panel from inside the search field too, where a line edit gets
        // the keys first.
        f->content->search->setFocus();
        sendKey(f->panel().windowHandle(), Qt::Key_Escape);
        QVERIFY(f->controller->isHiding());
    }

    void glassInLightAndDark_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::newRow("light") << QColor(239, 239, 239);
        QTest::newRow("dark") << QColor(40, 42, 46);
    }

    // Changes only the window colour of the palette; the glass must follow it without the panel
    // being shown.
    void glassInLightAndDark()
    {
        QFETCH(QColor, window);
        QPalette palette = f->panel().palette();
        palette.setColor(QPalette::Window, window);
        f->panel().setPalette(palette);
        // Offscreen counts as blended, as under a compositing manager.
        QVERIFY(f->panel().isComposited());
        const QImage glass = f->panel().background().toImage();
        QCOMPARE(glass.size(), QSize(960, 640));
        // Cut round at the corners, lighter at the top, and solid in the middle: nothing
        // blurs behind it here, so other windows' text must not read through.
        QCOMPARE(glass.pixelColor(1, 1).alpha(), 0);
        // The glass is 960 × 640, so this is the lower right corner, as the line above looks at
        // the upper left.
        QCOMPARE(glass.pixelColor(958, 638).alpha(), 0);
        const QColor middle = glass.pixelColor(480, 400);
        QCOMPARE(middle.alpha(), 255);
        // A difference of up to 2 leaves room for rounding when the layers of the glass are
        // blended.
        QVERIFY(qAbs(middle.red() - window.red()) <= 2);
        QVERIFY(glass.pixelColor(480, 20).lightness() > middle.lightness());
        // On a coloured desktop, for people to look at.
        QImage shot(1040, 720, QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(70, 110, 160));
        QPainter painter(&shot);
        // The picture is 80 larger than the glass each way, 1040 × 720, which leaves 40 pixels of
        // desktop on every side.
        painter.drawImage(40, 40, glass);
        painter.end();
        QDir().mkpath(QStringLiteral(PANEL_SHOTS_DIR));
        // The row's name becomes part of the file name, so the light and the dark picture do not
        // overwrite each other.
        shot.save(QStringLiteral(PANEL_SHOTS_DIR "/panel-glass-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    void closuresAreInstalledAndWeak()
    {
        f->controller->show();
        f->model->hidePanel();
        QVERIFY(f->controller->isHiding());
        QTRY_VERIFY(!f->panel().isVisible());
        // The model outlives the controller here, together with the functions the controller
        // installed on it. Those must notice that it has gone, or the three calls below would
        // reach a destroyed object.
        f->controller.reset();
        // Calls that come after the controller has gone do nothing.
        f->model->hidePanel();
        f->model->holdChanged(true);
        f->model->cardsOverflowChanged(10);
    }
};

// Written out in place of QTEST_MAIN because the platform and its screen must be chosen before the
// application object exists; Qt reads both while constructing it.
int main(int argc, char* argv[])
{
    // One screen of 1920 × 1080, whatever the offscreen platform's default.
    QTemporaryFile config;
    config.open();
    // A scale of 1 at 96 dpi keeps sizes in pixels as written, which the exact geometries in the
    // tests depend on.
    config.write(R"({"screens":[{"name":"main","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,)"
                 R"("logicalBaseDpi":96,"dpr":1}]})");
    // Closing writes the text out to disk. The file itself remains until the object is destroyed
    // at the end of main(), so the platform can still read it.
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestPanelController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PanelController.moc"
