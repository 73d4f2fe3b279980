/*
 * Paints a checkable symbol button as a rounded plate. The same plate() and corner radius serve
 * painting and hit testing, so a click on the corners outside the curve misses.
 */
#include "tiles/SymbolCell.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/Drawing.h"
#include "platform/Symbols.h"

#include <QPainter>

SymbolCell::SymbolCell(const QString& symbol, std::function<ThemeTint()> tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(std::move(tint))
{
    setFixedSize(kColumnWidth, int(kPlateSize));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(symbol);
}

QRectF SymbolCell::plate() const
{
    // Centres the plate: in the fixed 36 by 34 cell it starts at (1, 0), leaving one pixel free on
    // each side.
    return QRectF((width() - kPlateSize) / 2, (height() - kPlateSize) / 2, kPlateSize, kPlateSize);
}

bool SymbolCell::hitButton(const QPoint& pos) const
{
    return Drawing::continuousRoundedRect(plate(), 10).contains(QPointF(pos));
}

void SymbolCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Drawing::continuousRoundedRect(plate(), 10);
    QColor fill;
    if (isChecked()) {
        fill = Appearance::instance()->tint(m_tint());
        fill.setAlphaF(float(fill.alphaF() * 0.35));
    } else {
        fill = Palette::withAlpha(Palette::primary(), 0.05);
    }
    // Pressing replaces the resting fill, the theme's tint included, while hovering changes an
    // unchecked cell only, so the checked one keeps its wash.
    if (isDown())
        fill = Palette::withAlpha(Palette::primary(), isChecked() ? 0.2 : 0.12);
    else if (underMouse() && !isChecked())
        fill = Palette::withAlpha(Palette::primary(), 0.09);
    painter.fillPath(shape, fill);
    Symbols::draw(painter, plate(), m_symbol, Palette::primary(), 15);
}
