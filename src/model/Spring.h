#pragma once

#include <optional>

// A spring animation given the way people describe one: how long a full swing takes
// (response, in seconds) and how much of the swing is damped away (damping fraction:
// 1 comes to rest without overshoot, less bounces). It moves a value from 0 at rest
// towards 1 as a damped harmonic oscillator with natural frequency 2π/response and damping
// ratio equal to the damping fraction.
struct Spring {
    double response = 0.5;
    double dampingFraction = 1.0;

    // The distance from the target and the speed within which the motion counts as over.
    static constexpr double settleThreshold = 1e-3;
    // A spring without damping never settles; its animation ends after this long.
    static constexpr double longestDuration = 60.0;

    bool operator==(const Spring&) const = default;

    // Progress from 0 towards 1 at `t` seconds, starting at rest (or with `initialVelocity`,
    // in progress per second).
    double value(double t, double initialVelocity = 0) const;
    // The progress per second at `t`.
    double velocity(double t, double initialVelocity = 0) const;
    // From when on the value stays within the threshold of 1 and its speed within the
    // threshold of 0, in seconds (at most longestDuration).
    double settlingDuration(double initialVelocity = 0) const;

    double angularFrequency() const;
};
