#pragma once

#include "library/Theme.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <optional>

// The colours the desktop would give a native program, in light and dark. The values are
// fixed tables of our own so that every desktop and every screenshot shows the same colours.
enum class SystemColor {
    Blue,
    Indigo,
    Purple,
    Pink,
    Red,
    Orange,
    Yellow,
    Green,
    Mint,
    Teal,
    Cyan,
    Brown,
    Gray,
    WindowBackground, // the window's own fill
    ControlBackground, // text fields, lists
    Label, // primary text
    SecondaryLabel,
    TertiaryLabel,
    QuaternaryLabel,
    Separator,
};

// Whether the program draws itself light or dark, and the colours that go with it.
// Dark follows the window colour of the application palette (a dark desktop theme gives a dark
// window colour); CUBBYHOLD_APPEARANCE=dark|light pins it, and tests pin it with setOverride().
// Views read isDark() when they paint and rebuild their caches on changed().
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance* instance();

    bool isDark() const { return m_dark; }
    void setOverride(std::optional<bool> dark);

    QColor color(SystemColor which) const { return systemColor(which, m_dark); }
    QColor tint(ThemeTint tint) const { return tintColor(tint, m_dark); }

    static QColor systemColor(SystemColor which, bool dark);
    // Whether a palette's window is dark: for a widget drawn in a palette of its own (the
    // settings window's follows the desktop's, not the program's appearance).
    static bool isDarkPalette(const QPalette& palette);
    static QColor tintColor(ThemeTint tint, bool dark);
    // A palette for standard widgets drawn in the given appearance.
    static QPalette standardPalette(bool dark);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Appearance();
    void update();

    std::optional<bool> m_override;
    std::optional<bool> m_environment;
    bool m_dark = false;
};
