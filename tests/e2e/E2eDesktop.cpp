#include "e2e/E2eDesktop.h"

#include "insights/FolderDiscovery.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <unistd.h>

// ---- FileManagerStandIn ----

bool FileManagerStandIn::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object goes up before the name is taken, so a caller that sees the name finds the slots
    // behind it. They are exported under the interface given in the class's Q_CLASSINFO.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots))
        return false;
    m_registered = bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    return m_registered;
}

void FileManagerStandIn::unregister()
{
    // E2eDesktop's destructor calls this in every case, also when its constructor stopped before
    // registering.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The reverse of registering: the name goes first, so no new caller is led to an object that
    // is gone.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    m_registered = false;
}

// The three slots keep the call's name and its URIs as they came, in order of arrival; the startup
// id is dropped. They run from the test's event loop, so a call shows up in calls() only after the
// loop has turned.
void FileManagerStandIn::ShowFolders(const QStringList& uris, const QString&)
{
    m_calls.append({ QStringLiteral("ShowFolders"), uris });
}

void FileManagerStandIn::ShowItems(const QStringList& uris, const QString&)
{
    m_calls.append({ QStringLiteral("ShowItems"), uris });
}

void FileManagerStandIn::ShowItemProperties(const QStringList& uris, const QString&)
{
    m_calls.append({ QStringLiteral("ShowItemProperties"), uris });
}

// ---- E2eDesktop ----

namespace {

// An object on the accessibility bus: its owner and path.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
};

// The fields are read in the order they travel, a string and then an object path, the D-Bus
// signature (so). Another order would not fit the replies.
const QDBusArgument& operator>>(const QDBusArgument& argument, AccessibleRef& ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt's D-Bus needs both operators, though no reference is sent here: Qt
// learns the type's signature by running this one.
QDBusArgument& operator<<(QDBusArgument& argument, const AccessibleRef& ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

// The answer of GetExtents, signature (iiii): the left top corner, then the size.
struct Extents {
    int x = 0, y = 0, width = 0, height = 0;
};

const QDBusArgument& operator>>(const QDBusArgument& argument, Extents& e)
{
    argument.beginStructure();
    argument >> e.x >> e.y >> e.width >> e.height;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Extents& e)
{
    argument.beginStructure();
    argument << e.x << e.y << e.width << e.height;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace closes above and opens again below.
Q_DECLARE_METATYPE(AccessibleRef)
Q_DECLARE_METATYPE(Extents)

namespace {

const QString atspiAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// An error, a reply later than 3 seconds and an empty reply all give an empty list, so the search
// treats such a node as one without children and goes on.
QList<AccessibleRef> childrenOf(QDBusConnection& bus, const AccessibleRef& node)
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), atspiAccessible, QStringLiteral("GetChildren"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<AccessibleRef>>(reply.arguments().first());
}

// Get answers with a variant inside a D-Bus variant, which is unwrapped here. A failed call gives
// an invalid QVariant, whose toString() is empty.
QVariant propertyOf(QDBusConnection& bus, const AccessibleRef& node, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        node.service, node.path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << atspiAccessible << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A failed call gives an empty string, which cannot match, as accessibleExtents() asks for the
// role only when it was given one.
QString roleNameOf(QDBusConnection& bus, const AccessibleRef& node)
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), atspiAccessible, QStringLiteral("GetRoleName"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first().toString()
                                                                                       : QString();
}

// A file that is not there, does not parse or holds something other than an object gives an empty
// object. A scenario can therefore poll before the program has written its file, but cannot tell
// these cases apart.
QJsonObject readJsonObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString xbelBookmark(const QString& path, const QDateTime& when, int count)
{
    // One time serves as added, modified and visited and as the application's own last use, so the
    // entry has a single age. It is written in UTC, with a Z at its end.
    const QString stamp = when.toUTC().toString(Qt::ISODateWithMs);
    return QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"><info>"
                          "<metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"inode/directory\"/>"
                          "<bookmark:applications><bookmark:application name=\"files\" exec=\"&apos;files "
                          "%u&apos;\" modified=\"%2\" count=\"%3\"/></bookmark:applications></metadata></info>"
                          "</bookmark>\n")
        .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), stamp)
        .arg(count);
}

} // namespace

// A step that fails returns early and leaves m_valid false, so callers check isValid() before
// anything else. The environment comes after the home and the model server, since it holds the
// path of the one and the address of the other.
E2eDesktop::E2eDesktop(const QString& homeBase)
    : m_homeDir(std::make_unique<QTemporaryDir>(
          (homeBase.isEmpty() ? QDir::tempPath() : homeBase) + QStringLiteral("/cubbyhold-e2e-XXXXXX")))
{
    if (!m_homeDir->isValid())
        return;
    const QString home = m_homeDir->path();
    for (const char* dir : { "/.config", "/.local/share", "/.cache", "/.local/state", "/runtime" })
        QDir().mkpath(home + QLatin1String(dir));
    // The XDG rules want the runtime folder open to its owner alone, and Qt warns about one with
    // other permissions.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Opening a folder goes through the desktop's handler: recorded here, nothing opens.
    m_opener = std::make_unique<StandInProgram>(QStringLiteral("xdg-open"));
    // The same name goes into CUBBYHOLD_MODEL below; the two have to stay equal for the program to
    // ask for a model that the server lists.
    m_model.setModels({ QStringLiteral("test-model:latest") });
    if (!m_opener->isValid() || !m_model.listen())
        return;
    m_fileManager.registerOnSessionBus();

    // Starts from the suite's own environment, so that DISPLAY and the session bus address reach
    // the program; the entries below replace what would lead it to the person's own files.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Windows are found and driven with X tools, so the program has to be an X client even where
    // the suite runs in a Wayland session.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("CUBBYHOLD_MODEL_URL"), m_model.url().toString());
    m_environment.insert(QStringLiteral("CUBBYHOLD_MODEL"), QStringLiteral("test-model:latest"));
    // Springs and fades run as on a desktop that asked for less motion: the states the
    // scenarios look for come at once.
    m_environment.insert(QStringLiteral("CUBBYHOLD_REDUCE_MOTION"), QStringLiteral("1"));
    m_environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    // Its windows on the desktop's accessibility bus, as for a screen reader: where a
    // scenario needs a tile or a button, it asks there. The bus is started before the
    // program, which finds it on the session bus and joins it (Qt 6.4 ignores a bus named
    // in AT_SPI_BUS_ADDRESS for this).
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Without an answer the address stays empty and accessibleExtents() finds nothing, but the
    // session still counts as valid.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_accessibilityBus = reply.arguments().first().toString();
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_valid = true;
}

E2eDesktop::~E2eDesktop()
{
    // The program ends first, while the tray and the file manager's name are still there for it.
    // The temporary home goes last of all: m_homeDir is the first member declared, so it is
    // destroyed after the others.
    killProgram();
    stopTray();
    m_fileManager.unregister();
}

// The names are joined for a message, and an empty string means that all is there. xdotool sends
// input and finds windows, xwininfo gives their places, and trayer holds the icon.
QString E2eDesktop::missingTools()
{
    QStringList missing;
    for (const char* tool : { "xdotool", "trayer", "xwininfo" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing.append(QLatin1String(tool));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        missing.append(QStringLiteral("an X server (scripts/test-env)"));
    return missing.join(QStringLiteral(", "));
}

bool E2eDesktop::isValid() const
{
    return m_valid;
}

QString E2eDesktop::dataHome() const
{
    // Has to agree with XDG_DATA_HOME as the constructor sets it; the library and the recently
    // used list are looked up from here.
    return home() + QStringLiteral("/.local/share");
}

QString E2eDesktop::libraryFile() const
{
    return dataHome() + QStringLiteral("/Cubbyhold/library.json");
}

QString E2eDesktop::settingsFile() const
{
    return home() + QStringLiteral("/.config/vantorel/Cubbyhold.json");
}

QString E2eDesktop::recentlyUsedFile() const
{
    return dataHome() + QStringLiteral("/recently-used.xbel");
}

QStringList E2eDesktop::openedPaths() const
{
    QStringList paths;
    for (const QStringList& call : m_opener->calls())
        for (const QString& argument : call)
            paths.append(QUrl(argument).isLocalFile() ? QUrl(argument).toLocalFile() : argument);
    return paths;
}

QString E2eDesktop::makeFolder(const QString& relative)
{
    const QString path = home() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

void E2eDesktop::writeRecentlyUsed(const QStringList& folders, int count)
{
    QString bookmarks;
    QDateTime when = QDateTime::currentDateTimeUtc();
    for (const QString& folder : folders) {
        bookmarks += xbelBookmark(folder, when, count);
        // An hour lies between neighbours, so the list's order is the order of last use: three
        // folders are stamped now, one hour ago and two hours ago.
        when = when.addSecs(-3600);
    }
    QFile file(recentlyUsedFile());
    // Truncating replaces an earlier list rather than adding to it. Failing to write ends the
    // whole suite, because scenarios would otherwise run on the wrong history.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(recentlyUsedFile()));
    file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        + bookmarks + QStringLiteral("</xbel>\n"))
                   .toUtf8());
}

bool E2eDesktop::startTray()
{
    // A tray that is already running is kept, so a scenario may call this without knowing whether
    // an earlier one did.
    if (m_tray && m_tray->state() != QProcess::NotRunning)
        return true;
    m_tray = std::make_unique<QProcess>();
    // The bar is 28 pixels high at the top edge, and trayIcon() counts on that when it looks for a
    // window under 64 pixels with its top above 40. Change the two together.
    m_tray->start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
            QStringLiteral("--SetPartialStrut"), QStringLiteral("true"), QStringLiteral("--transparent"),
            QStringLiteral("false") });
    if (!m_tray->waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    // The process being started does not mean that its window is up, so the window is looked for
    // every 50 ms, for about 5 seconds at most. qWait() keeps the test's event loop turning
    // meanwhile.
    while (visibleWindows(QStringLiteral("trayer")).isEmpty()) {
        if (waited.elapsed() > 5000)
            return false;
        QTest::qWait(50);
    }
    // The tray claims the selection a moment after its window maps.
    QTest::qWait(300);
    return true;
}

void E2eDesktop::stopTray()
{
    if (!m_tray || m_tray->state() == QProcess::NotRunning)
        return;
    m_tray->terminate();
    // Asks first and kills after 3 seconds; with the second wait this blocks for about 6 seconds
    // at worst.
    if (!m_tray->waitForFinished(3000)) {
        m_tray->kill();
        m_tray->waitForFinished(3000);
    }
}

void E2eDesktop::setMotionReduced(bool reduced)
{
    m_environment.insert(QStringLiteral("CUBBYHOLD_REDUCE_MOTION"), reduced ? QStringLiteral("1") : QStringLiteral("0"));
}

bool E2eDesktop::startProgram()
{
    // Replacing the QProcess destroys the one before, which kills a program still running, and a
    // reference taken from program() earlier no longer holds.
    m_program = std::make_unique<QProcess>();
    // The environment is copied to the child here, so a later setMotionReduced() acts from the
    // next start.
    m_program->setProcessEnvironment(m_environment);
    // The program's error output goes straight to the suite's own, while its standard output stays
    // readable through program().
    m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Another build of the program may be named; by default, the one built beside the suite.
    m_program->start(qEnvironmentVariable("CUBBYHOLD_E2E_PROGRAM", QStringLiteral(CUBBYHOLD_PROGRAM)), {});
    return m_program->waitForStarted();
}

// True only if the program ends in time, by itself and with code 0. One that dies of the signal
// instead of handling it counts as crashed and gives false. After a timeout it is still running,
// and killProgram() can end it.
bool E2eDesktop::terminateProgram(int timeoutMs)
{
    if (!isRunning())
        return false;
    ::kill(pid_t(m_program->processId()), SIGTERM);
    return m_program->waitForFinished(timeoutMs) && m_program->exitStatus() == QProcess::NormalExit
        && m_program->exitCode() == 0;
}

void E2eDesktop::killProgram()
{
    if (!isRunning())
        return;
    // Unlike SIGTERM, this leaves the program no chance to save, so its files stay as they were
    // last written.
    m_program->kill();
    m_program->waitForFinished(5000);
}

qint64 E2eDesktop::pid() const
{
    // Zero before the first start, and again once the program has ended.
    return m_program ? m_program->processId() : 0;
}

bool E2eDesktop::isRunning() const
{
    // A program that is still starting counts as running. QProcess notices an end while the event
    // loop turns or in one of its waitFor calls, so a loop that polls this has to use qWait() or
    // the like.
    return m_program && m_program->state() != QProcess::NotRunning;
}

// Blocks until the program ends or the time is up, and gives whatever it printed by then. A
// program that cannot start gives an empty string, the exit code is not looked at, and one that
// outlasts the limit is killed as `process` goes out of scope.
QString E2eDesktop::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<XWindow> E2eDesktop::visibleWindows(const QString& className)
{
    // Two programs per look, however many windows there are: the ids of the mapped windows
    // of the class, then one listing of the whole tree with names and places on screen.
    const QStringList ids
        = run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), className })
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return {};
    // Captures the id, the title, the width and height, and the corner on screen. The row
    // 0x1a00007 "About": ("cubbyhold" "Cubbyhold") 400x300+0+0 +760+390 gives a frame at 760, 390
    // of 400 by 300. The first pair of offsets is skipped, as it counts from the parent window,
    // which may be the window manager's frame.
    static const QRegularExpression row(
        QStringLiteral(R"re(^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)):.*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)re"));
    QHash<qulonglong, XWindow> tree;
    const QString listing = run(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        // xwininfo writes ids in hexadecimal and xdotool in decimal, so both are compared as
        // numbers: 0x1a00007 is 27262983. XWindow::id keeps the decimal form, the one xdotool
        // takes and activeWindow() returns.
        const qulonglong id = m.captured(1).toULongLong(nullptr, 16);
        tree.insert(id,
            { QString::number(id),
                QRect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt()),
                m.captured(2) });
    }
    QList<XWindow> windows;
    // A window that closed between the two programs is in the first list but not in the second,
    // and is left out. The order stays that of xdotool.
    for (const QString& id : ids)
        if (const auto it = tree.constFind(id.toULongLong()); it != tree.constEnd())
            windows.append(*it);
    return windows;
}

std::optional<XWindow> E2eDesktop::panel() const
{
    // The panel is the program's one large window without a title of its own; the
    // settings and About windows carry theirs.
    for (const XWindow& w : visibleWindows())
        if (w.frame.width() >= 500 && w.frame.height() >= 380 && !w.name.startsWith(QLatin1String("General"))
            && !w.name.startsWith(QLatin1String("Intelligence")) && !w.name.startsWith(QLatin1String("About")))
            return w;
    return std::nullopt;
}

std::optional<QRect> E2eDesktop::trayIcon() const
{
    // Size and place decide: the icon sits in the tray bar at the top of the screen. A window of
    // zero width is passed over.
    for (const XWindow& w : visibleWindows())
        if (w.frame.width() > 0 && w.frame.width() < 64 && w.frame.height() < 64 && w.frame.top() < 40)
            return w.frame;
    return std::nullopt;
}

std::optional<XWindow> E2eDesktop::windowNamed(const QString& name) const
{
    // The dash is part of the match, so "About" finds "About — Cubbyhold" but not a title that
    // merely begins with the same letters.
    for (const XWindow& w : visibleWindows())
        if (w.name == name || w.name.startsWith(name + QStringLiteral(" — ")))
            return w;
    return std::nullopt;
}

std::optional<XWindow> E2eDesktop::popupMenu()
{
    // A menu: taller than wide enough for a few rows, and well under the panel's size.
    for (const XWindow& w : visibleWindows())
        if (w.frame.height() >= 80 && w.frame.height() < 400 && w.frame.width() >= 100 && w.frame.width() < 500)
            return w;
    return std::nullopt;
}

void E2eDesktop::key(const QString& combo)
{
    // Modifiers held at the moment are released for the keystroke, so a leftover Shift or Ctrl
    // does not change the combination.
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), combo });
}

void E2eDesktop::type(const QString& text)
{
    // At 40 ms a key, about 250 characters fill the ten seconds that run() allows; longer text
    // belongs in several calls.
    run(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text });
}

void E2eDesktop::movePointer(QPoint at)
{
    run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) });
}

void E2eDesktop::click(QPoint at, int button)
{
    // Moving and clicking in one xdotool call leaves no gap between them for another program to be
    // started. Button 1 is the left one, 3 the right.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QString::number(button) });
}

QString E2eDesktop::activeWindow()
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }).trimmed();
}

QJsonObject E2eDesktop::library() const
{
    return readJsonObject(libraryFile());
}

QJsonObject E2eDesktop::settings() const
{
    return readJsonObject(settingsFile());
}

void E2eDesktop::shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("CUBBYHOLD_SHOTS_DIR", QStringLiteral(E2E_SHOTS_DIR));
    QDir().mkpath(dir);
    // save() picks the format from the suffix, so the name has to carry one, such as .png. A
    // picture of the same name is replaced.
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

std::optional<QRect> E2eDesktop::accessibleExtents(const QString& name, const QString& role)
{
    // Runs once, on the first call, and before any reply is read: qdbus_cast cannot unpack these
    // types until they are registered.
    static const bool registered = [] {
        qDBusRegisterMetaType<AccessibleRef>();
        qDBusRegisterMetaType<QList<AccessibleRef>>();
        qDBusRegisterMetaType<Extents>();
        return true;
    }();
    Q_UNUSED(registered);
    if (m_accessibilityBus.isEmpty())
        return std::nullopt;
    // The connection is kept by Qt under this name, so later calls get the same one back instead
    // of opening another.
    QDBusConnection bus = QDBusConnection::connectToBus(m_accessibilityBus, QStringLiteral("e2e-accessibility"));
    if (!bus.isConnected())
        return std::nullopt;

    // The programs on the bus, under the registry's root; ours is the one named Cubbyhold.
    const AccessibleRef desktop { QStringLiteral("org.a11y.atspi.Registry"),
        QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root")) };
    QList<AccessibleRef> queue;
    for (const AccessibleRef& application : childrenOf(bus, desktop))
        if (propertyOf(bus, application, QStringLiteral("Name")).toString().compare(QLatin1String("cubbyhold"), Qt::CaseInsensitive) == 0)
            queue.append(application);
    // Breadth first, so that the windows' direct parts come before deep ones.
    int visited = 0;
    // The limit ends the walk in a tree that is very large or leads back to itself. Each node
    // costs at least two blocking calls, so a name that is not there takes the longest to answer.
    while (!queue.isEmpty() && visited < 4000) {
        const AccessibleRef node = queue.takeFirst();
        ++visited;
        // A tile's name goes on with what the folder holds, after a comma.
        const QString nodeName = propertyOf(bus, node, QStringLiteral("Name")).toString();
        // "Photos" matches "Photos, 12 items" but not "Photos 2". The role is asked for last,
        // since it costs another call and few nodes get this far.
        if ((nodeName == name || nodeName.startsWith(name + QStringLiteral(", ")))
            && (role.isEmpty() || roleNameOf(bus, node) == role)) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                node.service, node.path.path(), QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
            call << uint(0); // screen coordinates
            const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                const Extents e = qdbus_cast<Extents>(reply.arguments().first());
                // An object without a size is not on screen. The search then goes on, to its
                // children too, as a later object of the same name may be the one shown.
                if (e.width > 0 && e.height > 0)
                    return QRect(e.x, e.y, e.width, e.height);
            }
        }
        queue.append(childrenOf(bus, node));
    }
    return std::nullopt;
}
