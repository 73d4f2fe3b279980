#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <optional>

class AppModel;
class ClickMonitor;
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
// Dropping folders onto the icon is not offered: Qt's tray icon takes no drops (an
// XEmbed icon is a window inside the tray's own, which is what drags find; a
// StatusNotifierItem is no window at all). GUI thread only.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    static constexpr int hintWidth = 270;
    static constexpr int hintTimeoutMs = 8000;

    // `onToggle` applies the toggle rule.
    StatusItemController(AppModel& model, std::function<void()> onToggle, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The icon's rectangle on screen when the tray tells it; else, on X11, the pointer's
    // position at the last click on the icon; else none (the panel opens centred).
    std::optional<QRectF> anchorRect() const;

    // The first-hide hint: a small window under the icon when the icon is seen on screen,
    // else a tray notification; nothing without any tray (logged). True when shown.
    bool showMenuBarHint(const std::optional<QString>& shortcut);
    static QString hintTitle();
    static QString hintBody(const std::optional<QString>& shortcut);

    // The menu as a right click shows it now.
    QMenu* menu() const { return m_menu; }
    void rebuildMenu();
    void presentAboutPanel();

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The colour the icon is drawn in now.
    QColor iconColour() const;

    // The icon picture as drawn in `colour`, 22 logical pixels square.
    static QPixmap iconPixmap(const QColor& colour, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    QIcon restingIcon() const;
    void refreshIcon();
    void closeHint();

    QPointer<AppModel> m_model;
    std::function<void()> m_onToggle;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<QPointF> m_lastActivation;
    QIcon m_icon;
    QPointer<MenuBarHintView> m_hint;
    QTimer m_hintTimeout;
    ClickMonitor* m_clickMonitor = nullptr;
    TrayAppearance* m_appearance = nullptr;
};
