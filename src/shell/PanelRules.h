#pragma once

// The panel's rules for hiding by itself and for its level, as pure functions of its state.
namespace PanelRules {

// Why a hide does not happen (none: it goes ahead).
enum class HideRefusal { none, notVisible, alreadyHiding, held, waitingForAlert, childWindowKey };

struct HideState {
    bool visible = false;
    bool hiding = false;
    bool sorting = false;
    bool pinned = false;
    bool waitingForAlert = false;
    // One of the panel's own windows (a menu, a dialog) has the keyboard.
    bool childWindowKey = false;
};

// Who a hide comes from: the person (Escape, the hot key, the tray icon) or the panel itself
// (lost keyboard, click elsewhere, a window of the program taking the keyboard).
enum class HideCause { person, automatic };

// The guards, in order: nothing to hide; a hide already running; for an automatic hide, a
// sort, the pin or a system alert holding it; one of the panel's own windows being active
// (which holds also for hides the person asks for).
HideRefusal hideRefusal(const HideState& state, HideCause cause);

// The level the panel rests at: floating while held or waiting for an alert, else the
// pop-up level at which it hides when it loses the keyboard.
int restingLevel(bool held, bool waitingForAlert);

// What the end of a hold does to a visible panel.
enum class HoldRelease {
    stayFloating, // still waiting for an alert: the alert's end will bring it back
    takeKeyboard, // the panel's program has the keyboard: the panel comes to the front, search focused
    checkFocus, // another program has the keyboard: the panel does not take it back; the
                // usual check after losing the keyboard decides whether it hides
};
HoldRelease holdRelease(bool waitingForAlert, bool programHasKeyboard);

} // namespace PanelRules
