#pragma once

#include "support/FakeModelServer.h"
#include "support/StandInProgram.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// The file manager's D-Bus interface on the test's private session bus: records what the
// program asks it to show, and shows nothing.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Takes the name org.freedesktop.FileManager1 on the session bus.
    bool registerOnSessionBus();
    void unregister();

    struct Call {
        QString method;
        QStringList uris;
    };
    QList<Call> calls() const { return m_calls; }

public slots:
    void ShowFolders(const QStringList& uris, const QString& startupId);
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    QList<Call> m_calls;
    bool m_registered = false;
};

// One visible top-level window of some X client, with its frame on screen.
struct XWindow {
    QString id;
    QRect frame;
    QString name;
};

// The real program on the test X server as a person's desktop runs it: a temporary home
// with the XDG folders, openbox (from the test environment), an XEmbed tray (trayer), the
// private session bus of the test with a stand-in file manager, xdg-open replaced by a
// recorder, the null sound sink (from the test environment) and a loopback model server.
// The program is driven only from outside: xdotool for keys and the pointer, the window
// list for what is on screen, its files for what it keeps.
class E2eDesktop {
public:
    // The home is a new temporary folder in `homeBase` (the usual temporary folder if empty).
    explicit E2eDesktop(const QString& homeBase = {});
    ~E2eDesktop();
    E2eDesktop(const E2eDesktop&) = delete;
    E2eDesktop& operator=(const E2eDesktop&) = delete;

    // Whether everything the session needs is here; the reason otherwise.
    static QString missingTools();
    bool isValid() const;

    QString home() const { return m_homeDir ? m_homeDir->path() : QString(); }
    QString dataHome() const;
    QString libraryFile() const;
    QString settingsFile() const;
    QString recentlyUsedFile() const;
    QProcessEnvironment environment() const { return m_environment; }
    // Whether the program is told that the desktop asked for less motion (the default, so
    // that the states the scenarios look for come at once); for the next start.
    void setMotionReduced(bool reduced);

    FakeModelServer& modelServer() { return m_model; }
    FileManagerStandIn& fileManager() { return m_fileManager; }
    // The xdg-open calls: the folders and files the program opened with the desktop's handler.
    QStringList openedPaths() const;

    // A folder under the home, made with its parents.
    QString makeFolder(const QString& relative);
    // A recently-used.xbel naming the folders as visited `count` times each, newest first.
    void writeRecentlyUsed(const QStringList& folders, int count = 6);

    // The tray: trayer at the top right, as a desktop panel would hold it.
    bool startTray();
    void stopTray();

    bool startProgram();
    // SIGTERM, then waits for a normal end.
    bool terminateProgram(int timeoutMs = 10000);
    void killProgram();
    qint64 pid() const;
    bool isRunning() const;
    // The last program started (check isRunning() or pid() before using it).
    QProcess& program() { return *m_program; }
    bool hasStarted() const { return m_program != nullptr; }

    // What is on screen.
    static QList<XWindow> visibleWindows(const QString& className = QStringLiteral("cubbyhold"));
    std::optional<XWindow> panel() const;
    bool panelVisible() const { return panel().has_value(); }
    std::optional<QRect> trayIcon() const;
    // A window by its title, as set by the program (the desktop adds " — Cubbyhold").
    std::optional<XWindow> windowNamed(const QString& name) const;
    // A small override-redirect window of the program (a popup menu) that was not there before.
    static std::optional<XWindow> popupMenu();

    // Where the program's accessible object with this name (a tile's folder name, a button's
    // title) is on screen, from the desktop's accessibility bus (AT-SPI); the first found
    // walking down from the program's windows. None when it is not there.
    std::optional<QRect> accessibleExtents(const QString& name, const QString& role = {});

    // xdotool.
    static QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
    static void key(const QString& combo);
    static void type(const QString& text);
    static void movePointer(QPoint at);
    static void click(QPoint at, int button = 1);
    static QString activeWindow();

    // The program's kept files, as JSON.
    QJsonObject library() const;
    QJsonObject settings() const;

    // The whole screen into the pictures folder of the build.
    static void shot(const QString& name);

private:
    std::unique_ptr<QTemporaryDir> m_homeDir;
    QProcessEnvironment m_environment;
    std::unique_ptr<StandInProgram> m_opener;
    FakeModelServer m_model;
    FileManagerStandIn m_fileManager;
    std::unique_ptr<QProcess> m_tray;
    std::unique_ptr<QProcess> m_program;
    bool m_valid = false;
    QString m_accessibilityBus;
};
