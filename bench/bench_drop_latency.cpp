// What a real drop costs, end to end: the real program (CUBBYHOLD_PROGRAM) on the test X server
// (run it under scripts/test-env; it starts trayer itself) keeps one folder on another file
// system than the dropped items; this program drags the items onto that folder's tile with the
// XDND protocol, as a file manager does, and times from the moment it sends XdndDrop:
//  - to the first byte written in the folder (first_write_ms, target ≤ 20 ms);
//  - to the item's final name there (landed_ms), beside `cp` of the same item in the same run,
//    in turns: a folder of 10,000 files of 4 KiB, those 10,000 files dropped as they are, and
//    one dense 1 GiB file beside `cp -a` (ratio ≤ 1.0), a sparse 1 GiB file holding 4 KiB
//    beside `cp --sparse=always` (≤ 1.5).
// The panel is shown with motion as on most desktops: the drop's own looks run meanwhile.
// The items lie in the temporary folder (the disk), the kept folder in /dev/shm (a tmpfs); the
// benchmark skips when they are on one device. Medians of the rounds.

#include "NoiseFile.h"
#include "ProgramInTray.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProgramInTray;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

dev_t deviceOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// A drag source on a connection of its own: owns XdndSelection, hands out text/uri-list and
// talks XDND (version 5) to the window under a point of the screen.
class XdndSource {
public:
    bool open()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        for (auto& [atom, name] : std::initializer_list<std::pair<xcb_atom_t*, const char*>> { { &m_aware, "XdndAware" },
                 { &m_selection, "XdndSelection" }, { &m_enter, "XdndEnter" }, { &m_position, "XdndPosition" },
                 { &m_status, "XdndStatus" }, { &m_leave, "XdndLeave" }, { &m_drop, "XdndDrop" },
                 { &m_finished, "XdndFinished" }, { &m_actionCopy, "XdndActionCopy" }, { &m_uriList, "text/uri-list" },
                 { &m_targets, "TARGETS" }, { &m_probe, "_BENCH_TIME" } })
            *atom = intern(name);
        m_window = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        return true;
    }

    ~XdndSource()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    int fd() const { return xcb_get_file_descriptor(m_c); }

    // Starts a drag of `paths` over `target`.
    void enter(xcb_window_t target, const QStringList& paths)
    {
        m_uris.clear();
        for (const QString& path : paths)
            m_uris += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        m_time = serverTime();
        xcb_set_selection_owner(m_c, m_window, m_selection, m_time);
        m_target = target;
        send(m_enter, m_window, 5u << 24, m_uriList, 0, 0);
    }

    // Moves the drag to a root point; whether the target would take it there.
    bool position(int x, int y)
    {
        send(m_position, m_window, 0, (uint32_t(uint16_t(x)) << 16) | uint16_t(y), m_time, m_actionCopy);
        xcb_client_message_event_t status {};
        return waitFor(m_status, 3000, &status) && (status.data.data32[1] & 1);
    }

    void leave() { send(m_leave, m_window, 0, 0, 0, 0); }

    // Drops; the moment the message left.
    Clock::time_point drop()
    {
        send(m_drop, m_window, 0, m_time, 0, 0);
        return Clock::now();
    }

    // Serves what came in (requests for the data, the target's answers); whether the target
    // said the drop is finished.
    bool serve()
    {
        bool finished = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            finished = handle(event, m_finished, nullptr) || finished;
            free(event);
        }
        return finished;
    }

    // Serves requests until the target answers with `type`, for `ms` at the most.
    bool waitFor(xcb_atom_t type, int ms, xcb_client_message_event_t* out)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_c);
            if (!event) {
                if (xcb_connection_has_error(m_c))
                    return false;
                pollfd p { fd(), POLLIN, 0 };
                ::poll(&p, 1, 5);
                continue;
            }
            const bool found = handle(event, type, out);
            free(event);
            if (found)
                return true;
        }
        return false;
    }

    xcb_atom_t finishedAtom() const { return m_finished; }
    xcb_atom_t awareAtom() const { return m_aware; }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

private:
    xcb_atom_t intern(const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    void send(xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_target;
        event.type = type;
        event.data.data32[0] = d0;
        event.data.data32[1] = d1;
        event.data.data32[2] = d2;
        event.data.data32[3] = d3;
        event.data.data32[4] = d4;
        xcb_send_event(m_c, 0, m_target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_c);
    }

    // A property change on our window comes back with the server's time.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_window, m_probe, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_c);
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_c)) {
            const bool isNotify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const xcb_timestamp_t time
                = isNotify ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : XCB_CURRENT_TIME;
            if (!isNotify)
                handle(event, XCB_ATOM_NONE, nullptr);
            free(event);
            if (isNotify)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    bool handle(xcb_generic_event_t* event, xcb_atom_t wanted, xcb_client_message_event_t* out)
    {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            const xcb_atom_t property = request->property ? request->property : request->target;
            if (request->target == m_uriList) {
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request->requestor, property, m_uriList, 8,
                    uint32_t(m_uris.size()), m_uris.constData());
                notify.property = property;
            } else if (request->target == m_targets) {
                const xcb_atom_t offered[] = { m_targets, m_uriList };
                xcb_change_property(
                    m_c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
                notify.property = property;
            }
            xcb_send_event(m_c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(m_c);
            return false;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type != wanted)
                return false;
            if (out)
                *out = *message;
            return true;
        }
        default: return false;
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_window_t m_target = 0;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    QByteArray m_uris;
    xcb_atom_t m_aware = 0, m_selection = 0, m_enter = 0, m_position = 0, m_status = 0, m_leave = 0, m_drop = 0,
               m_finished = 0, m_actionCopy = 0, m_uriList = 0, m_targets = 0, m_probe = 0;
};

// The program's panel: the largest viewable window of its class that takes drops, with its
// place on the screen.
struct Panel {
    xcb_window_t window = 0;
    QRect frame;
};

std::optional<Panel> findPanel(XdndSource& source)
{
    xcb_connection_t* c = source.connection();
    std::optional<Panel> best;
    QList<xcb_window_t> pending = { source.root() };
    for (int depth = 0; depth < 4 && !pending.isEmpty(); ++depth) {
        QList<xcb_window_t> next;
        for (xcb_window_t parent : pending) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
            if (!tree)
                continue;
            const xcb_window_t* list = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                next.append(list[i]);
            free(tree);
        }
        for (xcb_window_t w : next) {
            xcb_get_property_reply_t* cls = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
            const bool ours = cls
                && QByteArray(static_cast<const char*>(xcb_get_property_value(cls)), xcb_get_property_value_length(cls))
                       .contains("ubbyhold");
            free(cls);
            if (!ours)
                continue;
            xcb_get_property_reply_t* aware = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, source.awareAtom(), XCB_ATOM_ATOM, 0, 1), nullptr);
            const bool takesDrops = aware && xcb_get_property_value_length(aware) >= 4;
            free(aware);
            xcb_get_window_attributes_reply_t* attributes
                = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, w, source.root(), 0, 0), nullptr);
            if (takesDrops && viewable && geometry && at) {
                const QRect frame(at->dst_x, at->dst_y, geometry->width, geometry->height);
                if (!best || frame.width() * frame.height() > best->frame.width() * best->frame.height())
                    best = Panel { w, frame };
            }
            free(geometry);
            free(at);
        }
        pending = next;
    }
    return best;
}

// Watches the kept folder for the drop's first write and the item's final name.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_root = QFile::encodeName(folder);
        m_parents.insert(::inotify_add_watch(m_fd, m_root.constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), m_root);
    }
    ~FolderWatch() { ::close(m_fd); }
    int fd() const { return m_fd; }

    // Reads what happened; sets the times of the first write and of `name` arriving.
    void read(Clock::time_point now, const QByteArray& name, std::optional<Clock::time_point>* firstWrite,
        std::optional<Clock::time_point>* landed)
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const QByteArray entry = event->len ? QByteArray(event->name) : QByteArray();
                if (!*firstWrite && (event->mask & IN_CREATE) && (event->mask & IN_ISDIR) && !entry.isEmpty()) {
                    // A folder's copy: its files are written inside it.
                    const QByteArray path = m_parents.value(event->wd) + '/' + entry;
                    const int wd = ::inotify_add_watch(m_fd, path.constData(), IN_MODIFY | IN_CREATE);
                    m_parents.insert(wd, path);
                }
                if ((event->mask & IN_MODIFY) && !*firstWrite) {
                    *firstWrite = now;
                    // From here on only the final name is looked for: an event for every
                    // write would slow the copy being timed (cp's goes unwatched).
                    for (auto it = m_parents.cbegin(); it != m_parents.cend(); ++it) {
                        if (it.value() != m_root)
                            ::inotify_rm_watch(m_fd, it.key());
                    }
                    ::inotify_add_watch(m_fd, m_root.constData(), IN_MOVED_TO);
                }
                if ((event->mask & IN_MOVED_TO) && entry == name && !*landed)
                    *landed = now;
            }
        }
    }

private:
    int m_fd = -1;
    QByteArray m_root;
    QHash<int, QByteArray> m_parents;
};

struct Timed {
    double firstWriteMs = -1;
    double landedMs = -1;
};

// One drop of `item` onto the point of the tile; the times from the drop message.
Timed dropOnce(XdndSource& source, const Panel& panel, QPoint tile, const QStringList& items, const QString& folder)
{
    Timed timed;
    FolderWatch watch(folder);
    source.enter(panel.window, items);
    // A hand coming to rest on the tile.
    bool accepted = false;
    for (int step = 0; step < 3; ++step)
        accepted = source.position(tile.x() - 2 + step, tile.y());
    if (!accepted) {
        source.leave();
        return timed;
    }
    // Dropped items land in the order given: the last one ends the drop.
    const QByteArray name = QFile::encodeName(QFileInfo(items.last()).fileName());
    std::optional<Clock::time_point> firstWrite;
    std::optional<Clock::time_point> landed;
    const Clock::time_point dropped = source.drop();
    const auto deadline = dropped + std::chrono::seconds(60);
    while (!landed && Clock::now() < deadline) {
        pollfd fds[2] = { { watch.fd(), POLLIN, 0 }, { source.fd(), POLLIN, 0 } };
        ::poll(fds, 2, 50);
        const Clock::time_point now = Clock::now();
        if (fds[0].revents & POLLIN)
            watch.read(now, name, &firstWrite, &landed);
        source.serve();
    }
    // The target says it is done with the drop (it did already, right after the drop message).
    xcb_client_message_event_t finished {};
    source.waitFor(source.finishedAtom(), 2000, &finished);
    if (firstWrite)
        timed.firstWriteMs = msSince(dropped, *firstWrite);
    if (landed)
        timed.landedMs = msSince(dropped, *landed);
    return timed;
}

double cpMs(const QStringList& arguments)
{
    QElapsedTimer clock;
    clock.start();
    const int status = QProcess::execute(QStringLiteral("cp"), arguments);
    const double ms = clock.nsecsElapsed() / 1e6;
    return status == 0 ? ms : -1;
}

void removeLanded(const QString& path)
{
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// The program, its home, the kept folder and the items, made once for every benchmark.
struct Setup {
    QProcess tray;
    QList<xcb_window_t> trayWindows;
    QTemporaryDir home;
    QTemporaryDir items;
    QString kept; // the kept folder, on the other file system
    QString cpInto; // where cp copies, beside it
    QProcess program;
    XdndSource source;
    Panel panel;
    QPoint tile;
    QString error;

    ~Setup()
    {
        if (program.state() != QProcess::NotRunning)
            stop(program);
        if (!trayWindows.isEmpty())
            stopTray(tray);
        if (!kept.isEmpty())
            QDir(QFileInfo(kept).absolutePath()).removeRecursively();
    }
};

QString makeItem(const QString& items, int kind)
{
    if (kind == 0) {
        const QString folder = items + QStringLiteral("/small files");
        if (QFileInfo::exists(folder))
            return folder;
        QDir().mkpath(folder);
        QByteArray bytes(4096, Qt::Uninitialized);
        for (int i = 0; i < 10'000; ++i) {
            for (qsizetype b = 0; b < bytes.size(); ++b)
                bytes[b] = char(b * 131 + i);
            QFile file(folder + QStringLiteral("/note %1.txt").arg(i, 5, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return QString();
        }
        return folder;
    }
    const QString path = items + (kind == 1 ? QStringLiteral("/dense.bin") : QStringLiteral("/sparse.img"));
    if (QFileInfo::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    constexpr qint64 size = qint64(1) << 30;
    if (kind == 1) {
        if (!writeNoise(file, size >> 20))
            return QString();
    } else {
        // 4 KiB of data in the middle of a 1 GiB hole.
        if (!file.resize(size) || !file.seek(size / 2) || file.write(QByteArray(4096, 'd')) != 4096)
            return QString();
    }
    file.close();
    return path;
}

Setup* g_setup = nullptr;

Setup* setup()
{
    static Setup* instance = [] {
        auto* s = new Setup;
        if (!hasDesktop("bench_drop_latency", { QStringLiteral("trayer"), QStringLiteral("xdotool") })) {
            s->error = QStringLiteral("needs an X server, trayer and xdotool (run it under scripts/test-env)");
            return s;
        }
        const QString other = QStringLiteral("/dev/shm/cubbyhold-drop-latency-%1").arg(::getpid());
        if (deviceOf(QStringLiteral("/dev/shm")) == 0 || deviceOf(QStringLiteral("/dev/shm")) == deviceOf(s->items.path())) {
            s->error = QStringLiteral("needs /dev/shm on another file system than the temporary folder");
            return s;
        }
        s->kept = other + QStringLiteral("/Inbox");
        s->cpInto = other + QStringLiteral("/cp");
        QDir().mkpath(s->kept);
        QDir().mkpath(s->cpInto);
        for (int kind = 0; kind < 3; ++kind) {
            if (makeItem(s->items.path(), kind).isEmpty()) {
                s->error = QStringLiteral("could not write the items to drop");
                return s;
            }
        }
        ::sync();

        s->trayWindows = startTray(s->tray);
        if (s->trayWindows.isEmpty()) {
            s->error = QStringLiteral("no tray came up");
            return s;
        }
        const QString home = s->home.path();
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(
            home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            FolderStore store(home + QStringLiteral("/.local/share/Cubbyhold/library.json"));
            store.addFolders({ s->kept }, std::nullopt);
            store.setHasCompletedOnboarding(true);
            store.save();
        }
        QProcessEnvironment environment = environmentFor(home);
        // Motion as on most desktops, unless CUBBYHOLD_BENCH_REDUCE_MOTION=1 asks for the drop
        // alone, without the looks the drag and the drop set off.
        environment.insert(QStringLiteral("CUBBYHOLD_REDUCE_MOTION"),
            qEnvironmentVariableIntValue("CUBBYHOLD_BENCH_REDUCE_MOTION") == 1 ? QStringLiteral("1")
                                                                              : QStringLiteral("0"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        startDocked(s->program, environment, s->trayWindows);
        QThread::sleep(2);
        // Pointer away from where the panel comes; a second start shows it.
        QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("700") });
        showPanel(environment);
        QThread::msleep(1500);

        if (!s->source.open()) {
            s->error = QStringLiteral("no X server");
            return s;
        }
        const std::optional<Panel> panel = findPanel(s->source);
        if (!panel) {
            s->error = QStringLiteral("the panel did not show");
            return s;
        }
        s->panel = *panel;
        // The tile: the point of the panel where a dragged file is taken, found as a hand that
        // sweeps over the panel finds it.
        s->source.enter(panel->window, { s->items.path() + QStringLiteral("/sparse.img") });
        bool found = false;
        for (int y = panel->frame.top() + 8; y < panel->frame.bottom() && !found; y += 12) {
            for (int x = panel->frame.left() + 8; x < panel->frame.right() && !found; x += 12) {
                if (s->source.position(x, y)) {
                    // Into the tile a little, away from its edge.
                    s->tile = QPoint(x + 16, y + 16);
                    found = s->source.position(s->tile.x(), s->tile.y());
                }
            }
        }
        s->source.leave();
        if (!found) {
            s->error = QStringLiteral("no tile of the panel takes a dropped file");
            return s;
        }
        QThread::msleep(800);
        std::printf("panel at %d,%d %dx%d, tile at %d,%d\n", panel->frame.x(), panel->frame.y(),
            panel->frame.width(), panel->frame.height(), s->tile.x(), s->tile.y());
        return s;
    }();
    g_setup = instance;
    return instance;
}

// range(0): 0 a folder of 10,000 files of 4 KiB, 1 a dense 1 GiB file, 2 a sparse 1 GiB file
// holding 4 KiB, 3 the 10,000 files of that folder dropped as they are.
void BM_DropOnTile(benchmark::State& state)
{
    const int kind = int(state.range(0));
    Setup* s = setup();
    if (!s->error.isEmpty()) {
        state.SkipWithError(qPrintable(s->error));
        return;
    }
    // range(0) 3: the folder's 10,000 files themselves, dropped as 10,000 items.
    const QString item = makeItem(s->items.path(), kind == 3 ? 0 : kind);
    QStringList dropped { item };
    if (kind == 3) {
        dropped.clear();
        for (const QString& name : QDir(item).entryList(QDir::Files, QDir::Name))
            dropped.append(item + QLatin1Char('/') + name);
    }
    QStringList ours;
    QStringList theirs;
    for (const QString& path : std::as_const(dropped)) {
        ours.append(s->kept + QLatin1Char('/') + QFileInfo(path).fileName());
        theirs.append(s->cpInto + QLatin1Char('/') + QFileInfo(path).fileName());
    }
    QStringList cpArguments = kind == 2 ? QStringList { QStringLiteral("--sparse=always"), QStringLiteral("--") }
                                        : QStringList { QStringLiteral("-a"), QStringLiteral("--") };
    cpArguments += dropped;
    cpArguments.append(s->cpInto);
    const auto removeAll = [](const QStringList& paths) {
        for (const QString& path : paths)
            removeLanded(path);
    };

    // A first round of each, untimed: the caches, the program's worker.
    dropOnce(s->source, s->panel, s->tile, dropped, s->kept);
    cpMs(cpArguments);
    std::vector<double> firstWrites, landings, cps;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeAll(ours);
        removeAll(theirs);
        ::sync();
        // The program settles after the last drop (the swallow, the folder's new look).
        QThread::msleep(700);
        Timed timed;
        double cp = 0;
        if (round++ % 2 == 0) {
            timed = dropOnce(s->source, s->panel, s->tile, dropped, s->kept);
            cp = cpMs(cpArguments);
        } else {
            cp = cpMs(cpArguments);
            timed = dropOnce(s->source, s->panel, s->tile, dropped, s->kept);
        }
        if (timed.landedMs < 0 || cp < 0) {
            state.SkipWithError(timed.landedMs < 0 ? "the drop did not land" : "cp failed");
            break;
        }
        state.SetIterationTime(timed.landedMs / 1e3);
        firstWrites.push_back(timed.firstWriteMs);
        landings.push_back(timed.landedMs);
        cps.push_back(cp);
        state.ResumeTiming();
    }
    removeAll(ours);
    removeAll(theirs);
    const double landed = median(landings);
    const double cp = median(cps);
    state.counters["first_write_ms"] = median(firstWrites);
    state.counters["landed_ms"] = landed;
    state.counters["cp_ms"] = cp;
    state.counters["ratio"] = cp > 0 ? landed / cp : 0;
    const char* what = kind == 0 ? "a folder of 10,000 files of 4 KiB"
        : kind == 1              ? "1 GiB file"
        : kind == 2              ? "sparse 1 GiB file, 4 KiB data"
                                 : "10,000 files of 4 KiB";
    state.SetLabel(what);
    std::printf("%s, disk to tmpfs: drop → first write %.1f ms, → landed %.1f ms; %s %.1f ms; ratio %.2f "
                "(target %s)\n",
        what, median(firstWrites), landed, kind == 2 ? "cp --sparse=always" : "cp -a", cp, cp > 0 ? landed / cp : 0,
        kind == 2 ? "1.5" : "1.0");
}
BENCHMARK(BM_DropOnTile)->Arg(0)->Arg(3)->Arg(1)->Arg(2)->ArgName("item")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    std::printf("targets: from the drop message, the first byte written within 20 ms; landed at most 1.0 of cp -a's "
                "time for 10,000 small files and 1 GiB, 1.5 of cp --sparse=always's for a sparse 1 GiB file\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_setup;
    return 0;
}
