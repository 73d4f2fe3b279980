#pragma once

#include <QtGlobal>

class QWidget;

namespace Opacity {

// Draws `widget` and its children at `opacity` (clamped to 0 … 1) through an opacity effect
// that lives only while it is needed: at 1 the effect goes and the widget paints itself with
// nothing in between. The widget must carry no other effect.
void apply(QWidget* widget, qreal opacity);

// The opacity `widget` is drawn at: its effect's, 1 without one.
qreal of(const QWidget* widget);

} // namespace Opacity
