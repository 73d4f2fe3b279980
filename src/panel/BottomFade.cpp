/*
 * Paints a strip that hides the foot of a scroll view behind a copy of the panel's background. One
 * animated amount drives it: setOn() sends it to 0 or 1, and each change shows or hides the widget
 * and repaints it. Painting builds the strip in an image first, background then gradient mask, and
 * lays the result over the content.
 */
#include "panel/BottomFade.h"

#include "kit/AnimatedValue.h"
#include "model/Springs.h"
#include "tiles/AuroraBackground.h"

#include <QPainter>

BottomFade::BottomFade(AuroraBackground* aurora, QWidget* parent)
    : QWidget(parent)
    , m_aurora(aurora)
    , m_amount(new AnimatedValue(parent, 0))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Built on the scroll view, since this widget is itself hidden while clear; from here on the
    // fade owns it.
    m_amount->setParent(this);
    m_amount->setOnChange([this] {
        setVisible(m_amount->value() > 0.001);
        update();
    });
    hide();
}

void BottomFade::setAurora(AuroraBackground* aurora)
{
    m_aurora = aurora;
    update();
}

qreal BottomFade::amount() const
{
    return m_amount->value();
}

void BottomFade::setOn(bool on)
{
    m_amount->animateTo(on ? 1 : 0, Springs::bottomFade);
}

void BottomFade::finish()
{
    m_amount->jumpTo(m_amount->target());
}

void BottomFade::paintEvent(QPaintEvent*)
{
    const qreal amount = m_amount->value();
    if (amount <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_strip.size() != pixels)
        m_strip = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_strip.setDevicePixelRatio(ratio);
    m_strip.fill(palette().color(QPalette::Window));
    {
        // The inner block ends this painter before the strip is drawn to the widget.
        QPainter strip(&m_strip);
        if (m_aurora && !m_aurora->drawnMesh().isNull() && m_aurora->width() > 0 && m_aurora->height() > 0) {
            // The part of the aurora's small image behind this strip, scaled as the aurora scales it.
            const QImage& mesh = m_aurora->drawnMesh();
            // Both corners are taken in window coordinates, so their difference is the strip's
            // place within the aurora.
            const QPointF at
                = mapTo(m_aurora->window(), QPoint(0, 0)) - m_aurora->mapTo(m_aurora->window(), QPoint(0, 0));
            // With a mesh 40 high for an aurora 400 high, sy is 0.1: a strip 36 high at y 364
            // reads 3.6 rows from 36.4.
            const qreal sx = qreal(mesh.width()) / m_aurora->width();
            const qreal sy = qreal(mesh.height()) / m_aurora->height();
            strip.setRenderHint(QPainter::SmoothPixmapTransform);
            strip.drawImage(QRectF(0, 0, width(), height()), mesh,
                QRectF(at.x() * sx, at.y() * sy, width() * sx, height() * sy));
        }
        // Keeps the background but multiplies it by the mask's alpha: clear at the top, as solid
        // as the amount at the bottom.
        strip.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient mask(0, 0, 0, height());
        mask.setColorAt(0, QColor(0, 0, 0, 0));
        mask.setColorAt(1, QColor::fromRgbF(0, 0, 0, amount));
        strip.fillRect(rect(), mask);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_strip);
}
