// How each look of PanelButton is sized, hit and drawn.

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Glass.h"
#include "kit/Motion.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "platform/Symbols.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// The fixed sizes here are in logical pixels. The square looks take no notice of their title, and
// the dashed one doubles its height from 44 to 88 while a drop is expected.
constexpr int kCircleSide = 44;
constexpr int kCloseSide = 22;
constexpr int kClearSide = 20;
constexpr int kDashedHeight = 44;
constexpr int kDashedDropHeight = 88;
// Used by both the hit test and the painting, so the area that takes clicks keeps the shape of the
// drawn outline.
constexpr qreal kDashedRadius = 24;

} // namespace

// The natural size of each look. The gaps and insets added here are spent again, number for
// number, in the matching paint function: change one side alone and the label sits off centre or
// is cut. Widths are rounded up so a fractional title still fits.
QSize PanelButton::lookSize() const
{
    switch (m_look) {
    case Look::Glass:
    case Look::CardGlass:
    case Look::Prominent: {
        const QFontMetricsF metrics(titleFont());
        qreal w = metrics.horizontalAdvance(text());
        // The 5 is the gap paintCapsule leaves between symbol and title. Without a symbol neither
        // the box nor the gap is counted.
        if (hasSymbol())
            w += Symbols::boxSize(m_titleStyle.pixels) + 5;
        // Room on one side, counted twice below. A regular capsule with a title 50.3 wide, no
        // symbol and no extra padding comes to 50.3 + 24 = 74.3, rounded up to 75.
        const qreal inset = (m_large ? 16 : 12) + m_labelPadding;
        // A height set by the owner wins over the large and regular ones; 0 or less means none was
        // set. A fractional height loses its fraction in the conversion below.
        const qreal h = m_height > 0 ? m_height : m_large ? 34 : 28;
        return QSize(int(std::ceil(w + 2 * inset)), int(h));
    }
    case Look::Tinted: {
        const QFontMetricsF metrics(titleFont());
        // Read from the left as paintTinted draws it: 10 of inset, the symbol's box, a gap of 4,
        // the title, 10 of inset. The symbol's place is kept even when no symbol is set.
        const qreal w = Symbols::boxSize(m_titleStyle.pixels) + 4 + metrics.horizontalAdvance(text()) + 20;
        return QSize(int(std::ceil(w)), int(std::ceil(metrics.height() + 8)));
    }
    case Look::Symbol: {
        // Two pixels of room on each side of the symbol's box, and a square whatever the symbol's
        // shape.
        const int side = int(std::ceil(Symbols::boxSize(m_symbolPixels))) + 4;
        return QSize(side, side);
    }
    case Look::Circle: return QSize(kCircleSide, kCircleSide);
    case Look::Close: return QSize(kCloseSide, kCloseSide);
    case Look::Clear: return QSize(kClearSide, kClearSide);
    // The width is only a wish and does not follow the title. The height depends on m_dropTarget,
    // so layouts must be told of a new size hint when that changes.
    case Look::Dashed: return QSize(120, m_dropTarget ? kDashedDropHeight : kDashedHeight);
    case Look::Form:
    case Look::FormDefault: return formSizeHint();
    case Look::Tab: return tabSizeHint();
    }
    return {};
}

// Only the dashed look may be squeezed, and only in width, from 120 to 88. Its height follows
// lookSize, so the taller drop state also raises the minimum.
QSize PanelButton::lookMinimumSize() const
{
    if (m_look == Look::Dashed)
        return QSize(88, lookSize().height());
    return lookSize();
}

bool PanelButton::lookHit(const QPoint& pos) const
{
    switch (m_look) {
    case Look::Circle:
    // The widget is square, so half its width is the circle's radius. In a circle 44 across the
    // corner lies about 31 from the centre, beyond 22, and a click there misses the button.
    case Look::Close: return QLineF(QRectF(rect()).center(), QPointF(pos)).length() <= width() / 2.0;
    // Tested against the outline at its plain size: the swelling while targeted changes the
    // drawing, not the area that is hit.
    case Look::Dashed: return Drawing::continuousRoundedRect(QRectF(rect()), kDashedRadius).contains(QPointF(pos));
    default: return QAbstractButton::hitButton(pos);
    }
}

void PanelButton::paintLook(QPainter& painter)
{
    switch (m_look) {
    case Look::Glass:
    case Look::CardGlass:
    case Look::Prominent: paintCapsule(painter); return;
    case Look::Tinted: paintTinted(painter); return;
    case Look::Symbol: paintSymbol(painter); return;
    case Look::Circle: paintCircle(painter); return;
    case Look::Close: paintClose(painter); return;
    case Look::Clear: paintClear(painter); return;
    case Look::Dashed: paintDashed(painter); return;
    case Look::Form:
    case Look::FormDefault: paintForm(painter); return;
    case Look::Tab: paintTab(painter); return;
    }
}

// Only paintSymbol asks for this among the looks drawn here; the others choose their own colours,
// so setting an ink does not change them.
QColor PanelButton::inkColor() const
{
    switch (m_ink) {
    case Ink::Primary: return Palette::primary();
    case Ink::Secondary: return Palette::secondary();
    case Ink::Tertiary: return Palette::tertiary();
    case Ink::Accent: return Palette::accent();
    }
    return Palette::primary();
}

// Paints the plate first, then centres symbol and title on it as one block. The plate's branch
// also settles the ink, so it has to come before the label.
void PanelButton::paintCapsule(QPainter& painter)
{
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Drawing::capsule(r);
    const bool dark = Appearance::instance()->isDark();
    // Disabled is asked first, so a disabled destructive button is dimmed, not red.
    QColor ink = !isEnabled() ? Palette::tertiary()
        : m_destructive       ? Palette::destructive()
                              : Palette::primary();
    // The prominent look replaces the ink chosen above by white, or the tertiary colour when
    // disabled, so the destructive red does not reach its title.
    if (m_look == Look::Prominent) {
        QColor fill = Palette::accent();
        if (!isEnabled())
            fill = dark ? QColor::fromRgbF(1, 1, 1, 0.12) : QColor::fromRgbF(0, 0, 0, 0.08);
        else if (isDown())
            fill = fill.darker(115);
        else if (m_hovered)
            fill = fill.lighter(108);
        painter.fillPath(shape, fill);
        if (isEnabled()) {
            // A light from above: white at 22% on the top edge, fading to nothing at 55% of the
            // height. Past the last stop the gradient stays transparent, so the lower part keeps
            // the plain fill.
            QLinearGradient sheen(r.topLeft(), r.bottomLeft());
            sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22));
            sheen.setColorAt(0.55, QColor::fromRgbF(1, 1, 1, 0));
            painter.fillPath(shape, sheen);
        }
        ink = isEnabled() ? QColor(Qt::white) : Palette::tertiary();
    } else {
        // A pressed button is usually under the pointer as well, so pressing is asked first.
        const Glass::Pointer pointer = isDown() ? Glass::Pointer::Down
            : m_hovered                         ? Glass::Pointer::Over
                                                : Glass::Pointer::Away;
        const Glass glass = m_look == Look::CardGlass ? Glass::sheetPlate(dark, pointer, Palette::primary())
                                                      : Glass::plate(dark, pointer);
        glass.paint(painter, QRectF(rect()));
    }

    const QFont f = titleFont();
    const QFontMetricsF metrics(f);
    const qreal pixels = m_titleStyle.pixels;
    const qreal symbolSide = hasSymbol() ? Symbols::boxSize(pixels) : 0;
    // Must add up as in lookSize. With a title 50 wide and a symbol box of 16 the content is 71;
    // the size hint is then 95 wide, and x starts at 12, the regular inset.
    const qreal content = metrics.horizontalAdvance(text()) + (hasSymbol() ? symbolSide + 5 : 0);
    qreal x = (width() - content) / 2;
    if (hasSymbol()) {
        m_symbol.draw(painter, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), ink, pixels);
        x += symbolSide + 5;
    }
    painter.setFont(f);
    painter.setPen(ink);
    // The rectangle is a little wider than the title needs, so that rounding in the measured width
    // does not cut the last letter.
    painter.drawText(QRectF(x, 0, content + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Laid out from the left edge with lookSize's numbers, not centred: a button stretched beyond its
// hint keeps its label at the left.
void PanelButton::paintTinted(QPainter& painter)
{
    QColor fill = Palette::accent();
    fill.setAlphaF(isDown() ? 0.28 : 0.18);
    painter.fillPath(Drawing::capsule(QRectF(rect())), fill);
    const qreal pixels = m_titleStyle.pixels;
    const qreal side = Symbols::boxSize(pixels);
    m_symbol.draw(painter, QRectF(10, (height() - side) / 2, side, side), Palette::accent(), pixels);
    painter.setFont(titleFont());
    painter.setPen(Palette::accent());
    painter.drawText(QRectF(10 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void PanelButton::paintSymbol(QPainter& painter)
{
    QColor ink = inkColor();
    if (isDown()) {
        // Darker, and more opaque: the light inks are black at some opacity, which darker()
        // alone leaves as they are.
        ink = ink.darker(120);
        // The cap keeps the alpha in range: 0.5 becomes 0.625, while 0.9 would become 1.125 and is
        // held at 1.
        ink.setAlphaF(std::min<float>(1, ink.alphaF() * 1.25f));
    }
    m_symbol.draw(painter, QRectF(rect()), ink, m_symbolPixels);
}

void PanelButton::paintCircle(QPainter& painter)
{
    const QRectF box = QRectF(rect());
    // Asks the widget's own palette, not the application's appearance as paintCapsule does, so the
    // circle follows the surface it stands on.
    const bool dark = Appearance::isDarkPalette(palette());

    // Hover and press brighten the glass a little.
    if (isEnabled() && (m_hovered || isDown())) {
        // White on a dark palette but black on a light one, where the wash darkens the glass. It
        // is painted before the transform below, so it neither bounces nor breathes with the
        // symbol.
        QColor wash = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        wash.setAlphaF(isDown() ? (dark ? 0.14 : 0.10) : (dark ? 0.07 : 0.045));
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    }

    QColor ink = m_on ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
    if (!isEnabled())
        ink.setAlphaF(0.3);
    double scale = 1;
    if (m_bounce && m_bounce->isAnimating()) {
        const double p = m_bounce->value();
        // As p runs from 0 to 1 the sine is 0 at both ends, so the symbol starts and lands at its
        // plain size without a jump. Halfway the scale is 1 + 0.22 × 0.75 = 1.165; the last factor
        // weakens the later part of the swing.
        scale = 1 + 0.22 * std::sin(M_PI * p) * (1 - 0.5 * p);
    }
    // Moves the origin to the centre, scales, and moves it back, so the symbol grows in place and
    // not away from the top left corner.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    painter.setOpacity(m_symbol.breath());
    m_symbol.draw(painter, box, ink, m_symbolPixels);
}

void PanelButton::paintClose(QPainter& painter)
{
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::plate(0.1));
        painter.drawEllipse(QRectF(rect()));
    }
    m_symbol.draw(painter, QRectF(rect()), Palette::secondary(), m_symbolPixels);
}

void PanelButton::paintClear(QPainter& painter)
{
    QColor ink = palette().color(QPalette::WindowText);
    // Replaces whatever opacity the palette's colour had, so the two strengths do not depend on
    // it.
    ink.setAlphaF(isDown() ? 0.55 : 0.32);
    m_symbol.draw(painter, QRectF(rect()), ink, m_symbolPixels);
}

QColor PanelButton::outlineColor() const
{
    if (m_targeted)
        return Palette::accent();
    QColor ink = Palette::primary();
    // The targeted state has returned already, so here isHighlighted() comes down to the pointer
    // being over the button.
    ink.setAlphaF(isHighlighted() || m_dropTarget ? 0.32 : 0.14);
    return ink;
}

void PanelButton::paintDashed(QPainter& painter)
{
    const qreal scale = currentScale();
    // The transform stays on for the symbol and title further down, so the whole button swells
    // together about its centre.
    if (scale != 1) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    const QRectF bounds(rect());
    const qreal fillOpacity = m_targeted ? 0.14 : m_hovered ? 0.06 : 0;
    const qreal strokeWidth = m_targeted ? 2 : 1.25;
    const QColor strokeColor = outlineColor();
    // Draws either on the button or into the cached picture, so it sets every painter state it
    // relies on, antialiasing included.
    const auto drawOutline = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        if (fillOpacity > 0) {
            QColor accent = Palette::accent();
            accent.setAlphaF(fillOpacity);
            p.fillPath(Drawing::continuousRoundedRect(bounds, kDashedRadius), accent);
        }
        // The dash is 6 on and 5 off whatever the pen's width (Qt counts dashes in pen widths).
        QPen pen(strokeColor, strokeWidth);
        // At a width of 2 the pattern is 3 and 2.5; at 1.25 it is 4.8 and 4. Both give 6 and 5
        // pixels. The flat cap matters too, as any other would lengthen the dashes into the gaps.
        pen.setDashPattern({ 6 / strokeWidth, 5 / strokeWidth });
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path. Moving the path in by that half, and taking
        // it off the radius, keeps the outer edge within the widget at either width.
        const qreal inset = strokeWidth / 2;
        p.drawPath(
            Drawing::continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kDashedRadius - inset));
    };
    // While the scale moves, the outline is drawn afresh. At rest, the hash below names what
    // drawOutline depends on besides size and pixel ratio; anything new it comes to use must be
    // added there, or an old picture may be shown.
    if (scale != 1) {
        drawOutline(painter);
    } else {
        // At rest the outline is a picture: its dashes are many small shapes to fill.
        m_outline.paint(painter, 0, 0, size(), devicePixelRatioF(),
            qHashMulti(0, fillOpacity, Palette::accent().rgba(), strokeWidth, strokeColor.rgba()), drawOutline);
    }

    const QColor ink = isHighlighted() ? Palette::primary() : Palette::secondary();
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const qreal pixels = m_titleStyle.pixels;
    const qreal symbolSide = Symbols::boxSize(pixels);
    const qreal gap = 5;
    // The symbol's box and gap are always counted, as this look is meant to have a symbol.
    const qreal content = symbolSide + gap + metrics.horizontalAdvance(text());
    qreal x = bounds.center().x() - content / 2;
    m_symbol.draw(painter, QRectF(x, bounds.center().y() - symbolSide / 2, symbolSide, symbolSide), ink, pixels);
    x += symbolSide + gap;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
        text());
}

// ---- The looks of a form ----

namespace {

constexpr qreal kFormHeight = 28;
constexpr qreal kFormPaddingX = 14;
constexpr qreal kFormRadius = 7;
constexpr qreal kFormSymbolGap = 6;
constexpr qreal kFormMinimumWidth = 80;
constexpr qreal kTabSymbolSize = 18;

} // namespace

QSize PanelButton::formSizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal w = metrics.horizontalAdvance(text()) + 2 * kFormPaddingX;
    if (hasSymbol())
        w += Symbols::boxSize(m_titleStyle.pixels) + kFormSymbolGap;
    const qreal h = std::max(kFormHeight, metrics.height() + 12);
    return QSize(int(std::ceil(std::max(w, kFormMinimumWidth))), int(std::ceil(h)));
}

// The order decides: disabled dims every form button, the default answer is white even when
// destructive, and only then does the red apply.
QColor PanelButton::formInk() const
{
    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(palette());
    if (!isEnabled()) {
        // The tertiary level of text: clearly dimmer than an enabled title, yet read at 3:1.
        return Appearance::systemColor(SystemColor::TertiaryLabel, dark);
    }
    if (m_look == Look::FormDefault)
        return Qt::white;
    if (m_destructive)
        return Palette::destructive(dark);
    return pal.color(QPalette::WindowText);
}

void PanelButton::paintForm(QPainter& painter)
{
    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(palette());
    const QColor red = Appearance::systemColor(SystemColor::Red, dark);
    const QColor label = pal.color(QPalette::WindowText);
    // The half pixels put the one-pixel border on whole pixels. The extra pixel at the bottom
    // leaves room for the shade: in a button 28 high the bezel ends at 25.5 and its shade at 26.5.
    const QRectF bezel = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
    // A disabled default button does not count as filled, so it gets the pale fill and thin border
    // of any other disabled form button.
    const bool filled = m_look == Look::FormDefault && isEnabled();

    QColor fill;
    if (!isEnabled())
        fill = dark ? QColor(255, 255, 255, 14) : Palette::withAlpha(Qt::white, 0.6);
    else if (filled)
        fill = isDown() ? pal.color(QPalette::Highlight).darker(115)
            : m_hovered ? pal.color(QPalette::Highlight).lighter(108)
                        : pal.color(QPalette::Highlight);
    else if (m_destructive)
        fill = Palette::withAlpha(red, isDown() ? (dark ? 0.28 : 0.18) : m_hovered ? (dark ? 0.22 : 0.13)
                                                                                : (dark ? 0.16 : 0.09));
    else if (isDown())
        fill = Palette::withAlpha(label, dark ? 0.2 : 0.1);
    else
        fill = dark ? QColor(255, 255, 255, m_hovered ? 42 : 30) : (m_hovered ? QColor(250, 250, 250) : Qt::white);

    // Painted before the bezel, so that an opaque fill covers all of the shade but its lower edge.
    if (!dark && !filled && isEnabled()) {
        // A hairline of shade under the bezel, as raised buttons have.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 22));
        painter.drawRoundedRect(bezel.translated(0, 1), kFormRadius, kFormRadius);
    }
    QColor border = Palette::withAlpha(label, dark ? 0.12 : 0.09);
    if (isEnabled())
        border = m_destructive ? Palette::withAlpha(red, dark ? 0.45 : 0.35) : Palette::withAlpha(label, 0.16);
    painter.setPen(filled ? QPen(Qt::NoPen) : QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bezel, kFormRadius, kFormRadius);
    // Qt sets this attribute on the window when the focus last moved by keyboard, so a mouse click
    // does not bring up the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Without clearing the brush, the ring's rectangle would be filled over the bezel.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withAlpha(pal.color(QPalette::Highlight), 0.55), 2));
        painter.drawRoundedRect(bezel.adjusted(-1, -1, 1, 1), kFormRadius + 1, kFormRadius + 1);
    }

    const QColor ink = formInk();
    const QFont f = titleFont();
    const QFontMetricsF metrics(f);
    const qreal symbolSide = hasSymbol() ? Symbols::boxSize(m_titleStyle.pixels) : 0;
    const qreal content = metrics.horizontalAdvance(text()) + (hasSymbol() ? symbolSide + kFormSymbolGap : 0);
    // Centred on the bezel, not the widget: the uneven margins put the bezel's middle half a pixel
    // higher.
    qreal x = bezel.center().x() - content / 2;
    if (hasSymbol()) {
        // Drawn straight from the symbol's name, not through m_symbol.draw() as the capsules do;
        // paintTab does the same.
        Symbols::draw(painter, QRectF(x, bezel.center().y() - symbolSide / 2, symbolSide, symbolSide),
            m_symbol.symbol(), ink, m_titleStyle.pixels);
        x += symbolSide + kFormSymbolGap;
    }
    painter.setFont(f);
    painter.setPen(ink);
    painter.drawText(
        QRectF(x, bezel.top(), bezel.right() - x, bezel.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QSize PanelButton::tabSizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // A title 40 wide needs 64 and gets 76; one of 60 gets 84. The height of 54 belongs to the
    // fixed offsets in paintTab, so change them together.
    return QSize(int(std::ceil(std::max<qreal>(76, metrics.horizontalAdvance(text()) + 24))), 54);
}

void PanelButton::paintTab(QPainter& painter)
{
    const QPalette& pal = palette();
    const bool dark = Appearance::isDarkPalette(palette());
    const QRectF plate = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor label = pal.color(QPalette::WindowText);
    // An unchecked tab shows the plate too while pressed, and a press is a stronger shade than
    // being checked.
    if (isChecked() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withAlpha(label, isDown() ? (dark ? 0.16 : 0.12) : (dark ? 0.11 : 0.075)));
        painter.drawRoundedRect(plate, 7, 7);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Palette::withAlpha(pal.color(QPalette::Highlight), 0.55), 2));
        painter.setBrush(Qt::NoBrush);
        // Inside the plate, unlike a form button's ring: with a pen 2 wide, a path 1 further in
        // just reaches the plate's edge.
        painter.drawRoundedRect(plate.adjusted(1, 1, -1, -1), 6, 6);
    }
    const QColor secondary = Palette::withAlpha(label, dark ? 0.58 : 0.55);
    // When checked, the symbol takes the highlight colour while the title below takes the full
    // text colour; unchecked, both are equally faint.
    const QColor tint = isChecked() ? pal.color(QPalette::Highlight) : secondary;
    const qreal box = Symbols::boxSize(kTabSymbolSize);
    Symbols::draw(painter, QRectF((width() - box) / 2.0, 7, box, box), m_symbol.symbol(), tint, kTabSymbolSize);
    painter.setFont(titleFont());
    painter.setPen(isChecked() ? label : secondary);
    // The title starts at 32 whatever the symbol's box measures, so titles of neighbouring tabs
    // line up. At the hinted height of 54 it has 20 pixels, leaving 2 below.
    painter.drawText(QRectF(0, 32, width(), height() - 34), Qt::AlignHCenter | Qt::AlignTop, text());
}
