/*
 * Draws a tip: a capsule sized to its content, with an icon painted by a function the caller
 * supplies and a line of text to its right. sizeHint() and paintEvent() use the same distances, so
 * a change to one has to be made in the other.
 */
#include "panel/OnboardingHint.h"

#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <cmath>

OnboardingHint::OnboardingHint(const QString& text, Icon icon, qreal iconWidth, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_icon(std::move(icon))
    , m_iconWidth(iconWidth)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

OnboardingHint::Icon OnboardingHint::symbolIcon(const QString& name)
{
    // The name is copied into the function, which outlives this call. The colour is looked up at
    // each paint, so it is not fixed when the tip is made.
    return [name](QPainter& painter, const QRectF& box) {
        Symbols::draw(painter, box, name, Palette::secondary(), 12);
    };
}

QFont OnboardingHint::textFont() const
{
    return TypeScale::font(font(), TypeScale::calloutMedium);
}

QSize OnboardingHint::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Padding of 12, the icon, a gap of 7, the text, and 12 again: an icon of 16 and a text of 100
    // make 147.
    return QSize(int(std::ceil(12 + m_iconWidth + 7 + metrics.horizontalAdvance(m_text) + 12)),
        int(std::ceil(metrics.height() + 14)));
}

void OnboardingHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Drawing::capsule(box), Palette::plate(0.1));
    painter.setPen(QPen(Palette::hairline(0.14), 1));
    painter.drawPath(Drawing::capsule(box));
    // The icon has to be callable: an empty function would throw here.
    m_icon(painter, QRectF(12, 0, m_iconWidth, height()));
    painter.setFont(textFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRectF(12 + m_iconWidth + 7, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
