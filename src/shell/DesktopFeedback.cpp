#include "shell/DesktopFeedback.h"

#include <QApplication>

void DesktopFeedback::beep()
{
    QApplication::beep();
}

void DesktopFeedback::haptic(HapticPattern pattern)
{
    // Desktops give no tactile feedback.
    Q_UNUSED(pattern);
}
