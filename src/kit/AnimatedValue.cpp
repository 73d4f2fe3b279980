#include "kit/AnimatedValue.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "platform/MotionPreference.h"

#include <QWidget>
#include <algorithm>

AnimatedValue::AnimatedValue(
    QWidget* owner, qreal initial, std::function<void()> onChange, WhenMotionReduced whenReduced)
    : QObject(owner)
    , m_owner(owner)
    , m_from(initial)
    , m_to(initial)
    , m_whenReduced(whenReduced)
    , m_driver(new FrameDriver(owner, 60,
          whenReduced == WhenMotionReduced::Moves ? FrameDriver::ReduceMotion::Ignores : FrameDriver::ReduceMotion::Stops,
          [this](double now) { frame(now); }))
    , m_onChange(std::move(onChange))
{
    m_driver->setParent(this);
    // Hidden half way, or motion reduced meanwhile: the value is where it was going.
    connect(m_driver, &FrameDriver::runningChanged, this, [this](bool running) {
        if (!running && m_running)
            jumpTo(m_to);
    });
}

qreal AnimatedValue::value() const
{
    return valueAt(MotionClock::now());
}

qreal AnimatedValue::valueAt(double now) const
{
    if (!m_running || qFuzzyCompare(m_from, m_to))
        return m_to;
    const double v0 = m_velocity / (m_to - m_from);
    return m_from + (m_to - m_from) * m_spring.value(std::max(0.0, now - m_start), v0);
}

qreal AnimatedValue::speedAt(double now) const
{
    if (!m_running || qFuzzyCompare(m_from, m_to))
        return 0;
    const double v0 = m_velocity / (m_to - m_from);
    return (m_to - m_from) * m_spring.velocity(std::max(0.0, now - m_start), v0);
}

qreal AnimatedValue::velocity() const
{
    return speedAt(MotionClock::now());
}

bool AnimatedValue::isTicking() const
{
    return m_driver->isRunning();
}

void AnimatedValue::animateTo(qreal target, const std::optional<Spring>& spring, double delay)
{
    const bool reduced = m_whenReduced == WhenMotionReduced::Jumps && MotionPreference::instance()->reduceMotion();
    const bool seen = m_owner && m_owner->isVisible() && !reduced;
    if (!spring || !seen) {
        jumpTo(target);
        return;
    }
    const double now = MotionClock::now();
    if (m_running && qFuzzyCompare(target, m_to))
        return;
    const qreal current = valueAt(now);
    if (!m_running && qFuzzyCompare(target, current)) {
        m_from = m_to = target;
    } else {
        m_velocity = speedAt(now);
        m_from = current;
        m_to = target;
        m_start = now;
        m_spring = *spring;
        m_settlesAfter = -1;
        m_running = true;
        if (delay > 0) {
            // Held where it is until then, then off from rest.
            m_start += delay;
            m_velocity = 0;
        }
    }
    m_driver->setWanted(m_running);
    if (m_onChange)
        m_onChange();
}

void AnimatedValue::jumpTo(qreal target)
{
    const bool changed = m_running || !qFuzzyCompare(1 + m_to, 1 + target);
    m_from = m_to = target;
    m_velocity = 0;
    m_running = false;
    m_driver->setWanted(false);
    if (changed && m_onChange)
        m_onChange();
    if (changed && m_onFinish)
        m_onFinish();
}

void AnimatedValue::frame(double now)
{
    if (m_settlesAfter < 0) {
        const double v0 = qFuzzyCompare(m_from, m_to) ? 0 : m_velocity / (m_to - m_from);
        m_settlesAfter = m_spring.settlingDuration(v0);
    }
    const bool settled = now - m_start >= m_settlesAfter;
    if (settled) {
        m_running = false;
        m_from = m_to;
        m_velocity = 0;
    }
    m_driver->setWanted(m_running);
    if (m_onChange)
        m_onChange();
    if (settled && m_onFinish)
        m_onFinish();
}
