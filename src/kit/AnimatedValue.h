#pragma once

#include "model/Spring.h"

#include <QObject>
#include <functional>
#include <optional>

class FrameDriver;
class QWidget;

// One number of a view moving to its target on a spring (a fade, a scale, an offset), read at
// any moment of the motion clock. A new target taken mid-flight starts from where the value is,
// at the speed it has, so the motion never jumps. Frames come from the shared frame ticker only
// while the value moves and its view is visible. Without a spring, or when motion is reduced,
// the value jumps to its target.
//
// `onChange` runs on every frame and on every jump; `onFinish` runs once the value has come to
// rest at its target, after a motion or a jump.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    AnimatedValue(QWidget* owner, qreal initial, std::function<void()> onChange = {});

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    void setOnFinish(std::function<void()> onFinish) { m_onFinish = std::move(onFinish); }

    qreal value() const;
    qreal valueAt(double now) const;
    // Units per second.
    qreal velocity() const;
    qreal target() const { return m_to; }
    bool isMoving() const { return m_running; }
    // Whether it takes frames from the ticker right now.
    bool isTicking() const;

    // Moves to `target` on `spring`; jumps without one or with motion reduced. The same target
    // again changes nothing.
    void animateTo(qreal target, const std::optional<Spring>& spring);
    void jumpTo(qreal target) { animateTo(target, std::nullopt); }

private:
    qreal speedAt(double now) const;
    void frame(double now);
    void finish();

    qreal m_from = 0;
    qreal m_to = 0;
    double m_start = 0;
    qreal m_velocity = 0; // units per second at m_start
    Spring m_spring;
    bool m_running = false;
    double m_settlesAfter = -1; // found once per run
    FrameDriver* m_driver;
    std::function<void()> m_onChange;
    std::function<void()> m_onFinish;
};
