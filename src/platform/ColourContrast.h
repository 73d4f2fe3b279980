#pragma once

#include <QtGlobal>

class QColor;

// The contrast of two colours as the eye reads text, from their relative luminance (WCAG):
// one place for the sums the views' quiet texts and the tray icon's ink are both judged by.
namespace ColourContrast {

// The relative luminance, 0 (black) … 1 (white); a translucent colour counts as drawn over
// black.
qreal luminance(const QColor& colour);
// The contrast ratio of two colours, 1 … 21.
qreal ratio(const QColor& a, const QColor& b);

} // namespace ColourContrast
