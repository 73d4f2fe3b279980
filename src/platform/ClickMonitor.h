#pragma once

#include <QObject>

class QSocketNotifier;
struct xcb_connection_t;

// Notices mouse-button presses in other programs while it runs: X11 raw button events
// (XInput 2.2) selected on the root window through a connection of its own. It never
// grabs the pointer, so every click still reaches the program it was meant for; it keeps
// no positions; and while stopped it selects nothing (the connection stays open, so that a
// start costs no round trip to the X server). A press counts when it
// is a left, right, middle or extra button (not a scroll) and the pointer is over none of
// this program's visible windows (the tray icon, a window inside the tray's, among them).
// Does nothing off X11 or without XInput 2.2. GUI thread.
class ClickMonitor : public QObject {
    Q_OBJECT
public:
    explicit ClickMonitor(QObject* parent = nullptr);
    ~ClickMonitor() override;

    // Opens the connection ahead of the first start (selecting nothing), so that no start
    // waits for the X server. False where presses cannot be watched.
    bool prepare() { return connectToServer(); }
    // True when presses are now being watched.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void pressedElsewhere();

private:
    bool connectToServer();
    void select(uint32_t mask);
    void disconnectFromServer();
    void readEvents();
    static bool isOverOwnWindow();

    bool m_running = false;
    bool m_unusable = false;
    uint32_t m_root = 0;
    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    uint8_t m_xinputOpcode = 0;
};
