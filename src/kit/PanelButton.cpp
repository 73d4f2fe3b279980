#include "kit/PanelButton.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "platform/Symbols.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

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

void PanelButton::setHeight(qreal height)
{
    m_height = height;
    updateGeometry();
}

void PanelButton::setDestructive(bool destructive)
{
    m_destructive = destructive;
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
    return TypeScale::font(font(), m_titlePixels, m_weight);
}

QSize PanelButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal w = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += Symbols::boxSize(m_titlePixels) + 5;
    const qreal inset = (m_large ? 16 : 12) + m_labelPadding;
    const qreal h = m_height > 0 ? m_height : m_large ? 34 : 28;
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
    QColor ink = !isEnabled() ? Palette::tertiary()
        : m_destructive       ? Appearance::instance()->color(SystemColor::Red)
                              : Palette::primary();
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
            QLinearGradient sheen(r.topLeft(), r.bottomLeft());
            sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22));
            sheen.setColorAt(0.55, QColor::fromRgbF(1, 1, 1, 0));
            painter.fillPath(shape, sheen);
        }
        ink = isEnabled() ? QColor(Qt::white) : Palette::tertiary();
    } else if (m_look == Look::CardGlass) {
        const QColor label = Palette::primary();
        qreal a = dark ? 0.08 : 0.05;
        if (isDown())
            a += dark ? 0.08 : 0.07;
        else if (m_hovered)
            a += dark ? 0.04 : 0.035;
        QColor fill = label;
        fill.setAlphaF(float(a));
        painter.fillPath(shape, fill);
        QLinearGradient rim(r.topLeft(), r.bottomLeft());
        rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, dark ? 0.18f : 0.9f));
        rim.setColorAt(1, dark ? QColor::fromRgbF(1, 1, 1, 0.05f) : QColor::fromRgbF(0, 0, 0, 0.1f));
        painter.setPen(QPen(QBrush(rim), 1));
        painter.drawPath(shape);
    } else {
        qreal a = dark ? 0.1 : 0.55;
        if (isDown())
            a += dark ? 0.08 : 0.25;
        else if (m_hovered)
            a += dark ? 0.05 : 0.2;
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, qMin(1.0, a)));
        painter.setPen(QPen(Palette::hairline(0.16), 1));
        painter.drawPath(shape);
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
