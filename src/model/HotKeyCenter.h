#pragma once

#include "model/KeyCombo.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class HotKeyBackend;

// The one system-wide hot key of the program and what a press of it runs. One object for
// the whole process (shared()), made at first use and never destroyed; GUI thread only.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    // Made at first use, which must come after the application object: the backend is
    // chosen from the platform the application runs on.
    static HotKeyCenter& shared();

    // A centre on the given backend (tests choose the X11 one explicitly).
    explicit HotKeyCenter(std::unique_ptr<HotKeyBackend> backend, QObject* parent = nullptr);
    ~HotKeyCenter() override;

    // Releases the hot key in force, keeps `action` as what a press runs, and registers
    // `combo`. True when the combination is in force, or when none was asked for; false
    // when the desktop refused it: then no hot key is registered (the action stays).
    bool registerHotKey(const std::optional<KeyCombo>& combo, std::function<void()> action);
    // Releases the hot key in force; the action stays.
    void unregister();

    // Whether the desktop offers any way to hold a global key; without one every
    // registration is refused.
    bool canHoldKeys() const;

    // The combination in force, if any.
    const std::optional<KeyCombo>& registered() const { return m_registered; }

    // While suspended (the shortcut recorder is recording) presses are ignored. The key
    // is also let go meanwhile, so that the recorder itself can receive the combination;
    // it is held again when the suspension ends.
    bool isSuspended() const { return m_isSuspended; }
    void setSuspended(bool suspended);

signals:
    // The combination in force was given up by the desktop after it had been accepted,
    // or could not be held again after a suspension.
    void registrationLost();

private:
    void handleHotKeyEvent();

    std::unique_ptr<HotKeyBackend> m_backend;
    std::optional<KeyCombo> m_registered;
    std::function<void()> m_action;
    bool m_isSuspended = false;
};
