// The settings window: both tabs (each at its own height), the shortcut recorder recording, the
// picker of the alternate application open and with an application that is not installed, a
// build without an update feed, the Start Over question. "Check Now" is greyed out in them all:
// the updater of the pictures never starts.
#include "Gallery.h"
#include "GalleryModel.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/HotKeyCenter.h"
#include "panel/AppPicker.h"
#include "panel/SettingsView.h"
#include "panel/ShortcutRecorder.h"
#include "platform/HotKeyBackend.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Everything the pictures read lives here: desktop entries, the settings file, the library.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// An application icon of our own, so the pictures do not depend on the machine's icon theme.
QString makeIcon(const QString& name, QColor top, QColor bottom, const QString& glyph)
{
    const QString path = scratch().filePath("icons/" + name + ".png");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, glyph);
    painter.end();
    image.save(path);
    return path;
}

} // namespace

// A few installed applications, as desktop entries of the pictures' own data folder; the
// machine's own entries are out of sight.
void gallery::installApplications()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only the pictures' own entries and data, never the person's.
    qputenv("XDG_DATA_HOME", scratch().filePath("data").toUtf8());
    qunsetenv("TERMINAL");
    // The system's data folders without their applications: everything else (types, icons,
    // thumbnailers) stays as the desktop has it.
    const QString system = scratch().filePath("system");
    QDir().mkpath(system);
    QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs = QStringList { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") };
    for (const QString& dir : dirs) {
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            const QString link = system + QLatin1Char('/') + entry.fileName();
            if (entry.fileName() != QLatin1String("applications") && !QFileInfo::exists(link))
                QFile::link(entry.absoluteFilePath(), link);
        }
    }
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    const QString folder = scratch().filePath("data/applications");
    QDir().mkpath(folder);
    struct Entry {
        const char* id;
        const char* name;
        QString icon;
    };
    const Entry entries[] = {
        { "org.gnome.Terminal.desktop", "Terminal",
            makeIcon("terminal", QColor(70, 74, 82), QColor(36, 38, 44), ">_") },
        { "kitty.desktop", "kitty", makeIcon("kitty", QColor(255, 167, 38), QColor(230, 110, 20), "k") },
        { "code.desktop", "Visual Studio Code", makeIcon("code", QColor(41, 171, 245), QColor(0, 102, 184), "{}") },
        { "org.gnome.gitg.desktop", "gitg", makeIcon("gitg", QColor(244, 99, 79), QColor(196, 52, 40), "g") },
        { "org.gnome.Nautilus.desktop", "Files", makeIcon("files", QColor(98, 160, 234), QColor(53, 110, 190), "▤") },
    };
    for (const Entry& entry : entries) {
        QFile file(folder + "/" + entry.id);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\nExec=/bin/true %f\n")
                           .arg(QString::fromUtf8(entry.name), entry.icon)
                           .toUtf8());
        }
    }
}

namespace {

// A model server on this computer that lists one model, so the status reads "ready", or
// none at all. The Intelligence tab shows its address, so it takes a fixed port (11534 with a
// model, 11535 without: not the model server's own, which a program under test beside the
// gallery may look for), shared with a gallery run beside this one (the kernel hands a
// connection to either, and both answer alike); another port only when that one is taken. It
// answers on a thread of its own, so a run that is handed the other's connection answers at
// once however busy its drawing is.
class ReadyModelServer : public QTcpServer {
public:
    explicit ReadyModelServer(bool listsAModel = true)
    {
        if (!listenShared(listsAModel ? 11534 : 11535))
            listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, listsAModel] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, listsAModel] {
                    socket->readAll();
                    const QByteArray body = listsAModel
                        ? R"({"models":[{"name":"gallery:latest","model":"gallery:latest"}]})"
                        : R"({"models":[]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    bool listenShared(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int on = 1;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
            || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
            || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
            || !setSocketDescriptor(fd)) {
            ::close(fd);
            return false;
        }
        return true;
    }
};

// The thread the stand-in servers answer on, stopped when the gallery ends.
class ServerThread {
public:
    ServerThread()
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&m_home, [this] { qDeleteAll(m_home.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Made on the thread and kept there; the port it listens on.
    quint16 start(bool listsAModel)
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            &m_home,
            [this, listsAModel, &port] {
                auto* server = new ReadyModelServer(listsAModel);
                server->setParent(&m_home);
                port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

private:
    QThread m_thread;
    QObject m_home;
};

// The port of the one stand-in server of each kind, made once.
quint16 modelServerPort(bool listsAModel)
{
    static ServerThread thread;
    static quint16 ports[2] = { 0, 0 };
    quint16& port = ports[listsAModel ? 1 : 0];
    if (!port)
        port = thread.start(listsAModel);
    return port;
}

struct Options {
    bool intelligenceReady = true;
    // With intelligenceReady: the server lists a model.
    bool modelListed = true;
    bool intelligenceOn = true;
    bool withFolders = true;
    // A build with an update feed, which has the updates section.
    bool withFeed = true;
    // The alternate application set.
    QString terminal = QStringLiteral("org.gnome.Terminal.desktop");
};

// The settings window on services of its own, which it owns.
std::unique_ptr<SettingsView> makeSettings(const Options& options = {})
{
    gallery::installApplications();
    auto* owned = new gallery::OwnedServices(nullptr);
    ModelServices& services = owned->services;
    ModelServices::Options serviceOptions;
    if (options.intelligenceReady)
        serviceOptions.languageModelUrl
            = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(modelServerPort(options.modelListed)));
    serviceOptions.storedInsights = false;
    services.startServices(serviceOptions);
    if (options.withFeed)
        services.useUpdateFeed();
    services.settings->setTerminalBundleID(options.terminal);
    services.settings->setIntelligenceEnabled(options.intelligenceOn);
    services.intelligence->setIsEnabled(options.intelligenceOn);
    if (options.withFolders) {
        const QString projects = services.file(QStringLiteral("Projects"));
        QDir().mkpath(projects);
        services.store->addFolders({ projects });
    }
    auto* hotKeys = new HotKeyCenter(HotKeyBackend::createNone());
    services.model = services.newModel();

    SettingsView::Options viewOptions;
    viewOptions.hotKeys = hotKeys;
    viewOptions.versionString = AppUpdater::versionString(QStringLiteral("1.0"), QStringLiteral("12"));
    auto view = std::make_unique<SettingsView>(*services.model, viewOptions);
    // Deleted after the window's own controls, which were made first; the model before its services.
    for (QObject* child : std::initializer_list<QObject*> { owned, hotKeys }) {
        if (child)
            child->setParent(view.get());
    }
    if (options.intelligenceReady && options.modelListed && options.intelligenceOn) {
        // The first answer of the model server.
        for (int i = 0; i < 200 && services.intelligence->status() != FolderIntelligence::Status::Ready; ++i)
            gallery::settle(10);
    }
    for (int i = 0; i < 200 && services.languageModel->isRefreshing(); ++i)
        gallery::settle(10);
    return view;
}

// What the person sees: the window and, over it, a pop-up of its own at its place.
std::unique_ptr<QWidget> withPopup(std::unique_ptr<SettingsView> view, QWidget* popup)
{
    const QPixmap window = view->grab();
    const QPixmap menu = popup->grab();
    const QPoint at = view->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    QRect bounds = QRect(QPoint(0, 0), view->size()).united(QRect(at, popup->size()));
    QPixmap picture(bounds.size() * window.devicePixelRatio());
    picture.setDevicePixelRatio(window.devicePixelRatio());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(-bounds.topLeft(), window);
    // The pop-up's shadow, as the desktop draws one under menus.
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 6; i > 0; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 7));
        painter.drawRoundedRect(
            QRectF(at - bounds.topLeft(), popup->size()).adjusted(-i, -i + 3, i, i + 3), 6 + i, 6 + i);
    }
    painter.drawPixmap(at - bounds.topLeft(), menu);
    painter.end();
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->setFixedSize(bounds.size());
    return label;
}

// The Intelligence tab once the model server's first answer (or its silence) is in.
std::unique_ptr<SettingsView> intelligenceTabAfterTheServer(const Options& options)
{
    auto view = makeSettings(options);
    view->showTab(SettingsView::Tab::intelligence);
    gallery::settle(300);
    return view;
}

void showOffScreen(QWidget* widget)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    gallery::settle(50);
}

} // namespace

GALLERY_STATE("settings-general")
{
    return makeSettings();
}

GALLERY_STATE("settings-intelligence")
{
    auto view = makeSettings();
    view->showTab(SettingsView::Tab::intelligence);
    return view;
}

GALLERY_STATE("settings-intelligence-off")
{
    Options options;
    options.intelligenceOn = false;
    options.withFolders = false;
    auto view = makeSettings(options);
    view->showTab(SettingsView::Tab::intelligence);
    return view;
}

GALLERY_STATE("settings-intelligence-no-server")
{
    Options options;
    options.intelligenceReady = false;
    return intelligenceTabAfterTheServer(options);
}

GALLERY_STATE("settings-intelligence-no-model")
{
    Options options;
    options.modelListed = false;
    return intelligenceTabAfterTheServer(options);
}

// A build without an update feed: no updates section.
GALLERY_STATE("settings-general-no-feed")
{
    Options options;
    options.withFeed = false;
    return makeSettings(options);
}

// The alternate application chosen is not installed (any more).
GALLERY_STATE("settings-picker-missing")
{
    Options options;
    options.terminal = QStringLiteral("org.kde.konsole.desktop");
    return makeSettings(options);
}

GALLERY_STATE("settings-recorder-recording")
{
    auto view = makeSettings();
    view->shortcutRecorder()->startRecording();
    return view;
}

GALLERY_STATE("settings-recorder-none")
{
    auto view = makeSettings();
    view->shortcutRecorder()->setCombo(std::nullopt);
    return view;
}

GALLERY_STATE("settings-picker-open")
{
    auto view = makeSettings();
    showOffScreen(view.get());
    AppPicker* picker = view->appPicker();
    picker->showPopup();
    gallery::settle(100);
    QWidget* popup = picker->view()->window();
    auto picture = withPopup(std::move(view), popup);
    return picture;
}

GALLERY_STATE("settings-start-over-question")
{
    auto view = makeSettings();
    showOffScreen(view.get());
    view->findChild<QAbstractButton*>(QStringLiteral("startOver"))->click();
    gallery::settle(100);
    auto* question = view->startOverQuestion();
    question->adjustSize();
    auto picture = std::make_unique<QLabel>();
    picture->setPixmap(question->grab());
    picture->setFixedSize(question->size());
    question->close();
    return picture;
}
