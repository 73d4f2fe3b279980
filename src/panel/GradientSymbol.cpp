/*
 * Draws a symbol in white on an off-screen image, recolours it with a gradient running from left
 * to right, and paints the result in a widget of fixed size that lets the mouse through.
 */
#include "panel/GradientSymbol.h"

#include "platform/Symbols.h"
#include "tiles/IntelligenceGlow.h"

#include <QImage>
#include <QPainter>
#include <cmath>

GradientSymbol::GradientSymbol(const QString& symbol, qreal pixels, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_pixels(pixels)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GradientSymbol::sizeHint() const
{
    const int side = int(std::ceil(Symbols::boxSize(m_pixels)));
    return QSize(side, side);
}

void GradientSymbol::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The image is made in device pixels and told its ratio: 20 wide at a ratio of 2 holds 40, so
    // the symbol stays sharp.
    QImage mask(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(p, QRectF(rect()), m_symbol, Qt::white, m_pixels);
        // SourceIn keeps the gradient where the symbol has been drawn. On the widget's own painter
        // it would also take in what lies behind.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(rect()), IntelligenceGlow::paletteGradient(QPointF(0, 0), QPointF(width(), 0)));
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), mask);
}
