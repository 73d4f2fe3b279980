/*
 * Draws a card in two layers around its children: the widget paints the shadow and sheet beneath
 * them, and a Border child covering the whole widget paints the edge above them. resizeEvent()
 * keeps the border's size in step, and it is raised again whenever another child arrives.
 */
#include "tiles/OverlayCard.h"

#include "kit/Appearance.h"
#include "kit/Glass.h"

#include <QChildEvent>
#include <QPainter>
#include <cmath>

class OverlayCard::Border : public QWidget {
public:
    explicit Border(OverlayCard* card)
        : QWidget(card)
        , m_card(card)
    {
        // It covers all the content, so mouse events must pass through to the widgets underneath.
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
    // Constructing the border sends the card a child event while m_border is still null, which is
    // why childEvent() tests it.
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
    // The shadow falls 18 lower than the card, so room moves from top to bottom: a margin of 60
    // gives 42 above and 78 below. The top never goes below 0.
    return QMargins(m, std::max(0, m - int(s.offset.y())), m, m + int(std::ceil(s.offset.y())));
}

QRectF OverlayCard::cardRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
}

QSize OverlayCard::sizeForCard(const QSize& card) const
{
    const QMargins m = shadowMargins();
    // The inverse of cardRect(): a widget of this size has a card of the size given.
    return card + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void OverlayCard::paintBack(QPainter& painter, const QRectF& card, bool dark)
{
    // Callers may pass their own painter, so its render hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Shadows::drawRoundedRect(painter, card, kRadius, shadow());
    Glass::sheet(dark).paint(painter, card);
    painter.restore();
}

void OverlayCard::paintBorder(QPainter& painter, const QRectF& card, bool dark)
{
    Glass::sheet(dark).paintBorder(painter, card);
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
