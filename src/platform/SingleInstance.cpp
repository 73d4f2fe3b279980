#include "platform/SingleInstance.h"

#include "platform/Logging.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A wish is one short word and perhaps a startup id; anything longer is not from us.
constexpr qint64 kMaximumWish = 256;
constexpr qsizetype kMaximumStartupId = 200;

bool isStartupId(const QByteArray& id)
{
    return !id.isEmpty() && id.size() <= kMaximumStartupId
        && std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A lock file names its owner the moment it is made; one that still names none after this
// long was left so (a crash between the two, a file made by hand) and never will.
constexpr qint64 kOwnerlessLockSeconds = 10;

// What stands at `path` though no lock is made so, as the log says it: anything but a
// regular file (a folder, a link, a named pipe …), or a file that names no owner and was not
// just made. Empty when nothing is there, or a lock (live or stale: QLockFile judges that).
QString oddLockEntry(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("a device");
    // The first line of a lock is the number of the process that holds it.
    const std::optional<QByteArray> contents = RegularFile::read(path, 4096);
    bool named = false;
    const qint64 pid = contents ? contents->split('\n').value(0).toLongLong(&named) : 0;
    if (named && pid > 0)
        return QString();
    if (qAbs(QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtim.tv_sec)) < kOwnerlessLockSeconds)
        return QString();
    return QStringLiteral("a file that names no owner");
}

// Moves what stands at `path` to a free name beside it, where it can be looked at; nothing
// is removed. The new path, or empty when it could not be moved.
QString setAside(const QString& path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString to = QStringLiteral("%1.set-aside-%2")
                               .arg(path)
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray target = QFile::encodeName(to);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EINVAL) { // a file system that cannot rename without replacing
            struct stat st { };
            if (::lstat(target.constData(), &st) != 0 && errno == ENOENT
                && ::rename(from.constData(), target.constData()) == 0)
                return to;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// Starts at the same moment take turns at setting aside: what one judged odd may have been
// set aside by another meanwhile, and replaced by that one's lock. The turn is a lock on the
// folder itself, so nothing at a name of its own can stand in its way. A descriptor holding
// it, or -1 when it could not be had.
int takeTurnAt(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QDeadlineTimer deadline(2000);
    while (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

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
    // What stands at the lock's name without being a lock says nothing of another instance,
    // yet QLockFile would take it for a live one for ever (and wait for ever to read a named
    // pipe): it is set aside first.
    if (!setAsideOddLock()) {
        qCWarning(lcApp).noquote() << "Single instance lock unavailable:" << m_lockPath;
        return true;
    }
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
    // The socket's name is ours now. A socket there was left by a first instance that was
    // killed; anything else is set aside, or no later start could reach this one.
    struct stat st { };
    if (::lstat(QFile::encodeName(m_socketPath).constData(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
        const QString aside = setAside(m_socketPath);
        if (aside.isEmpty())
            qCWarning(lcApp).noquote() << "Could not set aside what stands at" << m_socketPath;
        else
            qCWarning(lcApp).noquote()
                << QStringLiteral("%1 was not a socket; set aside as %2").arg(m_socketPath, aside);
    }
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        qCWarning(lcApp).noquote() << "Could not listen for later starts:" << m_server.errorString();
    return true;
}

bool SingleInstance::setAsideOddLock()
{
    if (oddLockEntry(m_lockPath).isEmpty())
        return true;
    const int turn = takeTurnAt(QFileInfo(m_lockPath).path());
    const auto endTurn = qScopeGuard([turn] {
        if (turn >= 0)
            ::close(turn);
    });
    // Looked at again in turn: another start may have set it aside and made its lock since.
    const QString what = oddLockEntry(m_lockPath);
    if (what.isEmpty())
        return true;
    const QString aside = turn >= 0 ? setAside(m_lockPath) : QString();
    if (aside.isEmpty()) {
        qCWarning(lcApp).noquote() << QStringLiteral("%1 is %2, not a lock, and could not be set aside")
                                          .arg(m_lockPath, what);
        return false;
    }
    qCWarning(lcApp).noquote() << QStringLiteral("%1 was %2, not a lock; set aside as %3").arg(m_lockPath, what, aside);
    return true;
}

QByteArray SingleInstance::showPanelWishFor(const QByteArray& startupId)
{
    return isStartupId(startupId) ? showPanelWish + ' ' + startupId : showPanelWish;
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
                const qsizetype space = wish.indexOf(' ');
                if ((space < 0 ? wish : wish.left(space)) == showPanelWish) {
                    const QByteArray id = space < 0 ? QByteArray() : wish.mid(space + 1);
                    emit showPanelRequested(isStartupId(id) ? id : QByteArray());
                }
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
