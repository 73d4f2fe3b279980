#include "platform/HotKeyX11.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

namespace {

constexpr uint16_t kRelevantFixed = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
// XKB event kinds (the first byte after the event base) that change the keymap.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

} // namespace

std::unique_ptr<HotKeyX11> HotKeyX11::create()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    return std::unique_ptr<HotKeyX11>(new HotKeyX11(connection, screens.data->root));
}

HotKeyX11::HotKeyX11(xcb_connection_t* connection, uint32_t root)
    : m_connection(connection)
    , m_root(root)
    , m_symbols(xcb_key_symbols_alloc(connection))
{
    static const char xkbName[] = "XKEYBOARD";
    xcb_query_extension_reply_t* xkb
        = xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof xkbName - 1, xkbName), nullptr);
    if (xkb) {
        if (xkb->present)
            m_xkbEventBase = xkb->first_event;
        std::free(xkb);
    }
    readModifierMasks();
    qGuiApp->installNativeEventFilter(this);
}

HotKeyX11::~HotKeyX11()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    ungrabAll();
    xcb_key_symbols_free(m_symbols);
}

bool HotKeyX11::grab(quint32 keyCode, quint64 modifiers)
{
    ungrabAll();
    m_wanted.reset();
    const uint32_t keysym = HotKeyCodes::keysymForKeyCode(keyCode);
    if (keysym == 0)
        return false;
    m_wanted = Wanted { keysym, modifiers & HotKeyCodes::allModifierFlags };
    if (grabWanted())
        return true;
    m_wanted.reset();
    return false;
}

void HotKeyX11::release()
{
    ungrabAll();
    m_wanted.reset();
}

bool HotKeyX11::grabWanted()
{
    if (!m_wanted)
        return false;
    const quint64 flags = m_wanted->modifiers;
    // A modifier the keymap does not have cannot be pressed.
    if (((flags & HotKeyCodes::OptionFlag) && !m_masks.alt) || ((flags & HotKeyCodes::ControlFlag) && !m_masks.super))
        return false;

    QList<uint8_t> codes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(m_symbols, m_wanted->keysym)) {
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
            if (!codes.contains(*code))
                codes << *code;
        }
        std::free(found);
    }
    if (codes.isEmpty())
        return false;

    const uint16_t mask = HotKeyCodes::x11Mask(flags, m_masks);
    QList<uint16_t> masks;
    for (const uint16_t locks :
        { uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), m_masks.numLock, uint16_t(XCB_MOD_MASK_LOCK | m_masks.numLock) }) {
        if (!masks.contains(mask | locks))
            masks << (mask | locks);
    }

    // Every grab is checked: a key that another client holds answers BadAccess, and then
    // nothing of this combination may stay held.
    QList<xcb_void_cookie_t> cookies;
    for (const uint8_t code : codes) {
        for (const uint16_t m : masks)
            cookies << xcb_grab_key_checked(m_connection, 0, m_root, m, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    m_grabbedCodes = codes;
    m_grabbedMasks = masks;
    m_modifierMask = mask;
    if (refused) {
        ungrabAll();
        return false;
    }
    return true;
}

void HotKeyX11::ungrabAll()
{
    for (const uint8_t code : std::as_const(m_grabbedCodes)) {
        for (const uint16_t m : std::as_const(m_grabbedMasks))
            xcb_ungrab_key(m_connection, code, m_root, m);
    }
    // A round trip: once this returns, the server has let the keys go, and another
    // program asking for them right now gets them.
    if (!m_grabbedCodes.isEmpty())
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    m_grabbedCodes.clear();
    m_grabbedMasks.clear();
}

void HotKeyX11::readModifierMasks()
{
    HotKeyCodes::X11Masks masks { 0, 0, 0 };
    xcb_get_modifier_mapping_reply_t* reply
        = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply) {
        m_masks = HotKeyCodes::X11Masks {};
        return;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // Mod1 … Mod5 are indices 3 … 7; Shift, Lock and Control are fixed.
    for (int modifier = 3; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == XCB_NO_SYMBOL)
                continue;
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_symbols, code, column);
                const uint16_t bit = uint16_t(1u << modifier);
                if ((keysym == XKB_KEY_Alt_L || keysym == XKB_KEY_Alt_R) && !masks.alt)
                    masks.alt = bit;
                else if ((keysym == XKB_KEY_Super_L || keysym == XKB_KEY_Super_R) && !masks.super)
                    masks.super = bit;
                else if (keysym == XKB_KEY_Num_Lock && !masks.numLock)
                    masks.numLock = bit;
            }
        }
    }
    std::free(reply);
    m_masks = masks;
}

void HotKeyX11::keymapChanged()
{
    m_keymapRefreshPending = false;
    ungrabAll();
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_connection);
    readModifierMasks();
    // The key may now sit on other key codes. A combination that was in force but can no
    // longer be held stays wanted and is tried again at the next change.
    if (m_wanted)
        grabWanted();
}

bool HotKeyX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;

    if (type == XCB_KEY_PRESS) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const uint16_t relevant = kRelevantFixed | m_masks.alt | m_masks.super;
        if (m_grabbedCodes.contains(key->detail) && (key->state & relevant) == m_modifierMask)
            QTimer::singleShot(0, this, [this] { emit pressed(); });
        // Qt must still see the press: it takes the event's time from it, and without
        // that a window shown in answer to the hot key may not be allowed to take focus.
        return false;
    }

    const bool keymapEvent = type == XCB_MAPPING_NOTIFY
        || (m_xkbEventBase && type == m_xkbEventBase
            && (event->pad0 == kXkbNewKeyboardNotify || event->pad0 == kXkbMapNotify));
    if (keymapEvent && !m_keymapRefreshPending) {
        // After Qt has taken in the new keymap itself; one refresh for a burst of events.
        m_keymapRefreshPending = true;
        QTimer::singleShot(0, this, [this] { keymapChanged(); });
    }
    return false;
}
