/*
 * Shows a place symbol and as much location text as the width allows. sizeHint() asks for room for
 * the full path label, and paintEvent() lets fittedText() choose a shorter text when the layout
 * gives less. Both take their measures from textFont() and symbolWidth(), so what is reserved
 * matches what is drawn.
 */
#include "tiles/LocationLabel.h"

#include "kit/Appearance.h"
#include "platform/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

LocationLabel::LocationLabel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

LocationLabel::LocationLabel(const FolderLocation& location, qreal size, QWidget* parent)
    : LocationLabel(parent)
{
    // Set directly, without updateGeometry(): the label is still being constructed. The size has
    // no setter, so it stays fixed from here on.
    m_location = location;
    m_size = size;
}

void LocationLabel::setLocation(const FolderLocation& location)
{
    if (m_location == location)
        return;
    m_location = location;
    updateGeometry();
    update();
}

QString LocationLabel::symbolName(FolderLocation::Place place)
{
    switch (place) {
    case FolderLocation::Place::Home: return QStringLiteral("house.fill");
    case FolderLocation::Place::ICloud: return QStringLiteral("icloud.fill");
    case FolderLocation::Place::Disk: return QStringLiteral("externaldrive.fill");
    case FolderLocation::Place::Computer: return QStringLiteral("desktopcomputer");
    }
    // Reached only by a value outside the cases. With no default in the switch, compilers can warn
    // when a new Place is left out.
    return QStringLiteral("desktopcomputer");
}

QString LocationLabel::fittedText(const FolderLocation& location, const QFont& font, qreal textWidth)
{
    const QFontMetricsF metrics(font);
    const QString path = location.pathLabel();
    // The path is shown whole or not at all. With 60 pixels left, a path of 120 gives way to a
    // parent name of 40.
    if (metrics.horizontalAdvance(path) <= textWidth)
        return path;
    const QString parent = location.parentLabel();
    if (metrics.horizontalAdvance(parent) <= textWidth)
        return parent;
    // A widget narrower than the symbol and gap makes textWidth negative, hence the floor of 0.
    return metrics.elidedText(parent, Qt::ElideMiddle, std::max<qreal>(0, textWidth));
}

QFont LocationLabel::textFont() const
{
    QFont f = font();
    // Qt rejects pixel sizes of 0 or less, so a tiny m_size still yields 1.
    f.setPixelSize(std::max(1, int(std::lround(m_size))));
    f.setWeight(QFont::Normal);
    return f;
}

qreal LocationLabel::symbolWidth() const
{
    // The symbol is drawn 2 smaller than the text. paintEvent() passes the same m_size - 2 to
    // Symbols::draw(), and the two must change together.
    return Symbols::boxSize(m_size - 2);
}

QSize LocationLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const qreal w = symbolWidth() + kSpacing + metrics.horizontalAdvance(m_location.pathLabel());
    // Rounded up: losing a fraction of a pixel here would make fittedText() drop the path for the
    // parent name.
    return QSize(int(std::ceil(w)), int(std::ceil(std::max(metrics.height(), symbolWidth()))));
}

QSize LocationLabel::minimumSizeHint() const
{
    // Leaves room for the symbol and gap only; the text can be squeezed out entirely.
    return QSize(int(std::ceil(symbolWidth() + kSpacing)), sizeHint().height());
}

void LocationLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void LocationLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = Appearance::instance()->color(SystemColor::SecondaryLabel);
    const qreal symbol = symbolWidth();
    const QFont font = textFont();
    const QString text = fittedText(m_location, font, width() - symbol - kSpacing);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    // The stack takes its ideal width and sits at the leading edge, vertically centred.
    const QRectF symbolBox(0, (height() - symbol) / 2, symbol, symbol);
    Symbols::draw(painter, symbolBox, symbolName(m_location.place), secondary, m_size - 2);
    painter.setFont(font);
    painter.setPen(secondary);
    painter.drawText(QRectF(symbol + kSpacing, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}
