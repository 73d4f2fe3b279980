#pragma once

#include <QGraphicsEffect>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <functional>

// Draws a view, with its children, as a picture in a pose: faded, moved, scaled about an anchor
// (the picture's centre unless told otherwise) and blurred. The pose is read at each drawing,
// from wherever the motion stands then, given the picture's size in points (a way travelled may
// be measured in it). It is meant to live only while the view moves: a view at rest carries no
// effect and paints itself with nothing in between.
class PoseEffect : public QGraphicsEffect {
public:
    struct Pose {
        qreal opacity = 1;
        qreal scale = 1; // about the anchor
        QPointF offset; // points
        qreal blurRadius = 0; // points
        qreal heightScale = 1; // the height alone, on top of `scale`
        qreal blurredCopyShare = 0; // of the blurred copy (setBlurredCopy), 0 to 1
    };
    // Where the picture comes from: taken again at each drawing, or taken at the first and kept
    // for the whole motion (the view does not change meanwhile), or taken at each drawing in the
    // device's pixels, only what the device shows (a view far taller than what is seen; it is
    // only scaled), or taken of the part of the view the window shows, with what the motion's
    // ends bring into sight (setEnds), and kept while it still covers that (a view inside a
    // scroll area, many times taller than the panel; the view is the effect's parent).
    enum class Picture { EachDraw, Kept, Device, InSight };
    // The point the scale keeps in place: the picture's centre (the view's, for a picture of
    // the part in sight), or the middle of the view's top edge.
    enum class Anchor { Centre, TopEdge };

    PoseEffect(QObject* parent, std::function<Pose(const QSizeF& picture)> pose, Picture picture = Picture::EachDraw);

    // The room the pose may take beyond the view's own rectangle (a blur's spread, a spring's
    // overshoot, a way travelled): the view's rectangle in, the area the effect may paint out.
    // The view's own rectangle by default. The picture covers only the view, or all of that
    // room (a blur spreads into it).
    enum class Covers { View, Reach };
    void setReach(std::function<QRectF(const QRectF&)> reach, Covers covers);
    void setAnchor(Anchor anchor);
    // Blurs by cross-fading, at the pose's `blurredCopyShare`, one copy of each picture taken,
    // blurred at `radius` (at half its pixels: a blur that wide has no detail they could carry),
    // rather than blurring the picture anew at each drawing.
    void setBlurredCopy(qreal radius);
    // For Picture::InSight: the poses at the ends of the motion (a spring's overshoot among
    // them), which say what part of the view can be brought into sight; none, the part in sight.
    void setEnds(std::function<QList<Pose>()> ends);

    // The kept picture is taken anew at the next drawing (the view changed).
    void dropPicture();
    // For Picture::InSight: takes now the picture the next drawing needs, if it has none, so
    // that the first frame of a motion finds it ready.
    void preparePicture();

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    void drawOnDevice(QPainter* painter);
    void drawInSight(QPainter* painter);
    void drawPicture(QPainter* painter, QPixmap picture, const QPointF& at, const Pose& pose);
    QRect partNeeded(const QWidget* view) const;
    bool ensureInSight(QWidget* view, qreal ratio);
    QPointF anchorPoint() const;
    void takeBlurredCopy(const QPixmap& sharp);

    std::function<Pose(const QSizeF&)> m_pose;
    Picture m_kind;
    Anchor m_anchor = Anchor::Centre;
    std::function<QRectF(const QRectF&)> m_reach;
    std::function<QList<Pose>()> m_ends;
    bool m_padded = false;
    qreal m_copyRadius = 0;
    QPixmap m_kept;
    QPoint m_keptOffset;
    QRect m_keptArea; // Picture::InSight: the part of the view the kept picture holds
    QPixmap m_blurredCopy;
    qreal m_blurPad = 0; // points the blurred copy spreads beyond the picture on each side
};
