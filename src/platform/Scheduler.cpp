#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

void ScheduledTask::cancel()
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (const auto stop = std::exchange(m_state->stop, nullptr))
        stop();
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
    QObject* owner = context ? context : QCoreApplication::instance();
    // A timer of its own, so that calling the task off stops it: a task called off wakes the
    // program no more. It goes with its owner, or once it has fired or been stopped.
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const QPointer<QTimer> held(timer);
    state->stop = [held] {
        if (!held)
            return;
        if (held->thread() == QThread::currentThread())
            held->stop();
        held->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, action = std::move(action)] {
        timer->deleteLater();
        state->stop = nullptr;
        if (state->cancelled || state->finished)
            return;
        state->finished = true;
        action();
    });
    timer->start(delay);
    return ScheduledTask(state);
}
