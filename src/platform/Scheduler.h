#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

// A delayed action on the GUI thread that its owner may call off. Copies share one task;
// an empty handle stands for no task.
class ScheduledTask {
public:
    ScheduledTask() = default;

    // Calls the action off; it will not run. Nothing happens when it already ran.
    void cancel();
    bool isCancelled() const;
    // Scheduled and neither run nor cancelled yet.
    bool isPending() const;
    explicit operator bool() const { return m_state != nullptr; }

    bool operator==(const ScheduledTask& other) const { return m_state == other.m_state; }

    // For schedulers: the shared state behind a handle.
    struct State {
        bool cancelled = false;
        bool finished = false;
        // What a scheduler does when the task is called off (the real clock stops its timer,
        // so that a task called off wakes nothing later).
        std::function<void()> stop;
    };
    explicit ScheduledTask(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    const std::shared_ptr<State>& state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// Every wait of the program goes through a scheduler, so that tests can drive time by
// hand instead of sleeping. Times are read on a continuous clock that does not jump
// with the wall clock.
class Scheduler {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Scheduler() = default;

    // The current time of the continuous clock.
    virtual TimePoint now() const = 0;

    // Runs `action` on the GUI thread once `delay` has passed, unless the task is
    // cancelled first or `context` (when one is given) has been destroyed by then.
    virtual ScheduledTask after(Duration delay, QObject* context, std::function<void()> action) = 0;
};

// The real clock: a precise single-shot timer per task.
class TimerScheduler : public Scheduler {
public:
    TimePoint now() const override;
    ScheduledTask after(Duration delay, QObject* context, std::function<void()> action) override;
};
