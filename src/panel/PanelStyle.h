#pragma once

#include "insights/ContentKind.h"
#include "kit/Appearance.h"
#include "library/Theme.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

// What the panel's rows, banners and first-run views share: cuts counted in user-perceived
// characters and the plain folder glyph. Fonts, colours and buttons come from the kit.
namespace PanelStyle {

// User-perceived characters (grapheme clusters).
int graphemeCount(const QString& text);
QString firstGraphemes(const QString& text, int count);
QString lastGraphemes(const QString& text, int count);

// The folder glyph without contents (one blank sheet), its flap falling open as `openness` goes
// to 1, in `tint` with its saturation scaled by `saturation`; `box` is fitted at 1.2:1.
void paintFolder(QPainter& painter, const QRectF& box, const QColor& tint, qreal openness = 0, qreal saturation = 1);

// A colour with its saturation scaled by `factor` (0 grey, 1 unchanged).
QColor saturated(const QColor& color, qreal factor);

} // namespace PanelStyle
