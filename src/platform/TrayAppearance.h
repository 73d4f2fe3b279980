#pragma once

#include "platform/Scheduler.h"

#include <QColor>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QImage;

// What the tray's background asks of a one-colour icon drawn on it, followed while the
// program runs:
// - an XEmbed tray may say which colour its icons should have: the foreground of
//   _NET_SYSTEM_TRAY_COLORS on the window that owns the tray selection (_NET_SYSTEM_TRAY_S<n>);
// - else what is really behind the icon: the tray's pixels around the icon's own window,
//   read from the screen a moment after the icon docks, and again when the icon's window
//   moves or is exposed, the desktop's background (which see-through trays show) or the
//   colour scheme changes; the icon takes white or black, whichever stands out more;
// - else the desktop's colour scheme, asked of the desktop portal
//   (org.freedesktop.appearance color-scheme): light icons on a dark scheme, dark ones on a
//   light scheme;
// - else nothing is known, and the caller keeps its own colour.
// A tray that changes its colours, a new tray taking the selection and a change of the
// colour scheme are followed (changed()). Nothing here blocks on the portal. GUI thread only.
//
// A StatusNotifierItem host draws the icon itself, and not every host recolours it (swaybar
// draws it as it is, on black): such a host gets an icon of `standaloneInk()`.
class TrayAppearance : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { noPreference, dark, light };

    // Waits for the tray to settle on `scheduler` (the real clock when none is given).
    explicit TrayAppearance(std::shared_ptr<Scheduler> scheduler = {}, QObject* parent = nullptr);
    ~TrayAppearance() override;

    std::optional<QColor> trayForeground() const { return m_trayForeground; }
    // The tray's colour around the icon as last read from the screen; none before the icon
    // docked in an XEmbed tray, and none where the tray names its own colours.
    std::optional<QColor> trayBackground() const { return m_trayBackground; }
    ColorScheme colorScheme() const { return m_colorScheme; }

    // How to find the icon's own X window (0 while there is none): Qt makes it anew for each
    // tray that takes the icon. Setting it reads the tray's colour soon after.
    void setIconWindowLocator(std::function<quintptr()> locate);

    // The colour for the icon: the tray's own, else the ink that stands out on what is behind
    // the icon, else by the colour scheme, else `fallback`.
    QColor iconColour(const QColor& fallback) const;
    static QColor iconColour(const std::optional<QColor>& trayForeground, const std::optional<QColor>& trayBackground,
        ColorScheme scheme, const QColor& fallback);

    // Whether the icon is shown by a StatusNotifierItem host (the session bus has a watcher
    // with a host), as Qt decides it once at start.
    static bool hasStatusNotifierHost();
    // The icon's colour on such a host: a blue of middle lightness that stands at least 3:1 on
    // a black bar and on a white one.
    static QColor standaloneInk();

    // White or black, whichever has the higher contrast on `background`; 4.58:1 at worst.
    static QColor inkFor(const QColor& background);
    // The tray's colour in a picture of the icon's window: the median, by lightness, of its
    // outer ring two pixels wide, which the folder never reaches (a neighbour's edge or a hop
    // frame covers too little of it to move the median). None for a picture under 5 pixels.
    static std::optional<QColor> backgroundOf(const QImage& iconArea);

    // The foreground of a _NET_SYSTEM_TRAY_COLORS value (twelve 16-bit channels: foreground,
    // error, warning and success as red, green, blue); none when it holds fewer than three.
    static std::optional<QColor> foregroundOf(const QList<quint32>& trayColors);
    // The portal's color-scheme value (1 dark, 2 light, else no preference), in however many
    // variants it comes wrapped.
    static ColorScheme colorSchemeOf(const QVariant& value);

signals:
    void changed();

private:
    class TrayWatch;
    void askPortal();
    void setTrayForeground(const std::optional<QColor>& colour);
    void setColorScheme(ColorScheme scheme);
    void setTrayBackground(const std::optional<QColor>& colour);
    // Reads the tray's colour once the tray has drawn, trying again a few times while the
    // icon has no window on screen yet.
    void measureSoon(int tries = 8);
    void measure();

    TrayWatch* m_watch = nullptr;
    std::function<quintptr()> m_locateIcon;
    std::shared_ptr<Scheduler> m_scheduler;
    ScheduledTask m_settle;
    int m_triesLeft = 0;
    std::optional<QColor> m_trayForeground;
    std::optional<QColor> m_trayBackground;
    ColorScheme m_colorScheme = ColorScheme::noPreference;
};
