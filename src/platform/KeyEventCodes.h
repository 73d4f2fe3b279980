#pragma once

#include <QtGlobal>
#include <optional>

class QKeyEvent;

// The stored key code (platform/HotKeyCodes.h) of the key a key event comes from,
// whatever the modifiers held: Ctrl+Shift+1 is the key of "1", not of "!". On X11 the
// key is read from the keyboard map without modifiers; elsewhere, and for events made
// by the program itself, from the Qt key. None for a key the table does not know.
namespace KeyEventCodes {

std::optional<quint32> keyCode(const QKeyEvent& event);

// Presses of Shift, Ctrl, Alt, Super, AltGr and the lock keys on their own.
bool isModifierOnly(const QKeyEvent& event);

} // namespace KeyEventCodes
