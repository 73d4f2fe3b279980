#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

// The longest the event loop went without running a 10 ms timer, while it runs: a wait on the
// GUI thread (a round trip that never comes back) shows as a long gap.
class LoopWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    LoopWatch()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last));
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start();
    }
    std::chrono::milliseconds longest { 0 };

private:
    QTimer m_timer;
    Clock::time_point m_last;
};
