#pragma once

#include "model/Spring.h"

#include <QEasingCurve>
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
// Besides springs it runs a timed curve (a duration and an easing curve) for the motions given
// that way. A motion that must still be seen with motion reduced (a fade the person asked for, a
// switch's knob) opts out of the jump with setMovesWhenMotionReduced().
//
// `onChange` runs on every frame and on every jump; `onFinish` runs once the value has come to
// rest at a new target, after a motion or a jump. A value read after its motion would have
// settled is its target, whether or not the frame that ends the motion has come yet.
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
    bool isAnimating() const { return m_running; }
    // The instant on the motion clock at which the running motion comes to rest (its last frame
    // may come later); at rest, minus infinity.
    double settlesAt() const;
    // Whether it takes frames from the ticker right now.
    bool isTicking() const;

    // Moves to `target` on `spring`, setting off after `delay` seconds (from rest; the value
    // stays where it is meanwhile). The same target again leaves a running motion alone.
    void animateTo(qreal target, const std::optional<Spring>& spring, double delay = 0);
    // The same along a timed curve: `duration` seconds, starting from rest.
    struct Timing {
        double duration = 0;
        QEasingCurve curve;
    };
    void animateTo(qreal target, const Timing& timing, double delay = 0);
    // Sets off afresh from `from`, whatever it was doing: for a motion that starts in the same
    // place every time (a window's entrance), on a spring with a push of `velocity` units per
    // second, or along a timed curve.
    void launch(qreal from, qreal target, const Spring& spring, qreal velocity = 0);
    void launch(qreal from, qreal target, const Timing& timing);
    void jumpTo(qreal target);
    // Halts where it is now, without calling back: what comes next sets it off or jumps.
    void stop();

    // Keeps moving with motion reduced (it still jumps while its view is hidden). Off at first.
    void setMovesWhenMotionReduced(bool moves);

    // Keeps its course on the motion clock while its view is hidden instead of jumping: for an
    // entrance set off before its view is shown. Frames come once the view shows. Off at first.
    void setRunsWhileHidden(bool runs) { m_runsWhileHidden = runs; }

private:
    qreal speedAt(double now) const;
    qreal progressAt(double elapsed) const;
    // Sets off from `from`: along `timing` when there is one, else on `spring` with `velocity`.
    // `afresh`: whatever it was doing; else a value already at `target` and at rest stays.
    void setOff(qreal from, qreal target, const std::optional<Timing>& timing, const Spring& spring, qreal velocity,
        double delay, bool afresh);
    void frame(double now);
    bool ownerIsWhole() const;
    bool isSeen() const;
    double settlingTime() const;

    QPointer<QWidget> m_owner;
    const QMetaObject* m_ownerType; // the owner's class when it made this value
    qreal m_from = 0;
    qreal m_to = 0;
    double m_start = 0;
    qreal m_velocity = 0; // units per second at m_start
    Spring m_spring;
    std::optional<Timing> m_timing; // set while a timed curve runs instead of the spring
    bool m_runsWhileHidden = false;
    bool m_running = false;
    mutable double m_settlesAfter = -1; // found once per run
    FrameDriver* m_driver;
    std::function<void()> m_onChange;
    std::function<void()> m_onFinish;
};
