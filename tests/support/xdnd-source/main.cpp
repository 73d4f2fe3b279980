// Another X client that drags files onto whatever window lies at a point of the screen with
// the XDND protocol (version 5), as a file manager would, and reports how the drop went; or
// that behaves as sources do that should not: one that never answers, one that goes without
// a word.
//
//   xdnd_source [options] <x> <y> <item>…
//   xdnd_source --hold [options] <item>…
//
// Sources find their target in one of two ways, and so can this one: by default the deepest
// window at the point that announces XdndAware; with --toplevel the top-level client window
// at the point (the one with WM_STATE), and only if that one announces XdndAware, as GTK's
// file managers do.
//
// It owns XdndSelection and answers requests for text/uri-list, sends Enter and a few
// Position messages, and drops once the target accepts. Exit status: 0 the target took
// the drop, 2 it refused the drop or never finished, 3 it never accepted, 4 no XDND window
// at the point, 1 bad use or no X server.
//
// Options:
//   --uris        the items are URIs as they stand (http://…), not paths
//   --silent      never answers a request for the data: the requester waits in vain
//   --incr N      hands the list over in pieces of N bytes (the INCR protocol)
//   --hover MS    goes on moving over the target for MS milliseconds before it drops
//                 (with --silent, without waiting long for the target's status)
//   --vanish      after its positions, exits without a Leave or a Drop, as a source that
//                 crashed (exit status 0)
//   --hold        no target: takes the selection, prints "ready", and serves (or, with
//                 --silent, ignores) requests until its standard input closes

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kVersion = 5;

xcb_connection_t* connection = nullptr;
xcb_window_t root = 0;
xcb_window_t source = 0;
std::string uriList;
bool silent = false;
size_t pieceSize = 0;

// A list being handed over in pieces: to whom, into which property, and how far.
struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    size_t sent = 0;
    bool done = false;
};
std::vector<Transfer> transfers;

struct Atoms {
    xcb_atom_t aware, selection, enter, position, status, leave, drop, finished, actionCopy, typeList, uriList,
        targets, atomType, timestampProbe, wmState, incr;
} atoms;

xcb_atom_t intern(const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The XDND version a window announces, 0 when it takes no drops.
uint32_t awareVersion(xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.aware, XCB_ATOM_ATOM, 0, 1), nullptr);
    uint32_t version = 0;
    if (reply && reply->type == XCB_ATOM_ATOM && xcb_get_property_value_length(reply) >= 4)
        version = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return version;
}

bool isClientWindow(xcb_window_t window)
{
    xcb_get_property_reply_t* state = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool isClient = state && state->type != XCB_ATOM_NONE;
    free(state);
    return isClient;
}

// The window at the root point that takes the drop, walking down from the window manager's
// frames: the deepest that announces XdndAware; or with `topLevel`, the top-level client
// window there (the first with WM_STATE), if it announces XdndAware.
xcb_window_t targetAt(int16_t x, int16_t y, bool topLevel)
{
    xcb_window_t window = root;
    xcb_window_t found = 0;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, root, window, x, y), nullptr);
        const xcb_window_t child = reply ? reply->child : 0;
        free(reply);
        if (!child)
            break;
        window = child;
        if (topLevel && isClientWindow(window))
            return awareVersion(window) >= 3 ? window : 0;
        if (!topLevel && awareVersion(window) >= 3)
            found = window;
    }
    return found;
}

void sendMessage(xcb_window_t target, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    event.data.data32[4] = d4;
    xcb_send_event(connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Hands the dragged files to whoever asks for them (unless silent).
void answerSelectionRequest(const xcb_selection_request_event_t* request)
{
    if (silent)
        return;
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = XCB_ATOM_NONE;
    const xcb_atom_t property = request->property ? request->property : request->target;
    if (request->target == atoms.uriList && pieceSize > 0) {
        // Pieces: the size first, then a piece each time the requestor deletes the property.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t size = uint32_t(uriList.size());
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms.incr, 32, 1, &size);
        transfers.push_back({ request->requestor, property, 0, false });
        notify.property = property;
    } else if (request->target == atoms.uriList) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms.uriList, 8,
            uint32_t(uriList.size()), uriList.data());
        notify.property = property;
    } else if (request->target == atoms.targets) {
        const xcb_atom_t offered[] = { atoms.targets, atoms.uriList };
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms.atomType, 32, 2, offered);
        notify.property = property;
    }
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

// The next piece of a list handed over in pieces, once the requestor took the last one.
void sendNextPiece(const xcb_property_notify_event_t* change)
{
    if (change->state != XCB_PROPERTY_DELETE)
        return;
    for (Transfer& transfer : transfers) {
        if (transfer.done || transfer.requestor != change->window || transfer.property != change->atom)
            continue;
        const size_t length = std::min(pieceSize, uriList.size() - transfer.sent);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, atoms.uriList,
            8, uint32_t(length), uriList.data() + transfer.sent);
        transfer.sent += length;
        // The empty piece ends it.
        transfer.done = length == 0;
        xcb_flush(connection);
    }
}

// What the source does with an event that is no message of the drag.
void serve(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        answerSelectionRequest(reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        sendNextPiece(reinterpret_cast<const xcb_property_notify_event_t*>(event));
        break;
    default: break;
    }
}

// Serves selection requests until a client message of `type` arrives, or the time is up.
bool waitForMessage(xcb_atom_t type, std::chrono::milliseconds timeout, xcb_client_message_event_t* out)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(connection), &free);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
            if (message->type == type) {
                *out = *message;
                return true;
            }
        } else
            serve(event.get());
    }
    return false;
}

// The server's time now: a property change on our window comes back with it.
xcb_timestamp_t serverTime()
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, source, atoms.timestampProbe, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_wait_for_event(connection), &free);
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
}

std::string fileUri(const char* path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : std::string(path)) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            uri += char(c);
        else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace

// Serves requests until standard input closes (--hold).
int hold()
{
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        while (std::unique_ptr<xcb_generic_event_t, decltype(&free)> event { xcb_poll_for_event(connection), &free })
            serve(event.get());
        if (xcb_connection_has_error(connection))
            return 1;
        pollfd watched[] = { { xcb_get_file_descriptor(connection), POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };
        ::poll(watched, 2, -1);
        if (watched[1].revents) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    xcb_disconnect(connection);
    return 0;
}

int main(int argc, char* argv[])
{
    bool topLevel = false, uris = false, vanish = false, holding = false;
    int hoverMs = 0;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        const std::string option = argv[first];
        if (option == "--toplevel")
            topLevel = true;
        else if (option == "--uris")
            uris = true;
        else if (option == "--silent")
            silent = true;
        else if (option == "--vanish")
            vanish = true;
        else if (option == "--hold")
            holding = true;
        else if (option == "--hover" && first + 1 < argc)
            hoverMs = std::atoi(argv[++first]);
        else if (option == "--incr" && first + 1 < argc)
            pieceSize = size_t(std::max(1, std::atoi(argv[++first])));
        else {
            std::fprintf(stderr, "xdnd_source: unknown option %s\n", argv[first]);
            return 1;
        }
    }
    const int itemsFrom = holding ? first : first + 2;
    if (itemsFrom >= argc) {
        std::fprintf(stderr, "usage: xdnd_source [options] <x> <y> <item>…, or --hold [options] <item>…\n");
        return 1;
    }
    const auto x = holding ? int16_t(0) : int16_t(std::atoi(argv[first]));
    const auto y = holding ? int16_t(0) : int16_t(std::atoi(argv[first + 1]));
    for (int i = itemsFrom; i < argc; ++i)
        uriList += (uris ? std::string(argv[i]) : fileUri(argv[i])) + "\r\n";

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "xdnd_source: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;

    atoms = { intern("XdndAware"), intern("XdndSelection"), intern("XdndEnter"), intern("XdndPosition"),
        intern("XdndStatus"), intern("XdndLeave"), intern("XdndDrop"), intern("XdndFinished"),
        intern("XdndActionCopy"), intern("XdndTypeList"), intern("text/uri-list"), intern("TARGETS"), XCB_ATOM_ATOM,
        intern("_XDND_SOURCE_TIME"), intern("WM_STATE"), intern("INCR") };

    // An unmapped window of our own: it owns the selection and receives the answers.
    source = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, root, -10, -10, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t types[] = { atoms.uriList };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, source, atoms.typeList, XCB_ATOM_ATOM, 32, 1, types);
    const xcb_timestamp_t time = serverTime();
    xcb_set_selection_owner(connection, source, atoms.selection, time);
    xcb_flush(connection);
    if (holding)
        return hold();

    const xcb_window_t target = targetAt(x, y, topLevel);
    if (!target) {
        std::fprintf(stderr, "xdnd_source: no window takes drops at %d,%d\n", x, y);
        return 4;
    }
    const uint32_t version = std::min(kVersion, awareVersion(target));
    sendMessage(target, atoms.enter, source, version << 24, atoms.uriList, XCB_ATOM_NONE, XCB_ATOM_NONE);

    // A few positions a pixel apart, as a hand that comes to rest; each waits for its status.
    // Hovering, it goes on for as long as asked, waiting only a little for each status.
    bool accepted = false;
    const auto hoverEnd = Clock::now() + std::chrono::milliseconds(hoverMs);
    for (int step = 0; step < 6 || Clock::now() < hoverEnd; ++step) {
        const int16_t px = int16_t(x - 3 + step % 2), py = int16_t(y - 3 + step % 6);
        sendMessage(target, atoms.position, source, 0, (uint32_t(uint16_t(px)) << 16) | uint16_t(py), time,
            atoms.actionCopy);
        xcb_client_message_event_t status {};
        const auto wait = hoverMs > 0 ? std::chrono::milliseconds(60) : std::chrono::milliseconds(3000);
        if (!waitForMessage(atoms.status, wait, &status)) {
            if (hoverMs > 0)
                continue;
            std::fprintf(stderr, "xdnd_source: no status from the target\n");
            break;
        }
        accepted = status.data.data32[1] & 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(hoverMs > 0 ? 30 : 60));
    }
    if (vanish) {
        // Gone without a word: the selection goes with the connection.
        xcb_disconnect(connection);
        return 0;
    }
    if (!accepted) {
        sendMessage(target, atoms.leave, source, 0, 0, 0, 0);
        std::fprintf(stderr, "xdnd_source: the target did not accept the drag\n");
        return 3;
    }

    sendMessage(target, atoms.drop, source, 0, time, 0, 0);
    xcb_client_message_event_t finished {};
    if (!waitForMessage(atoms.finished, std::chrono::seconds(10), &finished)) {
        std::fprintf(stderr, "xdnd_source: the drop never finished\n");
        return 2;
    }
    // Version 5 says whether the target took the drop.
    if (version >= 5 && !(finished.data.data32[1] & 1)) {
        std::fprintf(stderr, "xdnd_source: the target refused the drop\n");
        return 2;
    }
    xcb_disconnect(connection);
    return 0;
}
