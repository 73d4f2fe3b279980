/*
 * Paints a symbol and an upper-cased title side by side in the secondary colour. sizeHint measures
 * with the same symbol box, gaps and caption font that paintEvent draws with, so the two have to
 * change together.
 */
#include "panel/SectionLabel.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <cmath>

SectionLabel::SectionLabel(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_symbol(symbol)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The colours are read while painting, so a repaint is all a change of appearance needs.
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont SectionLabel::captionFont() const
{
    QFont f = TypeScale::font(font(), TypeScale::captionStrong);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    // Blank lead of 4, symbol box, gap of 4, then the text; rounded up so that a fraction doesn't
    // cut into the last letter: 70.2 asks for 71.
    return QSize(int(std::ceil(4 + Symbols::boxSize(11) + 4 + metrics.horizontalAdvance(m_title.toUpper()))),
        int(std::ceil(metrics.height())));
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = Symbols::boxSize(11);
    Symbols::draw(painter, QRectF(4, (height() - side) / 2, side, side), m_symbol, Palette::secondary(), 11);
    painter.setFont(captionFont());
    painter.setPen(Palette::secondary());
    painter.drawText(QRectF(4 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_title.toUpper());
}
