/*
 * Supplies cubic timing curves and decides when a widget's frame callback runs. A FrameDriver
 * feeds the wish from setWanted, the owner's show and hide events and the reduced-motion
 * preference into reconsider, which joins or leaves the shared ticker. m_subscribed mirrors that
 * subscription, so repeated calls with the same outcome do nothing.
 */
#include "kit/Motion.h"

#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"

#include <QEvent>

namespace Easing {

namespace {

QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself; ending at (1, 1) makes it a complete easing curve.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve easeIn()
{
    return bezier(0.42, 0, 1, 1);
}

QEasingCurve easeOut()
{
    return bezier(0, 0, 0.58, 1);
}

QEasingCurve easeInOut()
{
    return bezier(0.42, 0, 0.58, 1);
}

} // namespace Easing

FrameDriver::FrameDriver(
    QWidget* owner, int framesPerSecond, ReduceMotion reduceMotion, std::function<void(double)> onFrame)
    : QObject(owner)
    , m_owner(owner)
    , m_framesPerSecond(framesPerSecond)
    , m_reduceMotion(reduceMotion)
    , m_onFrame(std::move(onFrame))
{
    owner->installEventFilter(this);
    connect(MotionPreference::instance(), &MotionPreference::reduceMotionChanged, this, [this] { reconsider(); });
}

void FrameDriver::setReduceMotion(ReduceMotion reduceMotion)
{
    m_reduceMotion = reduceMotion;
    reconsider();
}

FrameDriver::~FrameDriver()
{
    // Leaves the ticker directly, not through reconsider, so runningChanged is not emitted during
    // destruction.
    if (m_subscribed)
        FrameTicker::shared(m_framesPerSecond)->unsubscribe(this);
}

void FrameDriver::setWanted(bool wanted)
{
    if (m_wanted == wanted)
        return;
    m_wanted = wanted;
    reconsider();
}

bool FrameDriver::isRunning() const
{
    return m_subscribed;
}

bool FrameDriver::eventFilter(QObject* watched, QEvent* event)
{
    // Decide from the event itself: the visibility flags may not have changed yet when it arrives.
    if (watched == m_owner && event->type() == QEvent::Show)
        reconsider(true);
    else if (watched == m_owner && event->type() == QEvent::Hide)
        reconsider(false);
    // The event is only observed: false lets it go on to the owner.
    return false;
}

void FrameDriver::reconsider(std::optional<bool> visible)
{
    const bool reduced = m_reduceMotion == ReduceMotion::Stops && MotionPreference::instance()->reduceMotion();
    const bool shown = visible.value_or(m_owner && m_owner->isVisible());
    const bool run = m_wanted && m_owner && shown && !reduced;
    if (run == m_subscribed)
        return;
    // Set before the signal, so a slot that calls setWanted finds the new state and cannot
    // subscribe twice.
    m_subscribed = run;
    FrameTicker* ticker = FrameTicker::shared(m_framesPerSecond);
    if (run)
        ticker->subscribe(this, m_onFrame);
    else
        ticker->unsubscribe(this);
    emit runningChanged(run);
}
