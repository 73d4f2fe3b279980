#pragma once

// The motion clock, pinned and moved by hand; a short wait after each step lets the frame
// ticker read it. Include in tests that link the view kit.

#include "kit/FrameTicker.h"

#include <QTest>

struct HandClock {
    double now = 1000;
    HandClock() { MotionClock::pin(now); }
    ~HandClock() { MotionClock::pin(std::nullopt); }
    void advance(double seconds)
    {
        now += seconds;
        MotionClock::pin(now);
        QTest::qWait(50);
    }
};
