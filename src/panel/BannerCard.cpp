/*
 * Draws the plate and gradient hairline that banners sit on, and moves banners in and out at the
 * top. Entering and leaving share one pose, so the two motions mirror each other. A change of
 * appearance repaints the card, since its colours are looked up while painting.
 */
#include "panel/BannerCard.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "panel/ViewTransitions.h"
#include "tiles/IntelligenceGlow.h"

#include <QLabel>
#include <QPainter>

namespace {

// Its own height higher up.
const ViewTransitions::Pose aboveTheTop { 0, 1, {}, QPointF(0, -1) };

} // namespace

QLabel* BannerCard::plainLabel(TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::font(parent->font(), style));
    return label;
}

void BannerCard::enterFromTop(QWidget* banner)
{
    // The spring of the change under way wins; contentSettle serves when there is none.
    ViewTransitions::enter(banner, aboveTheTop, AnimationContext::current().value_or(Springs::contentSettle));
}

void BannerCard::leaveToTop(QWidget* banner)
{
    ViewTransitions::leave(banner, aboveTheTop, AnimationContext::current().value_or(Springs::contentSettle));
}

BannerCard::BannerCard(qreal strokeOpacity, QWidget* parent)
    : QWidget(parent)
    , m_strokeOpacity(strokeOpacity)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void BannerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(Drawing::continuousRoundedRect(box, kRadius), Palette::plate(0.08));
    // Set after the plate is filled, so it dims the hairline alone.
    painter.setOpacity(m_strokeOpacity);
    painter.setPen(QPen(QBrush(IntelligenceGlow::paletteGradient(box.topLeft(), box.topRight())), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path: moving the path in by 0.5 keeps the whole line inside the
    // widget, and the radius shrinks to 17.5 to follow the plate's curve.
    painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}
