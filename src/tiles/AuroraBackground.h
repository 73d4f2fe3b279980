#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRegion>
#include <QWidget>
#include <array>

class FrameDriver;

// A slow wash of colour: a 3 × 3 mesh gradient of the given tints (clear in the middle) whose
// inner points drift. The mesh is rendered into a small image and scaled up smoothly. While
// active, visible and motion is not reduced, it is looked at kFramesPerSecond times a second,
// and drawn again, whole, once some part of it has drifted by kVisibleStep colour levels:
// everything over the wash repaints with it. It takes no pointer events; lay it behind the content it
// tints.
class AuroraBackground : public QWidget {
    Q_OBJECT
public:
    // The wash drifts by under two colour levels in a second at the most (in the dark, a tenth
    // of that in the light): in a wash this faint no one can tell a step, and more frames
    // would mostly repaint the whole panel with the same picture.
    static constexpr int kFramesPerSecond = 1;
    // How far a part of the wash drifts, in colour levels of what is drawn, before the wash is
    // drawn anew: a level at a time would repaint the whole panel at almost every frame, in the
    // light wash mostly to move pixels by less than one level.
    static constexpr int kVisibleStep = 2;

    explicit AuroraBackground(QWidget* parent = nullptr);

    QList<QColor> tints() const { return m_tints; }
    void setTints(const QList<QColor>& tints);
    // Only the part inside `shape` (in its own coordinates; everything when empty) is washed.
    // Cut in the picture rather than by a widget mask, so that a frame stays one plain copy: a
    // mask clips it to many rectangles, which Qt's raster engine draws span by span, shared
    // out among its paint threads.
    QRegion shape() const { return m_shape; }
    void setShape(const QRegion& shape);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isAnimating() const;
    // Draws the wash of this moment whole at the next paint, dropping what was kept of earlier
    // frames (a picture of the panel for a given moment).
    void drawWhole();
    // The wash as last drawn (a small image, scaled up over the whole widget; null before the
    // first paint): for a view that lays the background over content in front of it.
    const QImage& drawnMesh() const { return m_mesh; }

    // The mesh's nine colours, row by row: corners at 0.9 opacity, edge midpoints at 0.5, the
    // centre clear; tint i modulo the count. Without tints: blue, purple and teal.
    static std::array<QColor, 9> meshColors(const QList<QColor>& tints, bool dark);
    // The mesh's nine points in unit coordinates at time t, row by row.
    static std::array<QPointF, 9> meshPoints(double t);
    // The whole wash's opacity.
    static qreal washOpacity(bool dark) { return dark ? 0.2 : 0.13; }
    // What text on the panel may stand on: the glass, and the glass under the wash at its
    // strongest (a corner) in every tint a theme can take.
    static QList<QColor> washedBackdrops(bool dark);
    // Renders the mesh into `image` (any size, ARGB32 premultiplied), colours smoothly blended.
    static void renderMesh(QImage& image, const std::array<QColor, 9>& colors, const std::array<QPointF, 9>& points);
    // Scales `source` smoothly (bilinear, pixel centres aligned) to fill `target`; both ARGB32
    // premultiplied.
    static void scaleUp(const QImage& source, QImage& target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The mesh at time t, the wash's opacity in it, into `image`.
    void drawMesh(QImage& image, double t, bool dark) const;
    // A frame of the drift: draws anew what has drifted far enough.
    void frame(double now);
    // Lets go of the picture at the widget's size.
    void releaseWash();

    bool m_active = false;
    QList<QColor> m_tints;
    FrameDriver* m_driver;
    QRegion m_shape;
    QImage m_mesh; // the wash on screen, small
    QImage m_next; // the mesh of the latest frame, to compare with m_mesh
    QImage m_washBuffer; // the memory m_wash draws in, at least as large
    QImage m_wash; // the mesh at the widget's size, in device pixels
    bool m_meshValid = false; // m_mesh holds a wash of the current tints, appearance and size
    bool m_renderedDark = false;
    double m_lookedAt = -1; // the motion clock's time of the last whole wash or look for drift
    QRect m_staleWash; // the part of m_wash (device pixels) still to scale up from m_mesh
};
