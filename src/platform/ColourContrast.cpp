/*
 * Turns colours into relative luminance and contrast: black against white gives (1 + 0.05) / (0 +
 * 0.05) = 21, two equal colours give 1.
 */
#include "platform/ColourContrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ColourContrast {

qreal luminance(const QColor& colour)
{
    const auto linear = [](float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor c = colour.toRgb();
    // Scaling by alpha equals blending with black, whose channels are 0.
    const qreal a = c.alphaF();
    return 0.2126 * linear(c.redF() * a) + 0.7152 * linear(c.greenF() * a) + 0.0722 * linear(c.blueF() * a);
}

qreal ratio(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace ColourContrast
