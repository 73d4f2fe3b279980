/*
 * Draws one suggested folder as an outlined capsule holding a glyph, a name and, if there is one,
 * a difference pill, with two child buttons at its right end. No layout is involved: sizeHint()
 * adds up the widths, paintEvent() walks the same steps from the left and resizeEvent() places the
 * buttons from the right. A change to a gap or font in one of them must be made in the others, or
 * the parts overlap.
 */
#include "panel/SuggestionChip.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "panel/PanelStyle.h"
#include "tiles/DifferencePill.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kChipHeight = 36;
constexpr qreal kChipGlyph = 22;
constexpr qreal kChipSpacing = 8;
} // namespace

SuggestionsRow::Chip::Chip(
    const FolderDiscovery::Candidate& candidate, const QString& name, const QString& difference, QWidget* parent)
    : QWidget(parent)
    , m_candidate(candidate)
    , m_name(name)
    , m_difference(difference)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The row's layout keeps the chip at exactly its sizeHint(), the width that painting counts
    // on.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(candidate.url.toLocalFile());
    const auto symbolButton = [this](const QString& symbol, qreal pixels, PanelButton::Ink ink, const QString& help) {
        auto* button = new PanelButton(QString(), PanelButton::Look::Symbol, this);
        button->setSymbol(symbol);
        button->setSymbolPixels(pixels);
        button->setInk(ink);
        button->setHelp(help);
        return button;
    };
    m_add = symbolButton(QStringLiteral("plus.circle.fill"), 15, PanelButton::Ink::Accent, tr("Add"));
    m_dismiss = symbolButton(QStringLiteral("xmark"), 9, PanelButton::Ink::Tertiary, tr("Not interested"));
    // The chip's own colours are read at paint time, so a repaint is enough.
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont SuggestionsRow::Chip::nameFont() const
{
    return TypeScale::font(font(), TypeScale::calloutMedium);
}

QSize SuggestionsRow::Chip::sizeHint() const
{
    // With a name 70.3 wide, no difference and buttons 20 and 14 wide, this gives 10 + 22 + 8 +
    // 70.3 + 8 + 20 + 8 + 14 + 12 = 172.3, rounded up to 173 so that nothing is cut.
    qreal w = 10 + kChipGlyph + kChipSpacing + QFontMetricsF(nameFont()).horizontalAdvance(m_name);
    if (!m_difference.isEmpty())
        w += kChipSpacing + DifferencePill::idealSize(m_difference, font(), DifferencePill::kStyle.pixels).width();
    w += kChipSpacing + m_add->sizeHint().width() + kChipSpacing + m_dismiss->sizeHint().width() + 12;
    return QSize(int(std::ceil(w)), int(kChipHeight));
}

void SuggestionsRow::Chip::resizeEvent(QResizeEvent*)
{
    const QSize d = m_dismiss->sizeHint();
    const QSize a = m_add->sizeHint();
    // In that example, `right` is 161, so dismiss starts at 147 and add at 119, just clear of the
    // name's end at 110.3.
    const int right = width() - 12;
    m_dismiss->setGeometry(right - d.width(), (height() - d.height()) / 2, d.width(), d.height());
    m_add->setGeometry(
        right - d.width() - int(kChipSpacing) - a.width(), (height() - a.height()) / 2, a.width(), a.height());
}

void SuggestionsRow::Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor edge = Palette::secondary();
    // Scales the alpha the palette colour already has instead of replacing it.
    edge.setAlphaF(edge.alphaF() * 0.35);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Drawing::capsule(box));

    qreal x = 10;
    const Appearance* a = Appearance::instance();
    PanelStyle::paintFolder(painter, QRectF(x, (height() - kChipGlyph / 1.2) / 2, kChipGlyph, kChipGlyph / 1.2),
        a->tint(ThemeTint::Graphite));
    x += kChipGlyph + kChipSpacing;
    const QFont f = nameFont();
    const qreal nameWidth = QFontMetricsF(f).horizontalAdvance(m_name);
    painter.setFont(f);
    painter.setPen(Palette::primary());
    // The spare pixel keeps rounding from clipping the last letter; `x` moves on by the bare
    // width, as in sizeHint().
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    x += nameWidth;
    if (!m_difference.isEmpty()) {
        x += kChipSpacing;
        const QSizeF pill = DifferencePill::idealSize(m_difference, font(), DifferencePill::kStyle.pixels);
        DifferencePill::paint(painter, QRectF(x, (height() - pill.height()) / 2, pill.width(), pill.height()),
            m_difference, font(), DifferencePill::kStyle.pixels, Palette::secondary());
    }
}
