/*
 * Computes a floating pose from the time since activation. setActive() stamps the start and asks
 * the driver to run; its ticks only emit poseChanged(), and transform() works the pose out afresh
 * from the clock at each call.
 */
#include "tiles/Levitate.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"

#include <QWidget>
#include <cmath>

namespace {

int positiveModulo(int value, int modulus)
{
    // The remainder takes the sign of value, so a negative seed needs the shift: −1 modulo 5
    // becomes 4.
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

Levitate::Levitate(QWidget* owner, int seed)
    : QObject(owner)
    , m_owner(owner)
    , m_seed(seed)
    , m_driver(new FrameDriver(owner, 60, FrameDriver::ReduceMotion::Ignores, [this](double) { emit poseChanged(); }))
{
}

void Levitate::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_activeSince = MotionClock::now();
    m_driver->setWanted(active);
    // Emitted on stopping too, so a listener can repaint at the neutral pose.
    emit poseChanged();
}

bool Levitate::isAnimating() const
{
    return m_driver->isRunning();
}

double Levitate::swingDuration(int seed)
{
    return 0.8 + positiveModulo(seed, 5) * 0.12;
}

double Levitate::startDelay(int seed)
{
    return positiveModulo(seed, 7) * 0.05;
}

Levitate::Pose Levitate::poseAt(int seed, double elapsed)
{
    // Before the first swing the view rests down; each swing eases to the other end and back.
    double towardUp = 0;
    const double running = elapsed - startDelay(seed);
    if (running > 0) {
        const double swings = running / swingDuration(seed);
        // Even swings go up, odd ones down. Seed 0 at 1.0 s: 1.0 / 0.8 = 1.25, so a quarter of the
        // time through the first way down.
        const double whole = std::floor(swings);
        const qreal eased = Easing::easeInOut().valueForProgress(swings - whole);
        towardUp = std::fmod(whole, 2.0) == 0 ? eased : 1 - eased;
    }
    const qreal sign = positiveModulo(seed, 2) == 1 ? -1 : 1;
    // towardUp 0 gives 3 and −1.5°, 1 gives −5 and 1.5°; odd seeds mirror the turn.
    return { 3 + (-5 - 3) * towardUp, sign * (-1.5 + 3.0 * towardUp) };
}

Levitate::Pose Levitate::pose() const
{
    if (!m_active)
        return {};
    return poseAt(m_seed, MotionClock::now() - m_activeSince);
}

QTransform Levitate::transform(const QRectF& bounds) const
{
    const Pose p = pose();
    QTransform t;
    if (p == Pose {})
        return t;
    const QPointF c = bounds.center();
    // Applied to points in reverse: centre to the origin, turn, then back with the offset, which
    // therefore stays vertical.
    t.translate(c.x(), c.y() + p.dy);
    t.rotate(p.degrees);
    t.translate(-c.x(), -c.y());
    return t;
}
