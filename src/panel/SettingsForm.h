#pragma once

#include <QColor>
#include <QPalette>

// The colours of a settings form in the grouped style, from the window's palette: the plates
// that hold the rows, the hairlines between them and the small print under them.
namespace SettingsForm {

QColor plateColor(const QPalette& palette);
QColor hairlineColor(const QPalette& palette);
QColor secondaryTextColor(const QPalette& palette);

} // namespace SettingsForm
