/*
 * Watches for mouse presses outside the program's own windows by listening to the X server on a
 * second connection. start() opens that connection if need be and asks for raw button presses; the
 * socket notifier then calls readEvents(), which drains the queue and emits pressedElsewhere() at
 * most once per batch. stop() only withdraws the request. A non-null m_connection means that the
 * opcode, the root window and the notifier are set too.
 */
#include "platform/ClickMonitor.h"

#include "platform/Logging.h"
#include "platform/X11Windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// Buttons 4 to 7 are the wheel's steps, not presses.
bool isPressButton(uint32_t button)
{
    return button == 1 || button == 2 || button == 3 || button >= 8;
}

} // namespace

ClickMonitor::ClickMonitor(QObject* parent)
    : QObject(parent)
{
}

ClickMonitor::~ClickMonitor()
{
    disconnectFromServer();
}

bool ClickMonitor::start()
{
    if (m_running)
        return true;
    if (!connectToServer())
        return false;
    select(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    m_running = true;
    return true;
}

void ClickMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    select(0);
}

// Leaves m_connection null on failure, so a later start() tries again, except once XInput 2.2 was
// found missing: m_unusable then refuses at once.
bool ClickMonitor::connectToServer()
{
    if (m_connection)
        return true;
    if (m_unusable || !X11Windows::isAvailable())
        return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    // This reply belongs to libxcb's cache for the connection and must not be freed, while the
    // version reply below is the caller's to free.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    bool usable = extension && extension->present;
    if (usable) {
        xcb_input_xi_query_version_reply_t* version
            = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
        usable = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
        std::free(version);
    }
    if (!usable) {
        qCInfo(lcPanel) << "XInput 2.2 is missing: clicks in other programs are not noticed";
        m_unusable = true;
        xcb_disconnect(c);
        return false;
    }
    m_xinputOpcode = extension->major_opcode;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    m_connection = c;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClickMonitor::readEvents);
    return true;
}

void ClickMonitor::select(uint32_t mask)
{
    if (!m_connection)
        return;
    // The request is a head followed directly in memory by its mask words; the 1 in the head says
    // that one 32-bit word follows. A mask of 0 ends the selection.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection { { XCB_INPUT_DEVICE_ALL_MASTER, 1 }, mask };
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
    // xcb buffers requests, so without the flush the change could sit unsent.
    xcb_flush(m_connection);
}

void ClickMonitor::disconnectFromServer()
{
    m_running = false;
    // The notifier watches the connection's descriptor, so it goes before the connection is
    // closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void ClickMonitor::readEvents()
{
    bool pressed = false;
    // One wake-up can bring several events into xcb's queue, and the notifier does not fire again
    // for those already read from the socket, so the queue is emptied.
    while (m_connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == m_xinputOpcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                pressed = pressed || isPressButton(raw->detail);
            }
        }
        std::free(event);
    }
    // A broken connection also makes the poll return null, so the error is checked after the loop.
    // Dropping the connection lets a later start() open a new one.
    if (m_connection && xcb_connection_has_error(m_connection)) {
        disconnectFromServer();
        return;
    }
    // Presses still queued from before a stop do not count.
    if (pressed && m_running && !isOverOwnWindow())
        emit pressedElsewhere();
}

bool ClickMonitor::isOverOwnWindow()
{
    // Where the pointer is now; used for this test only and not kept.
    const QPoint pointer = QCursor::pos();
    const auto topLevels = QGuiApplication::topLevelWindows();
    for (const QWindow* window : topLevels) {
        if (window->isVisible() && window->frameGeometry().contains(pointer))
            return true;
    }
    // A window embedded in another program's (the tray icon, inside the tray) is no top-level
    // window for Qt, and its frame is the tray's: it counts by its own place on screen, which
    // only the X server knows.
    const auto windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
        if (window->parent() || !window->isVisible() || topLevels.contains(window))
            continue;
        if (QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(pointer))
            return true;
    }
    return false;
}
