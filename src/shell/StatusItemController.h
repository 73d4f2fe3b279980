#pragma once

#include "platform/Scheduler.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSystemTrayIcon>
#include <QUrl>
#include <functional>
#include <optional>

class AnimatedValue;
class AppModel;
class ClickMonitor;
class DragWatcher;
class MenuBarHintView;
class QMenu;
class TrayAppearance;

// The program's permanent presence in the tray: a folder icon, drawn in the colour the
// tray's background asks for (TrayAppearance) and named after the installed symbolic icon
// that StatusNotifierItem hosts recolour themselves. A click toggles the
// panel; a right click opens a small menu, made afresh each time; the icon tells the
// panel where to open (its rectangle, when the tray says where it is) and shows
// the first-hide hint under itself once the model asks.
//
// Drags: in an XEmbed tray the icon is a window of ours inside the tray's. A drag of files
// anywhere on the desktop that rests 0.5 s on the icon's rectangle opens the panel (the
// DragWatcher sees it without being the drag's target); folders dropped onto the icon, by
// the sources that find it, join the library; both make the icon hop. A StatusNotifierItem
// is no window and gives no rectangle: neither happens there. GUI thread only.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    static constexpr int hintWidth = 270;
    static constexpr Scheduler::Duration hintTimeout { 8000 };
    // How long a drop waits for its source to say what it carries, when it has not yet.
    static constexpr std::chrono::milliseconds dropAnswerWait { 50 };
    static constexpr double hopSeconds = 0.35;

    // `onToggle` applies the toggle rule; `onSpringOpen` shows the panel without it.
    StatusItemController(AppModel& model, std::function<void()> onToggle, std::function<void()> onSpringOpen,
        QObject* parent = nullptr);
    ~StatusItemController() override;

    // The icon's rectangle on screen when the tray tells it; else, on X11, the pointer's
    // position at the last click on the icon; else none (the panel opens centred).
    std::optional<QRectF> anchorRect() const;

    // The first-hide hint: a small window under the icon when the icon is seen on screen,
    // else a tray notification; nothing without any tray (logged). True when shown.
    bool showMenuBarHint(const std::optional<QString>& shortcut);
    static QString hintTitle();
    // `springOpens`: a drag resting on the icon opens the panel on this desktop.
    static QString hintBody(const std::optional<QString>& shortcut, bool springOpens = false);

    // The menu as a right click shows it now.
    QMenu* menu() const { return m_menu; }
    void rebuildMenu();
    void presentAboutPanel();

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The colour the icon is drawn in now.
    QColor iconColour() const;

    // The icon picture as drawn in `colour`, 22 logical pixels square, the folder lifted by
    // `lift` of those pixels (a hop's frame).
    static QPixmap iconPixmap(const QColor& colour, qreal devicePixelRatio, qreal lift = 0);
    // The picture a StatusNotifierItem host gets, 22 logical pixels square: it stands out on a
    // bar of any colour, as not every host recolours it.
    static QPixmap statusNotifierPixmap(qreal devicePixelRatio);

    // The icon moves up and back once, redrawn on the motion clock; a new hop replaces one
    // still running. Nothing where motion is reduced or the icon is no window of ours.
    void hop();
    // How far the hop has lifted the folder (pixels of the 22-pixel icon, up) at `progress`
    // 0…1 of its course: 0, 4, −1, 0 at 0, 0.35, 0.7 and 1, straight in between.
    static qreal hopLift(qreal progress);

    // Whether a drag resting on the icon opens the panel now: drags are watched and the tray
    // says where the icon is.
    bool springOpens() const;
    // The icon's own window inside an XEmbed tray; none elsewhere.
    QWidget* iconWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    QIcon restingIcon() const;
    void refreshIcon();
    void closeHint();
    void springLoad();
    void dropFolders(const QList<QUrl>& folders);
    void drawHop();
    void hopAfterWork();
    bool filterIconDrag(QEvent* event);
    // The folders of the drag over the icon; none until its source has answered.
    QList<QUrl> iconDragFolders();

    QPointer<AppModel> m_model;
    std::function<void()> m_onToggle;
    std::function<void()> m_onSpringOpen;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<QPointF> m_lastActivation;
    QIcon m_icon;
    QPointer<MenuBarHintView> m_hint;
    ScheduledTask m_hintTimeout;
    ClickMonitor* m_clickMonitor = nullptr;
    TrayAppearance* m_appearance = nullptr;
    bool m_statusNotifier = false;
    DragWatcher* m_dragWatcher = nullptr;
    QPointer<QWidget> m_iconWindow;
    QPointer<AnimatedValue> m_hop;
    // The folders of the answered drag m_dragFoldersOf, worked out once for it.
    QList<QUrl> m_dragFolders;
    quint64 m_dragFoldersOf = 0;
};
