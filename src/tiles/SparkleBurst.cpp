/*
 * Paints a ring of sparkles that fly out from the widget's centre while they shrink and fade. The
 * first show event starts one eased run of the progress from 0 to 1, whose callback asks for
 * repaints; painting works out each sparkle anew from that number. A flag, set by the show event
 * or by a pinned progress, keeps later shows from starting another run.
 */
#include "tiles/SparkleBurst.h"

#include "kit/AnimatedValue.h"
#include "kit/Motion.h"
#include "platform/Symbols.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double kSeconds = 0.9;
} // namespace

SparkleBurst::SparkleBurst(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint.isValid() ? tint : QColor(255, 204, 0))
    , m_progress(new AnimatedValue(this, 0, [this] { update(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(kSide, kSide);
    // The burst does not look at reduced motion.
    m_progress->setMovesWhenMotionReduced(true);
}

void SparkleBurst::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void SparkleBurst::setProgress(qreal progress)
{
    // Marks the burst as spent, so a later show event leaves the pinned value alone instead of
    // animating over it.
    m_burst = true;
    m_progress->jumpTo(std::clamp<qreal>(progress, 0, 1));
    update();
}

qreal SparkleBurst::progress() const
{
    return std::clamp<qreal>(m_progress->value(), 0, 1);
}

bool SparkleBurst::isAnimating() const
{
    return m_progress->isAnimating();
}

SparkleBurst::Sparkle SparkleBurst::sparkle(int n)
{
    // For n = 3 the angle is about 2.2 rad, the distance 34 since n is odd, the size 11 since 3
    // divides n, and the colour white.
    const double angle = 2 * M_PI * n / kCount + 0.3;
    const double distance = n % 2 == 0 ? 46 : 34;
    return { QPointF(std::cos(angle) * distance, std::sin(angle) * distance), n % 3 == 0 ? 11.0 : 7.0, n % 3 == 0,
        n % 2 == 1 };
}

void SparkleBurst::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_burst)
        return;
    m_burst = true;
    m_progress->animateTo(1, AnimatedValue::Timing { kSeconds, Easing::easeOut() });
}

void SparkleBurst::paintEvent(QPaintEvent*)
{
    const qreal p = progress();
    if (p >= 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    painter.setOpacity(1 - p);
    for (int n = 0; n < kCount; ++n) {
        const Sparkle s = sparkle(n);
        // At p = 0.5 a sparkle has 0.6 of its size, is half way out and half faded.
        const qreal scale = 1 + (0.2 - 1) * p;
        const qreal side = Symbols::boxSize(s.pointSize);
        const QPointF at = centre + s.offset * p;
        painter.save();
        painter.translate(at);
        painter.scale(scale, scale);
        Symbols::draw(painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("sparkle"),
            s.white ? QColor(Qt::white) : m_tint, s.pointSize);
        painter.restore();
    }
}
