/*
 * Draws a symbol on a tinted disc with its shadow, either as a widget or through static calls for
 * painters elsewhere. A paint request works out where the disc goes, fetches a pixmap from the
 * shared QPixmapCache, and calls render() only when that cache has no match. shadowMargins() ties
 * the steps together: the widget's size, the pixmap's size and the blit's origin are all derived
 * from it, so they have to keep using the same margins or the disc shifts.
 */
#include "tiles/ThemeBadge.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "platform/Symbols.h"
#include "tiles/Shadows.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <cmath>

namespace {

constexpr qreal kSymbolScale = 0.46;
constexpr qreal kTopWhiteMix = 0.45;
constexpr qreal kRimWidth = 0.75;
constexpr qreal kRimOpacity = 0.35;
constexpr qreal kShadowOpacity = 0.45;

ShadowStyle shadowFor(const QColor& tint)
{
    QColor color = tint;
    // Scales with the tint's own alpha: a tint at 0.5 casts a shadow at 0.225.
    color.setAlphaF(float(kShadowOpacity * tint.alphaF()));
    return { color, 4, QPointF(0, 2) };
}

} // namespace

ThemeBadge::ThemeBadge(const QString& symbol, ThemeTint tint, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The name beside the badge is what a screen reader reads.
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The disc's colour is looked up at paint time, so a repaint is enough to follow a change of
    // appearance.
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void ThemeBadge::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void ThemeBadge::setTint(ThemeTint tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QRectF ThemeBadge::badgeRect() const
{
    const QMarginsF m = shadowMargins(m_size);
    return QRectF(m.left(), m.top(), m_size, m_size);
}

QSize ThemeBadge::sizeHint() const
{
    const QMarginsF m = shadowMargins(m_size);
    return QSizeF(m_size + m.left() + m.right(), m_size + m.top() + m.bottom()).toSize();
}

void ThemeBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, badgeRect(), m_symbol, m_tint);
}

QMarginsF ThemeBadge::shadowMargins(qreal size)
{
    Q_UNUSED(size);
    // Black takes the tint's place here, so the margins are the same for every theme, as they are
    // for every size.
    const ShadowStyle style = shadowFor(Qt::black);
    const qreal m = std::ceil(Shadows::margin(style));
    // The shadow falls 2 lower than the disc, so room moves from top to bottom: a reach of 8 gives
    // 6 above and 10 below.
    return QMarginsF(m, std::max<qreal>(0, m - style.offset.y()), m, m + style.offset.y());
}

QString ThemeBadge::displayedSymbol(const QString& symbol)
{
    return Symbols::isKnown(symbol) ? symbol : QStringLiteral("folder.fill");
}

void ThemeBadge::render(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint, bool dark)
{
    const QColor color = Appearance::tintColor(tint, dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // In a rectangle that is not square, the disc takes the shorter side and sits in the middle.
    const qreal d = std::min(rect.width(), rect.height());
    const QRectF disc(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d);
    Shadows::drawRoundedRect(painter, disc, d / 2, shadowFor(color));

    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, Drawing::oklabMix(color, Qt::white, kTopWhiteMix));
    fill.setColorAt(1, color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    // Stroked inside the edge.
    QColor rim = Qt::white;
    rim.setAlphaF(float(kRimOpacity));
    painter.setPen(QPen(rim, kRimWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by 0.375 puts the outer edge of the 0.75
    // wide rim on the disc's edge.
    const qreal h = kRimWidth / 2;
    painter.drawEllipse(disc.adjusted(h, h, -h, -h));

    Symbols::draw(painter, disc, displayedSymbol(symbol), Qt::white, d * kSymbolScale);
    painter.restore();
}

QPixmap ThemeBadge::pixmap(const QString& symbol, ThemeTint tint, qreal size, qreal devicePixelRatio, bool dark)
{
    const QString shown = displayedSymbol(symbol);
    // Holds each input that changes the pixels; a new one must join the key, or an outdated
    // picture comes back. With the displayed symbol in it, unknown symbols share the folder's
    // entry.
    const QString key = QStringLiteral("ThemeBadge:%1:%2:%3:%4:%5")
                            .arg(shown, ThemeTints::toString(tint))
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(dark ? 1 : 0);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QMarginsF m = shadowMargins(size);
    const QSizeF logical(size + m.left() + m.right(), size + m.top() + m.bottom());
    QPixmap pixmap((logical * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // This scope ends the painter before the pixmap is handed to the cache and the caller.
        QPainter painter(&pixmap);
        render(painter, QRectF(m.left(), m.top(), size, size), shown, tint, dark);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void ThemeBadge::paint(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint)
{
    paint(painter, rect, symbol, tint, Appearance::instance()->isDark());
}

void ThemeBadge::paint(QPainter& painter, const QRectF& rect, const QString& symbol, ThemeTint tint, bool dark)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const qreal size = std::min(rect.width(), rect.height());
    const QMarginsF m = shadowMargins(size);
    const QPointF origin(rect.center().x() - size / 2 - m.left(), rect.center().y() - size / 2 - m.top());
    // Drawn at whole device pixels so the cached pixmap is blitted, never resampled.
    if (painter.worldTransform().type() <= QTransform::TxTranslate) {
        // At a ratio of 2 with no translation, an origin at 10.3 maps to device pixel 20.6 and
        // snaps to 21; the 0.4 difference is divided by 2 again, so the pixmap is drawn at 10.5.
        // Under scaling or rotation whole pixels would gain nothing, so the other branch skips
        // this.
        const QPointF device = painter.deviceTransform().map(origin);
        const QPointF snapped(std::round(device.x()), std::round(device.y()));
        painter.drawPixmap(origin + (snapped - device) / dpr, pixmap(symbol, tint, size, dpr, dark));
    } else {
        painter.drawPixmap(origin, pixmap(symbol, tint, size, dpr, dark));
    }
}
