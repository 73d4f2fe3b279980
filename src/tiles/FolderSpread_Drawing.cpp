/*
 * Paints an opened folder's contents: a plate that grows out of the folder's mouth, drawers and
 * cards that fly to their places on it, and a footer row when there is more to show. paintEvent()
 * reads the clock once, then draws plate, drawers, cards and footer in that order from cached
 * pictures. The bounds functions give the area each part covers at a moment, and must use the same
 * transforms as the painting, since both the clipping and the repaint regions come from them.
 * Layout positions are relative to m_layout.origin, which is added to reach widget coordinates.
 */
#include "tiles/FolderSpread.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/TypeScale.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/Shadows.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPlateRadius = 24;
constexpr qreal kFooterTextSize = TypeScale::captionMedium.pixels;

// Only the shadow's alpha depends on the theme. The measuring code therefore passes true in either
// theme and gets one set of bounds for both.
ShadowStyle plateShadow(bool dark)
{
    return ShadowStyle { QColor::fromRgbF(0, 0, 0, dark ? 0.45 : 0.22), 30, QPointF(0, 14) };
}

} // namespace

bool FolderSpread::isUpright(const Pose& p)
{
    // Within the spring's overshoot of its place: drawn at full size, upright.
    return std::abs(p.scale - 1) < 0.025 && std::abs(p.rotation) < 0.5;
}

// The widget area an item covers in a pose, with the bleed around it and a pixel to spare. It
// feeds clipForMouth() and the repaint region, so a result that is too small would leave trails
// behind a moving item.
QRectF FolderSpread::itemBounds(const Item& item, const Pose& p) const
{
    if (isUpright(p)) {
        // paintItem() rounds this position to whole pixels, a shift of at most half a pixel, which
        // the extra pixel on each side takes up.
        const QPointF at = m_layout.origin + p.shift;
        return item.rect.translated(at)
            .adjusted(-kSpreadItemBleed - 1, -kSpreadItemBleed - 1, kSpreadItemBleed + 1, kSpreadItemBleed + 1);
    }
    const QPointF c = item.rect.center();
    QTransform t;
    // Read from the last step up: the item's centre goes to zero, is scaled and rotated there,
    // then moved to its place. With a centre of (100, 50), an origin of (10, 0) and a shift of (0,
    // -30), the centre lands at (110, 20). paintItem() applies the same steps.
    t.translate(m_layout.origin.x() + c.x() + p.shift.x(), m_layout.origin.y() + c.y() + p.shift.y());
    t.rotate(p.rotation);
    t.scale(p.scale, p.scale);
    t.translate(-c.x(), -c.y());
    const QRectF local
        = item.rect.adjusted(-kSpreadItemBleed, -kSpreadItemBleed, kSpreadItemBleed, kSpreadItemBleed);
    return t.mapRect(local).adjusted(-1, -1, 1, 1);
}

// The plate's area with its shadow, scaled about the mouth, which therefore stays fixed while the
// rest grows away from it. Empty while the plate's value is zero or less.
QRectF FolderSpread::plateBounds(double now) const
{
    const double p = plateValue(now);
    if (p <= 0)
        return {};
    const bool reduced = MotionPreference::instance()->reduceMotion();
    // Growth starts at a tenth of the size: a value of 0.5 gives 0.55 and 1 gives 1. The value is
    // not clamped, so an overshooting spring makes the plate briefly larger than its final size.
    // With motion reduced the size is fixed and the opacity alone changes. paintEvent() has the
    // same formula; change both together.
    const qreal s = reduced ? 1 : 0.1 + 0.9 * p;
    const QRectF plate(QPointF(), m_layout.size);
    const QRectF shadowed = Shadows::bounds(plate, plateShadow(true)).united(plate);
    const QPointF m = mouthPoint();
    QTransform t;
    t.translate(m_layout.origin.x() + m.x(), m_layout.origin.y() + m.y());
    t.scale(s, s);
    t.translate(-m.x(), -m.y());
    return t.mapRect(shadowed).adjusted(-1, -1, 1, 1);
}

// Covers the whole footer row, not the narrower centred text of footerRect(), so frame() can ask
// for it on each tick without measuring fonts.
QRectF FolderSpread::footerBounds(double now) const
{
    if (!m_layout.hasMore || plateValue(now) <= 0)
        return {};
    return SpreadPlan::footerRect(m_layout.size).translated(m_layout.origin);
}

// Needed when the palette changes: the keys of the item pictures hold just the keyboard focus,
// while drawItem() also reads the theme and the highlight colour, so a stale picture would still
// match its key.
void FolderSpread::invalidateCaches()
{
    m_plateCache.clear();
    m_footerCache.clear();
    for (Item& item : m_items) {
        item.rest.clear();
        item.lifted.clear();
    }
}

const QPixmap& FolderSpread::platePicture()
{
    const bool dark = Appearance::instance()->isDark();
    const QRectF plate(QPointF(), m_layout.size);
    const ShadowStyle shadow = plateShadow(dark);
    // Aligned to whole pixels, and worked out the same way in paintEvent(), which places the
    // picture by the top left of these bounds. If the two differed, the plate would sit off its
    // layout.
    const QRectF bounds = Shadows::bounds(plate, plateShadow(true)).united(plate).toAlignedRect();
    const QColor tint = Appearance::tintColor(m_source ? m_source->tint : ThemeTint::Blue, dark);
    // Holds what the drawing below depends on besides size and pixel ratio, which are passed
    // separately. Anything new that affects the picture has to join the key.
    const CachedPicture::Key key = qHashMulti(0, dark, tint.rgba(), m_layout.isAbove);
    return m_plateCache.picture(bounds.size(), devicePixelRatioF(), key, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        // Lets the rest draw in plate coordinates. With bounds starting at (-30, -16), the plate's
        // own corner falls at (30, 16) in the picture.
        p.translate(-bounds.topLeft());
        Shadows::drawRoundedRect(p, plate, kPlateRadius, shadow);
        const QPainterPath shape = Drawing::continuousRoundedRect(plate, kPlateRadius);
        // The shadow stays outside: the window colour is translucent.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(shape, Qt::transparent);
        // Ends the Clear mode as well; the fills that follow would otherwise erase instead of
        // paint.
        p.restore();
        QColor window = Appearance::systemColor(SystemColor::WindowBackground, dark);
        window.setAlphaF(dark ? 0.95 : 0.97);
        p.fillPath(shape, window);
        QColor glow = tint;
        glow.setAlphaF(dark ? 0.2 : 0.12);
        // The same colour at zero alpha, so that just the opacity changes along the gradient.
        QColor clear = glow;
        clear.setAlphaF(0);
        // Towards the folder: from the bottom edge when the plate stands above it.
        QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
        gradient.setColorAt(m_layout.isAbove ? 1 : 0, glow);
        gradient.setColorAt(m_layout.isAbove ? 0 : 1, clear);
        p.fillPath(shape, gradient);
        // The edge is drawn half its width further in, so the whole line lies on the plate: an
        // inset of 0.375 and a radius of 24 - 0.375 = 23.625.
        const qreal w = 0.75;
        p.strokePath(
            Drawing::continuousRoundedRect(plate.adjusted(w / 2, w / 2, -w / 2, -w / 2), kPlateRadius - w / 2),
            QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.14 : 0.85), w));
    });
}

const QPixmap& FolderSpread::footerPicture()
{
    // A reference has to be returned in any case, so without a footer the cache hands back what it
    // keeps and nothing is drawn.
    if (!m_layout.hasMore || !m_contents)
        return m_footerCache.kept();
    const bool dark = Appearance::instance()->isDark();
    const QRectF footer = footerRect().translated(-m_layout.origin);
    const QString text = SpreadTexts::more(SpreadPlan::moreCount(*m_contents, m_layout.plan()));
    return m_footerCache.picture(footer.size(), devicePixelRatioF(), qHashMulti(0, dark, text), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = TypeScale::font(QApplication::font(), TypeScale::captionMedium);
        const QColor ink = Appearance::systemColor(SystemColor::SecondaryLabel, dark);
        // Text, a gap of 4 and the symbol's box have to add up exactly as in footerRect(), which
        // sets the picture's size; otherwise the arrow is cut off or the row sits off centre.
        const qreal textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, textWidth, footer.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        const qreal box = Symbols::boxSize(kFooterTextSize);
        Symbols::draw(p, QRectF(textWidth + 4, (footer.height() - box) / 2, box, box),
            QStringLiteral("arrow.up.forward"), ink, kFooterTextSize);
    });
}

// The footer's text and arrow, centred in its row, in widget coordinates. The pointer code takes
// the origin off again, because it works in plate coordinates. Empty when nothing is showing or
// there is no more to show.
QRectF FolderSpread::footerRect() const
{
    if (!m_showing || !m_layout.hasMore || !m_contents)
        return {};
    const QFont font = TypeScale::font(QApplication::font(), TypeScale::captionMedium);
    const QString text = SpreadTexts::more(SpreadPlan::moreCount(*m_contents, m_layout.plan()));
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 4 + Symbols::boxSize(kFooterTextSize);
    const QRectF row = SpreadPlan::footerRect(m_layout.size);
    // Rounded so the cached picture starts on a whole pixel horizontally. A text of 61.3 counts as
    // 62; with the gap of 4 and a box of 12 the width is 78, and a row centred at 150 gives 150 -
    // 39 = 111.
    const qreal x = std::round(row.center().x() - width / 2);
    return QRectF(x, row.y(), std::ceil(width), row.height()).translated(m_layout.origin);
}

QRect FolderSpread::holeRect() const
{
    // Whatever passes behind the glyph's front is hidden: from the mouth line down to just
    // below the glyph, a little wider than it.
    const QRectF glyph = glyphRect();
    const qreal mouthY = m_layout.mouthPoint.y();
    const QRectF hole(glyph.left() - 1, mouthY, glyph.width() + 2, glyph.bottom() - mouthY + 2);
    // Grown outwards to whole pixels. QRect's second point is the last pixel inside, hence the -
    // 1: a hole from 10.5 to 50.2 becomes the pixels 10 to 50.
    return QRect(QPoint(int(std::floor(hole.left())), int(std::floor(hole.top()))),
        QPoint(int(std::ceil(hole.right())) - 1, int(std::ceil(hole.bottom())) - 1));
}

// Expects widget coordinates and has to be called before the painter is moved, scaled or rotated,
// since a clip is set in the painter's current coordinates. Both branches set the clipping, so
// nothing is left over from the thing drawn before.
void FolderSpread::clipForMouth(QPainter& painter, const QRectF& bounds) const
{
    // Only what reaches into the glyph is clipped: a clip of several rectangles costs every
    // draw under it the slow path.
    const QRect hole = holeRect();
    if (bounds.intersects(hole))
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(hole)));
    else
        painter.setClipping(false);
}

// Draws one item into its own picture, not onto the widget. The bleed is a margin on each side,
// for which itemPixmap() adds twice as much to the size.
void FolderSpread::drawItem(QPainter& p, const Item& item, qreal hot, double now) const
{
    p.translate(kSpreadItemBleed, kSpreadItemBleed);
    SpreadItemLook look;
    look.hot = hot;
    look.focused = m_model && m_model->spreading().spreadFocus() == item.url;
    look.dark = Appearance::instance()->isDark();
    look.accent = palette().color(QPalette::Highlight);
    // A negative arrival time means there is no fade to run, and the thumbnail counts as fully
    // opaque.
    look.thumbnailOpacity
        = item.thumbnailArrived >= 0 ? easeProgress(Easing::easeOut(), now - item.thumbnailArrived, kFade) : 1;
    if (item.isFolder)
        item.drawer.paint(p, look);
    else
        item.paper.paint(p, look);
}

// Gives the picture for an item's present look, from the item's caches when it is at rest or fully
// hot, and freshly drawn in between.
const QPixmap& FolderSpread::itemPixmap(Item& item, qreal hot, double now)
{
    // One picture shared by all calls: the returned reference holds until the next in-between item
    // is drawn, so the caller has to use it at once, as paintItem() does.
    static QPixmap scratch;
    const qreal dpr = devicePixelRatioF();
    const QSizeF size = item.rect.size() + QSizeF(2 * kSpreadItemBleed, 2 * kSpreadItemBleed);
    const bool focused = m_model && m_model->spreading().spreadFocus() == item.url;
    const bool fading = item.thumbnailArrived >= 0 && now - item.thumbnailArrived < kFade;
    // In-between looks differ in each frame, so caching them would be wasted. A hot value of 0.4
    // or an overshoot of 1.02 is drawn afresh; 0.0005 takes the resting picture and 0.9995 the
    // lifted one.
    if (fading || (hot > 0.001 && std::abs(hot - 1) > 0.001)) {
        scratch = CachedPicture::drawn(size, dpr, [&](QPainter& p) { drawItem(p, item, hot, now); });
        return scratch;
    }
    // At rest and hot, each with or without the ring of the keyboard's focus.
    const bool lifted = hot > 0.5;
    return (lifted ? item.lifted : item.rest)
        .picture(size, dpr, qHashMulti(0, focused), [&](QPainter& p) { drawItem(p, item, lifted ? 1 : 0, now); });
}

void FolderSpread::paintItem(QPainter& painter, Item& item, double now)
{
    const Pose p = pose(item, now);
    if (p.opacity <= 0.001 || isInside(item, p))
        return;
    const QPixmap& pixmap = itemPixmap(item, item.hot->valueAt(now), now);
    const QPointF topLeft = m_layout.origin + item.rect.topLeft() - QPointF(kSpreadItemBleed, kSpreadItemBleed);
    // Comes before any transform below, because the clip is in widget coordinates.
    clipForMouth(painter, itemBounds(item, p));
    painter.setOpacity(p.opacity);
    if (isUpright(p)) {
        // The tail of the spring into place (or a hover) only moves the item: a blit at whole pixels.
        const QPointF at = topLeft + p.shift;
        painter.drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), pixmap);
    } else {
        const QPointF c = m_layout.origin + item.rect.center();
        painter.save();
        // Small and quick, an item needs no filtering; it does as it settles into place.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, p.scale > 0.9);
        // Has to match itemBounds() step for step, or the item is clipped and repainted in the
        // wrong place.
        painter.translate(c + p.shift);
        painter.rotate(p.rotation);
        painter.scale(p.scale, p.scale);
        painter.translate(-c);
        painter.drawPixmap(topLeft, pixmap);
        painter.restore();
    }
    // The painter is shared by everything in the frame; without this the next thing drawn would
    // inherit the item's opacity.
    painter.setOpacity(1);
}

void FolderSpread::paintEvent(QPaintEvent*)
{
    if (!m_showing)
        return;
    // A single reading serves the whole frame, so plate, items and footer are drawn for the same
    // moment.
    const double now = MotionClock::now();
    QPainter painter(this);

    // The plate, grown out of the mouth.
    const double plate = plateValue(now);
    if (plate > 0) {
        const QPixmap& picture = platePicture();
        const bool reduced = MotionPreference::instance()->reduceMotion();
        const qreal s = reduced ? 1 : 0.1 + 0.9 * plate;
        const QRectF bounds
            = Shadows::bounds(QRectF(QPointF(), m_layout.size), plateShadow(true)).united(QRectF(QPointF(), m_layout.size)).toAlignedRect();
        clipForMouth(painter, plateBounds(now));
        // The plate's spring may overshoot 1, which is valid for the size but not for an opacity.
        painter.setOpacity(std::clamp(plate, 0.0, 1.0));
        // Close enough to full size to be drawn without a transform: a plate value of 0.998 gives
        // 0.9982 and takes this path.
        if (std::abs(s - 1) < 0.002) {
            painter.drawPixmap(m_layout.origin + bounds.topLeft(), picture);
        } else {
            const QPointF m = mouthPoint();
            painter.save();
            // Unfiltered: the plate is a soft gradient, and filtering a pixmap this large in every
            // frame costs more than the frame may take. At rest it is blitted as it is.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The origin is part of the transform here, so the picture is drawn at its plate
            // position, whereas the branch above adds the origin itself.
            painter.translate(m_layout.origin + m);
            painter.scale(s, s);
            painter.translate(-m);
            painter.drawPixmap(bounds.topLeft(), picture);
            painter.restore();
        }
        painter.setOpacity(1);
    }

    // Drawers from the oldest (at the top, behind) to the newest (in front), then the cards.
    const int drawers = int(std::count_if(m_items.begin(), m_items.end(), [](const Item& i) { return i.isFolder; }));
    // Relies on folders standing first in m_items, so that their count is also the index of the
    // first card. Index 0 is the newest drawer and is painted last of them.
    for (int i = drawers - 1; i >= 0; --i)
        paintItem(painter, m_items[size_t(i)], now);
    for (size_t k = size_t(drawers); k < m_items.size(); ++k)
        paintItem(painter, m_items[k], now);

    if (m_layout.hasMore && plate > 0) {
        const QPixmap& picture = footerPicture();
        clipForMouth(painter, footerBounds(now));
        painter.setOpacity(std::clamp(plate, 0.0, 1.0));
        painter.drawPixmap(footerRect().topLeft(), picture);
        painter.setOpacity(1);
    }
}

void FolderSpread::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_showing) {
        // The order matters: items are rebuilt from the new layout, and the targets are published
        // once the items are in place.
        relayout();
        rebuildItems();
        publishTargets();
        update();
    }
}

void FolderSpread::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        invalidateCaches();
    QWidget::changeEvent(event);
}

bool FolderSpread::event(QEvent* event)
{
    if (event->type() == QEvent::Move && m_showing)
        relayout();
    return QWidget::event(event);
}
