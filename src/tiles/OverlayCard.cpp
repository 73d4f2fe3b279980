#include "tiles/OverlayCard.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"

#include <QChildEvent>
#include <QPainter>
#include <cmath>

class OverlayCard::Border : public QWidget {
public:
    explicit Border(OverlayCard* card)
        : QWidget(card)
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        OverlayCard::paintBorder(painter, m_card->cardRect(), Appearance::instance()->isDark());
    }

private:
    OverlayCard* m_card;
};

OverlayCard::OverlayCard(QWidget* parent)
    : QWidget(parent)
{
    m_border = new Border(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setContentsMargins(shadowMargins() + QMargins(8, 8, 8, 8));
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        update();
        m_border->update();
    });
}

ShadowStyle OverlayCard::shadow()
{
    return { QColor(0, 0, 0, int(std::lround(0.3 * 255))), 40, QPointF(0, 18) };
}

QMargins OverlayCard::shadowMargins()
{
    const ShadowStyle s = shadow();
    const int m = int(std::ceil(Shadows::margin(s)));
    return QMargins(m, std::max(0, m - int(s.offset.y())), m, m + int(std::ceil(s.offset.y())));
}

QRectF OverlayCard::cardRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
}

QSize OverlayCard::sizeForCard(const QSize& card) const
{
    const QMargins m = shadowMargins();
    return card + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void OverlayCard::paintBack(QPainter& painter, const QRectF& card, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Shadows::drawRoundedRect(painter, card, kRadius, shadow());
    const QPainterPath shape = Drawing::continuousRoundedRect(card, kRadius);
    QColor fill = Appearance::systemColor(SystemColor::WindowBackground, dark);
    fill.setAlphaF(dark ? 0.94f : 0.96f);
    painter.fillPath(shape, fill);
    QLinearGradient sheen(card.topLeft(), QPointF(card.left(), card.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, int(std::lround((dark ? 0.06 : 0.5) * 255))));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);
    painter.restore();
}

void OverlayCard::paintBorder(QPainter& painter, const QRectF& card, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 0.75;
    const QRectF inner = card.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(QColor(255, 255, 255, int(std::lround((dark ? 0.14 : 0.8) * 255))), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Drawing::continuousRoundedRect(inner, kRadius - width / 2));
    painter.restore();
}

void OverlayCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBack(painter, cardRect(), Appearance::instance()->isDark());
}

void OverlayCard::resizeEvent(QResizeEvent*)
{
    m_border->setGeometry(rect());
    m_border->raise();
}

void OverlayCard::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // The border is drawn over the content: keep it above children added later.
    if (event->added() && m_border && event->child() != m_border)
        m_border->raise();
}
