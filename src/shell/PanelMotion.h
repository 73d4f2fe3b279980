#pragma once

#include "model/Spring.h"

// The panel's own motion: the open animation (a fade, a bloom from 82 % and a lift of 18
// pixels, the last two as springs about the anchor), the 0.14 s close (fade and shrink to
// 94 %) and the 0.22 s refit. Pure functions of the elapsed time, so that tests and the
// window paint the same frames.
namespace PanelMotion {

// A spring given as a mass on a spring with a damper (the way the panel's springs are
// tuned), moving a value from 0 to 1 with the shared spring's motion. The initial
// velocity is in whole distances per second.
struct PhysicalSpring {
    double mass = 1;
    double stiffness = 100;
    double damping = 10;
    double initialVelocity = 0;

    // The same spring told by its response and damping fraction.
    Spring spring() const;
    double value(double seconds) const;
    // When the motion has died down (Spring::settlingDuration).
    double settlingDuration() const;
};

inline constexpr PhysicalSpring bloomSpring { 1, 320, 24, 2 };
inline constexpr PhysicalSpring liftSpring { 1, 320, 26, 0 };
inline constexpr double bloomFrom = 0.82;
inline constexpr double liftDistance = 18;
inline constexpr double fadeInSeconds = 0.16;
inline constexpr double reducedFadeInSeconds = 0.18;
inline constexpr double closeSeconds = 0.14;
inline constexpr double shrinkTo = 0.94;
inline constexpr double refitSeconds = 0.22;

// What the panel looks like at one moment of an animation: its opacity, its scale about
// the anchor, and its shift along y (in logical pixels; negative is up).
struct Frame {
    double opacity = 1;
    double scale = 1;
    double translationY = 0;
};

// The open animation's length: until the slower spring settles, or the fade alone when
// motion is reduced.
double openSeconds(bool reduceMotion);
// `liftFrom` is where the lift starts (PanelGeometry::liftStart).
Frame openFrame(double seconds, bool reduceMotion, double liftFrom);
Frame closeFrame(double seconds);

// The easing curves of the timing functions the animations use (ease-out for the fade
// in, ease-in for the close, ease-in-ease-out for the refit) at progress 0…1.
double easeOut(double progress);
double easeIn(double progress);
double easeInEaseOut(double progress);

} // namespace PanelMotion
