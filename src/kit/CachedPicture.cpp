/*
 * Keeps one pixmap and redraws it only when its device pixel size, ratio or key changes. The
 * references it returns are to the member itself, so a later redraw, keep() or clear() changes
 * what they show.
 */
#include "kit/CachedPicture.h"

#include <QPainter>

namespace {

void drawOn(QPixmap& picture, qreal ratio, const std::function<void(QPainter&)>& draw)
{
    // Set before the painter opens, so that `draw` works in logical pixels. The fill wipes what a
    // reused pixmap showed before.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Ended before the picture is handed out: a pixmap copied while painted on is copied deeply.
    QPainter painter(&picture);
    draw(painter);
}

} // namespace

const QPixmap& CachedPicture::picture(QSizeF size, qreal ratio, Key key, const std::function<void(QPainter&)>& draw)
{
    // Sizes are compared after rounding to device pixels: 10.5 at ratio 1.5 is 15.75, so 16.
    const QSize pixels = (size * ratio).toSize();
    if (!m_picture.isNull() && m_picture.size() == pixels && m_picture.devicePixelRatio() == ratio && m_key == key)
        return m_picture;
    m_key = key;
    if (pixels.isEmpty()) {
        m_picture = QPixmap();
        return m_picture;
    }
    // With the pixel size unchanged, the old pixmap is drawn over instead of allocating another.
    if (m_picture.size() != pixels)
        m_picture = QPixmap(pixels);
    drawOn(m_picture, ratio, draw);
    return m_picture;
}

void CachedPicture::paint(QPainter& painter, int x, int y, QSizeF size, qreal ratio, Key key,
    const std::function<void(QPainter&)>& draw)
{
    const QPixmap& drawn = picture(size, ratio, key, draw);
    if (!drawn.isNull())
        painter.drawPixmap(x, y, drawn);
}

bool CachedPicture::holds(qreal ratio, Key key) const
{
    // The size is not compared, so one that matters has to be part of the key.
    return !m_picture.isNull() && m_picture.devicePixelRatio() == ratio && m_key == key;
}

const QPixmap& CachedPicture::keep(QPixmap picture, Key key)
{
    m_picture = std::move(picture);
    m_key = key;
    return m_picture;
}

void CachedPicture::clear()
{
    m_picture = QPixmap();
    m_key = 0;
}

QPixmap CachedPicture::drawn(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw)
{
    const QSize pixels = (size * ratio).toSize();
    if (pixels.isEmpty())
        return {};
    QPixmap picture(pixels);
    drawOn(picture, ratio, draw);
    return picture;
}
