/*
 * Measures and paints a line of text on a capsule. The static functions do the work from a text,
 * font and size passed in, so other painting code can draw the same pill without a widget; the
 * widget's hints and paintEvent go through them too.
 */
#include "tiles/DifferencePill.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"

#include <QPainter>
#include <cmath>

DifferencePill::DifferencePill(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(size)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DifferencePill::setText(const QString& text)
{
    m_text = text;
    // The size hints depend on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

QFont DifferencePill::pillFont(const QFont& baseFont, qreal size)
{
    return TypeScale::font(baseFont, size, kStyle.weight);
}

QSizeF DifferencePill::idealSize(const QString& text, const QFont& baseFont, qreal size)
{
    const QFontMetricsF metrics(pillFont(baseFont, size));
    // Text measures are rounded up before padding: 40.3 by 14.2 becomes 41 + 10 by 15 + 2, so 51
    // by 17.
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)) + 2 * kPaddingX, std::ceil(metrics.height()) + 2 * kPaddingY);
}

void DifferencePill::paint(
    QPainter& painter, const QRectF& box, const QString& text, const QFont& baseFont, qreal size, const QColor& ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ink;
    fill.setAlphaF(fill.alphaF() * 0.1f);
    painter.fillPath(Drawing::capsule(box), fill);
    const QFont font = pillFont(baseFont, size);
    const QFontMetricsF metrics(font);
    const QRectF textBox = box.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    painter.setFont(font);
    painter.setPen(ink);
    // The half pixel of slack keeps rounding from cutting a text that just fits.
    painter.drawText(textBox, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideLeft, textBox.width() + 0.5));
    painter.restore();
}

QSize DifferencePill::sizeHint() const
{
    return idealSize(m_text, font(), m_size).toSize();
}

QSize DifferencePill::minimumSizeHint() const
{
    const QSizeF ideal = idealSize(m_text, font(), m_size);
    const QFontMetricsF metrics(pillFont(font(), m_size));
    // The narrowest pill still holds the ellipsis: 9.4 wide gives 19.4, rounded up to 20.
    return QSize(int(std::ceil(2 * kPaddingX + metrics.horizontalAdvance(QStringLiteral("\u2026")))),
        int(ideal.height()));
}

void DifferencePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF ideal = idealSize(m_text, font(), m_size);
    const QRectF box(0, (height() - ideal.height()) / 2, std::min<qreal>(width(), ideal.width()), ideal.height());
    paint(painter, box, m_text, font(), m_size, Appearance::instance()->color(SystemColor::Label));
}
