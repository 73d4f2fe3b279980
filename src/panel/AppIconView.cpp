/*
 * Paints the application's icon, asking for it again on every paint, so a changed icon shows at
 * the next repaint. Mouse events pass through to what lies beneath.
 */
#include "panel/AppIconView.h"

#include "kit/Appearance.h"
#include "panel/PanelStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

AppIconView::AppIconView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(30, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        icon.paint(&painter, rect());
    else
        PanelStyle::paintFolder(painter, QRectF(rect()), Appearance::instance()->tint(ThemeTint::Blue));
}
