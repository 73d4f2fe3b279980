#pragma once

// The spring curve that the effects animate with, as a function of time: progress from 0 at
// rest towards 1. It is the application model's Spring (response, damping fraction); until
// that type is part of the build, a plain ease-out of the spring's settling length stands in.
namespace SpringMotion {

double progress(double response, double dampingFraction, double seconds);
// When the motion has come to rest, in seconds.
double settlingDuration(double response, double dampingFraction);

} // namespace SpringMotion
