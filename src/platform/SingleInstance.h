#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running instance per user. A lock file in $XDG_RUNTIME_DIR decides who is first
// (it is taken over when its owner died); the first instance listens on a local socket
// beside it, and every later start hands its wish to it and ends.
//
// The socket gets no access options: with them a second listen() would silently take
// the name from a live first instance. The lock, not the socket, says who is first.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The one wish there is: starting the program again shows its panel. It may carry the
    // launcher's startup id after a space (showPanelWishFor()).
    static inline const QByteArray showPanelWish = QByteArrayLiteral("show-panel");
    // The show-panel wish of a start the launcher gave `startupId` (X11 startup
    // notification's DESKTOP_STARTUP_ID; empty for none), so the running instance can ask for
    // the keyboard in the launcher's name. An id no launcher makes (spaces, control bytes,
    // over 200 bytes) is left out.
    static QByteArray showPanelWishFor(const QByteArray& startupId);

    // `runtimeDirectory` defaults to $XDG_RUNTIME_DIR.
    explicit SingleInstance(const QString& runtimeDirectory = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (it then listens for later starts);
    // false when another instance runs. Whatever stands at the lock's name without being a
    // lock (a folder, a link, a named pipe, a file naming no owner that was left long ago) is
    // no instance: it is set aside beside it, with a log line, and the start goes on. True
    // also when no lock can be had at all: the program runs, unreachable by later starts.
    bool claim();

    // For a later start: hands `wish` to the first instance, trying for up to
    // `timeoutMs` (the first instance may still be starting). True once it was written.
    bool sendWish(const QByteArray& wish, int timeoutMs = 3000);

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A later start asked for this (the whole line); showPanelRequested() for the show-panel
    // wish, with the startup id it carried (empty for none).
    void wishReceived(const QByteArray& wish);
    void showPanelRequested(const QByteArray& startupId);

private:
    void acceptConnections();
    // Sets aside what stands at the lock's name without being a lock; false when something
    // odd stays there.
    bool setAsideOddLock();

    QString m_socketPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
