/*
 * A button whose look follows from three flags: drop target, targeted and hovering. Each setter
 * returns early when nothing changes and otherwise asks for what its flag affects: a new height, a
 * scale animation or just a repaint. paintEvent() reads the fill, stroke and ink back from the
 * flags, so no colours are stored.
 */
#include "panel/NewThemeButton.h"

#include "kit/AnimatedValue.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/Springs.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kLabelPixels = 13;

} // namespace

NewThemeButton::NewThemeButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_scale(new AnimatedValue(this, 1, [this] { update(); }))
{
    setText(tr("New Theme"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void NewThemeButton::setDropTarget(bool dropTarget)
{
    if (m_isDropTarget == dropTarget)
        return;
    m_isDropTarget = dropTarget;
    // The height hint goes from 44 to 88 or back. The vertical policy is Fixed, so the layout has
    // to be told before the button can take the new height.
    updateGeometry();
    update();
}

void NewThemeButton::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    // Just the scale moves on a spring; fill, stroke width and colour switch at the next paint.
    m_scale->animateTo(targeted ? kTargetedScale : 1, Springs::newThemeScale);
    update();
}

void NewThemeButton::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    update();
}

qreal NewThemeButton::currentScale() const
{
    return m_scale->value();
}

qreal NewThemeButton::fillOpacity() const
{
    // Being targeted wins over being hovered. A result of 0 means paintEvent() draws no fill at
    // all.
    if (m_isTargeted)
        return 0.14;
    return m_isHovering ? 0.06 : 0;
}

qreal NewThemeButton::strokeWidth() const
{
    return m_isTargeted ? 2 : 1.25;
}

QColor NewThemeButton::strokeColor() const
{
    if (m_isTargeted)
        return Palette::accent();
    QColor ink = Palette::primary();
    ink.setAlphaF(isHighlighted() || m_isDropTarget ? 0.32 : 0.14);
    return ink;
}

QSize NewThemeButton::sizeHint() const
{
    return { 120, m_isDropTarget ? kDropTargetHeight : kHeight };
}

QSize NewThemeButton::minimumSizeHint() const
{
    return { 88, sizeHint().height() };
}

bool NewThemeButton::hitButton(const QPoint& pos) const
{
    // Clicks in the corners outside the rounded outline do not count. The shape is tested at its
    // resting size, without the scale of the moment.
    return Drawing::continuousRoundedRect(QRectF(rect()), kCornerRadius).contains(QPointF(pos));
}

void NewThemeButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void NewThemeButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void NewThemeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = currentScale();
    if (scale != 1) {
        const QPointF centre = QRectF(rect()).center();
        // Scales about the centre, so the button swells evenly: 200 wide at 1.02, it gains 2 on
        // either side.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    const QRectF bounds(rect());
    // Used in two ways: straight on the widget's painter, or into the cached picture. It sets its
    // own render hint because the picture's painter does not come with this one's settings.
    const auto drawOutline = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        if (const qreal fill = fillOpacity(); fill > 0) {
            QColor accent = Palette::accent();
            accent.setAlphaF(fill);
            p.fillPath(Drawing::continuousRoundedRect(bounds, kCornerRadius), accent);
        }
        // The dash is 6 on and 5 off whatever the pen's width (Qt counts dashes in pen widths).
        const qreal width = strokeWidth();
        QPen pen(strokeColor(), width);
        // At a width of 2 the pattern is 3 and 2.5, at 1.25 it is 4.8 and 4; times the width, both
        // come to 6 and 5.
        pen.setDashPattern({ 6 / width, 5 / width });
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half the pen's width inwards keeps the whole stroke inside the widget, and the radius
        // shrinks with it: targeted, the inset is 1 and the radius 23.
        const qreal inset = width / 2;
        p.drawPath(
            Drawing::continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset));
    };
    if (scale != 1) {
        // Taken while the scale moves and also while it rests at 1.02. The key below has to name
        // whatever the outline's look depends on besides the size, or an old picture could be
        // shown.
        drawOutline(painter);
    } else {
        // At rest the outline is a picture: its dashes are many small shapes to fill.
        m_outline.paint(painter, 0, 0, size(), devicePixelRatioF(),
            qHashMulti(0, fillOpacity(), Palette::accent().rgba(), strokeWidth(), strokeColor().rgba()), drawOutline);
    }

    const QColor ink = isHighlighted() ? Palette::primary() : Palette::secondary();
    const QFont font = TypeScale::font(this->font(), kLabelPixels, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal symbolSide = Symbols::boxSize(kLabelPixels);
    const qreal gap = 5;
    // The plus, the gap and the label are centred as one group, so x starts half their joint width
    // left of the middle.
    const qreal content = symbolSide + gap + metrics.horizontalAdvance(text());
    qreal x = bounds.center().x() - content / 2;
    Symbols::draw(painter, QRectF(x, bounds.center().y() - symbolSide / 2, symbolSide, symbolSide),
        QStringLiteral("plus"), ink, kLabelPixels);
    x += symbolSide + gap;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
        text());
}
