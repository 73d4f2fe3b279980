#include "platform/DragWatcher.h"

#include "platform/Logging.h"
#include "platform/X11Windows.h"

#include <QCursor>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr uint16_t kButtonsMask = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3
    | XCB_KEY_BUT_MASK_BUTTON_4 | XCB_KEY_BUT_MASK_BUTTON_5;

// The URIs of a text/uri-list: one a line, "#" lines are comments.
QList<QUrl> parseURIList(const QByteArray& list)
{
    QList<QUrl> uris;
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray uri = line.trimmed();
        if (uri.isEmpty() || uri.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(uri);
        if (url.isValid())
            uris.append(url);
    }
    return uris;
}

} // namespace

DragWatcher::DragWatcher(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
{
}

DragWatcher::~DragWatcher()
{
    m_pointerTask.cancel();
    disconnectFromServer();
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

    // An unmapped window of our own, where the source puts its answer; a long answer comes in
    // pieces, each announced by a change of the property.
    m_window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_xfixes_select_selection_input(c, m_window, m_selectionAtom,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    m_connection = c;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DragWatcher::readEvents);
    return true;
}

void DragWatcher::disconnectFromServer()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

template <typename Event> void DragWatcher::handle(const Event& received)
{
    const xcb_generic_event_t* event = &received;
    const uint8_t type = event->response_type & 0x7f;
    if (type == m_firstXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE)
            beginDrag(notify->selection_timestamp);
        else {
            qCDebug(lcApp, "The drag is over: its source let go of the selection");
            endDrag();
            forgetDrag();
        }
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto* answer = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // An answer to the question about an earlier drag is no answer for this one.
        if (m_drag && !m_answered && !m_pieces && answer->requestor == m_window
            && answer->selection == m_selectionAtom && answer->time == m_askedAt) {
            // No property: the source has no URI list to give.
            if (answer->property == XCB_ATOM_NONE)
                finishAnswer(std::nullopt);
            else
                readAnswer(answer->property);
        }
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (m_pieces && change->window == m_window && change->atom == m_answerAtom
            && change->state == XCB_PROPERTY_NEW_VALUE)
            readChunk();
    }
}

void DragWatcher::readEvents()
{
    while (m_connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event)
            break;
        handle(*event);
        std::free(event);
    }
    if (m_connection && xcb_connection_has_error(m_connection)) {
        endDrag();
        forgetDrag();
        disconnectFromServer();
    }
}

void DragWatcher::beginDrag(uint32_t timestamp)
{
    // A new owner while a drag was under way: a new drag (the last one's end went unseen).
    const bool wasDragging = m_dragging;
    qCDebug(lcApp, "A drag began (%u)", timestamp);
    forgetDrag();
    ++m_drag;
    m_dragging = true;
    askForURIs(timestamp);
    if (!wasDragging)
        emit dragStarted();
    // The button may already be up (a source that sets the selection late): seen at once.
    readPointer();
}

void DragWatcher::endDrag()
{
    m_pointerTask.cancel();
    if (!m_dragging)
        return;
    m_dragging = false;
    m_inAreaSince.reset();
    m_restedThisStay = false;
}

void DragWatcher::forgetDrag()
{
    m_askedAt = 0;
    m_carries = Carries::unknown;
    m_answered = false;
    m_uris.clear();
    m_pieces.reset();
    m_inAreaSince.reset();
    m_restedThisStay = false;
}

void DragWatcher::catchUp()
{
    if (!m_connection)
        return;
    // Every event the server made before this reply comes before it.
    std::free(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selectionAtom), nullptr));
    readEvents();
}

bool DragWatcher::waitForAnswer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    readEvents();
    while (m_connection && m_drag && !m_answered) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ::poll(&descriptor, 1, int(left.count()));
        readEvents();
    }
    return m_answered;
}

void DragWatcher::askForURIs(uint32_t timestamp)
{
    // The question a drop target asks before the drop, as any source must answer it during the
    // drag; the answer comes as an event. A type list (XdndTypeList) is no sure answer: sources
    // that offer three types or fewer need not set it, and an old one stays on their window.
    m_askedAt = timestamp;
    xcb_delete_property(m_connection, m_window, m_answerAtom);
    xcb_convert_selection(m_connection, m_window, m_selectionAtom, m_uriListAtom, m_answerAtom, timestamp);
    xcb_flush(m_connection);
}

std::optional<QByteArray> DragWatcher::takeProperty(uint32_t property, bool* incremental)
{
    // Read whole, then deleted: a source that sends its list in pieces (INCR) starts, and
    // sends each next piece, once the property is gone.
    QByteArray bytes;
    uint32_t offset = 0;
    bool complete = false;
    for (;;) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 65536), nullptr);
        if (!reply)
            break;
        if (reply->type == m_incrAtom && incremental) {
            *incremental = true;
            std::free(reply);
            break;
        }
        if (reply->format != 8) {
            std::free(reply);
            break;
        }
        const int length = xcb_get_property_value_length(reply);
        bytes.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        offset += uint32_t(length) / 4;
        const bool more = reply->bytes_after > 0;
        std::free(reply);
        if (!more) {
            complete = true;
            break;
        }
    }
    xcb_delete_property(m_connection, m_window, property);
    xcb_flush(m_connection);
    return complete ? std::optional(bytes) : std::nullopt;
}

void DragWatcher::readAnswer(uint32_t property)
{
    bool incremental = false;
    const std::optional<QByteArray> list = takeProperty(property, &incremental);
    if (incremental)
        m_pieces = QByteArray();
    else
        finishAnswer(list);
}

void DragWatcher::readChunk()
{
    const std::optional<QByteArray> piece = takeProperty(m_answerAtom);
    if (!piece) {
        m_pieces.reset();
        finishAnswer(std::nullopt);
        return;
    }
    m_pieces->append(*piece);
    // An empty piece ends the list.
    if (piece->isEmpty())
        finishAnswer(*std::exchange(m_pieces, std::nullopt));
}

void DragWatcher::finishAnswer(std::optional<QByteArray> list)
{
    m_answered = true;
    m_uris = list ? parseURIList(*list) : QList<QUrl>();
    m_carries = Carries::other;
    for (const QUrl& uri : std::as_const(m_uris)) {
        if (uri.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            m_carries = Carries::files;
            break;
        }
    }
    qCDebug(lcApp, "The drag carries %s", m_carries == Carries::files ? "files" : "no files");
    emit answered();
}

void DragWatcher::lookAtPointer()
{
    m_pointerTask = m_scheduler->after(pointerInterval, this, [this] { readPointer(); });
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
    lookAtPointer();
    // Qt's reading of the same pointer, in the logical coordinates the rest area is given in.
    const QPoint pointer = QCursor::pos();
    const std::optional<QRect> area = m_restArea ? m_restArea() : std::nullopt;
    if (!area || !area->contains(pointer)) {
        m_inAreaSince.reset();
        m_restedThisStay = false;
        return;
    }
    const Scheduler::TimePoint now = m_scheduler->now();
    if (!m_inAreaSince)
        m_inAreaSince = now;
    if (m_restedThisStay || now - *m_inAreaSince < restTime || m_carries == Carries::other)
        return;
    m_restedThisStay = true;
    qCDebug(lcApp, "A drag rested on the tray icon");
    emit rested();
}
