#pragma once

#include <chrono>

// Whether the desktop wants event sounds (GNOME's org.gnome.desktop.sound event-sounds,
// read through gsettings). True when the key cannot be read: no gsettings, no such
// schema, or no answer within the time limit.
bool desktopEventSoundsEnabled(std::chrono::milliseconds timeLimit = std::chrono::milliseconds(1000));
