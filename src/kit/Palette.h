#pragma once

#include <QColor>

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

} // namespace Palette
