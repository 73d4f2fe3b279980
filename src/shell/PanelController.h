#pragma once

#include "platform/Scheduler.h"
#include "shell/PanelGeometry.h"
#include "shell/PanelRules.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class AppModel;
class ClickMonitor;
class FloatingPanel;
class AnimatedValue;
class QWidget;

// Places, shows, animates, holds and hides the floating panel, and sizes it to its
// cards. One for the life of the program, made by the shell after launching; the model
// reaches the panel only through the closures installed here (hidePanel, holdChanged,
// cardsOverflowChanged).
//
// The panel hides by itself when it loses the keyboard (checked again 0.12 s later) or
// when the person clicks in another program, unless it is held (a sort runs or it is
// pinned open) or a system authentication dialog is on screen; then it waits, looking
// every 0.3 s, and comes back to the front when the dialog has gone. GUI thread only.
class PanelController : public QObject {
    Q_OBJECT

public:
    // Builds the window around `content` (the panel root; any widget; the panel takes it
    // over), installs the closures on the model, and draws the content once without
    // showing it, so the first show finds everything laid out and painted.
    explicit PanelController(AppModel& model, QWidget* content = nullptr, QObject* parent = nullptr);
    ~PanelController() override;

    // Replaces the hosted content (the previous one is deleted) and draws it once.
    void setContent(QWidget* content);

    // The rectangle (logical screen coordinates) the panel opens under: the tray icon's.
    // Read at every show; none places the panel at the screen's centre.
    std::function<std::optional<QRectF>()> anchorProvider = [] { return std::nullopt; };

    // Whether a system authentication dialog is on screen; the desktop's own test unless
    // replaced.
    std::function<bool()> systemAlertProbe;

    // Places the panel, tells the model, brings the panel to the front with the keyboard
    // and animates it in. Also when it is already visible or closing: a running close is
    // called off. The keyboard is asked for in the name of the input at `activationTime` (X
    // server time) when the request came through no input of the program's own (a second
    // start), else of the last key press or click the program received. A desktop that
    // refuses (sway asks for attention instead) gets the window mapped anew after
    // `keyboardWait`; a panel still without the keyboard after another wait goes as when it
    // loses the keyboard.
    void show(std::optional<quint32> activationTime = std::nullopt);
    static constexpr Scheduler::Duration keyboardWait = std::chrono::milliseconds(400);
    // Animates the panel out unless a guard refuses (PanelRules::hideRefusal, which lets a
    // held panel stay only through hides the panel decides by itself).
    using HideCause = PanelRules::HideCause;
    void hide(HideCause cause);

    // For the toggle rule: visible (closing included), closing, and when the last hide
    // started on the continuous clock (none before the first).
    bool isPanelVisible() const;
    bool isHiding() const { return m_isHiding; }
    std::optional<Scheduler::TimePoint> lastHideStart() const { return m_lastHideStart; }

    bool isWaitingForSystemAlert() const { return m_isWaitingForSystemAlert; }
    std::optional<double> cardsHeight() const { return m_cardsHeight; }
    std::optional<double> fittingHeight() const { return m_fittingHeight; }
    bool isClickMonitorRunning() const;
    bool isOpenAnimationRunning() const;
    bool isCloseAnimationRunning() const;

    FloatingPanel* panel() const { return m_panel; }

    // The model's closures land here.
    void holdChanged(bool held);
    void cardsOverflowChanged(double overflow);
    void refitHeight();

signals:
    // The panel has been ordered out at the end of a hide.
    void panelHidden();

private:
    void warmUp();
    void bringToFront();
    // Covers the panel for the open animation; false when it opens without animation.
    bool beginOpenAnimation();
    // Draws the open animation's picture, once, unless the animation has ended already.
    void takeOpenPicture();
    // Runs the open animation about m_animationAnchor.
    void animateOpen();
    void finishHide();
    void panelDidResignKey();
    void checkFocus();
    // After a show: whether the panel got the keyboard; `mayShowAnew` once.
    void confirmKeyboard(bool mayShowAnew);
    bool isSystemAlertOnScreen() const;
    void waitForSystemAlert();
    void pollSystemAlert();
    void endSystemAlertWait();
    void removeClickMonitor();
    void stopRefit();
    void stopOpenAnimation();
    // Shows the open animation's fade, bloom and lift where they are now.
    void showOpenFrame();
    // How much of the panel's bottom rides on the moving edge of a refit: the footer with
    // its padding, or just the glass's rounded bottom.
    int refitBand() const;
    bool isChildWindowKey() const;
    bool programHasKeyboard() const;
    // The panel is the active window for Qt and for the window manager.
    bool panelHasKeyboard() const;
    bool isHeld() const;
    void liveResizeStarted();
    void liveResizeEnded();

    QPointer<AppModel> m_model;
    FloatingPanel* m_panel = nullptr;
    ClickMonitor* m_clickMonitor = nullptr;
    // The open animation's fade, bloom and lift, the close's progress and the refit's progress (0 … 1).
    AnimatedValue* m_openFade = nullptr;
    AnimatedValue* m_bloom = nullptr;
    AnimatedValue* m_lift = nullptr;
    AnimatedValue* m_close = nullptr;
    AnimatedValue* m_refit = nullptr;
    QRectF m_refitFrom;
    QRectF m_refitTo;
    bool m_isHiding = false;
    std::optional<Scheduler::TimePoint> m_lastHideStart;
    bool m_isWaitingForSystemAlert = false;
    std::optional<double> m_cardsHeight;
    std::optional<double> m_fittingHeight;
    double m_heightBeforeResize = 0;
    PanelGeometry::Hang m_hang = PanelGeometry::Hang::centre;
    QPointF m_animationAnchor;
    // The instant the panel opened, while the open animation's picture is still to be drawn.
    std::optional<double> m_openPictureInstant;
    // The time the keyboard is asked for in the name of, for the show in progress.
    std::optional<quint32> m_activationTime;
    // Between unmapping the panel to show it anew and the check that follows.
    bool m_showingAnew = false;
    ScheduledTask m_focusCheck;
    ScheduledTask m_keyboardCheck;
    ScheduledTask m_alertPoll;
};
