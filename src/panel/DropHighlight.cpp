/*
 * Paints an overlay whose opacity follows one animated value between 0 and 1. setShown records the
 * wanted state and starts the fade; each step of the value then repaints the widget and decides
 * whether it stays visible. Hiding is therefore left to the animation's callback, so that a fade
 * out can be seen to its end. paintEvent draws the outline first and the capsule over it, from the
 * same rectangle that capsuleRect reports.
 */
#include "panel/DropHighlight.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/Springs.h"
#include "platform/Symbols.h"
#include "tiles/Shadows.h"

#include <QPainter>

namespace {

constexpr TextStyle kLabel = TypeScale::title3;
constexpr qreal kPaddingX = 16;
constexpr qreal kPaddingY = 10;
constexpr qreal kSymbolGap = 6;

} // namespace

DropHighlight::DropHighlight(QWidget* parent)
    : QWidget(parent)
    , m_presence(new AnimatedValue(this, 0, [this] {
        update();
        // While fading out the widget stays visible until the presence falls to 0.01. The wanted
        // state comes first, or a fade in would hide the widget at its first steps.
        setVisible(m_shown || presence() > 0.01);
    }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DropHighlight::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // A hidden widget is not painted, so it has to be visible before the fade begins.
    if (shown)
        show();
    m_presence->animateTo(shown ? 1 : 0, Springs::fade);
}

qreal DropHighlight::presence() const
{
    // Keeps the result a valid opacity even if the animated value runs past either end.
    return std::clamp(m_presence->value(), 0.0, 1.0);
}

QString DropHighlight::text() const
{
    return tr("Drop to add");
}

QRectF DropHighlight::capsuleRect() const
{
    const QFont font = TypeScale::font(this->font(), kLabel);
    const QFontMetricsF metrics(font);
    const qreal symbolSide = Symbols::boxSize(kLabel.pixels);
    const qreal width = kPaddingX * 2 + symbolSide + kSymbolGap + metrics.horizontalAdvance(text());
    const qreal height = kPaddingY * 2 + std::max(symbolSide, metrics.height());
    // Centred across, and measured up from the bottom: in a panel 600 tall, a capsule 40 high
    // starts at 600 - 54 - 40 = 506.
    return { (this->width() - width) / 2, this->height() - kBottomOffset - height, width, height };
}

void DropHighlight::paintEvent(QPaintEvent*)
{
    const qreal opacity = presence();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QColor accent = Palette::accent();
    const bool dark = Appearance::instance()->isDark();

    // The outline, dashed 10 on and 8 off, inside the edge of a rectangle 6 in from the panel's.
    const qreal width = 2.5;
    QPen pen(accent, width);
    // Qt counts dashes in pen widths, so the lengths are divided by 2.5, giving 4 and 3.2.
    pen.setDashPattern({ 10 / width, 8 / width });
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // The stroke is centred on its path; moving the path in by 1.25 puts the outer edge exactly on
    // the inset rectangle, and the radius drops from 24 to 22.75 to match.
    const qreal half = width / 2;
    painter.drawPath(Drawing::continuousRoundedRect(outline.adjusted(half, half, -half, -half), kCornerRadius - half));

    // The capsule: glass tinted with the accent colour, a soft shadow under it.
    const QRectF capsule = capsuleRect();
    // The shadow goes first so that the capsule covers its middle.
    Shadows::drawRoundedRect(painter, capsule, capsule.height() / 2,
        ShadowStyle { QColor(0, 0, 0, dark ? 90 : 40), 10, QPointF(0, 3) });
    const QPainterPath shape = Drawing::capsule(capsule);
    painter.fillPath(shape, dark ? QColor::fromRgbF(0.16, 0.16, 0.18, 0.86) : QColor::fromRgbF(1, 1, 1, 0.82));
    QColor tint = accent;
    tint.setAlphaF(0.25);
    // The accent is laid over the base at a quarter strength, so the base still decides how light
    // or dark the capsule is.
    painter.fillPath(shape, tint);
    painter.setPen(QPen(Palette::hairline(0.2), 1));
    painter.drawPath(Drawing::capsule(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));

    const QColor ink = Palette::primary();
    const qreal symbolSide = Symbols::boxSize(kLabel.pixels);
    qreal x = capsule.left() + kPaddingX;
    Symbols::draw(painter, QRectF(x, capsule.center().y() - symbolSide / 2, symbolSide, symbolSide),
        QStringLiteral("plus.circle.fill"), accent, kLabel.pixels);
    x += symbolSide + kSymbolGap;
    painter.setFont(TypeScale::font(font(), kLabel));
    painter.setPen(ink);
    painter.drawText(QRectF(x, capsule.top(), capsule.right() - x, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter,
        text());
}
