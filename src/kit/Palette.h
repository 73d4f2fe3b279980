#pragma once

#include <QColor>

class QWidget;

// The colours of text levels and of the faint plates and hairlines the views draw, in the
// current appearance.
namespace Palette {

QColor primary();
QColor secondary();
QColor tertiary();
QColor accent();

// The faint white plates and hairlines of the panel, given by their opacity over the dark
// glass; over the light glass the same plate needs more white, and a hairline turns dark.
QColor plate(qreal darkOpacity);
QColor hairline(qreal darkOpacity);

// `color` with its opacity multiplied by `alpha` (0 … 1).
QColor withAlpha(QColor color, qreal alpha);
// Sets the colour a label (or any widget) writes its text in.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace Palette
