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
    // The one wish there is: starting the program again shows its panel.
    static inline const QByteArray showPanelWish = QByteArrayLiteral("show-panel");

    // `runtimeDirectory` defaults to $XDG_RUNTIME_DIR.
    explicit SingleInstance(const QString& runtimeDirectory = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (it then listens for later starts);
    // false when another instance runs.
    bool claim();

    // For a later start: hands `wish` to the first instance, trying for up to
    // `timeoutMs` (the first instance may still be starting). True once it was written.
    bool sendWish(const QByteArray& wish, int timeoutMs = 3000);

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

signals:
    // A later start asked for this; showPanelRequested() for the show-panel wish.
    void wishReceived(const QByteArray& wish);
    void showPanelRequested();

private:
    void acceptConnections();

    QString m_socketPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
