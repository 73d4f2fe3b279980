#pragma once

// The panel window's own motion: the open animation (a fade, a bloom from 82 % and a lift of
// 18 pixels, the last two on springs about the anchor), the 0.14 s close (fade and shrink to
// 94 %) and the 0.22 s refit. The controller moves each with AnimatedValues; this says what the
// window looks like for where they are.
namespace PanelMotion {

inline constexpr double bloomFrom = 0.82;
// The bloom's push at the start, in progress per second.
inline constexpr double bloomPush = 2;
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

// How far the open animation's fade, bloom and lift are, each from 0 at the start to 1 at rest (the bloom
// passes 1 on its way).
struct OpenProgress {
    double fade = 1;
    double bloom = 1;
    double lift = 1;
};

// How long the open animation lasts (what tests wait for): until the slower spring settles, or
// the fade alone when motion is reduced.
double openSeconds(bool reduceMotion);
// `liftFrom` is where the lift starts (PanelGeometry::liftStart).
Frame openFrame(const OpenProgress& progress, double liftFrom);
// `progress` runs from 0 to 1 along the close's ease-in.
Frame closeFrame(double progress);

} // namespace PanelMotion
