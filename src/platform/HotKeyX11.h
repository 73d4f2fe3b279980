#pragma once

#include "platform/HotKeyBackend.h"
#include "platform/HotKeyCodes.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols;

// The hot key as a passive key grab on the X root window: one grab per key code that
// types the key's keysym and per state of CapsLock and NumLock, so the key fires
// whatever the lock keys say. Each grab is checked at once, so a combination another
// client holds is refused at once. When the keymap changes the grabs are made again.
class HotKeyX11 : public HotKeyBackend, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // None when the program does not run on X11.
    static std::unique_ptr<HotKeyX11> create();
    ~HotKeyX11() override;

    bool grab(quint32 keyCode, quint64 modifiers) override;
    void release() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    HotKeyX11(xcb_connection_t* connection, uint32_t root);
    bool grabWanted();
    void ungrabAll();
    void readModifierMasks();
    void keymapChanged();

    struct Wanted {
        uint32_t keysym;
        quint64 modifiers;
    };

    xcb_connection_t* m_connection;
    uint32_t m_root;
    _XCBKeySymbols* m_symbols = nullptr;
    HotKeyCodes::X11Masks m_masks;
    uint8_t m_xkbEventBase = 0;
    bool m_keymapRefreshPending = false;

    std::optional<Wanted> m_wanted;
    QList<uint8_t> m_grabbedCodes;
    QList<uint16_t> m_grabbedMasks;
    uint16_t m_modifierMask = 0;
};
