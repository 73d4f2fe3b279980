/*
 * Paints the handle through a kept picture: the style says where the handle is, and the picture
 * goes there, or nothing is drawn when that place is empty.
 */
#include "panel/PanelScrollBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

PanelScrollBar::PanelScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
}

void PanelScrollBar::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (handle.isEmpty())
        return;
    // The groove and the ends are clear: the handle is all there is to draw.
    QPainter painter(this);
    m_handle.paint(painter, handle.x(), handle.y(), handle.size(), devicePixelRatioF(), uint(option.state),
        [&](QPainter& p) {
            // The picture has its own origin, so a handle of 6 by 90 at (2, 40) is drawn at (0,
            // 0).
            QStyleOptionSlider alone = option;
            alone.rect = QRect(QPoint(0, 0), handle.size());
            style()->drawControl(QStyle::CE_ScrollBarSlider, &alone, &p, this);
        });
}
