#include "platform/SingleInstance.h"

#include "platform/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// A wish is one short word; anything longer is not from us.
constexpr qint64 kMaximumWish = 256;

} // namespace

SingleInstance::SingleInstance(const QString& runtimeDirectory, QObject* parent)
    : QObject(parent)
{
    const QString directory = runtimeDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        : runtimeDirectory;
    const QString base = QStringLiteral("%1/cubbyhold-%2").arg(directory).arg(::getuid());
    m_socketPath = base + QStringLiteral(".sock");
    m_lockPath = base + QStringLiteral(".lock");
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a dead owner makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
        // No usable runtime folder: run, but no later start can find this one.
        qCWarning(lcApp).noquote() << "Single instance lock unavailable:" << m_lockPath;
        return true;
    }
    // A socket left by a first instance that was killed.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        qCWarning(lcApp).noquote() << "Could not listen for later starts:" << m_server.errorString();
    return true;
}

bool SingleInstance::sendWish(const QByteArray& wish, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(std::max<qint64>(deadline.remainingTime(), 1))) {
            socket.write(wish + '\n');
            bool written = true;
            while (written && socket.bytesToWrite() > 0)
                written = socket.waitForBytesWritten(std::max<qint64>(deadline.remainingTime(), 1));
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (written)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto take = [this, socket](bool atEnd) {
            while (socket->canReadLine() || (atEnd && socket->bytesAvailable() > 0)) {
                const QByteArray wish = socket->readLine(kMaximumWish).trimmed();
                if (wish.isEmpty())
                    continue;
                emit wishReceived(wish);
                if (wish == showPanelWish)
                    emit showPanelRequested();
            }
            if (socket->bytesAvailable() > kMaximumWish)
                socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, [take] { take(false); });
        connect(socket, &QLocalSocket::disconnected, this, [take, socket] {
            take(true);
            socket->deleteLater();
        });
    }
}
