#include "tiles/SpringMotion.h"

#include "model/Spring.h"

#include <algorithm>
#include <cmath>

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
