/*
 * Asks the X server about compositing, blur, the active window and its clock, and sets window
 * manager hints on the program's windows. Except for serverTime(), requests go over the connection
 * Qt owns, and each public function that needs it first checks that there is one, so on other
 * platforms they return a fallback value or do nothing. Names become atoms through atom(), and
 * properties shared with the window manager are read from the root window. Two native event
 * filters watch the events Qt receives and keep the last input time and the compositing state,
 * without consuming an event. Requests that only change something are buffered by xcb, so those
 * functions end with a flush.
 */
#include "platform/X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QRegion>
#include <QScopeGuard>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace X11Windows {

// The first use of a name waits for the server; later ones come from the cache. The cache is keyed
// by name alone and has no lock, so calls must stay with one server and one thread.
uint32_t atom(xcb_connection_t* c, const QByteArray& name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb replies are allocated with malloc and belong to the caller; free accepts the null of a
    // failed request.
    std::free(reply);
    // A failure is not kept, so the next call asks again.
    if (value != XCB_ATOM_NONE)
        cache.insert(name, value);
    return value;
}

namespace {

// Null before the application object exists and when Qt runs on another platform than X11. The
// connection stays Qt's and must not be closed here.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen number the display name asks for (":0.1" is screen 1).
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The search starts at the colon so that dots in a host name do not count: in "my.host:0.1"
    // the colon is at 7, the dot found at 9, and the screen is 1.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

// A screen number beyond the last stops at the last screen: asked for 3 on a server with two, the
// loop steps once and gives the second screen's root.
xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screenNumber(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}


// The list is read again on each call, so a window manager started or replaced meanwhile is seen.
// The limit of 4096 counts 32-bit units, that is atoms.
bool windowManagerSupports(xcb_connection_t* c, xcb_atom_t wanted)
{
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(c), supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    // A property that is not set comes back with format 0, so an absent list means not supported.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    std::free(reply);
    return found;
}

// Remembers the server time of the latest key or button event it sees, and returns false so that
// Qt still handles the event.
class UserTimeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client; without the mask those would match
        // no case.
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
            break;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            time = reinterpret_cast<const xcb_button_press_event_t*>(event)->time;
            break;
        default:
            break;
        }
        return false;
    }
    quint32 time = XCB_CURRENT_TIME;
};

// Holds null until trackUserInputTime() makes the filter, which is how the other functions tell
// whether tracking is on.
std::unique_ptr<UserTimeFilter>& userTimeFilter()
{
    static std::unique_ptr<UserTimeFilter> filter;
    return filter;
}

// Follows who owns the compositing manager's selection: asked once, then kept up to date by
// the XFixes events the server sends on each change of owner, so a show asks the server nothing.
class CompositingWatch : public QAbstractNativeEventFilter {
public:
    // False when the server cannot tell of changes (no XFixes): then ask every time.
    bool start(xcb_connection_t* c)
    {
        // This reply belongs to xcb's own cache and, unlike the others here, must not be freed.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!extension || !extension->present)
            return false;
        // XFixes expects a client to state its version before other requests. The answer itself is
        // not needed, only freed.
        std::free(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        // The server assigns extension event numbers at run time, so the filter compares with this
        // base.
        m_firstEvent = extension->first_event;
        // The same events Qt asks for on the root window for this selection (a second
        // selection by the same client replaces the first), asked before the owner is, so no
        // change falls between the two.
        xcb_xfixes_select_selection_input(c, rootWindow(c), selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        owned = isOwned(c, selection);
        qGuiApp->installNativeEventFilter(this);
        return true;
    }

    static bool isOwned(xcb_connection_t* c, xcb_atom_t selection)
    {
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool result = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return result;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // The window-destroyed and client-closed subtypes both mean the owner is gone, and so does
        // a new owner of none.
        if (notify->selection == selection)
            owned = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE;
        return false; // Qt follows it too
    }

    // Must be set before start(), which subscribes to this selection and asks for its owner.
    xcb_atom_t selection = XCB_ATOM_NONE;
    // Kept current only once start() has returned true.
    bool owned = false;

private:
    uint8_t m_firstEvent = 0;
};

} // namespace

bool isAvailable()
{
    return connection() != nullptr;
}

bool isCompositing()
{
    xcb_connection_t* c = connection();
    // Without X11 the answer is yes, so callers are not held back on other platforms.
    if (!c)
        return true;
    // Each screen has its own selection: "_NET_WM_CM_S0" for screen 0.
    const xcb_atom_t selection = atom(c, QByteArray("_NET_WM_CM_S") + QByteArray::number(screenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    // One watch for the life of the program (the connection lives as long).
    static CompositingWatch* watch = nullptr;
    // start() is tried once. If it fails, this stays false and each later call asks the server
    // instead.
    static bool watching = false;
    if (!watch) {
        watch = new CompositingWatch;
        watch->selection = selection;
        watching = watch->start(c);
    }
    return watching ? watch->owned : CompositingWatch::isOwned(c, selection);
}

bool canBlurBehind()
{
    xcb_connection_t* c = connection();
    if (!c || !isCompositing())
        return false;
    const xcb_atom_t blur = atom(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (blur == XCB_ATOM_NONE)
        return false;
    // Support is told by the presence of the property on the root window, so listing the names is
    // enough and no value is read.
    xcb_list_properties_reply_t* reply
        = xcb_list_properties_reply(c, xcb_list_properties(c, rootWindow(c)), nullptr);
    bool found = false;
    if (reply) {
        const xcb_atom_t* atoms = xcb_list_properties_atoms(reply);
        const int count = xcb_list_properties_atoms_length(reply);
        found = std::find(atoms, atoms + count, blur) != atoms + count;
    }
    std::free(reply);
    return found;
}

void setBlurBehind(QWindow* window, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t blur = atom(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (blur == XCB_ATOM_NONE)
        return;
    // An empty region takes the property off instead of storing a list without rectangles.
    if (region.isEmpty()) {
        xcb_delete_property(c, id, blur);
    } else {
        // The window's own pixels: Qt's logical ones times the scale it paints at.
        const qreal ratio = window->devicePixelRatio();
        QList<uint32_t> rectangles;
        for (const QRect& r : region) {
            // Edges are scaled and rounded, not widths, so neighbours still meet. QRect's right()
            // is the last pixel inside, hence the +1 and -1. At a scale of 1.5, pixels 0 to 2 end
            // at 4.5, rounded to 5, giving 0 to 4; a neighbour starting at 3 also begins at 5.
            const QRect device(QPoint(qRound(r.left() * ratio), qRound(r.top() * ratio)),
                QPoint(qRound((r.right() + 1) * ratio) - 1, qRound((r.bottom() + 1) * ratio) - 1));
            rectangles << uint32_t(device.x()) << uint32_t(device.y()) << uint32_t(device.width())
                       << uint32_t(device.height());
        }
        // The property is a flat list of x, y, width and height for each rectangle. xcb copies the
        // data during the call, so the list may go right after.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, blur, XCB_ATOM_CARDINAL, 32, uint32_t(rectangles.size()),
            rectangles.constData());
    }
    xcb_flush(c);
}

// Must run before the window is shown: it replaces the whole state list, and once a window is
// mapped its states are the window manager's to change.
void setFloatingStates(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    // The window is withdrawn, so it has no states the window manager gave it; Qt adds its
    // own to these when it maps the window.
    QList<xcb_atom_t> states;
    for (const char* name : { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY" }) {
        const xcb_atom_t wanted = atom(c, name);
        if (wanted != XCB_ATOM_NONE)
            states << wanted;
    }
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, uint32_t(states.size()), states.constData());
    // Window managers that go by the desktop number rather than the sticky state.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

// True means that the request was sent, not that the window became active; the window manager
// decides that.
bool activate(QWindow* window, quint32 timestamp)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE || !windowManagerSupports(c, active))
        return false;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = active;
    // Source 2: the request comes straight from the person (a key or a click), which window
    // managers with focus-stealing prevention honour.
    message.data.data32[0] = 2;
    // Lets the window manager compare the request with the latest input it knows of.
    message.data.data32[1] = timestamp;
    message.data.data32[2] = XCB_WINDOW_NONE;
    // Sent to the root window with these masks, since the window manager is the client that
    // listens there for such requests.
    xcb_send_event(c, 0, rootWindow(c),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

// None means that it cannot be known: no X11, or a window manager that does not offer the
// property. XCB_WINDOW_NONE means that it is known and no window is active.
std::optional<quint32> activeWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE || !windowManagerSupports(c, active))
        return std::nullopt;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<quint32> window;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    else if (reply)
        window = XCB_WINDOW_NONE;
    std::free(reply);
    return window;
}

quint32 serverTime()
{
    if (!isAvailable())
        return XCB_CURRENT_TIME;
    // A connection of its own, because waiting for an event on Qt's would take events meant for
    // Qt.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so the
    // guard comes before the error check.
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return XCB_CURRENT_TIME;
    const xcb_window_t window = xcb_generate_id(c);
    // Without this mask the server would not report the change below, and the loop would have
    // nothing to wait for.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, rootWindow(c), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Appending nothing changes nothing, yet the server reports it, with its time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    quint32 time = XCB_CURRENT_TIME;
    // Blocks until an event comes. Null means the connection broke, and the time then stays
    // XCB_CURRENT_TIME. Other events are freed and passed over.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (found)
            time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_destroy_window(c, window);
    return time;
}

quint32 startupTime(const QByteArray& startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return XCB_CURRENT_TIME;
    bool ok = false;
    // The number follows the five characters of "_TIME": in "files-7_TIME4500" the mark is at 7
    // and the digits start at 12, giving 4500. Anything that is not a 32-bit number gives
    // XCB_CURRENT_TIME.
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : XCB_CURRENT_TIME;
}

void trackUserInputTime()
{
    // Further calls do nothing, so a single filter is installed. Called before the application
    // object exists, it starts no tracking and has to be called again.
    if (!qGuiApp || userTimeFilter() || !isAvailable())
        return;
    userTimeFilter() = std::make_unique<UserTimeFilter>();
    qGuiApp->installNativeEventFilter(userTimeFilter().get());
}

quint32 lastUserInputTime()
{
    // XCB_CURRENT_TIME also stands for no input seen yet.
    return userTimeFilter() ? userTimeFilter()->time : XCB_CURRENT_TIME;
}

} // namespace X11Windows
