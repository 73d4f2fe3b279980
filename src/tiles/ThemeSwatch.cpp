/*
 * Draws one tint as a round button and takes clicks only within a circle. The constructor fixes
 * the size that both the hit test and the painting measure from. A click leaves the checked state
 * alone, because nextCheckState() is empty, so the ring follows setChecked() calls.
 */
#include "tiles/ThemeSwatch.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

ThemeSwatch::ThemeSwatch(ThemeTint tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint)
{
    // 22 for the disc plus 4 on either side makes 30, just enough for the ring.
    const int side = int(kDiscSize) + 2 * kPadding;
    setFixedSize(side, side);
    setCheckable(true); // checked: the theme's tint, read out as selected
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(ThemeTints::title(tint));
    setAccessibleName(ThemeTints::title(tint));
}

bool ThemeSwatch::hitButton(const QPoint& pos) const
{
    // The circle has radius 15, so the padding around the disc takes clicks but the square's
    // corners do not.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= width() / 2.0;
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QRectF disc(centre.x() - kDiscSize / 2, centre.y() - kDiscSize / 2, kDiscSize, kDiscSize);
    const QColor tint = Appearance::instance()->tint(m_tint);
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, Drawing::oklabMix(tint, Qt::white, 0.45));
    fill.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    if (isDown()) {
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(disc);
    }
    if (isChecked()) {
        // A ring from 2 to 4 pt outside the disc.
        const qreal width = 2;
        // The pen straddles its path, so the path lies 3 outside the disc and the stroke covers 2
        // to 4, ending at the widget's edge.
        const QRectF ring = disc.adjusted(-4 + width / 2, -4 + width / 2, 4 - width / 2, 4 - width / 2);
        QColor label = Appearance::instance()->color(SystemColor::Label);
        label.setAlphaF(float(label.alphaF() * 0.85));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(label, width));
        painter.drawEllipse(ring);
    }
}
