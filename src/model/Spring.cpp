#include "model/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The distance from the target (1 at the start) and its rate of change, in closed form.
struct Motion {
    double offset = 0;
    double rate = 0;
    // An upper bound of |offset| and of |rate| from t on, shrinking to 0.
    double offsetBound = 0;
    double rateBound = 0;
};

Motion motion(const Spring& spring, double t, double initialVelocity)
{
    const double omega = spring.angularFrequency();
    const double zeta = std::max(0.0, spring.dampingFraction);
    const double startRate = -initialVelocity;
    Motion m;
    if (std::abs(zeta - 1.0) < 1e-9) {
        const double a = 1.0;
        const double b = startRate + omega * a;
        const double decay = std::exp(-omega * t);
        m.offset = (a + b * t) * decay;
        m.rate = (b - omega * (a + b * t)) * decay;
        m.offsetBound = (std::abs(a) + std::abs(b) * t) * decay;
        m.rateBound = (std::abs(b) + omega * (std::abs(a) + std::abs(b) * t)) * decay;
    } else if (zeta < 1.0) {
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        const double a = 1.0;
        const double b = (zeta * omega * a + startRate) / damped;
        const double decay = std::exp(-zeta * omega * t);
        const double c = std::cos(damped * t);
        const double s = std::sin(damped * t);
        m.offset = decay * (a * c + b * s);
        const double rc = -zeta * omega * a + b * damped;
        const double rs = -zeta * omega * b - a * damped;
        m.rate = decay * (rc * c + rs * s);
        m.offsetBound = decay * std::hypot(a, b);
        m.rateBound = decay * std::hypot(rc, rs);
    } else {
        const double spread = omega * std::sqrt(zeta * zeta - 1.0);
        const double slow = -zeta * omega + spread;
        const double fast = -zeta * omega - spread;
        const double c1 = (startRate - fast) / (slow - fast);
        const double c2 = 1.0 - c1;
        const double e1 = std::exp(slow * t);
        const double e2 = std::exp(fast * t);
        m.offset = c1 * e1 + c2 * e2;
        m.rate = slow * c1 * e1 + fast * c2 * e2;
        m.offsetBound = (std::abs(c1) + std::abs(c2)) * e1;
        m.rateBound = (std::abs(slow * c1) + std::abs(fast * c2)) * e1;
    }
    return m;
}

double findSettling(const Spring& spring, double initialVelocity)
{
    if (spring.dampingFraction <= 0)
        return Spring::longestDuration;
    constexpr double step = 1.0 / 1000.0;
    const double omega = spring.angularFrequency();
    // First find when the bounds promise that nothing leaves the threshold any more, then
    // the last moment before that when the motion itself was still outside it.
    double boundEnd = 0;
    while (boundEnd < Spring::longestDuration) {
        const Motion m = motion(spring, boundEnd, initialVelocity);
        if (boundEnd > 1.0 / omega && m.offsetBound < Spring::settleThreshold && m.rateBound < Spring::settleThreshold)
            break;
        boundEnd += step;
    }
    double settled = 0;
    for (double t = 0; t < boundEnd; t += step) {
        const Motion m = motion(spring, t, initialVelocity);
        if (std::abs(m.offset) >= Spring::settleThreshold || std::abs(m.rate) >= Spring::settleThreshold)
            settled = t + step;
    }
    return std::min(settled, Spring::longestDuration);
}

} // namespace

double Spring::angularFrequency() const
{
    return 2.0 * std::numbers::pi / std::max(response, 1e-6);
}

double Spring::value(double t, double initialVelocity) const
{
    if (t <= 0)
        return 0;
    return 1.0 - motion(*this, t, initialVelocity).offset;
}

double Spring::velocity(double t, double initialVelocity) const
{
    if (t <= 0)
        return initialVelocity;
    return -motion(*this, t, initialVelocity).rate;
}

double Spring::settlingDuration(double initialVelocity) const
{
    // Finding the end walks the whole motion in small steps, and views ask for it in every
    // frame of every motion; the springs they use from rest are few. A start with a speed is
    // found afresh (the moving value keeps what it found).
    if (initialVelocity != 0)
        return findSettling(*this, initialVelocity);
    struct Known {
        Spring spring;
        double duration;
    };
    thread_local std::vector<Known> known;
    for (const Known& k : known)
        if (k.spring == *this)
            return k.duration;
    const double duration = findSettling(*this, 0);
    if (known.size() < 64)
        known.push_back({ *this, duration });
    return duration;
}

