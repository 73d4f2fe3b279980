#include "platform/MountWatcher.h"

#include "platform/Volumes.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(QObject* parent, const QString& mountInfoPath)
    : QObject(parent)
    , m_path(mountInfoPath.isEmpty() ? Volumes::mountInfoPath() : mountInfoPath)
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_lastTable = readTable();
    // The kernel signals a change of the table as POLLPRI, which Qt reports as an
    // exception on the descriptor.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::check);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray MountWatcher::readTable()
{
    if (m_fd < 0) {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reading the table from its start to the end also clears the pending condition.
    QByteArray table;
    if (::lseek(m_fd, 0, SEEK_SET) < 0)
        return table;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        table.append(buffer, n);
    }
    return table;
}

void MountWatcher::check()
{
    const QByteArray table = readTable();
    if (table == m_lastTable)
        return;
    m_lastTable = table;
    emit mountsChanged();
}
