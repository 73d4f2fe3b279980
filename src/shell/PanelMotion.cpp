#include "shell/PanelMotion.h"

#include "model/Springs.h"

#include <algorithm>

namespace PanelMotion {

double openSeconds(bool reduceMotion)
{
    if (reduceMotion)
        return reducedFadeInSeconds;
    // The springs' settling is searched for step by step: once is enough.
    static const double seconds = std::max(
        { fadeInSeconds, Springs::panelBloom.settlingDuration(bloomPush), Springs::panelLift.settlingDuration() });
    return seconds;
}

Frame openFrame(const OpenProgress& progress, double liftFrom)
{
    return { progress.fade, bloomFrom + (1 - bloomFrom) * progress.bloom, liftFrom * (1 - progress.lift) };
}

Frame closeFrame(double progress)
{
    return { 1 - progress, 1 - (1 - shrinkTo) * progress, 0 };
}

} // namespace PanelMotion
