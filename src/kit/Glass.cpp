/*
 * Builds panes of glass from fixed recipes and paints them. A static preset fills in the outline,
 * colours and lines of a Glass and returns it by value; a tint, sheen or line it leaves out stays
 * invalid or zero wide and is skipped in painting. paint and paintBorder shrink the rectangle
 * given by m_inset to get the pane, and outline, brush and stroke turn the recipe into paths and
 * gradients measured from that pane. Painting changes nothing in the Glass, so one can be painted
 * repeatedly and at different sizes.
 */
#include "kit/Glass.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {

// Where the light of a rim or a sheen fades out to.
const QColor kNoLight(255, 255, 255, 0);

} // namespace

Glass::Glass(Outline outline, qreal radius, qreal inset)
    : m_outline(outline)
    , m_radius(radius)
    , m_inset(inset)
{
}

Glass Glass::window(const QColor& window, bool seeThrough, qreal radius)
{
    const bool dark = window.lightnessF() < 0.5;
    Glass glass(Outline::RoundedRect, radius, 0);
    // Over sharp windows their text would read through ours: see-through only over a blur.
    const qreal alpha = seeThrough ? 0.82 : 1.0;
    // A factor of 100 would keep the colour: 118 raises its HSV value by 18 %, 104 by 4 %.
    QColor top = window.lighter(dark ? 118 : 104);
    QColor base = window;
    top.setAlphaF(alpha);
    base.setAlphaF(alpha);
    // With a share of 0 the gradient ends 160 pixels down however tall the pane is, and the base
    // colour carries on below.
    glass.m_fill = { top, base, kWindowShadedHeight, 0 };
    // A pen is centred on its path: 1 wide at an inset of 0.5 it covers the first pixel inside the
    // edge, and the rim at 1.5 covers the second, so the two lie side by side.
    glass.m_hairline = { 1, 0.5, { dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 34) } };
    glass.m_rim = { 1, 1.5, { QColor(255, 255, 255, dark ? 46 : 150), kNoLight, 80, 0 } };
    return glass;
}

Glass Glass::raised(bool dark, bool on, const QColor& accent)
{
    Glass glass(Outline::Capsule, 0, 0);
    glass.m_fill = { dark ? QColor(255, 255, 255, 30) : QColor(255, 255, 255, 215),
        dark ? QColor(255, 255, 255, 16) : QColor(255, 255, 255, 165) };
    if (on) {
        glass.m_tint = accent;
        // Replaces the accent's own alpha. When `on` is false the tint stays invalid and paint
        // leaves it out.
        glass.m_tint.setAlphaF(0.25);
    }
    glass.m_hairline = { 1, 0.5, { dark ? QColor(255, 255, 255, 34) : QColor(0, 0, 0, 22) } };
    glass.m_rim = { 1, 1.5, { QColor(255, 255, 255, dark ? 60 : 255), kNoLight, 0, 0.5 } };
    return glass;
}

Glass Glass::sheet(bool dark)
{
    Glass glass(Outline::ContinuousRoundedRect, kSheetRadius, 0);
    QColor fill = Appearance::systemColor(SystemColor::WindowBackground, dark);
    fill.setAlphaF(dark ? 0.94f : 0.96f);
    glass.m_fill = { fill };
    // The alpha goes from a fraction to 0 … 255: 0.06 gives 15 and 0.5 gives 128.
    glass.m_sheen = { QColor(255, 255, 255, int(std::lround((dark ? 0.06 : 0.5) * 255))), kNoLight, 0, 0.5 };
    const qreal border = 0.75;
    // Inset by half its width, so the line's outer side lies on the pane's edge.
    glass.m_border
        = { border, border / 2, { QColor(255, 255, 255, int(std::lround((dark ? 0.14 : 0.8) * 255))) } };
    return glass;
}

Glass Glass::plate(bool dark, Pointer pointer)
{
    // Inset by half a pixel: the hairline lies on the pane's edge, whole inside the button.
    Glass glass(Outline::Capsule, 0, 0.5);
    // The pointer adds to the resting opacity: in light 0.55 becomes 0.75 under it and 0.8 when
    // pressed.
    qreal a = dark ? 0.1 : 0.55;
    if (pointer == Pointer::Down)
        a += dark ? 0.08 : 0.25;
    else if (pointer == Pointer::Over)
        a += dark ? 0.05 : 0.2;
    glass.m_fill = { QColor::fromRgbF(1, 1, 1, qMin(1.0, a)) };
    glass.m_hairline = { 1, 0, { Palette::hairline(0.16, dark) } };
    return glass;
}

Glass Glass::sheetPlate(bool dark, Pointer pointer, const QColor& label)
{
    Glass glass(Outline::Capsule, 0, 0.5);
    qreal a = dark ? 0.08 : 0.05;
    if (pointer == Pointer::Down)
        a += dark ? 0.08 : 0.07;
    else if (pointer == Pointer::Over)
        a += dark ? 0.04 : 0.035;
    QColor fill = label;
    fill.setAlphaF(float(a));
    glass.m_fill = { fill };
    glass.m_rim = { 1, 0,
        { QColor::fromRgbF(1, 1, 1, dark ? 0.18f : 0.9f),
            dark ? QColor::fromRgbF(1, 1, 1, 0.05f) : QColor::fromRgbF(0, 0, 0, 0.1f) } };
    return glass;
}

QPainterPath Glass::outline(const QRectF& pane, qreal inset) const
{
    // The radius shrinks by the same inset as the sides, which keeps inner lines concentric with
    // the edge: 28 at an inset of 0.375 gives 27.625.
    const QRectF r = pane.adjusted(inset, inset, -inset, -inset);
    switch (m_outline) {
    case Outline::Capsule: return Drawing::capsule(r);
    case Outline::RoundedRect: {
        QPainterPath path;
        path.addRoundedRect(r, m_radius - inset, m_radius - inset);
        return path;
    }
    case Outline::ContinuousRoundedRect: return Drawing::continuousRoundedRect(r, m_radius - inset);
    }
    return {};
}

QPainterPath Glass::shape(const QRectF& rect) const
{
    return outline(rect.adjusted(m_inset, m_inset, -m_inset, -m_inset), 0);
}

QBrush Glass::brush(const Shade& shade, const QRectF& pane) const
{
    // A transparent `bottom` such as kNoLight is still valid and gives a fade; only an unset one
    // means a single colour.
    if (!shade.bottom.isValid())
        return shade.top;
    // For a pane 40 high, a share of 0.5 and no pixels end the gradient 20 below its top.
    const qreal end = pane.top() + shade.pixels + shade.share * pane.height();
    QLinearGradient gradient(pane.topLeft(), QPointF(pane.left(), end));
    gradient.setColorAt(0, shade.top);
    gradient.setColorAt(1, shade.bottom);
    return gradient;
}

void Glass::stroke(QPainter& painter, const QRectF& pane, const Line& line) const
{
    // Needed because Qt draws a pen of width 0 as a one-pixel cosmetic line, not as nothing.
    if (line.width <= 0)
        return;
    // The brush is measured on the whole pane, not on the inset path, so a line's shading lines up
    // with the fill's.
    painter.setPen(QPen(brush(line.shade, pane), line.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(pane, line.inset));
}

void Glass::paint(QPainter& painter, const QRectF& rect) const
{
    const QRectF pane = rect.adjusted(m_inset, m_inset, -m_inset, -m_inset);
    const QPainterPath path = outline(pane, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, brush(m_fill, pane));
    if (m_sheen.top.isValid())
        painter.fillPath(path, brush(m_sheen, pane));
    if (m_tint.isValid())
        painter.fillPath(path, m_tint);
    stroke(painter, pane, m_hairline);
    stroke(painter, pane, m_rim);
    painter.restore();
}

void Glass::paintBorder(QPainter& painter, const QRectF& rect) const
{
    if (m_border.width <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    stroke(painter, rect.adjusted(m_inset, m_inset, -m_inset, -m_inset), m_border);
    painter.restore();
}
