#include "kit/FrameTicker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <chrono>
#include <cmath>

namespace {

std::optional<double>& pinnedTime()
{
    static std::optional<double> pinned;
    return pinned;
}

} // namespace

namespace MotionClock {

double now()
{
    if (pinnedTime())
        return *pinnedTime();
    // The wall clock is read once, for where the count starts; from then on time is counted on
    // the steady clock, so that a step of the system's time (NTP, a person setting the clock)
    // neither freezes nor hurries what moves. 978307200 s from the Unix epoch to 2001-01-01.
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point steadyStart = Clock::now();
    static const double start = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
    return start + std::chrono::duration<double>(Clock::now() - steadyStart).count();
}

void pin(std::optional<double> seconds)
{
    pinnedTime() = seconds;
}

bool isPinned()
{
    return pinnedTime().has_value();
}

} // namespace MotionClock

namespace {

// Owned by the application, so that they go with it at quit rather than being left over.
QMap<int, QPointer<FrameTicker>>& tickers()
{
    static QMap<int, QPointer<FrameTicker>> all;
    return all;
}

} // namespace

FrameTicker* FrameTicker::shared(int framesPerSecond)
{
    const int rate = std::max(1, framesPerSecond);
    QPointer<FrameTicker>& ticker = tickers()[rate];
    if (!ticker) {
        ticker = new FrameTicker(rate);
        ticker->setParent(QCoreApplication::instance());
    }
    return ticker;
}

QList<const FrameTicker*> FrameTicker::running()
{
    QList<const FrameTicker*> result;
    for (const QPointer<FrameTicker>& ticker : std::as_const(tickers()))
        if (ticker && ticker->isRunning())
            result.append(ticker);
    return result;
}

FrameTicker::FrameTicker(int framesPerSecond)
    : m_framesPerSecond(framesPerSecond)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(std::lround(1000.0 / framesPerSecond)));
    connect(&m_timer, &QTimer::timeout, this, &FrameTicker::tick);
}

void FrameTicker::subscribe(QObject* receiver, Callback onFrame)
{
    if (!receiver || !onFrame)
        return;
    if (!m_destroyedConnections.contains(receiver)) {
        m_destroyedConnections.insert(receiver,
            connect(receiver, &QObject::destroyed, this, [this, receiver] { unsubscribe(receiver); }));
    }
    m_subscribers.insert(receiver, std::move(onFrame));
    if (!m_timer.isActive())
        m_timer.start();
}

void FrameTicker::unsubscribe(QObject* receiver)
{
    if (auto connection = m_destroyedConnections.take(receiver))
        disconnect(connection);
    m_subscribers.remove(receiver);
    if (m_subscribers.isEmpty())
        m_timer.stop();
}

bool FrameTicker::isSubscribed(const QObject* receiver) const
{
    return m_subscribers.contains(receiver);
}

void FrameTicker::tick()
{
    const double t = MotionClock::now();
    // A callback may subscribe or unsubscribe others: walk a copy and skip the ones gone meanwhile.
    const auto receivers = m_subscribers.keys();
    for (const QObject* receiver : receivers) {
        const auto it = m_subscribers.constFind(receiver);
        if (it == m_subscribers.constEnd())
            continue;
        const Callback callback = it.value();
        callback(t);
    }
}
