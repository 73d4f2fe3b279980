/*
 * Turns a snapshot of the panel's state into a decision and keeps nothing between calls, so
 * callers pass current values and act on the result themselves.
 */
#include "shell/PanelRules.h"

#include "shell/FloatingPanel.h"

namespace PanelRules {

HideRefusal hideRefusal(const HideState& state, HideCause cause)
{
    const bool automatic = cause == HideCause::automatic;
    if (!state.visible)
        return HideRefusal::notVisible;
    if (state.hiding)
        return HideRefusal::alreadyHiding;
    // Tested before the alert: a pinned panel that also waits for one reports held, not
    // waitingForAlert.
    if (automatic && (state.sorting || state.pinned))
        return HideRefusal::held;
    if (automatic && state.waitingForAlert)
        return HideRefusal::waitingForAlert;
    if (state.childWindowKey)
        return HideRefusal::childWindowKey;
    return HideRefusal::none;
}

int restingLevel(bool held, bool waitingForAlert)
{
    return held || waitingForAlert ? FloatingPanel::floatingLevel : FloatingPanel::popUpLevel;
}

HoldRelease holdRelease(bool waitingForAlert, bool programHasKeyboard)
{
    // Tested first, so during an alert it makes no difference who has the keyboard.
    if (waitingForAlert)
        return HoldRelease::stayFloating;
    return programHasKeyboard ? HoldRelease::takeKeyboard : HoldRelease::checkFocus;
}

} // namespace PanelRules
