#include "kit/CachedPicture.h"

#include <QPainter>

const QPixmap& CachedPicture::picture(QSize size, qreal ratio, Key key, const std::function<void(QPainter&)>& draw)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (!m_picture.isNull() && m_picture.size() == pixels && m_picture.devicePixelRatio() == ratio && m_key == key)
        return m_picture;
    m_key = key;
    if (pixels.isEmpty()) {
        m_picture = QPixmap();
        return m_picture;
    }
    if (m_picture.size() != pixels)
        m_picture = QPixmap(pixels);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    {
        // Ended before the picture is handed out: a pixmap copied while painted on is copied deeply.
        QPainter painter(&m_picture);
        draw(painter);
    }
    return m_picture;
}

void CachedPicture::paint(QPainter& painter, int x, int y, QSize size, qreal ratio, Key key,
    const std::function<void(QPainter&)>& draw)
{
    const QPixmap& drawn = picture(size, ratio, key, draw);
    if (!drawn.isNull())
        painter.drawPixmap(x, y, drawn);
}

void CachedPicture::clear()
{
    m_picture = QPixmap();
    m_key = 0;
}
