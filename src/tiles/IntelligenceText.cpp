/*
 * Paints one line of text through a gradient that depends on the clock. The frame driver only
 * calls update(); each paint reads MotionClock::now() itself, so no animation position is stored
 * and a repaint for another reason also shows the right moment. Changes of text or font go through
 * updateGeometry(), because the size hints measure both.
 */
#include "tiles/IntelligenceText.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "tiles/IntelligenceGlow.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

IntelligenceText::IntelligenceText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_driver(new FrameDriver(this, 30, FrameDriver::ReduceMotion::Ignores, [this](double) { update(); }))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IntelligenceText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void IntelligenceText::setAnimating(bool animating)
{
    if (m_animating == animating)
        return;
    m_animating = animating;
    m_driver->setWanted(animating);
}

bool IntelligenceText::isAnimating() const
{
    return m_driver->isRunning();
}

void IntelligenceText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

double IntelligenceText::phase(double t)
{
    // fmod keeps the sign of t, so a negative time is shifted up by one: t = 5 gives 0.25, t = −1
    // gives −0.25 and then 0.75.
    const double p = std::fmod(t, 4.0) / 4.0;
    return p < 0 ? p + 1 : p;
}

QLinearGradient IntelligenceText::gradient(const QRectF& box, double t)
{
    // From the unit point (−2p, 0) to (2 − 2p, 0) of the box: twice its width, sliding left.
    const double p = phase(t);
    // For a box 100 wide at x = 0 and p = 0.25, the line runs from −50 to 150.
    QLinearGradient fill(QPointF(box.left() - 2 * p * box.width(), box.center().y()),
        QPointF(box.left() + (2 - 2 * p) * box.width(), box.center().y()));
    const QList<QColor>& colors = IntelligenceGlow::palette();
    const int count = int(colors.size()) * 2;
    // Fourteen stops sit at i/13. Stop 7 wraps to the first colour, which equals stop 6, so the
    // two palettes join without a step.
    for (int i = 0; i < count; ++i)
        fill.setColorAt(qreal(i) / (count - 1), colors[i % colors.size()]);
    // Past p = 0.5 the line ends inside the box and padding fills the rest with the last colour:
    // at p = 0.75, the right half.
    fill.setSpread(QGradient::PadSpread);
    return fill;
}

QSize IntelligenceText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

QSize IntelligenceText::minimumSizeHint() const
{
    // The width may shrink to nothing because painting elides the text.
    return QSize(0, QFontMetrics(font()).height());
}

void IntelligenceText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void IntelligenceText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    // Measured on the elided text, so the gradient spans what is visible rather than the whole
    // widget.
    const QRect textBox = QStyle::alignedRect(layoutDirection(), m_alignment,
        QSize(std::min(width(), metrics.horizontalAdvance(shown)), metrics.height()), rect());
    painter.setPen(QPen(QBrush(gradient(textBox, MotionClock::now())), 0));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
