#include "platform/Scheduler.h"

#include <QTimer>

void ScheduledTask::cancel()
{
    if (m_state)
        m_state->cancelled = true;
}

bool ScheduledTask::isCancelled() const
{
    return m_state && m_state->cancelled;
}

bool ScheduledTask::isPending() const
{
    return m_state && !m_state->cancelled && !m_state->finished;
}

Scheduler::TimePoint TimerScheduler::now() const
{
    return std::chrono::steady_clock::now();
}

ScheduledTask TimerScheduler::after(Duration delay, QObject* context, std::function<void()> action)
{
    auto state = std::make_shared<ScheduledTask::State>();
    QTimer::singleShot(delay, Qt::PreciseTimer, context, [state, action = std::move(action)] {
        if (state->cancelled || state->finished)
            return;
        state->finished = true;
        action();
    });
    return ScheduledTask(state);
}
