#include "panel/SettingsForm.h"

#include <QEvent>
#include <QIcon>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace SettingsForm {

namespace {

constexpr int kPlateRadius = 8;
constexpr int kFooterInsetX = 10;

} // namespace

QFont smallFont(const QFont& base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.88);
    else
        font.setPixelSize(qMax(9, qRound(font.pixelSize() * 0.88)));
    return font;
}

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor plateColor(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    // A pale plate on a grey window in light; a lifted plate on a dark window in dark.
    return isDark(palette) ? window.lighter(125) : palette.color(QPalette::Base);
}

QColor hairlineColor(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? 0.12 : 0.09);
}

QColor secondaryTextColor(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), isDark(palette) ? 0.58 : 0.55);
}

// ---- Button ----

namespace {

QColor systemRed(bool dark)
{
    return dark ? QColor(255, 69, 58) : QColor(215, 38, 30);
}

} // namespace

Button::Button(const QString& text, Role role, QWidget* parent)
    : QPushButton(text, parent)
    , m_role(role)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Button::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * kPaddingX;
    if (!icon().isNull())
        width += iconSize().width() + 6;
    return { std::max(width, 80), std::max(kHeight, metrics.height() + 12) };
}

QColor Button::textColor() const
{
    const QPalette& pal = palette();
    const bool dark = isDark(pal);
    QColor ink;
    switch (m_role) {
    case Role::plain: ink = pal.color(QPalette::WindowText); break;
    case Role::destructive: ink = systemRed(dark); break;
    case Role::prominent: ink = QColor(Qt::white); break;
    }
    // Greyed out, yet still read: the style's disabled text nearly vanishes on the dark plate.
    if (!isEnabled())
        ink = withAlpha(pal.color(QPalette::WindowText), dark ? 0.42 : 0.35);
    return ink;
}

QColor Button::fillColor() const
{
    const QPalette& pal = palette();
    const bool dark = isDark(pal);
    QColor fill;
    switch (m_role) {
    case Role::plain: fill = dark ? QColor(255, 255, 255, 30) : QColor(255, 255, 255); break;
    case Role::destructive: fill = withAlpha(systemRed(dark), dark ? 0.16 : 0.09); break;
    case Role::prominent: fill = pal.color(QPalette::Highlight); break;
    }
    if (!isEnabled()) {
        fill = dark ? QColor(255, 255, 255, 14) : withAlpha(QColor(255, 255, 255), 0.6);
    } else if (isDown()) {
        fill = m_role == Role::prominent ? fill.darker(115) : withAlpha(pal.color(QPalette::WindowText), dark ? 0.2 : 0.1);
        if (m_role == Role::destructive)
            fill = withAlpha(systemRed(dark), dark ? 0.28 : 0.18);
    } else if (m_hovered && m_role != Role::prominent) {
        fill = m_role == Role::destructive ? withAlpha(systemRed(dark), dark ? 0.22 : 0.13)
                                           : (dark ? QColor(255, 255, 255, 42) : QColor(250, 250, 250));
    } else if (m_hovered) {
        fill = fill.lighter(108);
    }
    return fill;
}

bool Button::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: m_hovered = true; update(); break;
    case QEvent::HoverLeave: m_hovered = false; update(); break;
    default: break;
    }
    return QPushButton::event(event);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool dark = isDark(pal);
    const QRectF bezel = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
    if (!dark && m_role != Role::prominent && isEnabled()) {
        // A hairline of shade under the bezel, as raised buttons have.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 22));
        painter.drawRoundedRect(bezel.translated(0, 1), kRadius, kRadius);
    }
    QColor border = m_role == Role::destructive && isEnabled() ? withAlpha(systemRed(dark), dark ? 0.45 : 0.35)
                                                               : hairlineColor(pal);
    if (m_role == Role::plain && isEnabled())
        border = withAlpha(pal.color(QPalette::WindowText), dark ? 0.16 : 0.16);
    painter.setPen(m_role == Role::prominent && isEnabled() ? QPen(Qt::NoPen) : QPen(border, 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(bezel, kRadius, kRadius);
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(pal.color(QPalette::Highlight), 0.55), 2));
        painter.drawRoundedRect(bezel.adjusted(-1, -1, 1, 1), kRadius + 1, kRadius + 1);
    }

    const QColor ink = textColor();
    const QFontMetricsF metrics(font());
    qreal contentWidth = metrics.horizontalAdvance(text());
    const QSize iconBox = icon().isNull() ? QSize() : iconSize();
    if (!icon().isNull())
        contentWidth += iconBox.width() + 6;
    qreal x = bezel.center().x() - contentWidth / 2;
    if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(iconBox, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.save();
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.drawPixmap(QPointF(x, bezel.center().y() - iconBox.height() / 2.0), pixmap);
        painter.restore();
        x += iconBox.width() + 6;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, bezel.top(), bezel.right() - x, bezel.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QPushButton::text());
}

WrappedLabel::WrappedLabel(const QString& text, int width, QWidget* parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

QSize WrappedLabel::sizeHint() const
{
    return { width(), heightForWidth(width()) };
}

Plate::Plate(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void Plate::addRow(QWidget* row)
{
    m_rows << row;
    m_layout->addWidget(row);
}

void Plate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hairlineColor(palette()), 1));
    painter.setBrush(plateColor(palette()));
    painter.drawRoundedRect(plate, kPlateRadius, kPlateRadius);

    // Hairlines between visible rows, inset on the leading side as the rows' text is.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(hairlineColor(palette()), 0));
    QWidget* previous = nullptr;
    for (QWidget* row : m_rows) {
        if (!row->isVisible())
            continue;
        if (previous) {
            const int y = row->geometry().top();
            painter.drawLine(QPoint(Section::kRowInsetX, y), QPoint(width() - Section::kRowInsetX - 1, y));
        }
        previous = row;
    }
}

Section::Section(int width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_layout(new QVBoxLayout(this))
    , m_plate(new Plate(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_plate->setFixedWidth(width);
    m_layout->addWidget(m_plate);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Section::setHeader(const QString& text)
{
    if (!m_header) {
        m_header = new WrappedLabel(text, m_width - 2 * kFooterInsetX, this);
        QFont font = m_header->font();
        font.setWeight(QFont::DemiBold);
        m_header->setFont(font);
        m_header->setContentsMargins(0, 0, 0, 2);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(kFooterInsetX, 0, kFooterInsetX, 0);
        holder->addWidget(m_header);
        m_layout->insertLayout(0, holder);
    }
    m_header->setText(text);
}

void Section::setFooter(const QString& text)
{
    if (!m_footer) {
        m_footer = new WrappedLabel(text, m_width - 2 * kFooterInsetX, this);
        m_footer->setFont(smallFont(font()));
        applySecondaryColor();
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(kFooterInsetX, 0, kFooterInsetX, 0);
        holder->addWidget(m_footer);
        m_layout->addLayout(holder);
    }
    m_footer->setText(text);
}

void Section::applySecondaryColor()
{
    if (!m_footer)
        return;
    QPalette footerPalette = m_footer->palette();
    footerPalette.setColor(QPalette::WindowText, secondaryTextColor(palette()));
    m_footer->setPalette(footerPalette);
}

void Section::changeEvent(QEvent* event)
{
    // Light or dark: the small print follows.
    if (event->type() == QEvent::PaletteChange)
        applySecondaryColor();
    QWidget::changeEvent(event);
}

QLabel* Section::addRow(const QString& label, QWidget* control, int trailingRoom)
{
    auto* row = new QWidget(m_plate);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowInsetX, kRowInsetY, qMax(0, kRowInsetX - trailingRoom), kRowInsetY);
    layout->setSpacing(12);
    auto* text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->setMinimumHeight(kMinimumRowHeight);
    text->setBuddy(control);
    m_plate->addRow(row);
    return text;
}

QWidget* Section::addRow(QWidget* content)
{
    auto* row = new QWidget(m_plate);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowInsetX, kRowInsetY, kRowInsetX, kRowInsetY);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    row->setMinimumHeight(kMinimumRowHeight);
    m_plate->addRow(row);
    return row;
}

QWidget* Section::addCustomRow(QWidget* row)
{
    row->setParent(m_plate);
    row->setMinimumHeight(kMinimumRowHeight);
    m_plate->addRow(row);
    return row;
}

} // namespace SettingsForm
