#include "kit/AnimatedValue.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "platform/MotionPreference.h"

#include <algorithm>

AnimatedValue::AnimatedValue(QWidget* owner, qreal initial, std::function<void()> onChange)
    : QObject(owner)
    , m_from(initial)
    , m_to(initial)
    , m_driver(new FrameDriver(owner, 60, FrameDriver::ReduceMotion::Ignores, [this](double now) { frame(now); }))
    , m_onChange(std::move(onChange))
{
    // Motion turned off mid-flight: the value ends where it was going.
    connect(MotionPreference::instance(), &MotionPreference::reduceMotionChanged, this, [this](bool reduce) {
        if (reduce && m_running)
            finish();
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

void AnimatedValue::animateTo(qreal target, const std::optional<Spring>& spring)
{
    if (target == m_to)
        return;
    if (!spring || MotionPreference::instance()->reduceMotion()) {
        m_to = target;
        finish();
        return;
    }
    const double now = MotionClock::now();
    const qreal current = valueAt(now);
    const qreal speed = speedAt(now);
    m_from = current;
    m_to = target;
    m_start = now;
    m_velocity = speed;
    m_spring = *spring;
    m_settlesAfter = -1;
    m_running = true;
    m_driver->setWanted(true);
    if (m_onChange)
        m_onChange();
}

void AnimatedValue::frame(double now)
{
    if (m_settlesAfter < 0) {
        const double v0 = qFuzzyCompare(m_from, m_to) ? 0 : m_velocity / (m_to - m_from);
        m_settlesAfter = m_spring.settlingDuration(v0);
    }
    if (now - m_start >= m_settlesAfter) {
        finish();
        return;
    }
    if (m_onChange)
        m_onChange();
}

void AnimatedValue::finish()
{
    m_running = false;
    m_from = m_to;
    m_velocity = 0;
    m_driver->setWanted(false);
    if (m_onChange)
        m_onChange();
    if (m_onFinish)
        m_onFinish();
}
