#pragma once

// What the program does when an action cannot be carried out (the beep) and the tactile
// patterns that acknowledge some actions. Desktops have no haptics: those calls stay so
// that the places that would give them are visible, and do nothing.
class Feedback {
public:
    enum class HapticPattern { generic, alignment, levelChange };

    virtual ~Feedback() = default;
    virtual void beep() = 0;
    virtual void haptic(HapticPattern pattern) = 0;
};
