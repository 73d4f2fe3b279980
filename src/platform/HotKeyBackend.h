#pragma once

#include <QObject>
#include <memory>

// The desktop's side of the global hot key: one key combination held system-wide at a
// time, given as the stored key code and modifier flags (platform/HotKeyCodes.h).
// On X11 the key is grabbed on the root window; on Wayland the GlobalShortcuts portal
// binds it where the desktop offers the portal; elsewhere every combination is refused.
// GUI thread only.
class HotKeyBackend : public QObject {
    Q_OBJECT
public:
    // The backend for this session: the portal on a Wayland session that offers it
    // (none otherwise: a grab through XWayland only fires while one of our windows has
    // focus), the X11 grab when the program runs on X11, otherwise none.
    static std::unique_ptr<HotKeyBackend> create();
    // The X11 grab; none when the program does not run on X11.
    static std::unique_ptr<HotKeyBackend> createX11();
    // Refuses every combination.
    static std::unique_ptr<HotKeyBackend> createNone();

    using QObject::QObject;
    ~HotKeyBackend() override = default;

    // Releases what was held, then holds this combination. True when it is in force;
    // false when the desktop refused it (another program holds it, the keyboard has no
    // such key, or there is no way to hold a global key here); nothing is held then.
    virtual bool grab(quint32 keyCode, quint64 modifiers) = 0;
    virtual void release() = 0;
    // Whether this desktop offers any way to hold a global key (false: every grab is
    // refused, whatever the combination).
    virtual bool holdsKeys() const { return true; }

signals:
    // The held combination was pressed. Delivered from the event loop, never from
    // inside the platform's event handling.
    void pressed();
    // A combination that grab() accepted is no longer held: the desktop refused it later
    // (the portal may ask the person first).
    void revoked();
};
