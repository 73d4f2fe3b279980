/*
 * Mounts a tmpfs in a mount namespace of the thread's own, then writes a filler file into it until
 * no space is left. The constructor stops at the first step that fails and keeps the reason;
 * fill() then returns false and the destructor unmounts nothing. release() deletes the filler,
 * after which fill() can start over.
 */
#include "support/FullDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char fillerName[] = "/.full-disk-filler";

// A mount namespace for this thread whose mounts propagate nowhere; an empty text on success.
QString ownMountNamespace()
{
    // The namespace belongs to the thread, so the flag does too. It is set only after both calls
    // succeed, so a later disk tries again after a failure.
    thread_local bool done = false;
    if (done)
        return {};
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // The new namespace starts with copies of the old mounts, which may still be shared; without
    // this step the tmpfs could propagate back out.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts stay shared: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    done = true;
    return {};
}

} // namespace

FullDisk::FullDisk(const QString& mountPoint, int kibibytes)
    : m_mountPoint(mountPoint)
{
    m_reason = ownMountNamespace();
    if (!m_reason.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_reason = QStringLiteral("a tmpfs cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

bool FullDisk::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(m_mountPoint) + fillerName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then ever smaller ones down to one byte: the last page is filled too.
    const QByteArray chunk(64 * 1024, 'x');
    // A short or failed write ends one size and half of it is tried next: 65536, 32768 and so on
    // to 1, where 1 / 2 gives 0 and ends the loop.
    for (qsizetype size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
    struct statvfs fs = {};
    return ::statvfs(QFile::encodeName(m_mountPoint).constData(), &fs) == 0 && fs.f_bavail == 0;
}

void FullDisk::release()
{
    ::unlink((QFile::encodeName(m_mountPoint) + fillerName).constData());
}
