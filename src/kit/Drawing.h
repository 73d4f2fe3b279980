#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QWidget;

// Small drawing helpers shared by every view.
namespace Drawing {

// A rounded rectangle with continuous ("squircle") corners: the curvature grows smoothly from
// the straight edge instead of jumping to a circle, as on the desktop this look comes from. The
// corner takes about 1.53 × radius of each edge; where the rectangle is too small for that the
// corners become plain circular arcs of at most half the shorter side (a capsule at the limit).
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// A capsule: both ends fully round.
QPainterPath capsule(const QRectF& rect);

// Mixes two colours in the OKLab space (perceptually even: no grey dip between complementary
// colours); fraction 0 gives `from`, 1 gives `to`. Alpha is mixed linearly.
QColor oklabMix(const QColor& from, const QColor& to, qreal fraction);

// Gaussian blur (three box passes) of an image in place. `sigma` is in the image's own pixels.
// Works on Format_Alpha8, Format_Grayscale8 and Format_ARGB32_Premultiplied; other formats are
// converted to ARGB32_Premultiplied first.
void blur(QImage& image, qreal sigma);

// An ARGB32 premultiplied image at half its width and height (rounded up), each pixel the mean
// of the 2 × 2 it stands for (of those inside the image at an odd edge). The device pixel ratio
// is left at 1. On the calling thread, with no painter: for pictures about to be blurred.
QImage halfSized(const QImage& image);

// The standard deviation, in logical pixels, of the blur of a given "radius" as the design
// gives them (blur and shadow radii); the visible spread of the blur is about twice this.
inline qreal sigmaForRadius(qreal radius) { return radius / 2.0; }

// The part of `widget` (in its own coordinates) that the edges of its ancestors up to the window
// leave uncovered, whether or not the window is on screen now: inside a scroll area, the part
// scrolled into view.
QRect uncoveredPart(const QWidget* widget);

} // namespace Drawing
