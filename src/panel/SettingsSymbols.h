#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The few symbols of the settings window ("gearshape", "sparkles",
// "checkmark.circle.fill", "info.circle"), drawn from the Material Icons font in any
// tint and size, at the screen's pixel ratio.
namespace SettingsSymbols {

// `size` in device-independent pixels; a null pixmap for an unknown name.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio);
// Pixmaps at ratio 1 and 2, for buttons and labels.
QIcon icon(const QString& name, const QColor& color, int size);

} // namespace SettingsSymbols
