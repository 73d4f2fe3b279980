#pragma once

#include "library/Theme.h"

#include <QColor>
#include <QList>

class QWidget;

// The colours of text levels and of the faint plates and hairlines the views draw, in the
// current appearance.
namespace Palette {

QColor primary();
QColor secondary();
QColor tertiary();
QColor accent();
// Text in the accent's place (a link) and the title of a button that destroys, at 4.5:1 on the
// glass, its plates and the settings window: the accent and the red darkened in light and
// lightened in dark. `dark` for widgets drawn in a palette of their own.
QColor link();
QColor destructive();
QColor destructive(bool dark);
// The colour of the letters a search matched in a name of a theme's tint: the tint, except
// the grey one, where a grey letter would read as disabled and the accent marks the match.
QColor match(ThemeTint tint);

// The faint white plates and hairlines of the panel, given by their opacity over the dark
// glass; over the light glass the same plate needs more white, and a hairline turns dark.
QColor plate(qreal darkOpacity);
QColor hairline(qreal darkOpacity);
QColor hairline(qreal darkOpacity, bool dark);

// The contrast ratio of two colours as the eye reads text (1 … 21, from their relative
// luminance); a translucent colour counts as drawn over black.
qreal contrast(const QColor& a, const QColor& b);
// `ink` drawn over the opaque `behind`, as the one colour the eye sees.
QColor over(const QColor& ink, const QColor& behind);
// `ink` made just opaque enough to read at `ratio` over each of `behind`, in steps of one
// colour level: unchanged where it already does.
QColor liftedFor(const QColor& ink, const QList<QColor>& behind, qreal ratio);

// `color` with its opacity multiplied by `alpha` (0 … 1).
QColor withAlpha(QColor color, qreal alpha);
// Sets the colour a label (or any widget) writes its text in.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace Palette
