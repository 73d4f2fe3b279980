/*
 * Picks text, plate and hairline colours for the light or dark appearance and measures how well
 * ink reads. The getters ask Appearance on each call and store nothing, so a caller has to ask
 * again after a change of appearance. liftedFor joins over and contrast to find an opacity that
 * reads.
 */
#include "kit/Palette.h"

#include "kit/Appearance.h"
#include "platform/ColourContrast.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace Palette {

static bool dark()
{
    return Appearance::instance()->isDark();
}

QColor primary()
{
    return Appearance::instance()->color(SystemColor::Label);
}

QColor secondary()
{
    return Appearance::instance()->color(SystemColor::SecondaryLabel);
}

QColor tertiary()
{
    return Appearance::instance()->color(SystemColor::TertiaryLabel);
}

QColor accent()
{
    return Appearance::instance()->color(SystemColor::Blue);
}

QColor link()
{
    return dark() ? QColor(175, 218, 255) : QColor(0, 96, 210);
}

QColor destructive()
{
    return destructive(dark());
}

QColor destructive(bool dark)
{
    return dark ? QColor(255, 165, 156) : QColor(180, 20, 24);
}

QColor match(ThemeTint tint)
{
    return tint == ThemeTint::Graphite ? accent() : Appearance::instance()->tint(tint);
}

QColor plate(qreal darkOpacity)
{
    if (dark())
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    // Five times the dark opacity: 0.08 becomes 0.4, and from 0.2 on the plate is solid white.
    return QColor::fromRgbF(1, 1, 1, qMin(1.0, darkOpacity * 5));
}

QColor hairline(qreal darkOpacity)
{
    return hairline(darkOpacity, dark());
}

QColor hairline(qreal darkOpacity, bool dark)
{
    if (dark)
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    // A hairline given as 0.16 is drawn in black at 0.128.
    return QColor::fromRgbF(0, 0, 0, darkOpacity * 0.8);
}

qreal contrast(const QColor& a, const QColor& b)
{
    return ColourContrast::ratio(a, b);
}

QColor over(const QColor& ink, const QColor& behind)
{
    const QColor i = ink.toRgb();
    const QColor b = behind.toRgb();
    // Each channel is weighted by the ink's alpha, so white at 0.5 over black gives mid grey; the
    // result is opaque.
    const float a = i.alphaF();
    return QColor::fromRgbF(i.redF() * a + b.redF() * (1 - a), i.greenF() * a + b.greenF() * (1 - a),
        i.blueF() * a + b.blueF() * (1 - a));
}

QColor liftedFor(const QColor& ink, const QList<QColor>& behind, qreal ratio)
{
    QColor lifted = ink;
    const auto reads = [&] {
        return std::all_of(behind.cbegin(), behind.cend(),
            [&](const QColor& back) { return contrast(over(lifted, back), back) >= ratio; });
    };
    // Stops at full opacity even if `ratio` is still not reached, so callers cannot take the ratio
    // as given. An empty `behind` counts as readable and leaves the ink unchanged.
    while (lifted.alpha() < 255 && !reads())
        lifted.setAlpha(lifted.alpha() + 1);
    return lifted;
}

QColor withAlpha(QColor color, qreal alpha)
{
    // Multiplies rather than replaces: a colour at 0.5 with `alpha` 0.5 ends at 0.25.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace Palette
