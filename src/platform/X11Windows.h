#pragma once

#include <QtGlobal>
#include <optional>

class QByteArray;
class QRegion;
class QWindow;
struct xcb_connection_t;

// What the panel asks of the X11 window manager and the X server, beyond what Qt offers.
// Every function does nothing (or answers the neutral value) when the program does not
// run on X11. GUI thread only.
namespace X11Windows {

bool isAvailable();

// The atom of `name` on the X server of `connection` (atoms are the server's, so any
// connection of ours will do); none when the server does not answer.
uint32_t atom(xcb_connection_t* connection, const QByteArray& name);

// Whether a compositing manager runs on our screen (it owns _NET_WM_CM_S<n>): only then do
// translucent pixels blend with what lies behind. Off X11 the answer is true: Wayland
// compositors always blend.
bool isCompositing();

// Whether the compositing manager blurs what lies behind a window that asks for it: KWin
// announces _KDE_NET_WM_BLUR_BEHIND_REGION on the root window while its blur runs. False
// without a compositing manager and off X11.
bool canBlurBehind();

// Asks the compositing manager to blur what lies behind `region` of the window, in the
// window's logical pixels (_KDE_NET_WM_BLUR_BEHIND_REGION); an empty region withdraws the
// request. Compositing managers without a blur ignore it.
void setBlurBehind(QWindow* window, const QRegion& region);

// Marks a window that is not mapped as one that stays out of task bars and pagers and
// shows on every workspace (sticky, on desktop 0xFFFFFFFF), so that switching workspace
// never takes it away. Window managers drop these when the window is unmapped, so this is
// done before every map (never on a mapped window: the window manager owns its state then).
void setFloatingStates(QWindow* window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW) as a direct
// request of the person, carrying `timestamp`, the time of the input that asked for it,
// so that focus-stealing prevention lets the keyboard go to it. False when the window
// manager offers no such request (then only Qt's own activation applies).
bool activate(QWindow* window, quint32 timestamp);

// The window the window manager says has the keyboard (_NET_ACTIVE_WINDOW on the root
// window; 0 for none); nothing when it keeps no such word. Under XWayland this is the
// compositor's word, which the X server's focus need not match: a window of ours may hold
// the X focus while a native Wayland window has the keyboard.
std::optional<quint32> activeWindow();

// The X server's time now, read from the server (a property change on a window of a
// connection of its own, whose event carries the time); 0 (the current time) when there is
// no X server. For a request of the person that came through no input of ours (the program
// started again): window managers weigh a request by its time against the last input of
// the window that has the keyboard.
quint32 serverTime();

// The launcher's time in an X11 startup id ("…_TIME<time>"), the time of the person's action
// that started the program; 0 when the id carries none.
quint32 startupTime(const QByteArray& startupId);

// The X server time of the last key or button press (or release) the program received,
// global hot keys and tray clicks included; 0 (the current time) before any.
// trackUserInputTime() installs the watch; it is cheap and stays for the whole run.
void trackUserInputTime();
quint32 lastUserInputTime();

} // namespace X11Windows
