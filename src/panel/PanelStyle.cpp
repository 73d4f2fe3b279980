#include "panel/PanelStyle.h"

#include "platform/Symbols.h"
#include "tiles/Appearance.h"
#include "tiles/Drawing.h"
#include "tiles/FolderGlyph.h"
#include "tiles/Shadows.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace PanelStyle {

QFont font(const QFont& base, qreal pixels, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setWeight(weight);
    return f;
}

static bool dark()
{
    return Appearance::instance()->isDark();
}

QColor primary()
{
    return Appearance::instance()->color(SystemColor::Label);
}

QColor secondary()
{
    return Appearance::instance()->color(SystemColor::SecondaryLabel);
}

QColor tertiary()
{
    return Appearance::instance()->color(SystemColor::TertiaryLabel);
}

QColor accent()
{
    return Appearance::instance()->color(SystemColor::Blue);
}

QColor plate(qreal darkOpacity)
{
    if (dark())
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    return QColor::fromRgbF(1, 1, 1, qMin(1.0, darkOpacity * 5));
}

QColor hairline(qreal darkOpacity)
{
    if (dark())
        return QColor::fromRgbF(1, 1, 1, darkOpacity);
    return QColor::fromRgbF(0, 0, 0, darkOpacity * 0.8);
}

static QList<int> boundaries(const QString& text)
{
    QList<int> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int at = 0; at >= 0; at = finder.toNextBoundary())
        result.append(at);
    return result; // 0 … text.size()
}

int graphemeCount(const QString& text)
{
    return text.isEmpty() ? 0 : int(boundaries(text).size()) - 1;
}

QString firstGraphemes(const QString& text, int count)
{
    const QList<int> at = boundaries(text);
    if (count >= at.size() - 1)
        return text;
    return text.left(at[qMax(0, count)]);
}

QString lastGraphemes(const QString& text, int count)
{
    const QList<int> at = boundaries(text);
    const int total = int(at.size()) - 1;
    if (count >= total)
        return text;
    return text.mid(at[total - qMax(0, count)]);
}

QColor saturated(const QColor& color, qreal factor)
{
    const qreal grey = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    const auto mix = [&](qreal c) { return qBound(0.0, grey + (c - grey) * factor, 1.0); };
    return QColor::fromRgbF(mix(color.redF()), mix(color.greenF()), mix(color.blueF()), color.alphaF());
}

void paintFolder(QPainter& painter, const QRectF& box, const QColor& tint, qreal openness, qreal saturation)
{
    // Fit 1.2 : 1 in the box, centred.
    qreal w = box.width();
    qreal h = w / 1.2;
    if (h > box.height()) {
        h = box.height();
        w = h * 1.2;
    }
    const QRectF frame(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    GlyphInputs inputs;
    inputs.tint = saturated(tint, saturation);
    GlyphPose pose;
    pose.open = openness;
    GlyphRenderer::render(painter, frame, inputs, pose, Appearance::instance()->isDark(), painter.device()->devicePixelRatioF());
}

} // namespace PanelStyle

// ---- PanelButton ----

PanelButton::PanelButton(const QString& title, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void PanelButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PanelButton::setLarge(bool large)
{
    m_large = large;
    updateGeometry();
    update();
}

void PanelButton::setLabelPadding(qreal padding)
{
    m_labelPadding = padding;
    updateGeometry();
}

void PanelButton::setTitlePixels(qreal pixels, QFont::Weight weight)
{
    m_titlePixels = pixels;
    m_weight = weight;
    updateGeometry();
    update();
}

QFont PanelButton::titleFont() const
{
    return PanelStyle::font(font(), m_titlePixels, m_weight);
}

QSize PanelButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal w = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += Symbols::boxSize(m_titlePixels) + 5;
    const qreal inset = (m_large ? 16 : 12) + m_labelPadding;
    const qreal h = m_large ? 34 : 28;
    return QSize(int(std::ceil(w + 2 * inset)), int(h));
}

void PanelButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PanelButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PanelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Drawing::capsule(r);
    const bool dark = Appearance::instance()->isDark();
    QColor ink;
    if (m_look == Look::Prominent) {
        QColor fill = PanelStyle::accent();
        if (!isEnabled())
            fill = dark ? QColor::fromRgbF(1, 1, 1, 0.12) : QColor::fromRgbF(0, 0, 0, 0.08);
        else if (isDown())
            fill = fill.darker(115);
        else if (m_hovered)
            fill = fill.lighter(108);
        painter.fillPath(shape, fill);
        if (isEnabled()) {
            QLinearGradient sheen(r.topLeft(), r.bottomLeft());
            sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22));
            sheen.setColorAt(0.55, QColor::fromRgbF(1, 1, 1, 0));
            painter.fillPath(shape, sheen);
        }
        ink = isEnabled() ? QColor(Qt::white) : PanelStyle::tertiary();
    } else {
        qreal a = dark ? 0.1 : 0.55;
        if (isDown())
            a += dark ? 0.08 : 0.25;
        else if (m_hovered)
            a += dark ? 0.05 : 0.2;
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, qMin(1.0, a)));
        painter.setPen(QPen(PanelStyle::hairline(0.16), 1));
        painter.drawPath(shape);
        ink = isEnabled() ? PanelStyle::primary() : PanelStyle::tertiary();
    }

    const QFont f = titleFont();
    const QFontMetricsF metrics(f);
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : Symbols::boxSize(m_titlePixels);
    const qreal content = metrics.horizontalAdvance(text()) + (m_symbol.isEmpty() ? 0 : symbolSide + 5);
    qreal x = (width() - content) / 2;
    if (!m_symbol.isEmpty()) {
        Symbols::draw(
            painter, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), m_symbol, ink, m_titlePixels);
        x += symbolSide + 5;
    }
    painter.setFont(f);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, content + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
