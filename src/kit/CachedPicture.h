#pragma once

#include <QPixmap>
#include <QSize>
#include <functional>

class QPainter;

// What a view draws that stays the same from one paint to the next (its plate, a gradient, a
// dashed outline), kept as a picture at the device's pixel ratio until its size or what it
// shows changes. Repainting it is then one plain copy, which Qt's raster engine does on the
// GUI thread: a large antialiased shape, gradient or see-through fill it shares out among its
// paint threads and waits for them, waking them all at every frame of the aurora behind.
class CachedPicture {
public:
    // What the picture shows, as one number (qHashMulti of the colours and states it is
    // drawn from).
    using Key = size_t;

    // The picture of `size` (logical pixels) at `ratio`, drawn anew by `draw` (on a clear
    // picture, in logical pixels from (0, 0)) when the size, the ratio or `key` differ from
    // the last time.
    const QPixmap& picture(QSize size, qreal ratio, Key key, const std::function<void(QPainter&)>& draw);
    // Draws the picture at `x`, `y` of `painter`.
    void paint(QPainter& painter, int x, int y, QSize size, qreal ratio, Key key,
        const std::function<void(QPainter&)>& draw);
    void clear();

private:
    QPixmap m_picture;
    Key m_key = 0;
};
