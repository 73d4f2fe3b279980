#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>
#include <functional>

// Draws a view, with its children, as a picture in a pose: faded, moved, scaled about the
// picture's centre and blurred. The pose is read at each drawing, from wherever the motion
// stands then, given the picture's size in points (a way travelled may be measured in it). It is meant to live only while the view moves: a view at rest carries no effect
// and paints itself with nothing in between.
class PoseEffect : public QGraphicsEffect {
public:
    struct Pose {
        qreal opacity = 1;
        qreal scale = 1; // about the picture's centre
        QPointF offset; // points
        qreal blur = 0; // radius
    };
    // Where the picture comes from: taken again at each drawing, or taken at the first and kept
    // for the whole motion (the view does not change meanwhile), or taken at each drawing in the
    // device's pixels, only what the device shows (a view far taller than what is seen; it is
    // only scaled, and at rest drawn straight).
    enum class Picture { EachDraw, Kept, Device };

    PoseEffect(QObject* parent, std::function<Pose(const QSizeF& picture)> pose, Picture picture = Picture::EachDraw);

    // The room the pose may take beyond the view's own rectangle (a blur's spread, a spring's
    // overshoot, a way travelled): the view's rectangle in, the area the effect may paint out.
    // The view's own rectangle by default. With `padded`, the picture covers all of that room
    // (a blur spreads into it), else only the view.
    void setReach(std::function<QRectF(const QRectF&)> reach, bool padded);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    void drawOnDevice(QPainter* painter);

    std::function<Pose(const QSizeF&)> m_pose;
    Picture m_kind;
    std::function<QRectF(const QRectF&)> m_reach;
    bool m_padded = false;
    QPixmap m_kept;
    QPoint m_keptOffset;
};
