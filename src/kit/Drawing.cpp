/*
 * Drawing helpers that keep no state between calls: outlines of rounded shapes, colour mixing in
 * Oklab, blurring and halving of images, and the part of a widget its ancestors leave in view.
 * Mixing goes from gamma-coded sRGB to linear light to Oklab and back the same way. The blur runs
 * three box passes in each direction, swapping between the image and a scratch buffer.
 */
#include "kit/Drawing.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Drawing {

namespace {

// The corner of a continuous rounded rectangle, from the top edge to the right edge, in units
// of the radius measured from the corner point (x leftwards, y downwards).
constexpr qreal kExtent = 1.52866483;

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    // An empty rectangle, or a radius that is zero, negative or not finite, gives plain square
    // corners.
    if (r.isEmpty() || !std::isfinite(radius) || radius <= 0) {
        path.addRect(r);
        return path;
    }
    const qreal shortSide = std::min(r.width(), r.height());
    // Each corner takes up about 1.53 radii of a side, so two must fit on the shorter one. Radius
    // 10 needs about 30.6: a side of 40 gets the continuous shape, a side of 30 ordinary round
    // corners, with the radius capped at half the side.
    if (radius * kExtent > shortSide / 2) {
        const qreal round = std::min(radius, shortSide / 2);
        path.addRoundedRect(r, round, round);
        return path;
    }
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const qreal k = radius;
    path.moveTo(l + kExtent * k, t);
    // Top right.
    path.lineTo(rt - kExtent * k, t);
    // Both control points of this first curve lie on the top edge, so it leaves the straight line
    // without a kink. The other corners mirror these same numbers; a change to one has to be made
    // in all four.
    path.cubicTo(rt - 1.08849323 * k, t, rt - 0.86840689 * k, t, rt - 0.66993427 * k, t + 0.06549600 * k);
    path.cubicTo(rt - 0.37282392 * k, t + 0.16238438 * k, rt - 0.16238438 * k, t + 0.37282392 * k,
        rt - 0.06549600 * k, t + 0.66993427 * k);
    path.cubicTo(rt, t + 0.86840689 * k, rt, t + 1.08849323 * k, rt, t + kExtent * k);
    // Bottom right.
    path.lineTo(rt, b - kExtent * k);
    path.cubicTo(rt, b - 1.08849323 * k, rt, b - 0.86840689 * k, rt - 0.06549600 * k, b - 0.66993427 * k);
    path.cubicTo(rt - 0.16238438 * k, b - 0.37282392 * k, rt - 0.37282392 * k, b - 0.16238438 * k,
        rt - 0.66993427 * k, b - 0.06549600 * k);
    path.cubicTo(rt - 0.86840689 * k, b, rt - 1.08849323 * k, b, rt - kExtent * k, b);
    // Bottom left.
    path.lineTo(l + kExtent * k, b);
    path.cubicTo(l + 1.08849323 * k, b, l + 0.86840689 * k, b, l + 0.66993427 * k, b - 0.06549600 * k);
    path.cubicTo(l + 0.37282392 * k, b - 0.16238438 * k, l + 0.16238438 * k, b - 0.37282392 * k,
        l + 0.06549600 * k, b - 0.66993427 * k);
    path.cubicTo(l, b - 0.86840689 * k, l, b - 1.08849323 * k, l, b - kExtent * k);
    // Top left.
    path.lineTo(l, t + kExtent * k);
    path.cubicTo(l, t + 1.08849323 * k, l, t + 0.86840689 * k, l + 0.06549600 * k, t + 0.66993427 * k);
    path.cubicTo(l + 0.16238438 * k, t + 0.37282392 * k, l + 0.37282392 * k, t + 0.16238438 * k,
        l + 0.66993427 * k, t + 0.06549600 * k);
    path.cubicTo(l + 0.86840689 * k, t, l + 1.08849323 * k, t, l + kExtent * k, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    // Half the shorter side makes the two ends semicircles, and a square becomes a circle.
    const qreal round = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, round, round);
    return path;
}

namespace {

struct Lab {
    double l, a, b;
};

double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toGamma(double c)
{
    // A mixed colour may fall slightly outside what sRGB can show, so each channel is brought back
    // into 0 to 1 before it is encoded.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Lab toOklab(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const double r = toLinear(rgb.redF()), g = toLinear(rgb.greenF()), b = toLinear(rgb.blueF());
    // The cube roots here are undone by the cubes in fromOklab(), whose matrices are the inverses
    // of these. Changing one side alone would shift colours even at fraction 0 or 1.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return { 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s };
}

QColor fromOklab(const Lab& lab, double alpha)
{
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return QColor::fromRgbF(float(toGamma(r)), float(toGamma(g)), float(toGamma(b)), float(std::clamp(alpha, 0.0, 1.0)));
}

} // namespace

QColor oklabMix(const QColor& from, const QColor& to, qreal fraction)
{
    // Caught before the clamp, which would let a NaN through. Such a fraction counts as 0 and
    // gives `from`.
    if (!std::isfinite(fraction))
        fraction = 0;
    fraction = std::clamp(fraction, qreal(0), qreal(1));
    const Lab a = toOklab(from), b = toOklab(to);
    const Lab mixed { a.l + (b.l - a.l) * fraction, a.a + (b.a - a.a) * fraction, a.b + (b.b - a.b) * fraction };
    // Alpha is mixed on its own, in a straight line, and does not weight the colours.
    return fromOklab(mixed, from.alphaF() + (to.alphaF() - from.alphaF()) * fraction);
}

namespace {

// Sizes of three box blurs whose sum approximates a Gaussian of the given sigma.
std::array<int, 3> boxSizes(qreal sigma)
{
    // Widths are kept odd so that each box is centred on its pixel. Sigma 2 gives an ideal width
    // of sqrt(17), about 4.12; the floor 4 is even, so the widths are 3 and 5.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many of the three boxes take the smaller width so that their variances add up close to
    // sigma squared. For sigma 2 it is 1.5, rounded to 2, giving widths 3, 3 and 5.
    const double mIdeal = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes {};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One box pass along rows (stride 1 between samples) of `channels` interleaved bytes per pixel.
void boxPass(const uchar* src, uchar* dst, int length, int count, qsizetype lineStep, qsizetype sampleStep,
    int channels, int radius)
{
    // A box one pixel wide changes nothing but must still copy, since the next pass reads its
    // input from `dst`.
    if (radius <= 0) {
        for (int line = 0; line < count; ++line)
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < channels; ++c)
                    dst[line * lineStep + i * sampleStep + c] = src[line * lineStep + i * sampleStep + c];
        return;
    }
    const int window = 2 * radius + 1;
    for (int line = 0; line < count; ++line) {
        const uchar* in = src + line * lineStep;
        uchar* out = dst + line * lineStep;
        for (int c = 0; c < channels; ++c) {
            // Outside the image counts as transparent, so shapes near the edge fade out evenly.
            int sum = 0;
            // Starts with the right half of the first pixel's window, cut short when the line is
            // shorter than the radius.
            for (int i = 0; i <= std::min(radius, length - 1); ++i)
                sum += in[i * sampleStep + c];
            for (int i = 0; i < length; ++i) {
                // Half the window is added to round to nearest: a lone 255 under a window of 3
                // gives 256 / 3 = 85. A sum of at most 255 per sample keeps the result within a
                // byte.
                out[i * sampleStep + c] = uchar((sum + window / 2) / window);
                const int add = i + radius + 1;
                // The running sum makes the cost independent of the radius. The sample dropped
                // here lies at or behind the one just written, so `src` and `dst` must not be the
                // same buffer.
                const int drop = i - radius;
                if (add < length)
                    sum += in[add * sampleStep + c];
                if (drop >= 0)
                    sum -= in[drop * sampleStep + c];
            }
        }
    }
}

} // namespace

void blur(QImage& image, qreal sigma)
{
    if (image.isNull() || !std::isfinite(sigma) || sigma < 0.3)
        return;
    int channels = 1;
    switch (image.format()) {
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8: channels = 1; break;
    case QImage::Format_ARGB32_Premultiplied: channels = 4; break;
    default:
        // The caller's image changes format here. Premultiplied channels can be averaged
        // separately without clear pixels bleeding their colour into the edges.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        channels = 4;
        break;
    }
    const int w = image.width(), h = image.height();
    const qsizetype bpl = image.bytesPerLine();
    // Uses the image's own line length, padding included, so that the same steps address both
    // buffers.
    std::vector<uchar> scratch(size_t(bpl) * h);
    // bits() detaches, so other QImage copies sharing these pixels stay unblurred. It is taken
    // after any conversion, which may move the pixels.
    uchar* bits = image.bits();
    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        boxPass(bits, scratch.data(), w, h, bpl, channels, channels, radius); // rows
        // Swapping the two steps makes the same routine walk down columns. The result is back in
        // the image after each round.
        boxPass(scratch.data(), bits, h, w, channels, bpl, channels, radius); // columns
    }
}

QImage halfSized(const QImage& source)
{
    if (source.isNull())
        return {};
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // Odd sizes round up: a width of 5 gives 3, and the last column averages pixel 4 with itself
    // through the clamped index.
    QImage half((w + 1) / 2, (h + 1) / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const quint32*>(image.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const quint32*>(image.constScanLine(std::min(2 * y + 1, h - 1)));
        auto* out = reinterpret_cast<quint32*>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const int left = 2 * x, right = std::min(2 * x + 1, w - 1);
            const quint32 p[4] = { top[left], top[right], bottom[left], bottom[right] };
            // Two channels at a time, each summed in its own 16 bits, rounded.
            quint32 rb = 0x00020002, ag = 0x00020002;
            // Four bytes and the rounding 2 come to at most 1022, so no sum spills into its
            // neighbour. The values 10, 11, 11, 11 add up to 45 with it, and 45 >> 2 is 11.
            for (const quint32 q : p) {
                rb += q & 0x00ff00ff;
                ag += (q >> 8) & 0x00ff00ff;
            }
            // The masks remove the low bits that the shift pushes from the upper sum into the
            // lower one.
            out[x] = ((rb >> 2) & 0x00ff00ff) | (((ag >> 2) & 0x00ff00ff) << 8);
        }
    }
    return half;
}

QRect uncoveredPart(const QWidget* widget)
{
    QRect part = widget->rect();
    QPoint origin;
    // `origin` is the widget's position within the ancestor at hand, so shifting that ancestor's
    // rectangle back by it gives widget coordinates. A widget 100 wide at x -20 in a parent 60
    // wide keeps x 20 to 79. Siblings lying on top are not considered, and the walk stops at the
    // window.
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        origin += w->pos();
        part &= w->parentWidget()->rect().translated(-origin);
    }
    return part;
}

} // namespace Drawing
