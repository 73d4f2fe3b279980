#include "shell/PanelMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PanelMotion {

namespace {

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

Spring PhysicalSpring::spring() const
{
    const double omega = std::sqrt(stiffness / mass);
    return { 2 * std::numbers::pi / omega, damping / (2 * std::sqrt(stiffness * mass)) };
}

double PhysicalSpring::value(double seconds) const
{
    return spring().value(seconds, initialVelocity);
}

double PhysicalSpring::settlingDuration() const
{
    return spring().settlingDuration(initialVelocity);
}

double openSeconds(bool reduceMotion)
{
    if (reduceMotion)
        return reducedFadeInSeconds;
    // The springs' settling is searched for step by step: once is enough, not once a frame.
    static const double seconds
        = std::max({ fadeInSeconds, bloomSpring.settlingDuration(), liftSpring.settlingDuration() });
    return seconds;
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
