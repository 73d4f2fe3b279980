/*
 * Moves a SpringValue with a FrameDriver: animateTo() sets the target and asks for frames, and
 * frame() reports each step, the last one included, until the value has settled.
 */
#include "panel/SpringTrack.h"

#include "platform/MotionPreference.h"
#include "tiles/FrameTicker.h"
#include "tiles/Motion.h"

SpringTrack::SpringTrack(QWidget* owner, qreal initial, std::function<void()> changed)
    : QObject(owner)
    , m_driver(new FrameDriver(owner, 60, FrameDriver::ReduceMotion::Ignores, [this](double now) { frame(now); }))
    , m_changed(std::move(changed))
{
    m_value.from = initial;
    m_value.to = initial;
}

qreal SpringTrack::value() const
{
    return m_value.running ? m_value.value(MotionClock::now()) : m_value.to;
}

void SpringTrack::animateTo(qreal target, const std::optional<Spring>& spring)
{
    // Compares with the target, not the present value, so repeating a call during a move neither
    // restarts it nor calls `changed`.
    if (target == m_value.to)
        return;
    const bool reduced = MotionPreference::instance()->reduceMotion();
    m_value.set(target, reduced ? std::nullopt : spring, MotionClock::now());
    m_driver->setWanted(m_value.running);
    if (m_changed)
        m_changed();
}

void SpringTrack::frame(double now)
{
    if (!m_value.settle(now))
        m_driver->setWanted(false);
    if (m_changed)
        m_changed();
}
