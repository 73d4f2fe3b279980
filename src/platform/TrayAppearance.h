#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <optional>

// What the tray's background asks of a one-colour icon drawn on it, followed while the
// program runs:
// - an XEmbed tray may say which colour its icons should have: the foreground of
//   _NET_SYSTEM_TRAY_COLORS on the window that owns the tray selection (_NET_SYSTEM_TRAY_S<n>);
// - else the desktop's colour scheme, asked of the desktop portal
//   (org.freedesktop.appearance color-scheme): light icons on a dark scheme, dark ones on a
//   light scheme;
// - else nothing is known, and the caller keeps its own colour.
// A tray that changes its colours, a new tray taking the selection and a change of the
// colour scheme are followed (changed()). Nothing here blocks on the portal. GUI thread only.
class TrayAppearance : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { noPreference, dark, light };

    explicit TrayAppearance(QObject* parent = nullptr);
    ~TrayAppearance() override;

    std::optional<QColor> trayForeground() const { return m_trayForeground; }
    ColorScheme colorScheme() const { return m_colorScheme; }

    // The colour for the icon: the tray's own, else by the colour scheme, else `fallback`.
    QColor iconColour(const QColor& fallback) const;
    static QColor iconColour(const std::optional<QColor>& trayForeground, ColorScheme scheme, const QColor& fallback);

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

    TrayWatch* m_watch = nullptr;
    std::optional<QColor> m_trayForeground;
    ColorScheme m_colorScheme = ColorScheme::noPreference;
};
