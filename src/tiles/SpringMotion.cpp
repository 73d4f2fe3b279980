#include "tiles/SpringMotion.h"

#include "model/Spring.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SpringMotion {

double progress(double response, double dampingFraction, double seconds)
{
    if (!(seconds > 0))
        return 0;
    const Spring spring { response, dampingFraction };
    if (seconds >= settlingDuration(response, dampingFraction))
        return 1;
    return spring.value(seconds);
}

double settlingDuration(double response, double dampingFraction)
{
    // Finding the end walks the whole motion in small steps; views ask for it every frame, and
    // the springs they use are few.
    struct Known {
        double response, dampingFraction, duration;
    };
    thread_local std::vector<Known> known;
    for (const Known& k : known)
        if (k.response == response && k.dampingFraction == dampingFraction)
            return k.duration;
    const double duration = Spring { response, dampingFraction }.settlingDuration();
    if (known.size() < 64)
        known.push_back({ response, dampingFraction, duration });
    return duration;
}

} // namespace SpringMotion
