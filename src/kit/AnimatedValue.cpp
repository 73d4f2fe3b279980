#include "kit/AnimatedValue.h"

#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "platform/MotionPreference.h"

#include <QWidget>
#include <algorithm>
#include <limits>

AnimatedValue::AnimatedValue(QWidget* owner, qreal initial, std::function<void()> onChange)
    : QObject(owner)
    , m_owner(owner)
    , m_ownerType(owner ? owner->metaObject() : nullptr)
    , m_from(initial)
    , m_to(initial)
    , m_driver(new FrameDriver(owner, 60, FrameDriver::ReduceMotion::Stops, [this](double now) { frame(now); }))
    , m_onChange(std::move(onChange))
{
    m_driver->setParent(this);
    // Hidden half way, or motion reduced meanwhile: the value is where it was going (unless it
    // keeps its course while hidden).
    connect(m_driver, &FrameDriver::runningChanged, this, [this](bool running) {
        const bool hiddenOnCourse = m_runsWhileHidden && m_owner && !m_owner->isVisible();
        if (!running && m_running && !hiddenOnCourse)
            jumpTo(m_to);
    });
}

void AnimatedValue::setMovesWhenMotionReduced(bool moves)
{
    m_driver->setReduceMotion(moves ? FrameDriver::ReduceMotion::Ignores : FrameDriver::ReduceMotion::Stops);
}

qreal AnimatedValue::value() const
{
    return valueAt(MotionClock::now());
}

qreal AnimatedValue::progressAt(double elapsed) const
{
    if (m_timing) {
        const double t = m_timing->duration > 0 ? std::clamp(elapsed / m_timing->duration, 0.0, 1.0) : 1.0;
        return m_timing->curve.valueForProgress(t);
    }
    const double v0 = m_velocity / (m_to - m_from);
    return m_spring.value(elapsed, v0);
}

bool AnimatedValue::isSeen() const
{
    return m_owner && (m_runsWhileHidden || m_owner->isVisible())
        && (m_driver->reduceMotion() == FrameDriver::ReduceMotion::Ignores || !MotionPreference::instance()->reduceMotion());
}

double AnimatedValue::settlingTime() const
{
    if (m_settlesAfter < 0) {
        if (m_timing) {
            m_settlesAfter = m_timing->duration;
        } else {
            const double v0 = qFuzzyCompare(m_from, m_to) ? 0 : m_velocity / (m_to - m_from);
            m_settlesAfter = m_spring.settlingDuration(v0);
        }
    }
    return m_settlesAfter;
}

double AnimatedValue::settlesAt() const
{
    return m_running ? m_start + settlingTime() : -std::numeric_limits<double>::infinity();
}

qreal AnimatedValue::valueAt(double now) const
{
    if (!m_running || qFuzzyCompare(m_from, m_to))
        return m_to;
    // The frame that ends the motion may not have come yet (unseen, or the clock is pinned).
    if (now - m_start >= settlingTime())
        return m_to;
    return m_from + (m_to - m_from) * progressAt(std::max(0.0, now - m_start));
}

qreal AnimatedValue::speedAt(double now) const
{
    if (!m_running || qFuzzyCompare(m_from, m_to))
        return 0;
    const double elapsed = std::max(0.0, now - m_start);
    if (elapsed >= settlingTime())
        return 0;
    if (m_timing) {
        constexpr double h = 1.0 / 240;
        return (m_to - m_from) * (progressAt(elapsed + h) - progressAt(elapsed)) / h;
    }
    const double v0 = m_velocity / (m_to - m_from);
    return (m_to - m_from) * m_spring.velocity(elapsed, v0);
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
    if (!spring) {
        jumpTo(target);
        return;
    }
    // The same target again leaves a running motion alone.
    if (m_running && !m_timing && qFuzzyCompare(target, m_to))
        return;
    const double now = MotionClock::now();
    setOff(valueAt(now), target, std::nullopt, *spring, speedAt(now), delay, false);
}

void AnimatedValue::animateTo(qreal target, const Timing& timing, double delay)
{
    if (m_running && m_timing && qFuzzyCompare(target, m_to))
        return;
    setOff(valueAt(MotionClock::now()), target, timing, {}, 0, delay, false);
}

void AnimatedValue::launch(qreal from, qreal target, const Spring& spring, qreal velocity)
{
    setOff(from, target, std::nullopt, spring, velocity, 0, true);
}

void AnimatedValue::launch(qreal from, qreal target, const Timing& timing)
{
    setOff(from, target, timing, {}, 0, 0, true);
}

void AnimatedValue::setOff(qreal from, qreal target, const std::optional<Timing>& timing, const Spring& spring,
    qreal velocity, double delay, bool afresh)
{
    if (!isSeen() || (timing && timing->duration <= 0)) {
        jumpTo(target);
        return;
    }
    m_from = from;
    m_timing = timing;
    m_spring = spring;
    m_velocity = velocity;
    const double now = MotionClock::now();
    // Already there, at rest (or told to start there): nothing moves.
    if ((afresh || !m_running) && qFuzzyCompare(target, m_from)) {
        m_running = false;
        m_from = m_to = target;
        m_timing.reset();
    } else {
        m_to = target;
        m_start = now;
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

void AnimatedValue::stop()
{
    const double now = MotionClock::now();
    m_from = m_to = valueAt(now);
    m_velocity = 0;
    m_running = false;
    m_timing.reset();
    m_driver->setWanted(false);
}

void AnimatedValue::jumpTo(qreal target)
{
    const bool changed = m_running || !qFuzzyCompare(1 + m_to, 1 + target);
    m_from = m_to = target;
    m_velocity = 0;
    m_running = false;
    m_timing.reset();
    m_driver->setWanted(false);
    if (!changed || !ownerIsWhole())
        return;
    if (m_onChange)
        m_onChange();
    if (m_onFinish)
        m_onFinish();
}

bool AnimatedValue::ownerIsWhole() const
{
    // A window closes in ~QWidget, after its own class's destructor has run, and closing stops
    // the frames, which lands the value: the callbacks, written against that class, must not run
    // then. By that time the owner's dynamic type has fallen back to a base of the one it had
    // when it made this value.
    return !m_owner || !m_ownerType || m_owner->metaObject()->inherits(m_ownerType);
}

void AnimatedValue::frame(double now)
{
    const bool settled = now - m_start >= settlingTime();
    if (settled) {
        m_running = false;
        m_from = m_to;
        m_velocity = 0;
        m_timing.reset();
    }
    m_driver->setWanted(m_running);
    if (m_onChange)
        m_onChange();
    if (settled && m_onFinish)
        m_onFinish();
}
