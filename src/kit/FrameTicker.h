#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

// The time base of every continuous effect, in seconds: since the first instant of 2001, UTC,
// as the wall clock said when it was first read, and counted on the steady clock from there, so
// that it never jumps with the wall clock. Effects compute their frame from this time rather
// than from stored animation state, so all instances move in step. Tests and screenshots pin it.
namespace MotionClock {
double now();
void pin(std::optional<double> seconds);
bool isPinned();
} // namespace MotionClock

// One timer per frame rate, shared by every effect that animates at that rate. An effect
// subscribes only while it runs (active, visible, motion not reduced) and unsubscribes when it
// stops; with no subscriber the timer is stopped, so a still panel costs no CPU.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(double now)>;

    static FrameTicker* shared(int framesPerSecond);
    // The shared tickers whose timer runs now, slowest first.
    static QList<const FrameTicker*> running();

    // A receiver subscribes at most once; subscribing again replaces its callback. A destroyed
    // receiver unsubscribes itself.
    void subscribe(QObject* receiver, Callback onFrame);
    void unsubscribe(QObject* receiver);
    bool isSubscribed(const QObject* receiver) const;

    int framesPerSecond() const { return m_framesPerSecond; }
    int subscriberCount() const { return int(m_subscribers.size()); }
    bool isRunning() const { return m_timer.isActive(); }

private:
    explicit FrameTicker(int framesPerSecond);
    void tick();

    int m_framesPerSecond;
    QTimer m_timer;
    QHash<const QObject*, Callback> m_subscribers;
    QHash<const QObject*, QMetaObject::Connection> m_destroyedConnections;
};
