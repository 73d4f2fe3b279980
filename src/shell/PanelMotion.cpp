#include "shell/PanelMotion.h"

#include <algorithm>
#include <cmath>

namespace PanelMotion {

namespace {

constexpr double settleThreshold = 0.001;

// The y of a timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at a given x.
double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // x(t) grows with t for every curve used here, so halving finds t.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (at(x1, x2, mid) < x ? low : high) = mid;
    }
    return at(y1, y2, (low + high) / 2);
}

} // namespace

double Spring::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    // Displacement from rest: x(0) = 1, x'(0) = -v0; m x'' + c x' + k x = 0.
    const double omega0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double v0 = -initialVelocity;
    double x;
    if (zeta < 1) {
        const double omegaD = omega0 * std::sqrt(1 - zeta * zeta);
        const double b = (v0 + zeta * omega0) / omegaD;
        x = std::exp(-zeta * omega0 * seconds) * (std::cos(omegaD * seconds) + b * std::sin(omegaD * seconds));
    } else if (zeta == 1) {
        x = std::exp(-omega0 * seconds) * (1 + (v0 + omega0) * seconds);
    } else {
        const double root = omega0 * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega0 + root;
        const double r2 = -zeta * omega0 - root;
        const double c2 = (v0 - r1) / (r2 - r1);
        const double c1 = 1 - c2;
        x = c1 * std::exp(r1 * seconds) + c2 * std::exp(r2 * seconds);
    }
    return 1 - x;
}

double Spring::settlingDuration() const
{
    const double omega0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        // The oscillation stays inside its envelope; the envelope decides.
        const double omegaD = omega0 * std::sqrt(1 - zeta * zeta);
        const double b = (-initialVelocity + zeta * omega0) / omegaD;
        const double amplitude = std::sqrt(1 + b * b);
        return std::max(0.0, std::log(amplitude / settleThreshold) / (zeta * omega0));
    }
    // Without oscillation: walk forward until the displacement stays small.
    double t = 0;
    while (t < 10 && std::abs(1 - value(t)) > settleThreshold)
        t += 0.001;
    return t;
}

double openSeconds(bool reduceMotion)
{
    if (reduceMotion)
        return reducedFadeInSeconds;
    return std::max({ fadeInSeconds, bloomSpring.settlingDuration(), liftSpring.settlingDuration() });
}

Frame openFrame(double seconds, bool reduceMotion, double liftFrom)
{
    Frame frame;
    const double fade = reduceMotion ? reducedFadeInSeconds : fadeInSeconds;
    frame.opacity = easeOut(seconds / fade);
    if (!reduceMotion) {
        frame.scale = bloomFrom + (1 - bloomFrom) * bloomSpring.value(seconds);
        frame.translationY = liftFrom * (1 - liftSpring.value(seconds));
        if (seconds >= openSeconds(false)) {
            frame.scale = 1;
            frame.translationY = 0;
        }
    }
    return frame;
}

Frame closeFrame(double seconds)
{
    const double progress = easeIn(seconds / closeSeconds);
    return { 1 - progress, 1 - (1 - shrinkTo) * progress, 0 };
}

double easeOut(double progress)
{
    return cubicBezier(0, 0, 0.58, 1, progress);
}

double easeIn(double progress)
{
    return cubicBezier(0.42, 0, 1, 1, progress);
}

double easeInEaseOut(double progress)
{
    return cubicBezier(0.42, 0, 0.58, 1, progress);
}

} // namespace PanelMotion
