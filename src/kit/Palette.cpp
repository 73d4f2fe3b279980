#include "kit/Palette.h"

#include "kit/Appearance.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>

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

QColor plate(qreal darkOpacity)
{
    if (dark())
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    return QColor::fromRgbF(1, 1, 1, qMin(1.0, darkOpacity * 5));
}

QColor hairline(qreal darkOpacity)
{
    if (dark())
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    return QColor::fromRgbF(0, 0, 0, darkOpacity * 0.8);
}

QColor withAlpha(QColor color, qreal alpha)
{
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
