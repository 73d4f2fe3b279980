/*
 * Paints a coloured light along the inside edge of the widget, its colours turning with time.
 * ensureField() works out which pixels glow, at which angle and how strongly, and keeps that until
 * size, pixel ratio or corner radius change; renderFrame() then only looks up a colour for each of
 * them. setActive() sets the frame driver and the fade going; both just ask for repaints of the
 * edge band, and paintEvent() takes the turn from the clock and the strength from the fade.
 */
#include "tiles/IntelligenceGlow.h"

#include "kit/AnimatedValue.h"

#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"

#include <QPaintEvent>
#include <QPainter>
#include <array>
#include <cmath>

namespace {

// Must stay a power of two, since renderFrame() wraps its indices with a mask.
constexpr int kSteps = 1024; // angle resolution of the gradient lookup
constexpr double kDegreesPerSecond = 110;

struct Stroke {
    qreal width;
    qreal blurRadius;
    qreal opacity;
};
// The widest stroke has to stay first, as the band's width is taken from entry 0, and
// ensureField() blends exactly three layers by index. Widths are in logical pixels.
constexpr Stroke kStrokes[] = { { 26, 28, 0.55 }, { 9, 9, 1.0 }, { 2, 0, 1.0 } };

// atan2 to within a thousandth of a radian (a 1024-step turn needs six thousandths), several
// times faster than the library's.
inline double fastAtan2(double y, double x)
{
    const double ax = std::abs(x), ay = std::abs(y);
    // The ratio stays within 0 to 1 and the result is mirrored into the right octant: y = 1, x =
    // -1 gives about 0.785, then pi - 0.785 = 2.356. The tiny addend avoids 0 / 0 at the origin.
    const double a = std::min(ax, ay) / (std::max(ax, ay) + 1e-12);
    const double s = a * a;
    double r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a;
    if (ay > ax)
        r = M_PI_2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

// Multiplies the four channels of x by a / 255, rounded, two at a time in 16-bit lanes: a channel
// of 200 with a = 128 gives 25600, plus 100, plus 128, shifted down to 100. An opaque x comes out
// premultiplied with alpha a, as the frame's format requires.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

QColor gradientColor(qreal position)
{
    // Seven stops evenly spread over the turn; the last equals the first, so it wraps seamlessly.
    const QList<QColor>& colors = IntelligenceGlow::palette();
    // Brings the position into one turn: -0.25 becomes 0.75, which scales to 4.5, halfway between
    // colours 4 and 5. The cap on i keeps i + 1 inside the list if rounding yields exactly 1.
    position -= std::floor(position);
    const qreal scaled = position * (colors.size() - 1);
    const int i = std::min(int(scaled), int(colors.size()) - 2);
    const qreal f = scaled - i;
    const QColor a = colors[i], b = colors[i + 1];
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
        float(a.blueF() + (b.blueF() - a.blueF()) * f));
}

const std::array<quint32, kSteps>& lookup()
{
    static const std::array<quint32, kSteps> table = [] {
        std::array<quint32, kSteps> t {};
        for (int i = 0; i < kSteps; ++i)
            t[i] = gradientColor(qreal(i) / kSteps).rgba() | 0xff000000u;
        return t;
    }();
    return table;
}

constexpr double kFadeSeconds = 0.5;

} // namespace

IntelligenceGlow::IntelligenceGlow(QWidget* parent)
    : QWidget(parent)
    , m_fade(new AnimatedValue(this, 0, [this] { update(bandRegion()); }))
    , m_driver(new FrameDriver(this, 60, FrameDriver::ReduceMotion::Stops, [this](double) { frameTick(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Turning it on or off fades, with motion reduced too: only the turning stands still.
    m_fade->setMovesWhenMotionReduced(true);
}

IntelligenceGlow::~IntelligenceGlow() = default;

const QList<QColor>& IntelligenceGlow::palette()
{
    static const QList<QColor> colors = {
        QColor::fromRgbF(0.36f, 0.55f, 1.0f),
        QColor::fromRgbF(0.69f, 0.39f, 1.0f),
        QColor::fromRgbF(1.0f, 0.38f, 0.67f),
        QColor::fromRgbF(1.0f, 0.6f, 0.3f),
        QColor::fromRgbF(1.0f, 0.84f, 0.4f),
        QColor::fromRgbF(0.35f, 0.85f, 0.95f),
        QColor::fromRgbF(0.36f, 0.55f, 1.0f),
    };
    return colors;
}

QLinearGradient IntelligenceGlow::paletteGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    const QList<QColor>& colours = palette();
    for (int i = 0; i < colours.size(); ++i)
        gradient.setColorAt(colours.size() == 1 ? 0 : qreal(i) / (colours.size() - 1), colours.at(i));
    return gradient;
}

QColor IntelligenceGlow::colorAt(qreal angleDegrees, double t)
{
    const double turned = angleDegrees - std::fmod(kDegreesPerSecond * t, 360.0);
    return gradientColor(turned / 360.0);
}

void IntelligenceGlow::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Switching off asks the driver for no more frames; the fade's own updates repaint the band
    // until it reaches 0.
    m_driver->setWanted(active);
    m_fade->animateTo(active ? 1.0 : 0.0, AnimatedValue::Timing { kFadeSeconds, Easing::easeInOut() });
}

qreal IntelligenceGlow::glowOpacity() const
{
    return std::clamp(m_fade->value(), 0.0, 1.0);
}

void IntelligenceGlow::finishFade()
{
    m_fade->jumpTo(m_active ? 1.0 : 0.0);
    update();
}

bool IntelligenceGlow::isAnimating() const
{
    return m_driver->isRunning() || m_fade->isAnimating();
}

void IntelligenceGlow::setCornerRadius(qreal radius)
{
    if (!std::isfinite(radius) || radius < 0)
        radius = 0;
    // qFuzzyCompare cannot compare against 0 usefully, hence the shift by 1.
    if (qFuzzyCompare(m_cornerRadius + 1, radius + 1))
        return;
    m_cornerRadius = radius;
    m_field = {};
    update();
}

void IntelligenceGlow::resizeEvent(QResizeEvent*)
{
    m_field.pixels = {}; // rebuilt at the next paint
}

void IntelligenceGlow::frameTick()
{
    update(bandRegion());
}

QRegion IntelligenceGlow::bandRegion() const
{
    const QRect all = rect();
    const qreal dpr = m_field.dpr > 0 ? m_field.dpr : devicePixelRatioF();
    // The stored band is in device pixels. Before a field exists the whole width stands in, which
    // makes the next test return the full rectangle.
    const int band = m_field.band > 0 ? int(std::ceil(m_field.band / dpr)) : all.width();
    if (2 * band >= all.width() || 2 * band >= all.height())
        return QRegion(all);
    QRegion region(all);
    return region.subtracted(QRegion(all.adjusted(band, band, -band, -band)));
}

void IntelligenceGlow::ensureField(qreal dpr)
{
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_field.pixels == pixels && qFuzzyCompare(m_field.dpr, dpr) && m_field.radius == m_cornerRadius)
        return;
    m_field = {};
    m_field.pixels = pixels;
    m_field.dpr = dpr;
    m_field.radius = m_cornerRadius;
    if (pixels.isEmpty())
        return;

    const int w = pixels.width(), h = pixels.height();
    // The widest stroke and its blur set how far in from the edge any glow reaches.
    m_field.band = int(std::ceil((kStrokes[0].width + 3 * Drawing::sigmaForRadius(kStrokes[0].blurRadius)) * dpr)) + 1;
    const int band = m_field.band;

    // Along the straight edges every row (or column) of the glow is the same, so the strokes are
    // drawn and blurred once on a small rectangle holding the corners, and the full size reads
    // its middle row and column for the edges: a resize costs little however large the panel.
    const int edge = band + int(std::ceil(m_cornerRadius * 1.53 * dpr));
    const int sw = std::min(w, 2 * edge + 2), sh = std::min(h, 2 * edge + 2);
    const QRectF small(0, 0, sw / dpr, sh / dpr);
    std::vector<QImage> layers;
    for (const Stroke& stroke : kStrokes) {
        QImage layer(QSize(sw, sh), QImage::Format_Alpha8);
        layer.fill(0);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // A pen straddles its path, so moving in by half the width puts the stroke's outer side on
        // the widget's edge: the widest covers 0 to 26.
        const qreal inset = stroke.width / 2;
        p.setPen(QPen(QColor(0, 0, 0, 255), stroke.width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Drawing::continuousRoundedRect(
            small.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, m_cornerRadius - inset)));
        p.end();
        Drawing::blur(layer, Drawing::sigmaForRadius(stroke.blurRadius) * dpr);
        layers.push_back(std::move(layer));
    }
    QImage combined(QSize(sw, sh), QImage::Format_Alpha8);
    for (int y = 0; y < sh; ++y) {
        const uchar* a0 = layers[0].constScanLine(y);
        const uchar* a1 = layers[1].constScanLine(y);
        const uchar* a2 = layers[2].constScanLine(y);
        uchar* out = combined.scanLine(y);
        for (int x = 0; x < sw; ++x) {
            // Screening the layers never exceeds 1: the widest alone at full coverage gives 0.55,
            // stored as 140, and where either other layer is full the result is 255.
            const double l0 = a0[x] / 255.0 * kStrokes[0].opacity, l1 = a1[x] / 255.0, l2 = a2[x] / 255.0;
            out[x] = uchar(std::lround((1 - (1 - l0) * (1 - l1) * (1 - l2)) * 255));
        }
    }
    // Corners keep their distance to the nearer edge, and everything between reads one line. With
    // keep 100, full 1000 and small 202, 50 stays 50, 500 becomes 100 and 950 becomes 152.
    const auto mapped = [](int v, int full, int smallSize, int keep) {
        if (full == smallSize || v < keep)
            return v;
        if (v >= full - keep)
            return smallSize - (full - v);
        return keep;
    };

    const double cx = w / 2.0, cy = h / 2.0;
    const bool allRows = 2 * band >= h, allColumns = 2 * band >= w;
    // An upper bound, as the corners are counted twice.
    m_field.offsets.reserve(size_t(2 * band) * (w + h));
    for (int y = 0; y < h; ++y) {
        const bool rowInBand = allRows || y < band || y >= h - band;
        const uchar* row = combined.constScanLine(mapped(y, h, sh, edge));
        for (int x = 0; x < w; ++x) {
            // Jumps the empty middle in one step, from the left band to the right one.
            if (!rowInBand && !allColumns && x >= band && x < w - band)
                x = w - band;
            const int value = row[mapped(x, w, sw, edge)];
            if (value <= 0)
                continue;
            double angle = fastAtan2(y + 0.5 - cy, x + 0.5 - cx) / (2 * M_PI);
            if (angle < 0)
                angle += 1;
            // This index relies on rows without padding, which holds for 32-bit pixels.
            m_field.offsets.push_back(quint32(y * w + x));
            // The modulo catches an angle that rounding lifted to exactly 1.
            m_field.angles.push_back(quint16(int(angle * kSteps) % kSteps));
            m_field.alphas.push_back(quint8(value));
        }
    }
    m_field.frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_field.frame.fill(Qt::transparent);
    m_field.frame.setDevicePixelRatio(dpr);
}

void IntelligenceGlow::renderFrame(double t)
{
    if (m_field.renderedAt == t)
        return;
    m_field.renderedAt = t;
    const auto& table = lookup();
    const double turn = std::fmod(kDegreesPerSecond * t, 360.0) / 360.0;
    // The mask folds a rounded 1024 back to 0. At t = 1 the turn is 110 / 360, a shift of 313: the
    // pixel at step 313 shows entry 0, and one at step 10 wraps from -303 to 721.
    const int shift = int(std::lround(turn * kSteps)) & (kSteps - 1);
    quint32* pixels = reinterpret_cast<quint32*>(m_field.frame.bits());
    const size_t count = m_field.offsets.size();
    const quint32* offsets = m_field.offsets.data();
    const quint16* angles = m_field.angles.data();
    const quint8* alphas = m_field.alphas.data();
    for (size_t i = 0; i < count; ++i)
        pixels[offsets[i]] = byteMul(table[(angles[i] - shift) & (kSteps - 1)], alphas[i]);
}

void IntelligenceGlow::paintEvent(QPaintEvent* event)
{
    const qreal opacity = glowOpacity();
    if (opacity <= 0.0 || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    const qreal dpr = painter.device()->devicePixelRatioF();
    ensureField(dpr);
    if (m_field.frame.isNull())
        return;
    renderFrame(MotionClock::now());
    painter.setOpacity(opacity);
    // Only the edge band holds glow: blit it in strips, never the empty middle.
    const int band = m_field.band;
    const int w = m_field.pixels.width(), h = m_field.pixels.height();
    QList<QRect> strips;
    if (2 * band >= w || 2 * band >= h) {
        strips << QRect(0, 0, w, h);
    } else {
        // The side strips start below the top one and end above the bottom one; an overlap would
        // be blended twice and show brighter corners during a fade.
        strips << QRect(0, 0, w, band) << QRect(0, h - band, w, band) << QRect(0, band, band, h - 2 * band)
               << QRect(w - band, band, band, h - 2 * band);
    }
    const QRect dirty = event->rect();
    for (const QRect& strip : strips) {
        // Strips count frame pixels, the painter logical ones: at a ratio of 2, a strip at 200
        // lands at 100.
        const QRectF logical(strip.x() / dpr, strip.y() / dpr, strip.width() / dpr, strip.height() / dpr);
        if (!logical.intersects(dirty))
            continue;
        painter.drawImage(logical, m_field.frame, strip);
    }
}
