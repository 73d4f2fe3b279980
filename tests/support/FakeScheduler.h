#pragma once

// A scheduler whose clock moves only when the test moves it. Header only, on the platform
// layer alone, so that the tests of every layer can hand it to what waits.

#include "platform/Scheduler.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class FakeScheduler : public Scheduler {
public:
    TimePoint now() const override { return m_now; }

    ScheduledTask after(Duration delay, QObject* context, std::function<void()> action) override
    {
        auto state = std::make_shared<ScheduledTask::State>();
        m_tasks.push_back(
            { m_now + delay, m_sequence++, state, QPointer<QObject>(context), context != nullptr, std::move(action) });
        return ScheduledTask(state);
    }

    // Moves the clock on by `step`, running every task that falls due on the way in time
    // order (tasks started by those tasks included).
    void advance(Duration step)
    {
        const TimePoint target = m_now + step;
        for (;;) {
            auto due = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
                return a.time != b.time ? a.time < b.time : a.sequence < b.sequence;
            });
            if (due == m_tasks.end() || due->time > target)
                break;
            Task task = std::move(*due);
            m_tasks.erase(due);
            m_now = task.time;
            if (task.state->cancelled || (task.hasContext && !task.context))
                continue;
            task.state->finished = true;
            task.action();
        }
        m_now = target;
    }
    void advance(double seconds) { advance(Duration(qint64(seconds * 1000 + 0.5))); }

    // Tasks neither run nor cancelled yet.
    int pendingCount() const
    {
        return int(std::count_if(m_tasks.begin(), m_tasks.end(),
            [](const Task& t) { return !t.state->cancelled && (t.context || !t.hasContext); }));
    }

private:
    struct Task {
        TimePoint time;
        quint64 sequence = 0;
        std::shared_ptr<ScheduledTask::State> state;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> action;
    };

    TimePoint m_now = TimePoint(std::chrono::hours(1));
    quint64 m_sequence = 0;
    std::vector<Task> m_tasks;
};
