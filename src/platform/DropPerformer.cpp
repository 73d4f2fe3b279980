#include "platform/DropPerformer.h"

#include "platform/Files.h"
#include "platform/LeftoverJournal.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileOperations {

namespace {

QString errorText(int err)
{
    char buffer[256];
    // The GNU strerror_r returns the text, not always in the buffer.
    return QString::fromLocal8Bit(::strerror_r(err, buffer, sizeof buffer));
}

QString quoted(const QString& text)
{
    return QStringLiteral("“%1”").arg(text);
}

QString joinPath(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the contents of a file are as they were: same inode, size and modification time.
bool sameContents(const struct stat& a, const struct stat& b)
{
    return sameInode(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry of a directory: its name and its type as the listing gives it (DT_UNKNOWN where
// the file system does not say).
struct Listed {
    QByteArray name;
    unsigned char type = DT_UNKNOWN;
    bool operator<(const Listed& other) const { return name < other.name; }
};

// The entries of a directory, sorted by name so that a copy always runs in the same order.
// Stops with ECANCELED once `cancel` is set.
std::optional<std::vector<Listed>> listDirectory(int dirFd, int* error, const std::atomic_bool* cancel = nullptr)
{
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        *error = errno;
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        *error = errno;
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(dir);
    std::vector<Listed> names;
    errno = 0;
    int readError = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (cancel && cancel->load()) {
            readError = ECANCELED;
            break;
        }
        if (!isDotOrDotDot(entry->d_name))
            names.push_back({ QByteArray(entry->d_name), entry->d_type });
        errno = 0;
    }
    if (readError == 0)
        readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        *error = readError;
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether anything, even a dangling link, has this name in the directory: 0 when the name
// is free, EEXIST when it is taken, and the error when the look could not tell (a folder
// that cannot be searched, a name too long for the file system).
int lookUpName(int dirFd, const QString& name)
{
    struct stat st = {};
    if (::fstatat(dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// Flushes a folder's entries to the disk. A drop box (write and search, no read) cannot
// be opened to be flushed: then its whole file system is, through `entry`, ours, in it.
int syncFolder(int folderFd, const QByteArray& entry)
{
    FileDescriptor readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid())
        return ::fsync(readable.get()) == 0 ? 0 : errno;
    if (errno != EACCES)
        return errno;
    FileDescriptor inside(
        ::openat(folderFd, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (inside.valid())
        return ::syncfs(inside.get()) == 0 ? 0 : errno;
    ::sync();
    return 0;
}

// Which extended attributes a copy takes along: the user's own (file managers' tags and
// comments, a download's origin) and the POSIX ACLs; not the system's security labels.
bool copiedAttribute(const char* name, bool isDirectory)
{
    return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, "system.posix_acl_access") == 0
        || (isDirectory && std::strcmp(name, "system.posix_acl_default") == 0);
}

// A list of extended attributes or one attribute's value, read into a buffer that grows
// as needed. None when the entry has none to give (or the file system keeps none).
std::optional<QByteArray> readAttributes(const std::function<ssize_t(char* buffer, size_t size)>& read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        if (size == 0)
            return QByteArray();
        QByteArray buffer(qMax<ssize_t>(size, 1), Qt::Uninitialized);
        const ssize_t got = read(buffer.data(), size_t(buffer.size()));
        if (got >= 0) {
            buffer.truncate(got);
            return buffer;
        }
        if (errno != ERANGE) // grown meanwhile: ask again
            return std::nullopt;
    }
    return std::nullopt;
}

// Copies the attributes `copiedAttribute` names from one open file or folder to another.
// The names the target refused go to `refused`, the first refusal's error to `reason`.
// Whether it wrote any.
bool copyAttributes(int from, int to, bool isDirectory, QStringList* refused, int* reason)
{
    const auto names = readAttributes([from](char* buffer, size_t size) { return ::flistxattr(from, buffer, size); });
    if (!names || names->isEmpty())
        return false;
    bool written = false;
    for (const QByteArray& name : names->split('\0')) {
        if (name.isEmpty() || !copiedAttribute(name.constData(), isDirectory))
            continue;
        const auto value = readAttributes(
            [from, &name](char* buffer, size_t size) { return ::fgetxattr(from, name.constData(), buffer, size); });
        if (!value)
            continue; // removed meanwhile
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0) {
            if (*reason == 0)
                *reason = errno;
            refused->append(QString::fromLatin1(name));
        } else {
            written = true;
        }
    }
    return written;
}

// Removes an entry of our own (a partial copy) with everything inside it.
void removeOwnTree(int dirFd, const QByteArray& name)
{
    struct stat st = {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid()) {
            // A copied read-only folder: make it ours to empty again.
            ::fchmod(fd.get(), 0700);
            int error = 0;
            if (const auto names = listDirectory(fd.get(), &error)) {
                for (const Listed& child : *names)
                    removeOwnTree(fd.get(), child.name);
            }
        }
        ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(dirFd, name.constData(), 0);
    }
}

// The umask, as the kernel reports it: reading it with umask() would change it for a moment
// for every thread.
std::optional<mode_t> processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:")) {
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            return ok && mask <= 0777 ? std::optional<mode_t>(mode_t(mask)) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

const QString& DropPerformer::PathText::text() const
{
    if (m_parent) {
        m_text = joinPath(m_parent->text(), QFile::decodeName(*m_name));
        m_parent = nullptr;
    }
    return m_text;
}

std::optional<mode_t> DropPerformer::creationMask(int destinationFd)
{
    // Local file systems that give a new file the mode asked less the umask, unless the
    // folder has a default ACL, which the folders made inside it inherit; others (network
    // and FUSE file systems, FAT) may decide for themselves.
    struct statfs fs = {};
    if (::fstatfs(destinationFd, &fs) != 0)
        return std::nullopt;
    constexpr long tmpfsMagic = 0x01021994, ext4Magic = 0xEF53, btrfsMagic = 0x9123683E, xfsMagic = 0x58465342;
    const long type = long(fs.f_type);
    if (type != tmpfsMagic && type != ext4Magic && type != btrfsMagic && type != xfsMagic)
        return std::nullopt;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(destinationFd);
    if (::getxattr(self.constData(), "system.posix_acl_default", nullptr, 0) >= 0 || errno != ENODATA)
        return std::nullopt;
    return processUmask();
}

bool DropPerformer::createsWithMode(mode_t mode) const
{
    // Not with set-user, set-group or sticky (dropped or refused at creation), and writable by
    // the owner: a read-only copy could take no attributes.
    return m_createMask && (mode & 07000) == 0 && (mode & S_IWUSR) && (mode & 0777 & *m_createMask) == 0;
}

QString DropPerformer::openDestination(const QString& path, Destination* destination)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QStringLiteral("No folder to drop into.");
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(encoded.constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return QStringLiteral("The folder %1 does not exist.").arg(quoted(path));
        return QStringLiteral("The folder %1 cannot be read: %2").arg(quoted(path), errorText(err));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(quoted(path));

    // Held open, the folder's file system cannot be unmounted under the drop, and every
    // write goes into this very folder whatever happens to its path meanwhile. Held as a
    // path only: a drop box may be written to and searched but not read.
    FileDescriptor fd(::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return QStringLiteral("The folder %1 cannot be opened: %2").arg(quoted(path), errorText(errno));

    // A folder on an external disk that is not mounted now is a leftover mount point on
    // the system disk: what lands there would be hidden once the disk comes back.
    char resolved[PATH_MAX];
    const QString canonical = ::realpath(encoded.constData(), resolved) ? QFile::decodeName(resolved) : path;
    for (const QString& candidate : { path, canonical }) {
        const auto root = Volumes::volumeRoot(candidate);
        if (root && Volumes::isDisconnected(*root))
            return QStringLiteral("The folder %1 is on a disk that is not connected: nothing is mounted on %2.")
                .arg(quoted(path), quoted(*root));
    }

    // The folder opened must still be the one at the path (no mount came over it meanwhile).
    struct stat held = {};
    struct stat now = {};
    if (::fstat(fd.get(), &held) != 0 || ::stat(encoded.constData(), &now) != 0 || !sameInode(held, now))
        return QStringLiteral("The folder %1 changed while the drop began.").arg(quoted(path));

    const long nameMax = ::fpathconf(fd.get(), _PC_NAME_MAX);
    destination->nameMax = nameMax > 0 && nameMax < nameMaxBytes ? int(nameMax) : nameMaxBytes;
    destination->path = path;
    destination->fd = std::move(fd);
    destination->st = held;
    return QString();
}

bool DropPerformer::holdsDestination(
    const QString& itemPath, const struct stat& item, const Destination& destination) const
{
    // By path, with links resolved on both sides…
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(itemPath).constData(), resolved)) {
        const QString resolvedItem = QFile::decodeName(resolved);
        if (::realpath(QFile::encodeName(destination.path).constData(), resolved)
            && Files::isSameOrInside(QFile::decodeName(resolved), resolvedItem))
            return true;
    }
    // …and by inode up the folder's ancestors, which also sees through bind mounts.
    FileDescriptor current(::fcntl(destination.fd.get(), F_DUPFD_CLOEXEC, 0));
    struct stat st = destination.st;
    for (int depth = 0; depth < 4096 && current.valid() && !cancelled(); ++depth) {
        if (sameInode(st, item))
            return true;
        FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up = {};
        if (!parent.valid() || ::fstat(parent.get(), &up) != 0 || sameInode(up, st))
            return false;
        current = std::move(parent);
        st = up;
    }
    return false;
}

int DropPerformer::renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
    bool isDirectory, Step step, const QString& hookPath) const
{
    int err = fault(step, hookPath);
    if (err == 0) {
        if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        err = errno;
    }
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;

    // The file system cannot rename without replacing. Reserve the name first, so that
    // the rename can only ever replace our own empty placeholder.
    if (isDirectory) {
        if (::mkdirat(toDir, to.constData(), 0700) != 0)
            return errno;
        if (::renameat(fromDir, from.constData(), toDir, to.constData()) != 0) {
            const int renameErr = errno;
            ::unlinkat(toDir, to.constData(), AT_REMOVEDIR); // fails, harmlessly, if no longer empty
            return renameErr;
        }
        return 0;
    }
    // A hard link refuses a taken name as well.
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
        if (::unlinkat(fromDir, from.constData(), 0) != 0) {
            const int unlinkErr = errno;
            ::unlinkat(toDir, to.constData(), 0);
            return unlinkErr;
        }
        return 0;
    }
    err = errno;
    if (err != EPERM && err != EOPNOTSUPP && err != EMLINK)
        return err;
    FileDescriptor placeholder(
        ::openat(toDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!placeholder.valid())
        return errno;
    placeholder.reset();
    if (::renameat(fromDir, from.constData(), toDir, to.constData()) != 0) {
        const int renameErr = errno;
        ::unlinkat(toDir, to.constData(), 0);
        return renameErr;
    }
    return 0;
}

std::optional<QString> DropPerformer::renameToUniqueName(int fromDir, const QByteArray& from, const QString& name,
    const Destination& destination, bool isDirectory, Step step, const QString& hookPath, int* error) const
{
    // A name taken between the look and the rename is never replaced: the rename refuses
    // it and the next free name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int lookError = 0;
        const QString target = uniqueName(
            name,
            [&](const QString& candidate) -> std::optional<bool> {
                const int found = cancelled() ? ECANCELED : lookUpName(destination.fd.get(), candidate);
                if (found == 0 || found == EEXIST)
                    return found == EEXIST;
                lookError = found;
                return std::nullopt;
            },
            destination.nameMax);
        if (target.isEmpty()) {
            *error = lookError != 0 ? lookError : EEXIST;
            return std::nullopt;
        }
        const int err = renameNoReplace(
            fromDir, from, destination.fd.get(), QFile::encodeName(target), isDirectory, step, hookPath);
        if (err == 0)
            return target;
        if (err != EEXIST && err != ENOTEMPTY) {
            *error = err;
            return std::nullopt;
        }
    }
    *error = EEXIST;
    return std::nullopt;
}

std::optional<qint64> DropPerformer::copyRange(
    int in, dev_t from, qint64 start, qint64 end, int out, const PathText& targetPath, qint64* done, Failure* failure)
{
    constexpr qint64 rangeChunk = 8 << 20;
    constexpr qint64 bufferSize = 1 << 20;
    // One buffer for every file this thread copies, left uninitialised: what is read
    // overwrites it.
    thread_local std::unique_ptr<char[]> buffer;
    const auto lacks = [from](const std::vector<dev_t>& devices) {
        return std::find(devices.cbegin(), devices.cend(), from) != devices.cend();
    };
    // Within a file system the kernel copies (and may share blocks); onto another one it
    // still sends the bytes from page to page; only where neither works do they pass
    // through this process.
    bool inKernel = !lacks(m_noKernelCopyFrom);
    bool sending = !lacks(m_noSendFrom);
    bool blocking = false;
    // The file was opened without waiting (see copyFile); a file system that keeps to that
    // for regular files says EAGAIN, and then it is read as usual.
    const auto waitsNow = [&](int err) {
        if (err != EAGAIN || blocking)
            return false;
        blocking = true;
        return ::fcntl(in, F_SETFL, 0) == 0; // O_NONBLOCK is the only status flag it was opened with
    };
    qint64 at = start;
    while (end < 0 || at < end) {
        if (const int err = fault(Step::WriteData, targetPath, *done)) {
            *failure = { err, targetPath.text(), {} };
            return std::nullopt;
        }
        const qint64 chunk = end < 0 ? rangeChunk : qMin(end - at, rangeChunk);
        ssize_t count = 0;
        if (inKernel) {
            loff_t inAt = at;
            loff_t outAt = at;
            count = ::copy_file_range(in, &inAt, out, &outAt, size_t(chunk), 0);
            if (count < 0) {
                const int err = errno;
                if (err == EINTR || waitsNow(err))
                    continue;
                if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF) {
                    // Whether these two file systems can copy in the kernel does not
                    // change from file to file; what else fails may be this file's own.
                    if (err == EXDEV || err == ENOSYS || err == EOPNOTSUPP)
                        m_noKernelCopyFrom.push_back(from);
                    inKernel = false;
                    continue;
                }
                *failure = { err, targetPath.text(), {} };
                return std::nullopt;
            }
            // Some file systems report 0 where they cannot copy: confirm the end by reading.
            if (count == 0) {
                inKernel = false;
                continue;
            }
        } else if (sending) {
            // sendfile writes where the copy's offset stands: moved only past a hole.
            if (m_outOffset != at) {
                if (::lseek(out, at, SEEK_SET) < 0) {
                    *failure = { errno, targetPath.text(), {} };
                    return std::nullopt;
                }
                m_outOffset = at;
            }
            off_t inAt = at;
            count = ::sendfile(out, in, &inAt, size_t(chunk));
            if (count > 0)
                m_outOffset += count;
            else
                m_outOffset = -1; // not known: set again before the next send
            if (count < 0) {
                const int err = errno;
                if (err == EINTR || waitsNow(err))
                    continue;
                if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
                    m_noSendFrom.push_back(from);
                    sending = false;
                    continue;
                }
                *failure = { err, targetPath.text(), {} };
                return std::nullopt;
            }
            if (count == 0) {
                sending = false; // the end, or nothing sent: reading says which
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[bufferSize]);
            count = ::pread(in, buffer.get(), size_t(qMin(chunk, bufferSize)), at);
            if (count < 0) {
                if (errno == EINTR || waitsNow(errno))
                    continue;
                *failure = { errno, targetPath.text(), {} };
                return std::nullopt;
            }
            if (count == 0)
                return at; // the file ends here
            for (ssize_t written = 0; written < count;) {
                const ssize_t n = ::pwrite(out, buffer.get() + written, size_t(count - written), at + written);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    *failure = { errno, targetPath.text(), {} };
                    return std::nullopt;
                }
                written += n;
            }
        }
        at += count;
        *done += count;
    }
    return at;
}

bool DropPerformer::copyData(
    int in, const struct stat& st, int out, const PathText& targetPath, qint64* copied, Failure* failure)
{
    const dev_t from = st.st_dev;
    const qint64 size = st.st_size;
    qint64 done = 0;
    m_outOffset = 0; // a new file
    // An empty file is read to the end: some files (of /proc) say 0 and have bytes.
    if (size <= 0) {
        const auto reached = copyRange(in, from, 0, -1, out, targetPath, &done, failure);
        if (!reached)
            return false;
        *copied = *reached;
        return true;
    }
    // Bytes the file gains meanwhile are not copied: the look at the source after the copy
    // sees them (size and modification time). Only a file whose blocks cover less than its
    // size can hold a hole; any other goes straight through, without the look for holes that
    // costs more than the copy of a small file.
    if (qint64(st.st_blocks) * 512 >= size) {
        const auto reached = copyRange(in, from, 0, size, out, targetPath, &done, failure);
        if (!reached)
            return false;
        *copied = *reached;
        return true;
    }
    // Only the data is copied: the holes of a sparse file (a disk image, a database) stay
    // holes in the copy, which takes the space of its data and not of its size.
    const bool searching = fault(Step::FindHoles, targetPath) == 0;
    qint64 at = 0;
    while (at < size) {
        qint64 data = searching ? ::lseek(in, at, SEEK_DATA) : -1;
        qint64 hole = size;
        if (data < 0 && searching && errno == ENXIO)
            break; // nothing but a hole up to the end
        if (data < 0) {
            data = at; // a file system that cannot tell: data everywhere
        } else if (data >= size) {
            break;
        } else {
            hole = ::lseek(in, data, SEEK_HOLE);
            if (hole <= data || hole > size)
                hole = size;
        }
        const auto reached = copyRange(in, from, data, hole, out, targetPath, &done, failure);
        if (!reached)
            return false;
        if (*reached < hole) {
            *copied = *reached; // it ended early: shortened meanwhile
            return true;
        }
        at = hole;
    }
    // The copy takes the file's size, a hole at its end included.
    if (::ftruncate(out, size) != 0) {
        *failure = { errno, targetPath.text(), {} };
        return false;
    }
    *copied = size;
    return true;
}

bool DropPerformer::copyFile(int sourceDir, const QByteArray& name, const struct stat* st, int targetDir,
    const QByteArray& targetName, const PathText& sourcePath, const PathText& targetPath, Node* node, Failure* failure)
{
    // Without waiting: what took the file's name since it was looked at may be a named pipe,
    // whose opening waits for a writer for ever. Only the very file looked at is read.
    FileDescriptor in(::openat(sourceDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat before = {};
    if (!in.valid() || ::fstat(in.get(), &before) != 0) {
        *failure = { errno, sourcePath.text(), {} };
        return false;
    }
    if ((st && !sameInode(before, *st)) || !S_ISREG(before.st_mode)) {
        *failure = { EAGAIN, sourcePath.text(),
            QStringLiteral("%1 was replaced while it was being copied.").arg(quoted(sourcePath.text())) };
        return false;
    }
    // A regular file ignores O_NONBLOCK: it stays set (a read that still says EAGAIN clears it).
    if (const int err = fault(Step::CreateFile, targetPath)) {
        *failure = { err, targetPath.text(), {} };
        return false;
    }
    // Made with its final permissions where they come out as asked: one call less per file.
    const mode_t wanted = before.st_mode & 0777;
    const bool modeAtCreation = createsWithMode(before.st_mode);
    FileDescriptor out(::openat(targetDir, targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        modeAtCreation ? wanted : 0600));
    if (!out.valid()) {
        *failure = { errno, targetPath.text(), {} };
        return false;
    }
    noteCreated(targetDir, targetName);
    qint64 copied = 0;
    if (!copyData(in.get(), before, out.get(), targetPath, &copied, failure))
        return false;

    struct stat after = {};
    if (::fstat(in.get(), &after) != 0 || !sameContents(before, after)) {
        *failure
            = { EAGAIN, sourcePath.text(), QStringLiteral("%1 changed while it was being copied.").arg(quoted(sourcePath.text())) };
        return false;
    }
    if (copied != before.st_size) {
        *failure = { EIO, targetPath.text(), QStringLiteral("%1 could not be copied whole.").arg(quoted(sourcePath.text())) };
        return false;
    }
    copyMetadataOf(in.get(), out.get(), false, before.st_mode, before, targetPath, modeAtCreation);
    if (m_syncing) {
        int err = fault(Step::Sync, targetPath);
        if (err == 0 && ::fsync(out.get()) != 0)
            err = errno;
        if (err != 0) {
            *failure = { err, targetPath.text(), {} };
            return false;
        }
    }
    if (const int err = out.closeChecked()) {
        *failure = { err, targetPath.text(), {} };
        return false;
    }
    node->st = before;
    return true;
}

bool DropPerformer::copyEntry(int sourceDir, const QByteArray& name, const struct stat* looked, int targetDir,
    const QByteArray& targetName, const PathText& sourcePath, const PathText& targetPath, Node* node, Failure* failure)
{
    node->name = name;
    if (looked)
        node->st = *looked;
    if (cancelled()) {
        *failure = { ECANCELED, sourcePath.text(), {} };
        return false;
    }

    if (!looked || S_ISREG(looked->st_mode))
        return copyFile(sourceDir, name, looked, targetDir, targetName, sourcePath, targetPath, node, failure);
    const struct stat& st = *looked;

    if (S_ISLNK(st.st_mode)) {
        // A link is copied as the link it is; what it points to is never followed.
        QByteArray target(qMax<qsizetype>(st.st_size, 64) + 1, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::readlinkat(sourceDir, name.constData(), target.data(), size_t(target.size()));
            if (n < 0) {
                *failure = { errno, sourcePath.text(), {} };
                return false;
            }
            if (n < target.size()) {
                target.truncate(n);
                break;
            }
            target.resize(target.size() * 2);
        }
        int err = fault(Step::CreateLink, targetPath);
        if (err == 0 && ::symlinkat(target.constData(), targetDir, targetName.constData()) != 0)
            err = errno;
        if (err != 0) {
            *failure = { err, targetPath.text(), {} };
            return false;
        }
        noteCreated(targetDir, targetName);
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        ::utimensat(targetDir, targetName.constData(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISDIR(st.st_mode)) {
        FileDescriptor in(::openat(sourceDir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened = {};
        if (!in.valid() || ::fstat(in.get(), &opened) != 0) {
            *failure = { errno, sourcePath.text(), {} };
            return false;
        }
        // Never into the copy itself, whatever path led there.
        if (!sameInode(opened, st) || (m_haveRoot && sameInode(opened, m_partialRoot))
            || (opened.st_dev == m_destinationDev && opened.st_ino == m_destinationIno)) {
            *failure = { ELOOP, sourcePath.text(),
                QStringLiteral("%1 leads back into the folder it is copied to.").arg(quoted(sourcePath.text())), true };
            return false;
        }
        int err = fault(Step::CreateFolder, targetPath);
        if (err == 0 && ::mkdirat(targetDir, targetName.constData(), 0700) != 0)
            err = errno;
        if (err != 0) {
            *failure = { err, targetPath.text(), {} };
            return false;
        }
        noteCreated(targetDir, targetName);
        FileDescriptor out(
            ::openat(targetDir, targetName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat created = {};
        if (!out.valid() || ::fstat(out.get(), &created) != 0) {
            *failure = { errno, targetPath.text(), {} };
            return false;
        }
        if (!m_haveRoot) {
            m_partialRoot = created;
            m_haveRoot = true;
        }
        const auto names = listDirectory(in.get(), &err, m_options.cancel);
        if (!names) {
            *failure = { err, sourcePath.text(), {} };
            return false;
        }
        node->children.reserve(names->size());
        for (const Listed& child : *names) {
            // Their paths are spelled out only where said (a failure, a test's fault hook).
            const PathText childSource(sourcePath, child.name);
            const PathText childTarget(targetPath, child.name);
            // A file, says the listing: the file opened says the rest, one look less for each
            // of a folder's files.
            const bool listedFile = child.type == DT_REG;
            struct stat childSt = {};
            if (!listedFile && ::fstatat(in.get(), child.name.constData(), &childSt, AT_SYMLINK_NOFOLLOW) != 0) {
                *failure = { errno, childSource.text(), {} };
                return false;
            }
            node->children.emplace_back();
            if (!copyEntry(in.get(), child.name, listedFile ? nullptr : &childSt, out.get(), child.name, childSource,
                    childTarget, &node->children.back(), failure))
                return false;
        }
        copyMetadataOf(in.get(), out.get(), true, st.st_mode, st, targetPath);
        if (m_syncing) {
            err = fault(Step::Sync, targetPath);
            if (err == 0 && ::fsync(out.get()) != 0)
                err = errno;
            if (err != 0) {
                *failure = { err, targetPath.text(), {} };
                return false;
            }
        }
        return true;
    }

    *failure = { EOPNOTSUPP, sourcePath.text(),
        QStringLiteral("%1 is not a file, folder or link and cannot be copied.").arg(quoted(sourcePath.text())) };
    return false;
}

void DropPerformer::copyMetadataOf(int from, int to, bool isDirectory, mode_t mode, const struct stat& times,
    const PathText& targetPath, bool modeSet)
{
    // Before the permissions: a read-only copy could take no attributes any more.
    QStringList refused;
    const bool written = copyAttributes(from, to, isDirectory, &refused, &m_unkeptReason);
    if (!refused.isEmpty())
        m_unkept.append({ targetPath.text(), refused.join(QStringLiteral(", ")) });
    // The person's permissions, without set-user and set-group: the copy belongs to us. An
    // ACL taken along sets them too, from its own entries.
    if (!modeSet || written)
        ::fchmod(to, mode & 01777);
    const struct timespec kept[2] = { times.st_atim, times.st_mtim };
    ::futimens(to, kept);
}

void DropPerformer::removeSource(int parentDir, const Node& node, const QString& path, QStringList* kept) const
{
    if (fault(Step::RemoveSource, path) != 0) {
        kept->append(path);
        return;
    }
    struct stat now = {};
    if (::fstatat(parentDir, node.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            kept->append(path);
        return;
    }
    if (!sameInode(now, node.st)) {
        kept->append(path); // something else took its place meanwhile: not ours to remove
        return;
    }
    if (S_ISDIR(node.st.st_mode)) {
        {
            FileDescriptor fd(
                ::openat(parentDir, node.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid()) {
                kept->append(path);
                return;
            }
            for (const Node& child : node.children)
                removeSource(fd.get(), child, joinPath(path, QFile::decodeName(child.name)), kept);
        }
        // Whatever arrived in the folder since it was copied keeps it in place.
        if (::unlinkat(parentDir, node.name.constData(), AT_REMOVEDIR) != 0 && (errno != ENOTEMPTY || kept->isEmpty()))
            kept->append(path);
        return;
    }
    if (S_ISREG(node.st.st_mode) && !sameContents(now, node.st)) {
        kept->append(path); // written to since it was copied
        return;
    }
    if (::unlinkat(parentDir, node.name.constData(), 0) != 0)
        kept->append(path);
}

ItemResult DropPerformer::transfer(const QString& sourcePath, int sourceDir, const QByteArray& name,
    const struct stat& st, const Destination& destination, bool move)
{
    ItemResult result;
    result.source = sourcePath;
    m_syncing = move;
    m_haveRoot = false;
    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    const auto failed = [&](const Failure& failure) {
        result.outcome = ItemResult::Outcome::Failed;
        const QString why = failure.message.isEmpty() ? errorText(failure.code) : failure.message;
        result.message
            = QStringLiteral("Could not %1 %2 to %3: %4").arg(verb, quoted(sourcePath), quoted(destination.path), why);
        return result;
    };

    // The copy is built under a hidden name of its own and gets its real name only once
    // it is complete, so no half-copied item ever shows under a real name.
    QByteArray partial;
    for (int attempt = 0; attempt < 16 && partial.isEmpty(); ++attempt) {
        const QByteArray candidate = partialPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int found = cancelled() ? ECANCELED : lookUpName(destination.fd.get(), QFile::decodeName(candidate));
        if (found == 0)
            partial = candidate;
        else if (found != EEXIST)
            return failed({ found, destination.path, {} });
    }
    if (partial.isEmpty())
        return failed({ EEXIST, destination.path, {} });

    const QString partialPath = joinPath(destination.path, QFile::decodeName(partial));
    // Noted before it is made: a kill during the copy leaves it for the next start to remove.
    LeftoverJournal::Entry journalled(partialPath);
    Node tree;
    Failure failure;
    m_unkept.clear();
    m_unkeptReason = 0;
    m_topDir = destination.fd.get();
    m_topName = partial;
    m_topCreated = false;
    if (!copyEntry(sourceDir, name, &st, destination.fd.get(), partial, sourcePath, partialPath, &tree, &failure)) {
        if (m_topCreated)
            removeOwnTree(destination.fd.get(), partial);
        if (failure.intoItself) {
            // Another way into the folder than its path (a bind mount) showed up on the way.
            result.outcome = ItemResult::Outcome::IntoItself;
            result.message = QStringLiteral("%1 was not dropped into %2: a folder cannot go into itself (%3)")
                                 .arg(quoted(sourcePath), quoted(destination.path), failure.message);
            return result;
        }
        return failed(failure);
    }

    int err = 0;
    const auto published = renameToUniqueName(destination.fd.get(), partial, QFile::decodeName(name), destination,
        S_ISDIR(st.st_mode), Step::Publish, partialPath, &err);
    if (!published) {
        removeOwnTree(destination.fd.get(), partial);
        return failed({ err, partialPath, {} });
    }
    journalled.gone();
    const QString landed = joinPath(destination.path, *published);
    // What the destination would not keep does not stop the item, as with mv; it is said.
    QString unkept;
    if (!m_unkept.isEmpty()) {
        constexpr int shown = 5;
        QStringList entries;
        for (const auto& [path, names] : m_unkept.mid(0, shown))
            entries.append(QStringLiteral("%1 (%2)").arg(quoted(landed + path.mid(partialPath.size())), names));
        if (m_unkept.size() > shown)
            entries.append(QStringLiteral("%1 more").arg(m_unkept.size() - shown));
        unkept = QStringLiteral("%1 was %2 to %3 without extended attributes the file system there refused (%4): %5")
                     .arg(quoted(sourcePath), move ? QStringLiteral("moved") : QStringLiteral("copied"), quoted(landed),
                         errorText(m_unkeptReason), entries.join(QStringLiteral(", ")));
    }

    if (move) {
        // The new name must be on the disk before the source goes.
        err = fault(Step::Sync, destination.path);
        if (err == 0)
            err = syncFolder(destination.fd.get(), QFile::encodeName(*published));
        if (err != 0) {
            removeOwnTree(destination.fd.get(), QFile::encodeName(*published));
            return failed({ err, destination.path, {} });
        }
        QStringList kept;
        removeSource(sourceDir, tree, sourcePath, &kept);
        result.outcome = ItemResult::Outcome::Moved;
        result.destination = landed;
        if (!kept.isEmpty()) {
            constexpr int shown = 5;
            QStringList names;
            for (const QString& path : kept.mid(0, shown))
                names.append(quoted(path));
            if (kept.size() > shown)
                names.append(QStringLiteral("%1 more").arg(kept.size() - shown));
            result.message = QStringLiteral("%1 was copied to %2, but some of it stayed at its place: %3")
                                 .arg(quoted(sourcePath), quoted(landed), names.join(QStringLiteral(", ")));
            qCWarning(lcApp, "Drop failed: %s", qUtf8Printable(result.message));
        }
        ::fsync(sourceDir);
    } else {
        result.outcome = ItemResult::Outcome::Copied;
        result.destination = landed;
    }
    if (!unkept.isEmpty()) {
        qCWarning(lcApp, "%s", qUtf8Printable(unkept));
        result.message = result.message.isEmpty() ? unkept : result.message + QLatin1Char(' ') + unkept;
    }
    return result;
}

ItemResult DropPerformer::dropItem(const QString& item, const Destination& destination, Qt::KeyboardModifiers modifiers)
{
    ItemResult result;
    result.source = item;
    const auto failed = [&](const QString& why) {
        result.outcome = ItemResult::Outcome::Failed;
        result.message
            = QStringLiteral("Could not drop %1 into %2: %3").arg(quoted(item), quoted(destination.path), why);
        return result;
    };
    // The item the file system names: ".." after a link leads beside the link's target, and
    // after a file nowhere. Folding it away as text would move another file.
    const std::optional<QString> physical = Files::physicalPath(item);
    if (!physical)
        return failed(QStringLiteral("the name of the folder it lies in is not UTF-8 text."));
    const QString path = *physical;
    if (path.isEmpty() || path == QLatin1String("/"))
        return failed(QStringLiteral("not a file or folder that can be moved."));
    // Still ending in a dot: the file system found nothing there.
    const QString last = Files::lastPathComponent(path);
    if (last == QLatin1String(".") || last == QLatin1String("..")) {
        struct stat st = {};
        return failed(::lstat(QFile::encodeName(path).constData(), &st) != 0
                ? errorText(errno)
                : QStringLiteral("not a file or folder that can be moved."));
    }

    const QString parentPath = Files::parentPath(path);
    const QByteArray name = QFile::encodeName(Files::lastPathComponent(path));
    // Items of one folder (a selection) share its opening, while the path still names it.
    const QByteArray encodedParent = QFile::encodeName(parentPath);
    struct stat now = {};
    if (!m_parent.fd.valid() || m_parent.path != parentPath || ::stat(encodedParent.constData(), &now) != 0
        || !sameInode(now, m_parent.st)) {
        m_parent = {};
        FileDescriptor opened(::open(encodedParent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid() || ::fstat(opened.get(), &m_parent.st) != 0)
            return failed(errorText(errno));
        m_parent.fd = std::move(opened);
        m_parent.path = parentPath;
    }
    const FileDescriptor& parent = m_parent.fd;
    const struct stat& parentSt = m_parent.st;
    struct stat st = {};
    if (::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errorText(errno));

    // Already in the folder, by path or by the folder it lies in.
    if (parentPath == destination.path || sameInode(parentSt, destination.st)) {
        result.outcome = ItemResult::Outcome::AlreadyThere;
        result.destination = path;
        return result;
    }
    if (S_ISDIR(st.st_mode) && holdsDestination(path, st, destination)) {
        result.outcome = ItemResult::Outcome::IntoItself;
        result.message = QStringLiteral("%1 was not dropped into %2: a folder cannot go into itself.")
                             .arg(quoted(item), quoted(destination.path));
        return result;
    }

    const Operation operation = decideOperation(modifiers, st.st_dev == destination.st.st_dev);
    if (operation == Operation::Move) {
        int err = 0;
        const auto moved = renameToUniqueName(
            parent.get(), name, QFile::decodeName(name), destination, S_ISDIR(st.st_mode), Step::Rename, path, &err);
        if (moved) {
            result.outcome = ItemResult::Outcome::Moved;
            result.destination = joinPath(destination.path, *moved);
            return result;
        }
        // Another file system (a bind mount or subvolume can hide one behind the same
        // device): copy, then remove the source.
        if (err != EXDEV)
            return failed(errorText(err));
    }
    return transfer(path, parent.get(), name, st, destination, operation == Operation::Move);
}

DropResult DropPerformer::run(const DropRequest& request)
{
    DropResult result;
    result.destination = Files::standardizedPath(request.destination);
    Destination destination;
    result.refusal = openDestination(result.destination, &destination);
    if (!result.refusal.isEmpty()) {
        qCCritical(lcApp, "Drop failed: %s", qUtf8Printable(result.refusal));
        return result;
    }
    m_destinationDev = destination.st.st_dev;
    m_destinationIno = destination.st.st_ino;
    m_createMask = creationMask(destination.fd.get());
    // Held for the whole drop: one write per record instead of an opening, and the journal
    // gone once at the end instead of after every item.
    const LeftoverJournal::Batch journal;
    for (const QString& item : request.items) {
        if (cancelled())
            break; // the program is going away: what was not started stays as it is
        ItemResult itemResult = dropItem(item, destination, request.modifiers);
        if (itemResult.outcome == ItemResult::Outcome::Failed || itemResult.outcome == ItemResult::Outcome::IntoItself)
            qCCritical(lcApp, "Drop failed: %s", qUtf8Printable(itemResult.message));
        result.items.append(itemResult);
    }
    return result;
}

} // namespace FileOperations
