#include "tiles/Shadows.h"

#include "kit/Drawing.h"
#include "tiles/PictureBudget.h"

#include <QPainter>
#include <QPaintDevice>
#include <cmath>

namespace Shadows {

namespace {

struct Key {
    qint64 radius, blur, dpr;
    QRgb color;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    return ::qHashMulti(seed, key.radius, key.blur, key.dpr, key.color);
}

qint64 quantize(qreal value)
{
    return qint64(std::llround(value * 64));
}

// The straight part kept in the middle of the source, stretched when drawn.
constexpr int kCore = 4;

qreal cornerExtent(qreal cornerRadius)
{
    return std::ceil(std::max<qreal>(0, cornerRadius) * 1.53);
}

qreal painterRatio(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

} // namespace

qreal margin(const ShadowStyle& style)
{
    return std::ceil(3 * Drawing::sigmaForRadius(std::max<qreal>(0, style.radius)));
}

QRectF bounds(const QRectF& rect, const ShadowStyle& style)
{
    const qreal m = margin(style);
    return rect.translated(style.offset).adjusted(-m, -m, m, m);
}

QPixmap roundedRectSource(qreal cornerRadius, const ShadowStyle& style, qreal dpr)
{
    // On the views' picture budget.
    static BudgetedCache<Key, QPixmap> cache;
    const Key key { quantize(cornerRadius), quantize(style.radius), quantize(dpr), style.color.rgba() };
    if (const QPixmap* hit = cache.find(key))
        return *hit;

    const qreal m = margin(style);
    const qreal corner = cornerExtent(cornerRadius);
    const qreal side = 2 * corner + kCore;
    const QSizeF logical(side + 2 * m, side + 2 * m);
    QImage mask(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
        QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawPath(Drawing::continuousRoundedRect(QRectF(m, m, side, side), cornerRadius));
    }
    Drawing::blur(mask, Drawing::sigmaForRadius(style.radius) * dpr);

    QImage colored(mask.size(), QImage::Format_ARGB32_Premultiplied);
    colored.fill(Qt::transparent);
    {
        QPainter p(&colored);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(colored.rect(), style.color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(colored));
    pixmap.setDevicePixelRatio(dpr);
    cache.insert(key, pixmap, qint64(pixmap.width()) * pixmap.height() * 4);
    return pixmap;
}

void drawRoundedRect(QPainter& painter, const QRectF& rect, qreal cornerRadius, const ShadowStyle& style)
{
    if (rect.isEmpty() || style.color.alpha() == 0)
        return;
    // Under a scale (a tile growing under the pointer) the slices would meet between device
    // pixels, and their soft edges would leave lines across the shadow: the shadow is drawn
    // untransformed at the scaled rectangle instead, its slices meeting on whole pixels.
    const QTransform transform = painter.worldTransform();
    if (transform.type() == QTransform::TxScale) {
        const qreal scale = std::sqrt(std::abs(transform.m11() * transform.m22()));
        ShadowStyle scaled = style;
        scaled.offset = QPointF(style.offset.x() * transform.m11(), style.offset.y() * transform.m22());
        const QRectF mapped = transform.mapRect(rect);
        painter.save();
        painter.resetTransform();
        drawRoundedRect(painter, mapped, cornerRadius * scale, scaled);
        painter.restore();
        return;
    }
    const qreal dpr = painterRatio(painter);
    const qreal m = margin(style);
    // A corner radius larger than the rectangle allows is drawn as the rectangle would draw it.
    cornerRadius = std::min(cornerRadius, std::min(rect.width(), rect.height()) / 2);
    const QPixmap source = roundedRectSource(cornerRadius, style, dpr);
    const qreal corner = cornerExtent(cornerRadius);
    const qreal edge = m + corner; // logical size of a corner slice

    const QRectF target = rect.translated(style.offset).adjusted(-m, -m, m, m);
    const qreal sw = source.width() / dpr, sh = source.height() / dpr;
    // Logical coordinates in the source; drawPixmap takes source rectangles in device pixels.
    const auto src = [dpr](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * dpr, y * dpr, w * dpr, h * dpr); };
    const qreal midW = std::max<qreal>(0, target.width() - 2 * edge);
    const qreal midH = std::max<qreal>(0, target.height() - 2 * edge);
    // When the rectangle is smaller than two corners the slices overlap: shrink them evenly.
    const qreal cw = std::min(edge, target.width() / 2), ch = std::min(edge, target.height() / 2);
    const qreal sMid = sw - 2 * edge, sMidH = sh - 2 * edge;

    // The slices meet on whole device pixels: soft edges that met between two would add up to
    // a darker or lighter line.
    const QPointF origin = transform.map(QPointF(0, 0));
    const auto snapX = [&](qreal x) { return std::round((x + origin.x()) * dpr) / dpr - origin.x(); };
    const auto snapY = [&](qreal y) { return std::round((y + origin.y()) * dpr) / dpr - origin.y(); };
    const qreal bx[4] = { snapX(target.left()), snapX(target.left() + cw), snapX(target.right() - cw),
        snapX(target.right()) };
    const qreal by[4] = { snapY(target.top()), snapY(target.top() + ch), snapY(target.bottom() - ch),
        snapY(target.bottom()) };
    const qreal xs[3] = { bx[0], bx[1], bx[2] };
    const qreal ws[3] = { bx[1] - bx[0], midW > 0 ? bx[2] - bx[1] : 0, bx[3] - bx[2] };
    const qreal ys[3] = { by[0], by[1], by[2] };
    const qreal hs[3] = { by[1] - by[0], midH > 0 ? by[2] - by[1] : 0, by[3] - by[2] };
    const qreal sxs[3] = { 0, edge, sw - cw };
    const qreal sws[3] = { cw, sMid, cw };
    const qreal sys[3] = { 0, edge, sh - ch };
    const qreal shs[3] = { ch, sMidH, ch };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (ws[column] <= 0 || hs[row] <= 0)
                continue;
            painter.drawPixmap(QRectF(xs[column], ys[row], ws[column], hs[row]), source,
                src(sxs[column], sys[row], sws[column], shs[row]));
        }
    }
}

void drawRoundedRectOutside(QPainter& painter, const QRectF& rect, qreal cornerRadius, const ShadowStyle& style)
{
    if (rect.isEmpty() || style.color.alpha() == 0)
        return;
    // Drawn into a picture of whole device pixels, out of which the shape is cut with a soft
    // edge (a clip path would cut it with a jagged one).
    const QTransform transform = painter.worldTransform();
    const QRect area = transform.mapRect(bounds(rect, style)).toAlignedRect();
    const qreal dpr = painterRatio(painter);
    QImage picture(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.translate(-area.topLeft());
        p.setTransform(transform, true);
        drawRoundedRect(p, rect, cornerRadius, style);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillPath(Drawing::continuousRoundedRect(rect, cornerRadius), Qt::black);
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(area.topLeft(), picture);
    painter.restore();
}

} // namespace Shadows
