#include "platform/DragWatcher.h"

#include "platform/Logging.h"
#include "platform/X11Windows.h"

#include <QCursor>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdlib>

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr uint16_t kButtonsMask = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3
    | XCB_KEY_BUT_MASK_BUTTON_4 | XCB_KEY_BUT_MASK_BUTTON_5;

} // namespace

DragWatcher::DragWatcher(QObject* parent)
    : QObject(parent)
{
    m_pointerTimer.setInterval(pointerIntervalMs);
    connect(&m_pointerTimer, &QTimer::timeout, this, &DragWatcher::readPointer);
}

DragWatcher::~DragWatcher()
{
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool DragWatcher::start()
{
    if (m_connection)
        return true;
    if (!X11Windows::isAvailable())
        return false;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present) {
        qCInfo(lcApp, "XFixes is missing: a drag resting on the tray icon does not open the panel");
        xcb_disconnect(c);
        return false;
    }
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    m_firstXfixesEvent = extension->first_event;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screen; i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_selectionAtom = X11Windows::atom(c, "XdndSelection");
    m_uriListAtom = X11Windows::atom(c, "text/uri-list");
    m_incrAtom = X11Windows::atom(c, "INCR");
    m_answerAtom = X11Windows::atom(c, "_CUBBYHOLD_DRAGGED_URIS");

    // An unmapped window of our own, where the source puts its answer.
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, m_window, m_selectionAtom,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    m_connection = c;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DragWatcher::readEvents);
    return true;
}

void DragWatcher::readEvents()
{
    while (m_connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event)
            break;
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_firstXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE)
                beginDrag(notify->selection_timestamp);
            else {
                qCDebug(lcApp, "The drag is over: its source let go of the selection");
                endDrag();
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* answer = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (m_dragging && answer->requestor == m_window && answer->selection == m_selectionAtom) {
                // No property: the source has no URI list to give.
                m_carries = answer->property == XCB_ATOM_NONE ? Carries::other : readAnswer(answer->property);
                qCDebug(lcApp, "The drag carries %s", m_carries == Carries::files ? "files" : "no files");
            }
        }
        std::free(event);
    }
    if (m_connection && xcb_connection_has_error(m_connection)) {
        endDrag();
        delete m_notifier;
        m_notifier = nullptr;
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

void DragWatcher::beginDrag(uint32_t timestamp)
{
    // A new owner while a drag was under way: a new drag (the last one's end went unseen).
    const bool wasDragging = m_dragging;
    qCDebug(lcApp, "A drag began (%u)", timestamp);
    m_dragging = true;
    m_carries = Carries::unknown;
    m_inAreaSince.reset();
    m_restedThisStay = false;
    askForURIs(timestamp);
    m_pointerTimer.start();
    if (!wasDragging)
        emit dragStarted();
    // The button may already be up (a source that sets the selection late): seen at once.
    readPointer();
}

void DragWatcher::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_pointerTimer.stop();
    m_inAreaSince.reset();
    m_restedThisStay = false;
    emit dragEnded();
}

void DragWatcher::askForURIs(uint32_t timestamp)
{
    // The question a drop target asks before the drop, as any source must answer it during the
    // drag; the answer comes as an event. A type list (XdndTypeList) is no sure answer: sources
    // that offer three types or fewer need not set it, and an old one stays on their window.
    xcb_delete_property(m_connection, m_window, m_answerAtom);
    xcb_convert_selection(m_connection, m_window, m_selectionAtom, m_uriListAtom, m_answerAtom, timestamp);
    xcb_flush(m_connection);
}

DragWatcher::Carries DragWatcher::readAnswer(uint32_t property)
{
    // The first 64 KiB tell enough; the property goes with the reading.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384), nullptr);
    Carries carries = Carries::unknown;
    if (reply && reply->type != m_incrAtom && reply->format == 8) {
        const QByteArray list(static_cast<const char*>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        carries = Carries::other;
        for (const QByteArray& line : list.split('\n')) {
            if (line.trimmed().toLower().startsWith("file:")) {
                carries = Carries::files;
                break;
            }
        }
    }
    // A list too long for one answer (INCR) is taken as files, unread.
    if (reply && reply->type == m_incrAtom)
        carries = Carries::files;
    std::free(reply);
    xcb_flush(m_connection);
    return carries;
}

void DragWatcher::readPointer()
{
    if (!m_connection || !m_dragging)
        return;
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const bool held = reply && (reply->mask & kButtonsMask);
    std::free(reply);
    if (!held) {
        qCDebug(lcApp, "The drag is over: no button is held");
        endDrag();
        return;
    }
    // Qt's reading of the same pointer, in the logical coordinates the rest area is given in.
    const QPoint pointer = QCursor::pos();
    const std::optional<QRect> area = m_restArea ? m_restArea() : std::nullopt;
    if (!area || !area->contains(pointer)) {
        m_inAreaSince.reset();
        m_restedThisStay = false;
        return;
    }
    const qint64 now = nowMs();
    if (!m_inAreaSince)
        m_inAreaSince = now;
    if (m_restedThisStay || now - *m_inAreaSince < restMs || m_carries == Carries::other)
        return;
    m_restedThisStay = true;
    qCDebug(lcApp, "A drag rested on the tray icon");
    emit rested();
}
