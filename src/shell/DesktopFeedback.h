#pragma once

#include "platform/Feedback.h"

// The desktop's answer when an action cannot be carried out: the bell of the display,
// which needs QApplication. The shell installs it on the model.
class DesktopFeedback : public Feedback {
public:
    void beep() override;
    void haptic(HapticPattern pattern) override;
};
