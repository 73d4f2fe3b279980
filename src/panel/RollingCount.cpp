/*
 * Draws a right-aligned text and, after a change, blends the previous text into the new one.
 * Setting a text keeps both and restarts the roll's progress at 0; the progress asks for repaints,
 * and painting works out afresh which characters differ and where they stand. At 1, or without a
 * previous text, the new text is drawn plainly.
 */
#include "panel/RollingCount.h"

#include "kit/AnimatedValue.h"
#include "model/Springs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

RollingCount::RollingCount(QWidget* parent)
    : QWidget(parent)
    , m_roll(new AnimatedValue(this, 1, [this] { update(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RollingCount::setText(const QString& text, bool animated)
{
    // Setting the same text again must not restart a roll that is under way.
    if (text == m_text)
        return;
    m_previous = m_text;
    m_text = text;
    m_roll->jumpTo(0);
    m_roll->animateTo(
        1, animated && !m_previous.isEmpty() ? std::optional<Spring>(Springs::onboardingCount) : std::nullopt);
    updateGeometry();
    update();
}

bool RollingCount::isRolling() const
{
    return m_roll->isAnimating();
}

void RollingCount::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize RollingCount::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(std::max(metrics.horizontalAdvance(m_text), 8.0))), int(std::ceil(metrics.height())));
}

void RollingCount::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    const qreal p = m_roll->value();
    const qreal h = height();
    if (p >= 1 || m_previous.isEmpty()) {
        painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, m_text);
        return;
    }
    // The parts both texts share stay; what differs in between rolls.
    int head = 0;
    // From "128" to "138" the head is "1" and the tail "8"; "2" rolls out while "3" rolls in.
    while (head < m_text.size() && head < m_previous.size() && m_text[head] == m_previous[head])
        ++head;
    // The head is taken off both lengths so that no character counts twice: from "11" to "111" the
    // head is 2, the tail 0, and a single "1" rolls in.
    int tail = 0;
    while (tail < m_text.size() - head && tail < m_previous.size() - head
        && m_text[m_text.size() - 1 - tail] == m_previous[m_previous.size() - 1 - tail])
        ++tail;
    const QString prefix = m_text.left(head);
    const QString suffix = m_text.right(tail);
    const QString incoming = m_text.mid(head, m_text.size() - head - tail);
    const QString outgoing = m_previous.mid(head, m_previous.size() - head - tail);
    const qreal suffixX = width() - metrics.horizontalAdvance(suffix);
    // The gap before the suffix goes from the old width to the new one, so the prefix slides
    // instead of jumping when the number of digits changes.
    const qreal middle = metrics.horizontalAdvance(outgoing)
        + (metrics.horizontalAdvance(incoming) - metrics.horizontalAdvance(outgoing)) * std::clamp(p, 0.0, 1.0);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(QRectF(suffixX, 0, width() - suffixX, h), Qt::AlignLeft | Qt::AlignVCenter, suffix);
    painter.drawText(QRectF(-width(), 0, width() + suffixX - middle, h), right, prefix);
    painter.save();
    painter.setClipRect(QRectF(-width(), 0, width() + suffixX, h));
    painter.setOpacity(std::clamp(1 - p, 0.0, 1.0));
    // With p at 0.25 and a height of 16, the old part sits 4 higher and the new part 12 lower.
    painter.drawText(QRectF(-width(), -h * p, width() + suffixX, h), right, outgoing);
    painter.setOpacity(std::clamp(p, 0.0, 1.0));
    painter.drawText(QRectF(-width(), h * (1 - p), width() + suffixX, h), right, incoming);
    painter.restore();
}
