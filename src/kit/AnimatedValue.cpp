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
    , m_driver(nullptr)
    , m_onChange(std::move(onChange))
{
    makeDriver();
}

void AnimatedValue::makeDriver()
{
    delete m_driver;
    m_driver = new FrameDriver(m_owner, 60,
        m_movesWhenReduced ? FrameDriver::ReduceMotion::Ignores : FrameDriver::ReduceMotion::Stops,
        [this](double now) { frame(now); });
    m_driver->setParent(this);
    // Hidden half way, or motion reduced meanwhile: the value is where it was going (unless it
    // keeps its course while hidden).
    connect(m_driver, &FrameDriver::runningChanged, this, [this](bool running) {
        const bool hiddenOnCourse = m_runsWhileHidden && m_owner && !m_owner->isVisible();
        if (!running && m_running && !hiddenOnCourse)
            jumpTo(m_to);
    });
    m_driver->setWanted(m_running);
}

void AnimatedValue::setMovesWhenMotionReduced(bool moves)
{
    if (moves == m_movesWhenReduced)
        return;
    m_movesWhenReduced = moves;
    makeDriver();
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
        && (m_movesWhenReduced || !MotionPreference::instance()->reduceMotion());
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
    const bool seen = isSeen();
    if (!spring || !seen) {
        jumpTo(target);
        return;
    }
    if (m_running && !m_timing && qFuzzyCompare(target, m_to))
        return;
    const double now = MotionClock::now();
    const qreal speed = speedAt(now);
    const qreal current = valueAt(now);
    m_timing.reset();
    m_spring = *spring;
    m_velocity = speed;
    if (m_running || !qFuzzyCompare(target, current))
        m_from = current;
    start(target, delay);
}

void AnimatedValue::animateTo(qreal target, const Timing& timing, double delay)
{
    const bool seen = isSeen();
    if (timing.duration <= 0 || !seen) {
        jumpTo(target);
        return;
    }
    if (m_running && m_timing && qFuzzyCompare(target, m_to))
        return;
    const double now = MotionClock::now();
    m_from = valueAt(now);
    m_timing = timing;
    m_velocity = 0;
    start(target, delay);
}

void AnimatedValue::launch(qreal from, qreal target, const Spring& spring, qreal velocity)
{
    if (!isSeen()) {
        jumpTo(target);
        return;
    }
    m_from = from;
    m_timing.reset();
    m_spring = spring;
    m_velocity = velocity;
    m_running = false;
    start(target, 0);
}

void AnimatedValue::launch(qreal from, qreal target, const Timing& timing)
{
    if (timing.duration <= 0 || !isSeen()) {
        jumpTo(target);
        return;
    }
    m_from = from;
    m_timing = timing;
    m_velocity = 0;
    m_running = false;
    start(target, 0);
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

void AnimatedValue::start(qreal target, double delay)
{
    const double now = MotionClock::now();
    if (!m_running && qFuzzyCompare(target, m_from)) {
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
