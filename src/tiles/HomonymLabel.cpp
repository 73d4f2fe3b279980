/*
 * Measures and paints a folder's distinguishing part as a pill with, where it fits, the rest of
 * its path beside it. form() makes the choice from the measured widths, and both shownWidth() and
 * paint() ask it, so a view that centres the label reckons with what gets drawn. The static
 * functions need only a homonym and a base font; the widget passes its own to them.
 */
#include "tiles/HomonymLabel.h"

#include "kit/Appearance.h"
#include "tiles/DifferencePill.h"

#include <QPainter>
#include <cmath>

namespace {

QFont restFont(const QFont& base)
{
    return TypeScale::font(base, HomonymLabel::kRestStyle);
}

} // namespace

HomonymLabel::HomonymLabel(const Homonym& homonym, QWidget* parent)
    : QWidget(parent)
    , m_homonym(homonym)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HomonymLabel::setHomonym(const Homonym& homonym)
{
    if (m_homonym == homonym)
        return;
    m_homonym = homonym;
    // The size hint depends on the homonym, so the layout has to ask again.
    updateGeometry();
    update();
}

HomonymLabel::Form HomonymLabel::form(const Homonym& homonym, const QFont& baseFont, qreal width)
{
    const qreal pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize).width();
    if (!homonym.rest.isEmpty()) {
        // Rounded up as in shownWidth() and sizeHint(). With a pill of 40.5 and a rest of 61.2,
        // both need 40.5 + 4 + 62 = 106.5; below that the pill stands alone, and under 40.5 it
        // shrinks.
        const qreal rest = std::ceil(QFontMetricsF(restFont(baseFont)).horizontalAdvance(homonym.rest));
        if (pill + kSpacing + rest <= width)
            return Form::PillAndRest;
    }
    if (pill <= width)
        return Form::Pill;
    return Form::ShrunkPill;
}

qreal HomonymLabel::shownWidth(const Homonym& homonym, const QFont& baseFont, qreal width)
{
    const qreal pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize).width();
    switch (form(homonym, baseFont, width)) {
    case Form::PillAndRest:
        return pill + kSpacing + std::ceil(QFontMetricsF(restFont(baseFont)).horizontalAdvance(homonym.rest));
    case Form::Pill: return pill;
    case Form::ShrunkPill: return width;
    }
    return width;
}

qreal HomonymLabel::height(const Homonym& homonym, const QFont& baseFont)
{
    return std::ceil(DifferencePill::idealSize(homonym.difference, baseFont, kSize).height());
}

void HomonymLabel::paint(QPainter& painter, const QRectF& box, const Homonym& homonym, const QFont& baseFont)
{
    // The painter may be the caller's, so its font, pen and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance* look = Appearance::instance();
    const QSizeF pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize);
    // The pill is centred by hand and the rest by its alignment flag, so both share the box's
    // middle line.
    const qreal top = box.top() + (box.height() - pill.height()) / 2;
    const Form shape = form(homonym, baseFont, box.width());
    const qreal pillWidth = shape == Form::ShrunkPill ? box.width() : pill.width();
    DifferencePill::paint(painter, QRectF(box.left(), top, pillWidth, pill.height()), homonym.difference, baseFont,
        kSize, look->color(SystemColor::Label));
    if (shape == Form::PillAndRest) {
        painter.setFont(restFont(baseFont));
        painter.setPen(look->color(SystemColor::SecondaryLabel));
        painter.drawText(QRectF(box.left() + pill.width() + kSpacing, box.top(), box.width() - pill.width() - kSpacing,
                             box.height()),
            Qt::AlignLeft | Qt::AlignVCenter, homonym.rest);
    }
    painter.restore();
}

QSize HomonymLabel::sizeHint() const
{
    const QSizeF pill = DifferencePill::idealSize(m_homonym.difference, font(), kSize);
    qreal w = pill.width();
    if (!m_homonym.rest.isEmpty())
        w += kSpacing + std::ceil(QFontMetricsF(restFont(font())).horizontalAdvance(m_homonym.rest));
    return QSize(int(std::ceil(w)), int(std::ceil(pill.height())));
}

QSize HomonymLabel::minimumSizeHint() const
{
    // Far narrower than the hint, so that a layout can squeeze the label into its shrunken form.
    return QSize(int(2 * DifferencePill::kPaddingX + 8), sizeHint().height());
}

void HomonymLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_homonym, font());
}
