#pragma once

#include <QPixmap>
#include <QSizeF>
#include <functional>

class QPainter;

// What a view draws that stays the same from one paint to the next (its plate, a gradient, a
// dashed outline), kept as a picture at the device's pixel ratio until its size or what it
// shows changes. Repainting it is then one plain copy, which Qt's raster engine does on the
// GUI thread: a large antialiased shape, gradient or see-through fill it shares out among its
// paint threads and waits for them, waking them all at every frame of the aurora behind.
class CachedPicture {
public:
    // What the picture shows, as one number (qHashMulti of the colours, states and parts it is
    // drawn from).
    using Key = size_t;

    // The picture of `size` (logical pixels) at `ratio`, drawn anew by `draw` (on a clear
    // picture, in logical pixels from (0, 0)) when the size, the ratio or `key` differ from
    // the last time.
    const QPixmap& picture(QSizeF size, qreal ratio, Key key, const std::function<void(QPainter&)>& draw);
    // Draws the picture at `x`, `y` of `painter`.
    void paint(QPainter& painter, int x, int y, QSizeF size, qreal ratio, Key key,
        const std::function<void(QPainter&)>& draw);

    // For a picture made elsewhere (one shared among views, or of a size in device pixels of
    // its own): whether the one kept shows `key` at `ratio`, and keeping one as showing `key`.
    bool holds(qreal ratio, Key key) const;
    const QPixmap& keep(QPixmap picture, Key key);

    // The picture kept (null for none).
    const QPixmap& kept() const { return m_picture; }
    void clear();

    // A picture drawn by `draw` as picture() draws it, kept by no one: a frame of a motion.
    static QPixmap drawn(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw);

private:
    QPixmap m_picture;
    Key m_key = 0;
};
