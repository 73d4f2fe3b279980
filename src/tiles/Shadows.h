#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

class QPainter;

// Soft shadows from pre-blurred pixmaps. A rounded rectangle's shadow is blurred once per
// (corner radius, blur, colour, device pixel ratio) at the smallest size that holds its corners,
// and drawn at any size as nine slices, so resizing or animating a card never blurs again.
struct ShadowStyle {
    QColor color = QColor(0, 0, 0, 77);
    qreal radius = 8; // the blur radius as the design gives it
    QPointF offset;

    bool operator==(const ShadowStyle&) const = default;
};

namespace Shadows {

// Draws the shadow that a continuous rounded rectangle `rect` with `cornerRadius` casts, at the
// painter's device pixel ratio. The shadow extends `margin(style)` beyond the rectangle.
void drawRoundedRect(QPainter& painter, const QRectF& rect, qreal cornerRadius, const ShadowStyle& style);

// The same shadow, around the rectangle only: none of it under the rectangle, for shapes that
// are filled translucent (a plate of white at 45 % would show the shadow through as grey).
void drawRoundedRectOutside(QPainter& painter, const QRectF& rect, qreal cornerRadius, const ShadowStyle& style);

// How far a shadow reaches beyond its shape (blur only, without the offset), in logical pixels.
qreal margin(const ShadowStyle& style);

// The region a shadow of `rect` paints: for update rectangles and cache sizes.
QRectF bounds(const QRectF& rect, const ShadowStyle& style);

// The nine-slice source: the shadow of the smallest rounded rectangle, `margin` around it.
// Exposed for tests and for views that bake shadows into caches.
QPixmap roundedRectSource(qreal cornerRadius, const ShadowStyle& style, qreal devicePixelRatio);

} // namespace Shadows
