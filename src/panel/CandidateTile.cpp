/*
 * Draws a selectable folder tile whose look follows three animated values: hover, selection and
 * the check's bounce. Pointer events and setSelected() set their targets, each step asks for a
 * repaint, and paintEvent() blends the resting and selected looks from where the values stand. The
 * geometry helpers all start from plateRect(), so the plate, glyph, text and check move together
 * when the size or margin changes.
 */
#include "panel/CandidateTile.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "model/Springs.h"
#include "kit/TypeScale.h"
#include "library/FolderLocation.h"
#include "model/AnimationContext.h"
#include "panel/PanelStyle.h"
#include "panel/ViewTransitions.h"
#include "platform/Symbols.h"
#include "tiles/DifferencePill.h"
#include "tiles/Homonyms.h"
#include "tiles/LocationLabel.h"

#include <QPainter>
#include <algorithm>

namespace {

// The check's bounce: pressed in, then springing back past its size.
constexpr qreal kBounceFrom = 0.72;
// Must fit the margin: a plate 124 wide grows by 124 × 0.04 / 2 = 2.48 on either side, within the
// 3 kept around it.
constexpr qreal kHoverScale = 1.04;
// Between the glyph and the name.
constexpr qreal kNameGap = 6;

} // namespace

CandidateTile::CandidateTile(const FolderDiscovery::Candidate& candidate, ThemeTint tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_candidate(candidate)
    , m_tint(tint)
    , m_hover(new AnimatedValue(this, 0, [this] { update(); }))
    , m_selection(new AnimatedValue(this, 0, [this] { update(); }))
    , m_check(new AnimatedValue(this, 1, [this] { update(checkRect().adjusted(-6, -6, 6, 6).toAlignedRect()); }))
{
    // The widget is the plate plus its margin, 130 × 118; sizeHint() gives this outer size back.
    setFixedSize(kSize.grownBy(QMargins(kMargin, kMargin, kMargin, kMargin)));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const FolderLocation location = FolderLocation::cached(candidate.url.toLocalFile());
    QStringList trail = location.ancestors;
    trail.append(location.name);
    setToolTip(trail.join(QStringLiteral(" \u203A ")));
    setAccessibleName(location.name);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize CandidateTile::sizeHint() const
{
    return size();
}

// Selection is kept here, apart from the button's own checked state. A click by itself changes
// nothing in the tile: whoever handles clicked() has to call this.
void CandidateTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Tint, saturation and plate follow the change's spring (the toggle's); the check bounces
    // and changes symbol each time.
    m_selection->animateTo(selected ? 1 : 0, AnimationContext::current());
    if (ViewTransitions::canAnimate(this)) {
        // Starting again from the pressed-in size gives a quick second toggle its full bounce.
        // When the tile can't animate, the check's value is left alone.
        m_check->jumpTo(kBounceFrom);
        m_check->animateTo(1, Springs::onboardingBounce);
    }
    update();
}

qreal CandidateTile::hoverAmount() const
{
    return m_hover->value();
}

qreal CandidateTile::selectionAmount() const
{
    return m_selection->value();
}

qreal CandidateTile::checkScale() const
{
    return m_check->value();
}

bool CandidateTile::isAnimating() const
{
    return m_hover->isAnimating() || m_selection->isAnimating() || m_check->isAnimating();
}

QRectF CandidateTile::plateRect() const
{
    return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRectF CandidateTile::glyphFrame() const
{
    const QRectF plate = plateRect();
    constexpr qreal width = 58;
    // 58 / 1.2 makes the glyph about 48.3 high.
    return QRectF(plate.center().x() - width / 2, plate.top() + 10, width, width / 1.2);
}

QPointF CandidateTile::nameTop() const
{
    // In a tile 130 wide this gives x 65 and y 3 + 10 + 48.3 + 6, about 67.3. paintEvent() takes
    // its first text line from here, so the two agree.
    const QRectF glyph = glyphFrame();
    return QPointF(glyph.center().x(), glyph.bottom() + kNameGap);
}

QRectF CandidateTile::checkRect() const
{
    const qreal side = Symbols::boxSize(17);
    const QRectF plate = plateRect();
    return QRectF(plate.right() - 8 - side, plate.top() + 8, side, side);
}

void CandidateTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    m_hover->animateTo(1, Springs::onboardingHover);
    QAbstractButton::enterEvent(event);
}

void CandidateTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_hover->animateTo(0, Springs::onboardingHover);
    QAbstractButton::leaveEvent(event);
}

bool CandidateTile::hitButton(const QPoint& pos) const
{
    // Tests the plate's resting shape: the margin and the cut-off corners don't take clicks, even
    // while the plate is grown.
    return Drawing::continuousRoundedRect(plateRect(), 20).contains(pos);
}

void CandidateTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance* appearance = Appearance::instance();
    const QColor tint = appearance->tint(m_tint);
    const QColor graphite = appearance->tint(ThemeTint::Graphite);
    const qreal hover = std::clamp(m_hover->value(), 0.0, 1.0);
    // May pass 1 or 0 a little on the toggle's bouncy spring: colours are clamped, sizes not.
    const qreal selection = std::clamp(m_selection->value(), 0.0, 1.0);
    const QRectF box = plateRect();

    // Grown a little while hovered, about the centre.
    const qreal scale = 1 + (kHoverScale - 1) * m_hover->value();
    // Moves the centre to the origin, scales, and moves back. The transform stays for the rest of
    // the painting, so glyph, text and check grow with the plate.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());

    // Hover lifts the plate from 0.02 to 0.06, and selection takes it from there to 0.12. Half
    // selected without hover gives 0.02 + 0.10 × 0.5 = 0.07; fully selected, hover no longer
    // matters.
    const qreal resting = 0.02 + (0.06 - 0.02) * hover;
    const qreal fill = resting + (0.12 - resting) * selection;
    painter.fillPath(Drawing::continuousRoundedRect(box, 20), Palette::plate(fill));
    if (selection < 1) {
        painter.save();
        painter.setOpacity(1 - selection);
        painter.setPen(QPen(Palette::hairline(0.1), 0.75));
        // Moved in by half the pen's 0.75, so the hairline stays within the plate.
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.375, 0.375, -0.375, -0.375), 19.6));
        painter.restore();
    }
    // Midway through a change both outlines are drawn, the grey one fading as the tinted one comes
    // in.
    if (selection > 0) {
        QColor edge = tint;
        edge.setAlphaF(0.8 * selection);
        painter.setPen(QPen(edge, 1.5));
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 19.25));
    }

    // The glyph: grey and faded when not selected.
    const QRectF glyph = glyphFrame();
    // Blends channel by channel: 0 gives the first colour, 1 the second. The clamped selection
    // keeps the result within the range fromRgbF() takes.
    const auto mix = [](const QColor& a, const QColor& b, qreal t) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    painter.save();
    painter.setOpacity(0.75 + 0.25 * selection);
    PanelStyle::paintFolder(painter, glyph, mix(graphite, tint, selection), 0, 0.2 + 0.8 * selection);
    painter.restore();

    // Name and location (or what tells it apart from a namesake).
    const QString path = m_candidate.url.toLocalFile();
    const FolderLocation location = FolderLocation::cached(path);
    const qreal textLeft = box.left() + 8;
    const qreal textWidth = box.width() - 16;
    // Runs down the tile: the name's top first, then the top of the line below it.
    qreal y = nameTop().y();
    const QFont nameFont = TypeScale::font(font(), TypeScale::calloutStrong);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(Palette::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        nameMetrics.elidedText(location.name, Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + 6;

    // Asked again on each paint, so a namesake that comes or goes shows at the next repaint. The
    // pill takes the place of the location line.
    if (const std::optional<Homonym> homonym = Homonyms::lookUp(this, path)) {
        const QSizeF pill = DifferencePill::idealSize(homonym->difference, font(), DifferencePill::kStyle.pixels);
        // A long difference is held to the text's width, 124 − 16 = 108.
        const qreal w = qMin(pill.width(), textWidth);
        DifferencePill::paint(painter, QRectF(box.center().x() - w / 2, y, w, pill.height()), homonym->difference,
            font(), DifferencePill::kStyle.pixels, Palette::secondary());
    } else {
        const QFont small = TypeScale::font(font(), TypeScale::footnote);
        const qreal side = Symbols::boxSize(8);
        // The symbol and its gap are taken off before fitting, so that symbol and text together
        // stay within the text's width.
        const QString text = LocationLabel::fittedText(location, small, textWidth - side - LocationLabel::kSpacing);
        const qreal lineW = side + LocationLabel::kSpacing + QFontMetricsF(small).horizontalAdvance(text);
        const qreal h = QFontMetricsF(small).height();
        // The symbol and the fitted text are centred as one line, then drawn from its left end.
        qreal x = box.center().x() - lineW / 2;
        Symbols::draw(painter, QRectF(x, y + (h - side) / 2, side, side), LocationLabel::symbolName(location.place),
            Palette::secondary(), 8);
        x += side + LocationLabel::kSpacing;
        painter.setFont(small);
        painter.setPen(Palette::secondary());
        painter.drawText(QRectF(x, y, lineW, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The check in the top-trailing corner: the empty ring gives way to the filled check, and
    // the symbol bounces on each change.
    const QRectF check = checkRect();
    const qreal bounce = m_check->value();
    // Adds the bounce to the hover scale, about the check's own centre. It is not undone, so
    // anything painted after the check would bounce too.
    painter.translate(check.center());
    painter.scale(bounce, bounce);
    painter.translate(-check.center());
    if (selection < 1) {
        painter.save();
        painter.setOpacity(1 - selection);
        Symbols::draw(painter, check, QStringLiteral("circle"), Palette::tertiary(), 17);
        painter.restore();
    }
    if (selection > 0) {
        painter.save();
        painter.setOpacity(selection);
        Symbols::draw(painter, check, QStringLiteral("checkmark.circle.fill"), tint, 17);
        painter.restore();
    }
}
