#include "tiles/AuroraBackground.h"

#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "library/Theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The mesh is smooth: a small image scaled up looks the same as a full one.
constexpr int kMeshLongSide = 72;

struct Premul {
    float r, g, b, a;
};

Premul premul(const QColor& c)
{
    const float a = c.alphaF();
    return { c.redF() * a, c.greenF() * a, c.blueF() * a, a };
}

// Cubic Hermite through values at 0, 1 and 2 with centred slopes (one-sided at the ends).
inline float hermite3(float c0, float c1, float c2, float x)
{
    const float m0 = c1 - c0, m1 = (c2 - c0) / 2, m2 = c2 - c1;
    float p0 = c0, p1 = c1, t0 = m0, t1 = m1, f = x;
    if (x > 1) {
        p0 = c1;
        p1 = c2;
        t0 = m1;
        t1 = m2;
        f = x - 1;
    }
    const float f2 = f * f, f3 = f2 * f;
    return (2 * f3 - 3 * f2 + 1) * p0 + (f3 - 2 * f2 + f) * t0 + (-2 * f3 + 3 * f2) * p1 + (f3 - f2) * t1;
}

// Finds (s, t) in [0,1]² with bilinear(p00, p10, p01, p11; s, t) = p; false when outside.
bool inverseBilinear(QPointF p, QPointF a, QPointF b, QPointF c, QPointF d, double& s, double& t)
{
    // a = (0,0), b = (1,0), c = (0,1), d = (1,1) corners of the quad.
    const QPointF e = b - a, f = c - a, g = a - b - c + d, h = p - a;
    const auto cross = [](QPointF u, QPointF v) { return u.x() * v.y() - u.y() * v.x(); };
    const double k2 = cross(g, f);
    const double k1 = cross(e, f) + cross(h, g);
    const double k0 = cross(h, e);
    double v;
    if (std::abs(k2) < 1e-9) {
        if (std::abs(k1) < 1e-12)
            return false;
        v = -k0 / k1;
    } else {
        double w = k1 * k1 - 4 * k0 * k2;
        if (w < 0)
            return false;
        w = std::sqrt(w);
        v = (-k1 - w) / (2 * k2);
        if (v < -1e-6 || v > 1 + 1e-6)
            v = (-k1 + w) / (2 * k2);
    }
    const QPointF denominator = e + g * v;
    double u = std::abs(denominator.x()) > std::abs(denominator.y()) ? (h.x() - f.x() * v) / denominator.x()
                                                                       : (h.y() - f.y() * v) / denominator.y();
    s = u;
    t = v;
    constexpr double slack = 1e-4;
    return u >= -slack && u <= 1 + slack && v >= -slack && v <= 1 + slack;
}

// a·(256 − t) + b·t over 256 per channel of two premultiplied pixels, t in 0…256.
inline quint32 mixPixels(quint32 a, quint32 b, quint32 t)
{
    const quint32 s = 256 - t;
    const quint32 rb = (((a & 0x00ff00ff) * s + (b & 0x00ff00ff) * t) >> 8) & 0x00ff00ff;
    const quint32 ag = (((a >> 8) & 0x00ff00ff) * s + ((b >> 8) & 0x00ff00ff) * t) & 0xff00ff00;
    return rb | ag;
}

// Where destination pixel i samples a source of `from` pixels when scaled to `to`: the left
// source pixel and the weight (0…256) of the one after it, pixel centres aligned.
struct Tap {
    int at;
    quint32 weight;
};

std::vector<Tap> taps(int from, int to)
{
    std::vector<Tap> result(size_t(std::max(0, to)));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double x = std::clamp((i + 0.5) * step - 0.5, 0.0, double(from - 1));
        const int at = std::min(int(x), from - 1);
        result[size_t(i)] = { at, at + 1 < from ? quint32(std::lround((x - at) * 256)) : 0u };
    }
    return result;
}

} // namespace

namespace {

// scaleUp for the pixels of `area` of the target alone (clipped to it).
void scaleUpArea(const QImage& source, QImage& target, const QRect& wanted)
{
    const int sw = source.width(), sh = source.height();
    const int tw = target.width(), th = target.height();
    const QRect area = wanted.intersected(QRect(0, 0, tw, th));
    if (sw <= 0 || sh <= 0 || area.isEmpty())
        return;
    const std::vector<Tap> across = taps(sw, tw);
    const std::vector<Tap> down = taps(sh, th);
    const int left = area.left(), aw = area.width();
    // The source rows the area's rows read.
    const int firstRow = down[size_t(area.top())].at;
    const int lastRow = std::min(sh - 1, down[size_t(area.bottom())].at + 1);
    // Each source row stretched once, then every target row mixed from two of them: the work
    // per target pixel is one mix, and no painter (nor its worker threads) is involved.
    // Kept between frames: every frame needs the same rows, and every value is written anew.
    static thread_local std::vector<quint32> rows;
    rows.resize(size_t(lastRow - firstRow + 1) * size_t(aw));
    for (int y = firstRow; y <= lastRow; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        quint32* out = rows.data() + size_t(y - firstRow) * size_t(aw);
        for (int x = 0; x < aw; ++x) {
            const Tap& tap = across[size_t(left + x)];
            out[x] = tap.weight ? mixPixels(in[tap.at], in[tap.at + 1], tap.weight) : in[tap.at];
        }
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const Tap& tap = down[size_t(y)];
        const quint32* a = rows.data() + size_t(tap.at - firstRow) * size_t(aw);
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y)) + left;
        if (tap.weight == 0) {
            std::copy(a, a + aw, out);
            continue;
        }
        const quint32* b = a + aw;
        const quint32 t = tap.weight;
        int x = 0;
#ifdef __SSE2__
        // Four pixels at a time, each channel widened to 16 bits: the same sums as mixPixels.
        const __m128i wa = _mm_set1_epi16(short(256 - t));
        const __m128i wb = _mm_set1_epi16(short(t));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= aw; x += 4) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < aw; ++x)
            out[x] = mixPixels(a[x], b[x], t);
    }
}

// The largest difference of one channel between two premultiplied pixels.
inline int channelDistance(quint32 a, quint32 b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

} // namespace

void AuroraBackground::scaleUp(const QImage& source, QImage& target)
{
    scaleUpArea(source, target, QRect(QPoint(0, 0), target.size()));
}

AuroraBackground::AuroraBackground(QWidget* parent)
    : QWidget(parent)
    , m_driver(new FrameDriver(
          this, kFramesPerSecond, FrameDriver::ReduceMotion::Stops, [this](double now) { frame(now); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(Appearance::instance(), &Appearance::changed, this, [this] { update(); });
    // Set off again (shown, motion no longer reduced): the wash of this moment, whole.
    connect(m_driver, &FrameDriver::runningChanged, this, [this](bool running) {
        if (running)
            drawWhole();
    });
}

void AuroraBackground::setTints(const QList<QColor>& tints)
{
    if (m_tints == tints)
        return;
    m_tints = tints;
    drawWhole();
}

void AuroraBackground::setShape(const QRegion& shape)
{
    if (m_shape == shape)
        return;
    m_shape = shape;
    m_staleWash = QRect(QPoint(0, 0), m_wash.size());
    update();
}

void AuroraBackground::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_driver->setWanted(active);
    // Inactive (the panel hidden), it keeps no picture the size of the panel.
    if (!active)
        releaseWash();
}

void AuroraBackground::drawWhole()
{
    m_meshValid = false;
    update();
}

bool AuroraBackground::isAnimating() const
{
    return m_driver->isRunning();
}

QList<QColor> AuroraBackground::washedBackdrops(bool dark)
{
    const QColor glass = Appearance::systemColor(SystemColor::WindowBackground, dark);
    QList<QColor> behind { glass };
    for (const ThemeTint tint : ThemeTints::allCases()) {
        const QColor corner = meshColors({ Appearance::tintColor(tint, dark) }, dark)[0];
        behind.append(Palette::over(Palette::withAlpha(corner, washOpacity(dark)), glass));
    }
    return behind;
}

std::array<QColor, 9> AuroraBackground::meshColors(const QList<QColor>& tints, bool dark)
{
    QList<QColor> source = tints;
    if (source.isEmpty()) {
        source = { Appearance::systemColor(SystemColor::Blue, dark), Appearance::systemColor(SystemColor::Purple, dark),
            Appearance::systemColor(SystemColor::Teal, dark) };
    }
    std::array<QColor, 9> colors;
    for (int i = 0; i < 9; ++i) {
        if (i == 4) {
            colors[i] = QColor(0, 0, 0, 0);
            continue;
        }
        QColor c = source[i % source.size()];
        c.setAlphaF(i % 2 == 0 ? 0.9f : 0.5f);
        colors[i] = c;
    }
    return colors;
}

std::array<QPointF, 9> AuroraBackground::meshPoints(double t)
{
    const double s = 0.18 * t;
    return { QPointF(0, 0), QPointF(0.5 + 0.18 * std::sin(s), 0), QPointF(1, 0),
        QPointF(0, 0.5 + 0.15 * std::cos(0.9 * s)),
        QPointF(0.5 + 0.12 * std::sin(1.3 * s), 0.5 + 0.12 * std::cos(1.1 * s)),
        QPointF(1, 0.5 + 0.15 * std::sin(0.8 * s)), QPointF(0, 1), QPointF(0.5 + 0.18 * std::cos(0.7 * s), 1),
        QPointF(1, 1) };
}

void AuroraBackground::renderMesh(QImage& image, const std::array<QColor, 9>& colors, const std::array<QPointF, 9>& points)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::array<Premul, 9> c;
    for (int i = 0; i < 9; ++i)
        c[i] = premul(colors[i]);
    const int w = image.width(), h = image.height();
    int lastCell = 0;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double py = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const QPointF p((x + 0.5) / w, py);
            double s = 0, t = 0;
            int cell = -1;
            // Neighbouring pixels mostly share a cell: try the last one first.
            for (int k = 0; k < 4 && cell < 0; ++k) {
                const int candidate = (lastCell + k) % 4;
                const int row = candidate / 2, column = candidate % 2;
                const int i = row * 3 + column;
                if (inverseBilinear(p, points[i], points[i + 1], points[i + 3], points[i + 4], s, t))
                    cell = candidate;
            }
            if (cell < 0) {
                line[x] = 0;
                continue;
            }
            lastCell = cell;
            // Across the whole mesh: column + s and row + t in 0…2, the colours joined smoothly
            // (a cubic Hermite per axis through the three points), so no seam shows at the
            // patch borders and no plateau at the points.
            const float u = float((cell % 2) + std::clamp(s, 0.0, 1.0));
            const float v = float((cell / 2) + std::clamp(t, 0.0, 1.0));
            const auto channel = [&](float Premul::*field) {
                float rows[3];
                for (int row = 0; row < 3; ++row)
                    rows[row] = hermite3(c[row * 3].*field, c[row * 3 + 1].*field, c[row * 3 + 2].*field, u);
                return std::clamp(hermite3(rows[0], rows[1], rows[2], v), 0.0f, 1.0f);
            };
            const float alpha = channel(&Premul::a);
            // Rounded by adding a half: every value here lies in 0…255.
            const auto mix = [&](float Premul::*field) { return int(255 * std::min(channel(field), alpha) + 0.5f); };
            const int a8 = int(255 * alpha + 0.5f);
            line[x] = qRgba(mix(&Premul::r), mix(&Premul::g), mix(&Premul::b), a8);
        }
    }
}

void AuroraBackground::drawMesh(QImage& image, double t, bool dark) const
{
    renderMesh(image, meshColors(m_tints, dark), meshPoints(t));
    // The wash's opacity goes into the small image, so the large picture blends at full
    // opacity (a cheaper path than a constant-alpha blend).
    const uint opacity = uint(std::lround(washOpacity(dark) * 256));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 p = line[x];
            const quint32 rb = (((p & 0x00ff00ff) * opacity) >> 8) & 0x00ff00ff;
            const quint32 ag = (((p >> 8) & 0x00ff00ff) * opacity) & 0xff00ff00;
            line[x] = rb | ag;
        }
    }
}

void AuroraBackground::frame(double now)
{
    // Nothing on screen yet, or what is there is of other tints or another appearance: the next
    // paint draws the wash whole.
    // So does a frame that is no next step of a steady drift (the clock went back, or on by more
    // than a frame or two: a resume, a clock set by hand): the wash on screen may be of any time
    // before, and only a whole one is the wash of this moment.
    const double lastLook = std::exchange(m_lookedAt, now);
    const bool stepped = now >= lastLook && now - lastLook <= 2.0 / kFramesPerSecond;
    if (!m_meshValid || m_mesh.isNull() || m_renderedDark != Appearance::instance()->isDark() || !stepped) {
        m_meshValid = false;
        update();
        return;
    }
    if (m_next.size() != m_mesh.size())
        m_next = QImage(m_mesh.size(), QImage::Format_ARGB32_Premultiplied);
    drawMesh(m_next, now, m_renderedDark);
    // Drawn anew once any part has drifted by a visible step, and then whole: the wash drifts
    // everywhere at much the same pace, so the part that drifted is mostly most of the panel,
    // and parts left behind would each come due a frame or two later, repainting the panel
    // (everything over the wash repaints with it) every frame. Whole, every part starts
    // again from the wash of this moment and the next repaint waits for the fastest one.
    const int w = m_mesh.width(), h = m_mesh.height();
    bool drifted = false;
    for (int y = 0; y < h && !drifted; ++y) {
        const auto* shown = reinterpret_cast<const quint32*>(m_mesh.constScanLine(y));
        const auto* next = reinterpret_cast<const quint32*>(m_next.constScanLine(y));
        for (int x = 0; x < w && !drifted; ++x)
            drifted = channelDistance(shown[x], next[x]) >= kVisibleStep;
    }
    if (!drifted)
        return;
    std::swap(m_mesh, m_next);
    m_staleWash = QRect(QPoint(0, 0), m_wash.size());
    update();
}

void AuroraBackground::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    const bool dark = Appearance::instance()->isDark();
    const qreal dpr = devicePixelRatioF();
    const qreal aspect = qreal(width()) / height();
    const QSize meshSize = aspect >= 1 ? QSize(kMeshLongSide, std::max(8, int(std::lround(kMeshLongSide / aspect))))
                                       : QSize(std::max(8, int(std::lround(kMeshLongSide * aspect))), kMeshLongSide);
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_mesh.size() != meshSize) {
        m_mesh = QImage(meshSize, QImage::Format_ARGB32_Premultiplied);
        m_meshValid = false;
    }
    if (m_wash.size() != pixels || m_wash.devicePixelRatio() != dpr) {
        // A resize keeps the buffer while it holds the new size and is not twice as large, as
        // a window's backing store does: the steps of a live resize map no new memory.
        const qint64 needed = qint64(pixels.width()) * pixels.height();
        if (m_washBuffer.width() < pixels.width() || m_washBuffer.height() < pixels.height()
            || qint64(m_washBuffer.width()) * m_washBuffer.height() > 2 * needed)
            m_washBuffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_wash = QImage(m_washBuffer.bits(), pixels.width(), pixels.height(), m_washBuffer.bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied);
        m_wash.setDevicePixelRatio(dpr);
        m_staleWash = QRect(QPoint(0, 0), pixels);
    }
    // A resize that keeps the mesh's size only scales it up again. Between frames every paint
    // (a hover, a refit) takes the wash on screen.
    // A pinned clock asks for the picture of one moment: the wash of that moment, whole, never
    // what was kept of another (a view's picture taken for a motion, a gallery state).
    const bool otherMoment = MotionClock::isPinned() && m_lookedAt != MotionClock::now();
    if (!m_meshValid || m_renderedDark != dark || otherMoment) {
        m_lookedAt = MotionClock::now();
        drawMesh(m_mesh, m_lookedAt, dark);
        m_meshValid = true;
        m_renderedDark = dark;
        m_staleWash = QRect(QPoint(0, 0), pixels);
    }
    if (!m_staleWash.isEmpty()) {
        // Scaled up here, at the device's pixels, so that the frame is one untransformed blit.
        scaleUpArea(m_mesh, m_wash, m_staleWash);
        if (!m_shape.isEmpty()) {
            // Clear what lies outside the shape (the corners' pixels) at the device's pixels, as a
            // widget mask would cut it.
            const QRect bounds = m_staleWash;
            for (const QRect& outside : QRegion(rect()) - m_shape) {
                const QRectF scaled(QPointF(outside.topLeft()) * dpr, QSizeF(outside.size()) * dpr);
                const QRect cut = QRect(QPoint(int(std::floor(scaled.left())), int(std::floor(scaled.top()))),
                    QPoint(int(std::ceil(scaled.right())) - 1, int(std::ceil(scaled.bottom())) - 1))
                                      .intersected(bounds);
                for (int y = cut.top(); y <= cut.bottom(); ++y)
                    std::fill_n(reinterpret_cast<quint32*>(m_wash.scanLine(y)) + cut.left(), cut.width(), 0u);
            }
        }
        m_staleWash = QRect();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_wash);
    painter.end();
    // Drawn while inactive (a picture of the hidden panel made ahead of its opening): the large
    // picture is scaled again from the small mesh when it is next wanted.
    if (!m_active)
        releaseWash();
}

void AuroraBackground::releaseWash()
{
    m_wash = QImage();
    m_washBuffer = QImage();
    m_staleWash = QRect();
}
