#include "tiles/SpringMotion.h"

#include <algorithm>
#include <cmath>

#if __has_include("model/Spring.h")
#include "model/Spring.h"

namespace SpringMotion {

double progress(double response, double dampingFraction, double seconds)
{
    if (!(seconds > 0))
        return 0;
    const Spring spring { response, dampingFraction };
    if (seconds >= spring.settlingDuration())
        return 1;
    return spring.value(seconds);
}

double settlingDuration(double response, double dampingFraction)
{
    return Spring { response, dampingFraction }.settlingDuration();
}

} // namespace SpringMotion

#else

namespace SpringMotion {

double settlingDuration(double response, double dampingFraction)
{
    return std::max(0.05, response * (dampingFraction >= 1 ? 1.2 : 1.5));
}

double progress(double response, double dampingFraction, double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double x = std::min(1.0, seconds / settlingDuration(response, dampingFraction));
    return 1 - std::pow(1 - x, 3);
}

} // namespace SpringMotion

#endif
