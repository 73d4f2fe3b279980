#pragma once

#include "tiles/IntelligenceGlow.h"

#include <QColor>
#include <QLinearGradient>
#include <algorithm>

// Paint helpers the theme card and its header share.
namespace CardPaint {

inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

// The intelligence palette laid along a line.
inline QLinearGradient paletteGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    const QList<QColor>& colours = IntelligenceGlow::palette();
    for (int i = 0; i < colours.size(); ++i)
        gradient.setColorAt(colours.size() == 1 ? 0 : qreal(i) / (colours.size() - 1), colours.at(i));
    return gradient;
}

} // namespace CardPaint
