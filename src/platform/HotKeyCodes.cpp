/*
 * Translates one key between its stored key code, its Qt key and its X keysym, and a set of
 * modifiers between stored flags, Qt modifiers and an X11 state mask. The key functions all search
 * the one table kKeys, so a key added there is known to each of them. The modifier functions come
 * in opposite pairs that must agree on the same mapping. Nothing here keeps state, and a key the
 * table lacks gives an empty or "unknown" result.
 */
#include "platform/HotKeyCodes.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace HotKeyCodes {

namespace {

// key code, Qt key, keypad, keysym. Key codes are positions on the standard (ANSI)
// keyboard; the keysym is what that key types on a US layout.
constexpr std::array kKeys = {
    Key { 0, Qt::Key_A, false, XKB_KEY_a },
    Key { 1, Qt::Key_S, false, XKB_KEY_s },
    Key { 2, Qt::Key_D, false, XKB_KEY_d },
    Key { 3, Qt::Key_F, false, XKB_KEY_f },
    Key { 4, Qt::Key_H, false, XKB_KEY_h },
    Key { 5, Qt::Key_G, false, XKB_KEY_g },
    Key { 6, Qt::Key_Z, false, XKB_KEY_z },
    Key { 7, Qt::Key_X, false, XKB_KEY_x },
    Key { 8, Qt::Key_C, false, XKB_KEY_c },
    Key { 9, Qt::Key_V, false, XKB_KEY_v },
    Key { 11, Qt::Key_B, false, XKB_KEY_b },
    Key { 12, Qt::Key_Q, false, XKB_KEY_q },
    Key { 13, Qt::Key_W, false, XKB_KEY_w },
    Key { 14, Qt::Key_E, false, XKB_KEY_e },
    Key { 15, Qt::Key_R, false, XKB_KEY_r },
    Key { 16, Qt::Key_Y, false, XKB_KEY_y },
    Key { 17, Qt::Key_T, false, XKB_KEY_t },
    Key { 18, Qt::Key_1, false, XKB_KEY_1 },
    Key { 19, Qt::Key_2, false, XKB_KEY_2 },
    Key { 20, Qt::Key_3, false, XKB_KEY_3 },
    Key { 21, Qt::Key_4, false, XKB_KEY_4 },
    Key { 22, Qt::Key_6, false, XKB_KEY_6 },
    Key { 23, Qt::Key_5, false, XKB_KEY_5 },
    Key { 24, Qt::Key_Equal, false, XKB_KEY_equal },
    Key { 25, Qt::Key_9, false, XKB_KEY_9 },
    Key { 26, Qt::Key_7, false, XKB_KEY_7 },
    Key { 27, Qt::Key_Minus, false, XKB_KEY_minus },
    Key { 28, Qt::Key_8, false, XKB_KEY_8 },
    Key { 29, Qt::Key_0, false, XKB_KEY_0 },
    Key { 30, Qt::Key_BracketRight, false, XKB_KEY_bracketright },
    Key { 31, Qt::Key_O, false, XKB_KEY_o },
    Key { 32, Qt::Key_U, false, XKB_KEY_u },
    Key { 33, Qt::Key_BracketLeft, false, XKB_KEY_bracketleft },
    Key { 34, Qt::Key_I, false, XKB_KEY_i },
    Key { 35, Qt::Key_P, false, XKB_KEY_p },
    Key { 36, Qt::Key_Return, false, XKB_KEY_Return },
    Key { 37, Qt::Key_L, false, XKB_KEY_l },
    Key { 38, Qt::Key_J, false, XKB_KEY_j },
    Key { 39, Qt::Key_Apostrophe, false, XKB_KEY_apostrophe },
    Key { 40, Qt::Key_K, false, XKB_KEY_k },
    Key { 41, Qt::Key_Semicolon, false, XKB_KEY_semicolon },
    Key { 42, Qt::Key_Backslash, false, XKB_KEY_backslash },
    Key { 43, Qt::Key_Comma, false, XKB_KEY_comma },
    Key { 44, Qt::Key_Slash, false, XKB_KEY_slash },
    Key { 45, Qt::Key_N, false, XKB_KEY_n },
    Key { 46, Qt::Key_M, false, XKB_KEY_m },
    Key { 47, Qt::Key_Period, false, XKB_KEY_period },
    Key { 48, Qt::Key_Tab, false, XKB_KEY_Tab },
    Key { 49, Qt::Key_Space, false, XKB_KEY_space },
    Key { 50, Qt::Key_QuoteLeft, false, XKB_KEY_grave },
    Key { 51, Qt::Key_Backspace, false, XKB_KEY_BackSpace },
    Key { 53, Qt::Key_Escape, false, XKB_KEY_Escape },
    Key { 65, Qt::Key_Period, true, XKB_KEY_KP_Decimal },
    Key { 67, Qt::Key_Asterisk, true, XKB_KEY_KP_Multiply },
    Key { 69, Qt::Key_Plus, true, XKB_KEY_KP_Add },
    Key { 75, Qt::Key_Slash, true, XKB_KEY_KP_Divide },
    Key { 76, Qt::Key_Enter, true, XKB_KEY_KP_Enter },
    Key { 78, Qt::Key_Minus, true, XKB_KEY_KP_Subtract },
    Key { 81, Qt::Key_Equal, true, XKB_KEY_KP_Equal },
    Key { 82, Qt::Key_0, true, XKB_KEY_KP_0 },
    Key { 83, Qt::Key_1, true, XKB_KEY_KP_1 },
    Key { 84, Qt::Key_2, true, XKB_KEY_KP_2 },
    Key { 85, Qt::Key_3, true, XKB_KEY_KP_3 },
    Key { 86, Qt::Key_4, true, XKB_KEY_KP_4 },
    Key { 87, Qt::Key_5, true, XKB_KEY_KP_5 },
    Key { 88, Qt::Key_6, true, XKB_KEY_KP_6 },
    Key { 89, Qt::Key_7, true, XKB_KEY_KP_7 },
    Key { 91, Qt::Key_8, true, XKB_KEY_KP_8 },
    Key { 92, Qt::Key_9, true, XKB_KEY_KP_9 },
    Key { 96, Qt::Key_F5, false, XKB_KEY_F5 },
    Key { 97, Qt::Key_F6, false, XKB_KEY_F6 },
    Key { 98, Qt::Key_F7, false, XKB_KEY_F7 },
    Key { 99, Qt::Key_F3, false, XKB_KEY_F3 },
    Key { 100, Qt::Key_F8, false, XKB_KEY_F8 },
    Key { 101, Qt::Key_F9, false, XKB_KEY_F9 },
    Key { 103, Qt::Key_F11, false, XKB_KEY_F11 },
    Key { 105, Qt::Key_F13, false, XKB_KEY_F13 },
    Key { 106, Qt::Key_F16, false, XKB_KEY_F16 },
    Key { 107, Qt::Key_F14, false, XKB_KEY_F14 },
    Key { 109, Qt::Key_F10, false, XKB_KEY_F10 },
    Key { 111, Qt::Key_F12, false, XKB_KEY_F12 },
    Key { 113, Qt::Key_F15, false, XKB_KEY_F15 },
    // The Help key sits where PC keyboards have Insert.
    Key { 114, Qt::Key_Insert, false, XKB_KEY_Insert },
    Key { 115, Qt::Key_Home, false, XKB_KEY_Home },
    Key { 116, Qt::Key_PageUp, false, XKB_KEY_Prior },
    Key { 117, Qt::Key_Delete, false, XKB_KEY_Delete },
    Key { 118, Qt::Key_F4, false, XKB_KEY_F4 },
    Key { 119, Qt::Key_End, false, XKB_KEY_End },
    Key { 120, Qt::Key_F2, false, XKB_KEY_F2 },
    Key { 121, Qt::Key_PageDown, false, XKB_KEY_Next },
    Key { 122, Qt::Key_F1, false, XKB_KEY_F1 },
    Key { 123, Qt::Key_Left, false, XKB_KEY_Left },
    Key { 124, Qt::Key_Right, false, XKB_KEY_Right },
    Key { 125, Qt::Key_Down, false, XKB_KEY_Down },
    Key { 126, Qt::Key_Up, false, XKB_KEY_Up },
    Key { 64, Qt::Key_F17, false, XKB_KEY_F17 },
    Key { 79, Qt::Key_F18, false, XKB_KEY_F18 },
    Key { 80, Qt::Key_F19, false, XKB_KEY_F19 },
    Key { 90, Qt::Key_F20, false, XKB_KEY_F20 },
};

} // namespace

// Key codes are unique in the table, so the first match is the only one and the order of the rows
// does not matter here. The codes have gaps (there is no 10 or 52), and those give none.
std::optional<Key> find(quint32 keyCode)
{
    for (const Key& key : kKeys) {
        if (key.keyCode == keyCode)
            return key;
    }
    return std::nullopt;
}

quint32 keysymForKeyCode(quint32 keyCode)
{
    const auto key = find(keyCode);
    // 0 is no keysym and can stand for "not found". The same does not work for key codes, where 0
    // is the A key, so the functions that return a key code use an optional.
    return key ? key->keysym : 0;
}

std::optional<quint32> keyCodeForKeysym(quint32 keysym)
{
    // Shifted letters name the same key.
    const quint32 lower = xkb_keysym_to_lower(keysym);
    // XKB_KEY_A is folded to XKB_KEY_a and gives key code 0. Only letters fold: XKB_KEY_exclam,
    // typed with Shift+1 on a US layout, is not in the table and gives none. Keypad keys have
    // keysyms of their own, so XKB_KEY_1 gives 18 and XKB_KEY_KP_1 gives 83.
    for (const Key& key : kKeys) {
        if (key.keysym == keysym || key.keysym == lower)
            return key.keyCode;
    }
    return std::nullopt;
}

Qt::Key qtKeyForKeyCode(quint32 keyCode)
{
    const auto key = find(keyCode);
    return key ? key->qtKey : Qt::Key_unknown;
}

std::optional<quint32> keyCodeForQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt reports Shift+Tab as Key_Backtab, which has no row of its own; the Shift is still in the
    // modifiers.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    // Digits and some signs have two rows with the same Qt key, and this flag picks one: Key_1
    // gives 83 with the keypad modifier and 18 without. Key_Enter exists only as a keypad row, the
    // main key being Key_Return, so it counts as keypad even when the modifier is absent.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier) || qtKey == Qt::Key_Enter;
    for (const Key& key : kKeys) {
        if (key.qtKey == qtKey && key.isKeypad == keypad)
            return key.keyCode;
    }
    // A keypad key the table does not hold separately (keypad arrows with NumLock off).
    if (keypad) {
        // Only rows outside the keypad can still match here: Key_Left with the keypad modifier
        // gives 123, the ordinary left arrow. There is no such second search the other way round,
        // so Key_Asterisk without the modifier gives none, although the keypad has a row for it.
        for (const Key& key : kKeys) {
            if (key.qtKey == qtKey)
                return key.keyCode;
        }
    }
    return std::nullopt;
}

// The stored command flag stands for Ctrl and the stored control flag for Meta, so the names cross
// over. x11Mask uses the same pairing with Control and Super; changing one function alone would
// make a combination mean different keys in different places. Flags other than these four are
// ignored.
Qt::KeyboardModifiers qtModifiers(quint64 flags)
{
    Qt::KeyboardModifiers result;
    if (flags & CommandFlag)
        result |= Qt::ControlModifier;
    if (flags & OptionFlag)
        result |= Qt::AltModifier;
    if (flags & ControlFlag)
        result |= Qt::MetaModifier;
    if (flags & ShiftFlag)
        result |= Qt::ShiftModifier;
    return result;
}

// The reverse of qtModifiers. The keypad modifier has no flag and is lost here, so it has to reach
// keyCodeForQtKey separately.
quint64 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandFlag;
    if (modifiers & Qt::AltModifier)
        flags |= OptionFlag;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlFlag;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftFlag;
    return flags;
}

namespace {
// The X protocol fixes the bits for Shift (1) and Control (4). Alt and Super sit on whichever
// modifier bits the keyboard mapping gives them, which is why they come in through X11Masks.
constexpr uint16_t kX11Shift = 1 << 0;
constexpr uint16_t kX11Control = 1 << 2;
} // namespace

// With masks.alt at 8, the command and option flags together give 4 | 8 = 12. A flag whose mask is
// 0 adds no bit.
uint16_t x11Mask(quint64 flags, const X11Masks& masks)
{
    uint16_t mask = 0;
    if (flags & CommandFlag)
        mask |= kX11Control;
    if (flags & OptionFlag)
        mask |= masks.alt;
    if (flags & ControlFlag)
        mask |= masks.super;
    if (flags & ShiftFlag)
        mask |= kX11Shift;
    return mask;
}

// The reverse of x11Mask for the state of a key event. Bits outside the four modifiers are
// ignored, so a lock key that is on does not change the result: with masks.alt at 8, state 14 is
// Control (4), Alt (8) and Caps Lock (2), and gives the command and option flags.
quint64 modifierFlags(uint16_t x11State, const X11Masks& masks)
{
    quint64 flags = 0;
    if (x11State & kX11Control)
        flags |= CommandFlag;
    if (masks.alt && (x11State & masks.alt))
        flags |= OptionFlag;
    if (masks.super && (x11State & masks.super))
        flags |= ControlFlag;
    if (x11State & kX11Shift)
        flags |= ShiftFlag;
    return flags;
}

QString keyCharacter(quint32 keyCode)
{
    const quint32 keysym = keysymForKeyCode(keyCode);
    if (keysym == 0)
        return {};
    // A keysym that types nothing, such as F5 or an arrow, gives 0 and is sorted out by the same
    // test as the control characters.
    const char32_t character = xkb_keysym_to_utf32(keysym);
    // Control characters (Return, Tab, Escape …) are not names.
    if (character < 0x20 || character == 0x7f)
        return {};
    // Key code 12 has the keysym for "q" and gives "Q". The character comes from the US layout of
    // the table, whatever layout is active, and a keypad digit gives the same text as the digit in
    // the main row.
    return QString::fromUcs4(&character, 1).toUpper();
}

QString keysymName(quint32 keysym)
{
    char buffer[64];
    // The return value is the full length of the name, even when the buffer was too short for it,
    // and negative for an invalid keysym. The length used below is therefore capped at 63, the
    // characters that fit before the closing NUL.
    const int length = xkb_keysym_get_name(keysym, buffer, sizeof buffer);
    if (length <= 0)
        return {};
    return QString::fromLatin1(buffer, std::min<int>(length, sizeof buffer - 1));
}

} // namespace HotKeyCodes
