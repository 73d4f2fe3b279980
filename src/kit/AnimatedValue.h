#pragma once

#include "model/Spring.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class FrameDriver;
class QWidget;

// One number of a view moving to its target on a spring (a fade, a scale, an offset), read at
// any moment of the motion clock. A new target taken mid-flight starts from where the value is,
// at the speed it has, so the motion never jumps. Frames come from the shared frame ticker only
// while the value moves. The value jumps to its target when no spring is given, when motion is
// reduced or while its view is hidden, and it lands there at once if either happens mid-flight:
// nothing ticks unseen.
//
// `onChange` runs on every frame and on every jump; `onFinish` runs once the value has come to
// rest at a new target, after a motion or a jump.
//
// A fade that stands in for a motion when motion is reduced keeps moving then: such a value
// is made with `WhenMotionReduced::Moves`.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    enum class WhenMotionReduced { Jumps, Moves };

    AnimatedValue(QWidget* owner, qreal initial, std::function<void()> onChange = {},
        WhenMotionReduced whenReduced = WhenMotionReduced::Jumps);

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    void setOnFinish(std::function<void()> onFinish) { m_onFinish = std::move(onFinish); }

    qreal value() const;
    qreal valueAt(double now) const;
    // Units per second.
    qreal velocity() const;
    qreal target() const { return m_to; }
    bool isAnimating() const { return m_running; }
    // Whether it takes frames from the ticker right now.
    bool isTicking() const;

    // Moves to `target` on `spring`, setting off after `delay` seconds (from rest; the value
    // stays where it is meanwhile). The same target again leaves a running motion alone.
    void animateTo(qreal target, const std::optional<Spring>& spring, double delay = 0);
    void jumpTo(qreal target);

private:
    qreal speedAt(double now) const;
    void frame(double now);

    QPointer<QWidget> m_owner;
    qreal m_from = 0;
    qreal m_to = 0;
    double m_start = 0;
    qreal m_velocity = 0; // units per second at m_start
    Spring m_spring;
    bool m_running = false;
    double m_settlesAfter = -1; // found once per run
    WhenMotionReduced m_whenReduced;
    FrameDriver* m_driver;
    std::function<void()> m_onChange;
    std::function<void()> m_onFinish;
};
