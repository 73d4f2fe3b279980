/*
 * Settles whether the program is drawn light or dark and gives the colours for either. update()
 * recomputes m_dark at construction, on setOverride() and when the application's palette changes,
 * asking the override first, then the environment, then the palette. The colour functions are
 * static and take the appearance as an argument, so they work from the tables here and can also
 * give the colours of the appearance not in use.
 */
#include "kit/Appearance.h"

#include <QApplication>
#include <QEvent>

namespace {

struct Pair {
    QColor light;
    QColor dark;
};

Pair pairFor(SystemColor which)
{
    // The switch names each enumerator and has no default, so a compiler can warn when a new
    // colour has no pair. The black and white after it serve only a value outside the enumeration.
    switch (which) {
    case SystemColor::Blue: return { QColor(0, 122, 255), QColor(10, 132, 255) };
    case SystemColor::Indigo: return { QColor(88, 86, 214), QColor(94, 92, 230) };
    case SystemColor::Purple: return { QColor(175, 82, 222), QColor(191, 90, 242) };
    case SystemColor::Pink: return { QColor(255, 45, 85), QColor(255, 55, 95) };
    case SystemColor::Red: return { QColor(255, 59, 48), QColor(255, 69, 58) };
    case SystemColor::Orange: return { QColor(255, 149, 0), QColor(255, 159, 10) };
    case SystemColor::Yellow: return { QColor(255, 204, 0), QColor(255, 214, 10) };
    case SystemColor::Green: return { QColor(40, 205, 65), QColor(50, 215, 75) };
    case SystemColor::Mint: return { QColor(0, 199, 190), QColor(99, 230, 226) };
    case SystemColor::Teal: return { QColor(48, 176, 199), QColor(64, 200, 224) };
    case SystemColor::Cyan: return { QColor(50, 173, 230), QColor(100, 210, 255) };
    case SystemColor::Brown: return { QColor(162, 132, 94), QColor(172, 142, 104) };
    case SystemColor::Gray: return { QColor(142, 142, 147), QColor(152, 152, 157) };
    case SystemColor::WindowBackground: return { QColor(236, 236, 236), QColor(50, 50, 50) };
    case SystemColor::ControlBackground: return { QColor(255, 255, 255), QColor(30, 30, 30) };
    // Text is black or white with its strength in the alpha (217 of 255 is about 85%), so some of
    // the colour beneath shows through it.
    case SystemColor::Label: return { QColor(0, 0, 0, 217), QColor(255, 255, 255, 217) };
    // The quieter levels of text are read on a flat glass, not on a blurred and brightened
    // backdrop: secondary text stands at 4.5:1 or more and tertiary (placeholders, disabled
    // titles) at 3:1 or more on the window colour, however the aurora tints it.
    case SystemColor::SecondaryLabel: return { QColor(0, 0, 0, 153), QColor(255, 255, 255, 173) };
    case SystemColor::TertiaryLabel: return { QColor(0, 0, 0, 117), QColor(255, 255, 255, 140) };
    case SystemColor::QuaternaryLabel: return { QColor(0, 0, 0, 26), QColor(255, 255, 255, 26) };
    case SystemColor::Separator: return { QColor(0, 0, 0, 26), QColor(255, 255, 255, 26) };
    }
    return { Qt::black, Qt::white };
}

// Graphite is the one tint whose system colour has another name. A value outside the cases falls
// back to Blue.
SystemColor systemColorOf(ThemeTint tint)
{
    switch (tint) {
    case ThemeTint::Blue: return SystemColor::Blue;
    case ThemeTint::Indigo: return SystemColor::Indigo;
    case ThemeTint::Purple: return SystemColor::Purple;
    case ThemeTint::Pink: return SystemColor::Pink;
    case ThemeTint::Red: return SystemColor::Red;
    case ThemeTint::Orange: return SystemColor::Orange;
    case ThemeTint::Yellow: return SystemColor::Yellow;
    case ThemeTint::Green: return SystemColor::Green;
    case ThemeTint::Mint: return SystemColor::Mint;
    case ThemeTint::Teal: return SystemColor::Teal;
    case ThemeTint::Cyan: return SystemColor::Cyan;
    case ThemeTint::Brown: return SystemColor::Brown;
    case ThemeTint::Graphite: return SystemColor::Gray;
    }
    return SystemColor::Blue;
}

std::optional<bool> environmentChoice()
{
    // Case and surrounding spaces don't matter, so " Dark " counts as dark. Unset or any other
    // text gives no choice, and the palette decides.
    const QByteArray value = qgetenv("CUBBYHOLD_APPEARANCE").trimmed().toLower();
    if (value == "dark")
        return true;
    if (value == "light")
        return false;
    return std::nullopt;
}

} // namespace

Appearance* Appearance::instance()
{
    // Made on first use and not deleted here, so it is not torn down with the static objects at
    // exit.
    static Appearance* shared = new Appearance;
    return shared;
}

Appearance::Appearance()
    : m_environment(environmentChoice())
{
    // The filter is installed only here, so the first call of instance() has to come after the
    // application object exists for later palette changes to be noticed.
    if (qApp)
        qApp->installEventFilter(this);
    update();
}

void Appearance::setOverride(std::optional<bool> dark)
{
    // An empty value lifts the pin: the environment or the palette decides again. Listeners are
    // told before this returns, and only if the outcome flips.
    m_override = dark;
    update();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application also sees events bound for other objects, so the receiver is
    // checked too. Returning false lets the event go on to its receiver.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return false;
}

void Appearance::update()
{
    // Stays light when nothing is pinned and there is no GUI application, since the palette is
    // read only once the cast has shown there is one.
    bool dark = false;
    if (m_override)
        dark = *m_override;
    else if (m_environment)
        dark = *m_environment;
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        dark = QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    // A palette change that stays on the same side, say from one dark theme to another, sends no
    // signal and costs the views no rebuild.
    if (dark == m_dark)
        return;
    // Stored before the signal goes out, so that slots calling isDark() get the new answer.
    m_dark = dark;
    emit changed();
}

bool Appearance::isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor Appearance::systemColor(SystemColor which, bool dark)
{
    const Pair pair = pairFor(which);
    return dark ? pair.dark : pair.light;
}

QColor Appearance::tintColor(ThemeTint tint, bool dark)
{
    return systemColor(systemColorOf(tint), dark);
}

QPalette Appearance::standardPalette(bool dark)
{
    const auto c = [dark](SystemColor which) { return systemColor(which, dark); };
    const auto opaque = [dark](QColor color) {
        // Label colours are translucent; widgets painting text on unknown fills need solid ones.
        const QColor back = systemColor(SystemColor::WindowBackground, dark);
        // Plain source-over blending on the window colour. Light tertiary text, black at alpha 117
        // on grey 236, becomes 236 * (1 - 117 / 255), about grey 128.
        const qreal a = color.alphaF();
        return QColor::fromRgbF(color.redF() * a + back.redF() * (1 - a), color.greenF() * a + back.greenF() * (1 - a),
            color.blueF() * a + back.blueF() * (1 - a));
    };
    QPalette palette;
    palette.setColor(QPalette::Window, c(SystemColor::WindowBackground));
    palette.setColor(QPalette::WindowText, opaque(c(SystemColor::Label)));
    palette.setColor(QPalette::Base, c(SystemColor::ControlBackground));
    palette.setColor(QPalette::AlternateBase, dark ? QColor(40, 40, 40) : QColor(244, 245, 245));
    palette.setColor(QPalette::Text, opaque(c(SystemColor::Label)));
    palette.setColor(QPalette::PlaceholderText, opaque(c(SystemColor::TertiaryLabel)));
    palette.setColor(QPalette::Button, dark ? QColor(80, 80, 80) : QColor(255, 255, 255));
    palette.setColor(QPalette::ButtonText, opaque(c(SystemColor::Label)));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, c(SystemColor::Blue));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c(SystemColor::Blue));
    palette.setColor(QPalette::ToolTipBase, dark ? QColor(40, 40, 40) : QColor(255, 255, 255));
    palette.setColor(QPalette::ToolTipText, opaque(c(SystemColor::Label)));
    palette.setColor(QPalette::Light, dark ? QColor(90, 90, 90) : Qt::white);
    palette.setColor(QPalette::Midlight, dark ? QColor(70, 70, 70) : QColor(245, 245, 245));
    palette.setColor(QPalette::Mid, dark ? QColor(60, 60, 60) : QColor(200, 200, 200));
    palette.setColor(QPalette::Dark, dark ? QColor(30, 30, 30) : QColor(160, 160, 160));
    palette.setColor(QPalette::Shadow, Qt::black);
    // These come after the calls without a group, which set the colour for the disabled group as
    // well and would overwrite them.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, opaque(c(SystemColor::TertiaryLabel)));
    palette.setColor(QPalette::Disabled, QPalette::Text, opaque(c(SystemColor::TertiaryLabel)));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, opaque(c(SystemColor::TertiaryLabel)));
    return palette;
}
