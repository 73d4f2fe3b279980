#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

// The one translation between the hot key's stored numbers and the keys of this desktop.
//
// A hot key is stored as a virtual key code (49 is Space, 0 is the A key …) and a set of
// modifier flags (shift 0x20000, control 0x40000, option 0x80000, command 0x100000), the
// numbers the settings file has always held. Here those become Qt keys and X11 keysyms
// and modifier masks. The modifiers map as everywhere in the program: command → Ctrl,
// option → Alt, control → Super (Meta), shift → Shift.
namespace HotKeyCodes {

enum ModifierFlag : quint64 {
    ShiftFlag = 0x20000,
    ControlFlag = 0x40000,
    OptionFlag = 0x80000,
    CommandFlag = 0x100000,
};
inline constexpr quint64 allModifierFlags = ShiftFlag | ControlFlag | OptionFlag | CommandFlag;

struct Key {
    quint32 keyCode;
    Qt::Key qtKey;
    bool isKeypad; // the Qt key comes with Qt::KeypadModifier
    quint32 keysym;
};

// The row of a key code; none for a key code the table does not know.
std::optional<Key> find(quint32 keyCode);

quint32 keysymForKeyCode(quint32 keyCode); // 0 when unknown
std::optional<quint32> keyCodeForKeysym(quint32 keysym);
Qt::Key qtKeyForKeyCode(quint32 keyCode); // Qt::Key_unknown when unknown
// Keypad keys need Qt::KeypadModifier in `modifiers`; Key_Backtab is the Tab key.
std::optional<quint32> keyCodeForQtKey(int qtKey, Qt::KeyboardModifiers modifiers = {});

// Only the four modifier bits count; every other bit is ignored.
Qt::KeyboardModifiers qtModifiers(quint64 flags);
quint64 modifierFlags(Qt::KeyboardModifiers modifiers);

// X11 modifier masks. Alt, Super and NumLock sit on Mod1…Mod5 as the keymap says;
// these are the usual places.
struct X11Masks {
    uint16_t alt = 1 << 3; // Mod1
    uint16_t super = 1 << 6; // Mod4
    uint16_t numLock = 1 << 4; // Mod2
};
uint16_t x11Mask(quint64 flags, const X11Masks& masks);
quint64 modifierFlags(uint16_t x11State, const X11Masks& masks);

// The character the key types without modifiers, upper-cased ("A" for key code 0);
// empty when the key types none.
QString keyCharacter(quint32 keyCode);

// The keysym's name in the keyboard description ("space", "F1", "a"), empty when none.
QString keysymName(quint32 keysym);

} // namespace HotKeyCodes
