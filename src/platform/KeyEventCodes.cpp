/*
 * Turns a key event into a key code by trying the X11 keyboard map first and the Qt key second.
 * The second way also serves when there is no X11 connection or the keysym has no code.
 */
#include "platform/KeyEventCodes.h"

#include "platform/HotKeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace KeyEventCodes {

namespace {

// The keysym the X key code types without modifiers; 0 when unknown.
quint32 unmodifiedX11Keysym(quint32 nativeScanCode)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // X key codes fit in eight bits; a larger number would be cut by the cast below and name
    // another key.
    if (!x11 || !x11->connection() || nativeScanCode == 0 || nativeScanCode > 255)
        return 0;
    // Made per press: the keymap may have changed since the last one.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x11->connection());
    if (!symbols)
        return 0;
    // Column 0 is the symbol without Shift, so the "1" key gives "1" even while "!" is typed.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(nativeScanCode), 0);
    xcb_key_symbols_free(symbols);
    return keysym;
}

} // namespace

std::optional<quint32> keyCode(const QKeyEvent& event)
{
    if (const quint32 keysym = unmodifiedX11Keysym(event.nativeScanCode())) {
        if (const auto code = HotKeyCodes::keyCodeForKeysym(keysym))
            return code;
    }
    return HotKeyCodes::keyCodeForQtKey(event.key(), event.modifiers());
}

bool isModifierOnly(const QKeyEvent& event)
{
    // Lock keys count too, though they are not held down.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

} // namespace KeyEventCodes
