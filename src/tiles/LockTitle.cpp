/*
 * Paints a lock symbol beside a fixed title. setLocked() switches the state and starts the fade,
 * whose callback repaints; each paint blends the current symbol with the opposite one by the
 * fade's old opacity, while the title stays opaque.
 */
#include "tiles/LockTitle.h"

#include "kit/Appearance.h"
#include "kit/TypeScale.h"
#include "platform/Symbols.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

LockTitle::LockTitle(QWidget* parent)
    : QWidget(parent)
    , m_fade(this, [this] { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LockTitle::setLocked(bool locked)
{
    // Setting the same state again must not restart the fade.
    if (m_locked == locked)
        return;
    m_locked = locked;
    m_fade.start();
    update();
}

QSize LockTitle::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // The 13 and 5 are repeated in paintEvent() and must match it, or the title no longer fits its
    // hint.
    return QSize(int(std::ceil(Symbols::boxSize(13) + 5 + metrics.horizontalAdvance(title()))),
        int(std::ceil(std::max(metrics.height(), Symbols::boxSize(13)))));
}

void LockTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = Symbols::boxSize(13);
    const QRectF box(0, (height() - side) / 2, side, side);
    const QColor ink = Appearance::instance()->color(SystemColor::Label);
    // Read once so the two opacities add up to 1: at 0.3 the new symbol is drawn at 0.7.
    const qreal old = m_fade.oldOpacity();
    painter.setOpacity(1 - old);
    Symbols::draw(painter, box, symbol(m_locked), ink, 13);
    if (old > 0) {
        painter.setOpacity(old);
        // With only two states, the outgoing symbol is simply the opposite one, so no previous
        // state is stored.
        Symbols::draw(painter, box, symbol(!m_locked), ink, 13);
    }
    painter.setOpacity(1);
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(QRectF(side + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, title());
}

QString LockTitle::symbol(bool locked)
{
    return locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open");
}

// The lookup needs both the context and the exact English text; changing either loses the
// translation and shows the source text.
QString LockTitle::title()
{
    // The editor's own words: one translation serves the title and the switch.
    return QCoreApplication::translate("ThemeEditorOverlay", "Lock this theme");
}

QFont LockTitle::titleFont() const
{
    return TypeScale::font(font(), TypeScale::headline);
}
