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
    if (isFormLook() || look == Look::Tab) {
        // Among standard widgets it behaves as theirs do.
        unsetCursor();
        setFocusPolicy(look == Look::Tab ? Qt::TabFocus : Qt::StrongFocus);
        setTitlePixels(TypeScale::body.pixels, TypeScale::body.weight);
        if (look == Look::Tab) {
            setCheckable(true);
            setAutoExclusive(true);
            setTitlePixels(TypeScale::caption.pixels, TypeScale::caption.weight);
        }
    }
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
    if (isFormLook())
        return formSizeHint();
    if (m_look == Look::Tab)
        return tabSizeHint();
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
    if (isFormLook()) {
        paintForm(painter);
        return;
    }
    if (m_look == Look::Tab) {
        paintTab(painter);
        return;
    }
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

// ---- The looks of a form ----

namespace {

constexpr qreal kFormHeight = 28;
constexpr qreal kFormPaddingX = 14;
constexpr qreal kFormRadius = 7;
constexpr qreal kFormSymbolGap = 6;
constexpr qreal kFormMinimumWidth = 80;
constexpr qreal kTabSymbolSize = 18;

bool isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QSize PanelButton::formSizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal w = metrics.horizontalAdvance(text()) + 2 * kFormPaddingX;
    if (!m_symbol.isEmpty())
        w += Symbols::boxSize(m_titlePixels) + kFormSymbolGap;
    const qreal h = std::max(kFormHeight, metrics.height() + 12);
    return QSize(int(std::ceil(std::max(w, kFormMinimumWidth))), int(std::ceil(h)));
}

QColor PanelButton::formInk() const
{
    const QPalette& pal = palette();
    const bool dark = isDarkPalette(pal);
    if (!isEnabled()) {
        // The secondary level of text: clearly dimmer than an enabled title, yet read.
        return Appearance::systemColor(SystemColor::SecondaryLabel, dark);
    }
    if (m_look == Look::FormDefault)
        return Qt::white;
    if (m_destructive)
        return Appearance::systemColor(SystemColor::Red, dark);
    return pal.color(QPalette::WindowText);
}

void PanelButton::paintForm(QPainter& painter)
{
    const QPalette& pal = palette();
    const bool dark = isDarkPalette(pal);
    const QColor red = Appearance::systemColor(SystemColor::Red, dark);
    const QColor label = pal.color(QPalette::WindowText);
    const QRectF bezel = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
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
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withAlpha(pal.color(QPalette::Highlight), 0.55), 2));
        painter.drawRoundedRect(bezel.adjusted(-1, -1, 1, 1), kFormRadius + 1, kFormRadius + 1);
    }

    const QColor ink = formInk();
    const QFont f = titleFont();
    const QFontMetricsF metrics(f);
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : Symbols::boxSize(m_titlePixels);
    const qreal content = metrics.horizontalAdvance(text()) + (m_symbol.isEmpty() ? 0 : symbolSide + kFormSymbolGap);
    qreal x = bezel.center().x() - content / 2;
    if (!m_symbol.isEmpty()) {
        Symbols::draw(painter, QRectF(x, bezel.center().y() - symbolSide / 2, symbolSide, symbolSide), m_symbol, ink,
            m_titlePixels);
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
    return QSize(int(std::ceil(std::max<qreal>(76, metrics.horizontalAdvance(text()) + 24))), 54);
}

void PanelButton::paintTab(QPainter& painter)
{
    const QPalette& pal = palette();
    const bool dark = isDarkPalette(pal);
    const QRectF plate = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor label = pal.color(QPalette::WindowText);
    if (isChecked() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withAlpha(label, isDown() ? (dark ? 0.16 : 0.12) : (dark ? 0.11 : 0.075)));
        painter.drawRoundedRect(plate, 7, 7);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Palette::withAlpha(pal.color(QPalette::Highlight), 0.55), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(plate.adjusted(1, 1, -1, -1), 6, 6);
    }
    const QColor secondary = Palette::withAlpha(label, dark ? 0.58 : 0.55);
    const QColor tint = isChecked() ? pal.color(QPalette::Highlight) : secondary;
    const qreal box = Symbols::boxSize(kTabSymbolSize);
    Symbols::draw(painter, QRectF((width() - box) / 2.0, 7, box, box), m_symbol, tint, kTabSymbolSize);
    painter.setFont(titleFont());
    painter.setPen(isChecked() ? label : secondary);
    painter.drawText(QRectF(0, 32, width(), height() - 34), Qt::AlignHCenter | Qt::AlignTop, text());
}
