#include "shell/PanelController.h"

#include "kit/AnimatedValue.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "panel/PanelFooter.h"
#include "panel/PanelRootView.h"
#include "platform/ClickMonitor.h"
#include "platform/Feedback.h"
#include "platform/InputState.h"
#include "platform/Logging.h"
#include "platform/MotionPreference.h"
#include "platform/SystemAlerts.h"
#include "platform/X11Windows.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelMotion.h"
#include "shell/PanelRules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr Scheduler::Duration focusCheckDelay = 120ms;
constexpr Scheduler::Duration alertPollInterval = 300ms;

QList<PanelGeometry::Screen> screens(int* primary)
{
    QList<PanelGeometry::Screen> result;
    const QList<QScreen*> all = QGuiApplication::screens();
    *primary = 0;
    for (int i = 0; i < all.size(); ++i) {
        result.append({ QRectF(all[i]->geometry()), QRectF(all[i]->availableGeometry()) });
        if (all[i] == QGuiApplication::primaryScreen())
            *primary = i;
    }
    return result;
}

// Marks the interval of one show in the log, with its length.
class ShowSignpost {
public:
    ShowSignpost()
    {
        m_clock.start();
        qCDebug(lcPanel) << "show panel: begin";
    }
    ~ShowSignpost() { qCDebug(lcPanel) << "show panel: end after" << m_clock.nsecsElapsed() / 1000 << "µs"; }

private:
    QElapsedTimer m_clock;
};

} // namespace

PanelController::PanelController(AppModel& model, QWidget* content, QObject* parent)
    : QObject(parent)
    , m_model(&model)
{
    X11Windows::trackUserInputTime();
    systemAlertProbe = [] { return SystemAlerts::isAlertOnScreen(); };

    const QSizeF stored = model.settings().panelSize();
    m_panel = new FloatingPanel(stored.toSize());
    m_clickMonitor = new ClickMonitor(this);
    connect(m_clickMonitor, &ClickMonitor::pressedElsewhere, this, [this] { hide(HideCause::automatic); });

    // The open animation: a fade that plays with motion reduced too, and the bloom and lift,
    // which are not there at all then. The window shows the live panel once all three rest.
    m_openFade = new AnimatedValue(m_panel, 1);
    m_openFade->setMovesWhenMotionReduced(true);
    m_bloom = new AnimatedValue(m_panel, 1);
    m_lift = new AnimatedValue(m_panel, 1);
    for (AnimatedValue* motion : { m_openFade, m_bloom, m_lift }) {
        motion->setOnChange([this] { showOpenFrame(); });
        motion->setOnFinish([this] {
            if (!isOpenAnimationRunning())
                m_panel->endAnimation();
        });
    }
    // Typing or clicking while the panel blooms in: the live panel takes over at once.
    connect(m_panel, &FloatingPanel::inputDuringAnimation, this, [this] {
        if (!isOpenAnimationRunning())
            return;
        stopOpenAnimation();
        m_panel->endAnimation();
    });

    m_close = new AnimatedValue(m_panel, 0, [this] {
        m_panel->setAnimationFrame(PanelMotion::closeFrame(m_close->value()), m_animationAnchor);
    });
    m_close->setOnFinish([this] { finishHide(); });

    m_refit = new AnimatedValue(m_panel, 0, [this] {
        const double p = m_refit->value();
        // The window keeps its size: only its top (when the bottom of the screen pushes
        // it up) and the panel's visible edge move.
        const int y = qRound(m_refitFrom.y() + (m_refitTo.y() - m_refitFrom.y()) * p);
        if (m_panel->y() != y)
            m_panel->move(m_panel->x(), y);
        m_panel->setVisibleHeight(qRound(m_refitFrom.height() + (m_refitTo.height() - m_refitFrom.height()) * p));
    });
    m_refit->setOnFinish([this] {
        // A shrink ends with the window's one resize, to the panel's new height.
        m_panel->endRefit();
        m_panel->setGeometry(m_refitTo.toRect());
        m_fittingHeight.reset();
    });

    // The window's callbacks and the model's closures hold this controller weakly.
    QPointer<PanelController> self(this);
    m_panel->onResignKey = [self] {
        if (self)
            self->panelDidResignKey();
    };
    m_panel->onCancel = [self] {
        if (self)
            self->hide(HideCause::person);
    };
    QPointer<AppModel> weakModel(&model);
    m_panel->onModifiedReturn = [weakModel](Qt::KeyboardModifiers modifiers) {
        if (!weakModel || !weakModel->search().isSearchFocused())
            return false;
        return weakModel->openSelection(modifiers);
    };
    connect(m_panel, &FloatingPanel::liveResizeStarted, this, &PanelController::liveResizeStarted);
    connect(m_panel, &FloatingPanel::liveResizeEnded, this, &PanelController::liveResizeEnded);

    model.hidePanel = [self] {
        if (self)
            self->hide(HideCause::person);
    };
    model.holdChanged = [self](bool held) {
        if (self)
            self->holdChanged(held);
    };
    model.cardsOverflowChanged = [self](double overflow) {
        if (self)
            self->cardsOverflowChanged(overflow);
    };

    if (content)
        m_panel->setContent(content);
    warmUp();
}

PanelController::~PanelController()
{
    m_focusCheck.cancel();
    m_keyboardCheck.cancel();
    m_alertPoll.cancel();
    delete m_panel;
}

void PanelController::setContent(QWidget* content)
{
    m_panel->setContent(content);
    warmUp();
}

void PanelController::warmUp()
{
    m_clickMonitor->prepare();
    // Laid out and painted once into an image, never mapped: no window manager gets to
    // place or focus a window that should not be seen yet.
    const QSize size = m_model ? m_model->settings().panelSize().toSize().expandedTo(m_panel->minimumSize())
                               : m_panel->size();
    if (!m_panel->isVisible())
        m_panel->resize(size);
    m_panel->ensurePolished();
    if (QWidget* content = m_panel->content()) {
        content->ensurePolished();
        if (content->layout())
            content->layout()->activate();
    }
    QImage image(m_panel->size() * m_panel->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_panel->devicePixelRatioF());
    image.fill(Qt::transparent);
    m_panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

bool PanelController::isPanelVisible() const
{
    return m_panel->isVisible();
}

bool PanelController::isClickMonitorRunning() const
{
    return m_clickMonitor->isRunning();
}

bool PanelController::isOpenAnimationRunning() const
{
    return m_openFade->isAnimating() || m_bloom->isAnimating() || m_lift->isAnimating();
}

bool PanelController::isCloseAnimationRunning() const
{
    return m_close->isAnimating();
}

void PanelController::stopOpenAnimation()
{
    for (AnimatedValue* motion : { m_openFade, m_bloom, m_lift })
        motion->stop();
}

void PanelController::showOpenFrame()
{
    if (!m_panel->isAnimating())
        return;
    const PanelMotion::OpenProgress progress { m_openFade->value(), m_bloom->value(), m_lift->value() };
    m_panel->setAnimationFrame(
        PanelMotion::openFrame(progress, PanelGeometry::liftStart(m_hang)), m_animationAnchor);
}

bool PanelController::isHeld() const
{
    return m_model && (m_model->sorting().isSorting() || m_model->isPinnedOpen());
}

void PanelController::show(std::optional<quint32> activationTime)
{
    if (!m_model)
        return;
    ShowSignpost signpost;

    // A close that is running no longer ends in a hide, and a check for a keyboard lost
    // before this show has nothing left to decide.
    m_isHiding = false;
    m_focusCheck.cancel();
    m_keyboardCheck.cancel();
    m_showingAnew = false;
    m_activationTime = activationTime;
    m_close->stop();
    stopOpenAnimation();
    m_panel->endAnimation();
    // A refit still running would overwrite the new frame with an old one. The frame is
    // placed anew below: the refit's window is left as it is until then.
    m_refit->stop();
    m_fittingHeight.reset();
    m_panel->endRefit();

    const std::optional<QRectF> anchor = anchorProvider ? anchorProvider() : std::nullopt;
    int primary = 0;
    const QList<PanelGeometry::Screen> all = screens(&primary);
    const PanelGeometry::Placement placement = PanelGeometry::panelFrame(
        m_model->settings().panelSize(), anchor, m_model->settings().placement(), m_cardsHeight, all, primary);
    m_hang = placement.hang;
    m_panel->setGeometry(placement.frame.toRect());
    m_panel->prepareToShow();
    const bool animates = beginOpenAnimation();

    m_model->panelDidOpen();
    m_panel->setLevel(PanelRules::restingLevel(isHeld(), false));
    bringToFront();

    m_animationAnchor = PanelGeometry::animationAnchor(placement, anchor);
    if (animates) {
        animateOpen();
        // The picture is drawn once the window is on its way to the screen, while the
        // window manager maps it, and before the first frame (until then the animation
        // shows nothing, as its first frame does).
        QMetaObject::invokeMethod(this, &PanelController::takeOpenPicture, Qt::QueuedConnection);
    }

    removeClickMonitor();
    m_clickMonitor->start();

    // Clicks on windows that are no X clients (native Wayland ones) never reach the click
    // monitor, nor does a refused activation lose a keyboard it never had: looked at here.
    m_keyboardCheck = m_model->environment().scheduler->after(keyboardWait, this, [this] { confirmKeyboard(true); });

    if (m_model->environment().feedback)
        m_model->environment().feedback->haptic(Feedback::HapticPattern::generic);
}

void PanelController::bringToFront()
{
    m_panel->show();
    m_panel->activate(m_activationTime.value_or(X11Windows::lastUserInputTime()));
}

bool PanelController::panelHasKeyboard() const
{
    // Qt's word comes from the X server's focus, which a window of ours may hold while the
    // window manager has given the keyboard elsewhere: under XWayland the compositor gives it
    // to a native window and says "no X window" then. Another X window named while Qt still
    // sees the panel active is a change in flight, which Qt reports in a moment.
    const bool active = m_panel->isActiveWindow();
    const std::optional<quint32> managers = X11Windows::activeWindow();
    if (!managers)
        return active;
    return *managers == quint32(m_panel->winId()) || (*managers != 0 && active);
}

void PanelController::confirmKeyboard(bool mayShowAnew)
{
    // Only an X11 window manager is asked for the keyboard, and may refuse.
    if (!m_model || !X11Windows::isAvailable() || !m_panel->isVisible() || m_isHiding || panelHasKeyboard()
        || isChildWindowKey())
        return;
    // A drag from another program that sprang the panel open holds the pointer; the panel
    // waits for its end.
    const std::shared_ptr<InputState> input = m_model->environment().input;
    if (input && input->isLeftButtonDown().value_or(false)) {
        m_keyboardCheck = m_model->environment().scheduler->after(
            keyboardWait, this, [this, mayShowAnew] { confirmKeyboard(mayShowAnew); });
        return;
    }
    if (mayShowAnew) {
        // The desktop turned the request down: a window it maps anew gets the keyboard where
        // a request does not.
        qCInfo(lcPanel, "The panel did not get the keyboard: shown anew");
        m_showingAnew = true;
        m_panel->hide();
        X11Windows::setFloatingStates(m_panel->windowHandle());
        bringToFront();
        m_keyboardCheck = m_model->environment().scheduler->after(keyboardWait, this, [this] {
            m_showingAnew = false;
            confirmKeyboard(false);
        });
        return;
    }
    qCInfo(lcPanel, "The panel has no keyboard");
    checkFocus();
}

bool PanelController::beginOpenAnimation()
{
    m_openPictureInstant.reset();
    // Without a compositing manager nothing can fade: the panel simply appears.
    if (!m_panel->isComposited())
        return false;
    m_panel->beginAnimation(FloatingPanel::AnimationPicture::later);
    m_openPictureInstant = MotionClock::now();
    return true;
}

void PanelController::takeOpenPicture()
{
    const std::optional<double> instant = std::exchange(m_openPictureInstant, std::nullopt);
    if (!instant || !m_panel->isAnimating() || m_panel->hasAnimationPicture())
        return;
    // The panel as it was at the instant it opened: every view that moves with time (the
    // cards' entrances, which start only then, the aurora) is drawn as at that instant.
    const std::optional<double> pinned = MotionClock::isPinned() ? std::optional(MotionClock::now()) : std::nullopt;
    MotionClock::pin(*instant);
    m_panel->takeAnimationPicture();
    MotionClock::pin(pinned);
}

void PanelController::animateOpen()
{
    // With motion reduced the bloom and the lift are at rest from the start, and the fade is
    // a little slower.
    const bool reduced = MotionPreference::instance()->reduceMotion();
    const double fade = reduced ? PanelMotion::reducedFadeInSeconds : PanelMotion::fadeInSeconds;
    m_openFade->launch(0, 1, AnimatedValue::Timing { fade, Easing::easeOut() });
    m_bloom->launch(0, 1, Springs::panelBloom, PanelMotion::bloomPush);
    m_lift->launch(0, 1, Springs::panelLift);
}

void PanelController::hide(HideCause cause)
{
    PanelRules::HideState state;
    state.visible = m_panel->isVisible();
    state.hiding = m_isHiding;
    state.sorting = m_model && m_model->sorting().isSorting();
    state.pinned = m_model && m_model->isPinnedOpen();
    state.waitingForAlert = m_isWaitingForSystemAlert;
    state.childWindowKey = isChildWindowKey();
    if (PanelRules::hideRefusal(state, cause) != PanelRules::HideRefusal::none)
        return;

    m_isHiding = true;
    m_lastHideStart = m_model ? m_model->environment().scheduler->now() : std::chrono::steady_clock::now();
    removeClickMonitor();

    stopOpenAnimation();
    if (!m_panel->isComposited() || MotionPreference::instance()->reduceMotion()) {
        finishHide();
        return;
    }
    // A hide before the open picture was drawn closes from that picture.
    takeOpenPicture();
    if (!m_panel->isAnimating())
        m_panel->beginAnimation();
    m_close->launch(0, 1, AnimatedValue::Timing { PanelMotion::closeSeconds, Easing::easeIn() });
}

void PanelController::finishHide()
{
    // A show in between keeps the panel up.
    if (!m_isHiding)
        return;
    m_keyboardCheck.cancel();
    m_showingAnew = false;
    m_panel->hide();
    m_panel->endAnimation();
    m_isHiding = false;
    emit panelHidden();
    if (m_model)
        m_model->panelDidClose();
}

void PanelController::removeClickMonitor()
{
    m_clickMonitor->stop();
}

void PanelController::panelDidResignKey()
{
    if (!m_model)
        return;
    // Unmapped to be shown anew: the keyboard check that follows decides.
    if (m_showingAnew)
        return;
    // It had the keyboard: the usual rule decides from here.
    m_keyboardCheck.cancel();
    m_focusCheck.cancel();
    m_focusCheck = m_model->environment().scheduler->after(focusCheckDelay, this, [this] { checkFocus(); });
}

void PanelController::checkFocus()
{
    if (!m_panel->isVisible() || m_isHiding || panelHasKeyboard())
        return;
    if (isSystemAlertOnScreen())
        waitForSystemAlert();
    else
        hide(HideCause::automatic);
}

bool PanelController::isSystemAlertOnScreen() const
{
    return systemAlertProbe && systemAlertProbe();
}

void PanelController::waitForSystemAlert()
{
    if (m_isWaitingForSystemAlert || !m_model)
        return;
    m_isWaitingForSystemAlert = true;
    m_panel->setLevel(FloatingPanel::floatingLevel);
    pollSystemAlert();
}

void PanelController::pollSystemAlert()
{
    if (m_model && m_panel->isVisible() && isSystemAlertOnScreen()) {
        m_alertPoll = m_model->environment().scheduler->after(alertPollInterval, this, [this] { pollSystemAlert(); });
        return;
    }
    endSystemAlertWait();
}

void PanelController::endSystemAlertWait()
{
    m_isWaitingForSystemAlert = false;
    // Hidden meanwhile (the person asked): nothing comes back.
    if (!m_panel->isVisible() || m_isHiding || !m_model)
        return;
    m_panel->setLevel(PanelRules::restingLevel(isHeld(), false));
    bringToFront();
    m_model->searchController().requestFocus();
}

void PanelController::holdChanged(bool held)
{
    if (!m_panel->isVisible() || m_isHiding || !m_model)
        return;
    if (held) {
        m_panel->setLevel(FloatingPanel::floatingLevel);
        return;
    }
    m_panel->setLevel(PanelRules::restingLevel(false, m_isWaitingForSystemAlert));
    switch (PanelRules::holdRelease(m_isWaitingForSystemAlert, programHasKeyboard())) {
    case PanelRules::HoldRelease::stayFloating:
        break;
    case PanelRules::HoldRelease::takeKeyboard:
        bringToFront();
        m_model->searchController().requestFocus();
        break;
    case PanelRules::HoldRelease::checkFocus:
        // Someone works in another program: the panel does not take the keyboard back, and
        // goes away by the usual rule unless it gets the keyboard again meanwhile.
        panelDidResignKey();
        break;
    }
}

void PanelController::cardsOverflowChanged(double overflow)
{
    m_cardsHeight = m_panel->height() + overflow;
    if (!m_panel->isInLiveResize())
        refitHeight();
}

void PanelController::refitHeight()
{
    if (!m_panel->isVisible() || m_isHiding || !m_model)
        return;
    const QScreen* screen = m_panel->screen() ? m_panel->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRectF current(m_panel->visibleGeometry());
    const std::optional<QRectF> anchor = anchorProvider ? anchorProvider() : std::nullopt;
    const std::optional<QRectF> target = PanelGeometry::refitFrame(current, QRectF(screen->availableGeometry()),
        m_hang, m_model->settings().panelSize().height(), m_cardsHeight, m_fittingHeight, anchor);
    if (!target)
        return;

    // The live panel is shown from now on: a picture of the old size would not fit.
    if (isOpenAnimationRunning()) {
        stopOpenAnimation();
        m_panel->endAnimation();
    }
    m_refit->stop();
    m_fittingHeight = target->height();
    if (MotionPreference::instance()->reduceMotion()) {
        m_panel->endRefit();
        m_panel->setGeometry(target->toRect());
        m_fittingHeight.reset();
        return;
    }
    // The window takes the taller of the two heights once, at the start (a grow) or keeps it
    // until the end (a shrink); the content is laid out at that height, and every frame
    // moves only the panel's visible edge inside the window.
    m_panel->endRefit();
    const QRect window(current.toRect().topLeft(),
        QSize(qRound(current.width()), qRound(std::max(current.height(), target->height()))));
    if (m_panel->geometry() != window)
        m_panel->setGeometry(window);
    m_panel->beginRefit(refitBand(), qRound(current.height()));
    m_refitFrom = current;
    m_refitTo = *target;
    m_refit->launch(0, 1, AnimatedValue::Timing { PanelMotion::refitSeconds, Easing::easeInOut() });
}

void PanelController::stopRefit()
{
    if (m_panel->isRefitting()) {
        // The panel stays as it is seen now.
        const QRect seen = m_panel->visibleGeometry();
        m_panel->endRefit();
        m_panel->setGeometry(seen);
    }
    m_refit->stop();
    m_fittingHeight.reset();
}

int PanelController::refitBand() const
{
    const int glassBottom = int(FloatingPanel::cornerRadius) + 2;
    const auto* root = qobject_cast<const PanelRootView*>(m_panel->content());
    const QWidget* footer = root && root->footer() ? root->footer()->parentWidget() : nullptr;
    if (!footer || !footer->isVisibleTo(m_panel))
        return glassBottom;
    return std::max(glassBottom, m_panel->height() - footer->mapTo(m_panel, QPoint(0, 0)).y());
}

void PanelController::liveResizeStarted()
{
    stopRefit();
    m_heightBeforeResize = m_panel->height();
}

void PanelController::liveResizeEnded()
{
    if (!m_model)
        return;
    AppSettings& settings = m_model->settings();
    settings.setPanelSize(
        PanelGeometry::sizeAfterLiveResize(QSizeF(m_panel->size()), m_heightBeforeResize, settings.panelSize()));
    refitHeight();
}

bool PanelController::isChildWindowKey() const
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup->parentWidget() && popup->parentWidget()->window() == m_panel)
            return true;
    }
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == m_panel)
        return false;
    if (active->parentWidget() && active->parentWidget()->window() == m_panel)
        return true;
    const QWindow* handle = active->windowHandle();
    return handle && handle->transientParent() == m_panel->windowHandle();
}

bool PanelController::programHasKeyboard() const
{
    return QGuiApplication::focusWindow() != nullptr;
}
