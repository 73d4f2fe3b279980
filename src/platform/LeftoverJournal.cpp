#include "platform/LeftoverJournal.h"

#include "platform/Autostart.h"
#include "platform/FileOperations.h"
#include "platform/Logging.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/StandardLocations.h"
#include "platform/Volumes.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LeftoverJournal {

namespace {

// The journal is a log of records, each ended by a NUL: "+<path>" before an item is made and
// "-<path>" once it is gone. Appending is cheap and never replaces the file; the log is
// removed whenever nothing it names is left.

// One writer of the journal at a time within the program (one program per user), and what
// the journal names now.
struct Journal {
    QString file;
    QByteArrayList live;
};
QBasicMutex journalMutex;
Journal journal;

constexpr qint64 maxJournalBytes = 16 * 1024 * 1024;

// The journal held open by batches: how many hold it, and, once a record was written, the
// file and its descriptor.
struct Held {
    int batches = 0;
    QString file;
    int fd = -1;
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        file.clear();
    }
};
Held held;

// What a log names; a last record cut short by a kill (no NUL yet) is not one.
QByteArrayList liveEntries(const QByteArray& log)
{
    QByteArrayList records = log.split('\0');
    records.removeLast();
    QByteArrayList live;
    for (const QByteArray& record : std::as_const(records)) {
        if (record.size() < 2)
            continue;
        if (record.front() == '+')
            live.append(record.mid(1));
        else if (record.front() == '-')
            live.removeOne(record.mid(1));
    }
    return live;
}

QByteArrayList readLive(const QString& file)
{
    // Opened without waiting and read only when a regular file: a pipe under its name would
    // hold the start up for good.
    QFile in;
    return RegularFile::openForReading(in, file) ? liveEntries(in.read(maxJournalBytes)) : QByteArrayList();
}

// The journal of this run's state folder, read once.
Journal& current()
{
    const QString file = journalFile();
    if (journal.file != file) {
        journal.file = file;
        journal.live = readLive(file);
    }
    return journal;
}

bool rewrite(const QString& file, const QByteArrayList& live)
{
    if (live.isEmpty())
        return ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
    QByteArray bytes;
    for (const QByteArray& entry : live)
        bytes += '+' + entry + '\0';
    return SafeFile::writeAtomicallyUnjournalled(file, bytes);
}

// Writes `record` at the end of the journal open as `fd`, of `size` bytes; a record only
// partly written (a full disk) is cut off again.
bool appendTo(int fd, qint64 size, const QByteArray& record)
{
    ssize_t n = 0;
    do
        n = ::write(fd, record.constData(), size_t(record.size()));
    while (n < 0 && errno == EINTR);
    if (n == record.size())
        return true;
    if (n > 0)
        (void)::ftruncate(fd, size);
    return false;
}

// Appends one record; a record only partly written (a full disk) is cut off again.
bool append(const QString& file, const QByteArray& record)
{
    // The journal held open, while it is still the one under its name (not removed or
    // replaced meanwhile: then it has no name at all).
    struct stat heldSt = {};
    if (held.fd >= 0 && held.file == file && ::fstat(held.fd, &heldSt) == 0 && heldSt.st_nlink > 0) {
        if (heldSt.st_size >= maxJournalBytes || !appendTo(held.fd, heldSt.st_size, record))
            return false;
        return true;
    }
    held.close();
    const QByteArray name = QFile::encodeName(file);
    // Without waiting, and into a regular file only: a pipe under its name would never answer.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(file).absolutePath()))
        fd = ::open(name.constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat st = {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < maxJournalBytes
        && appendTo(fd, st.st_size, record);
    if (ok && held.batches > 0) {
        held.file = file;
        held.fd = fd;
        return true;
    }
    ::close(fd);
    return ok;
}

// A partial copy's name is the prefix and a random number in hex; a save temporary's has a
// mark of its own.
bool isOurs(const QString& fileName)
{
    const QLatin1String partial(FileOperations::partialPrefix);
    if (fileName.startsWith(partial)) {
        const QStringView digits = QStringView(fileName).mid(partial.size());
        return !digits.isEmpty() && digits.size() <= 16 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        });
    }
    return SafeFile::isSaveTemporaryName(fileName);
}

// Removes an entry with everything inside it, never following a link and never leaving its
// file system.
void removeTree(int dirFd, const char* name, dev_t device)
{
    struct stat st = {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirFd, name, 0);
        return;
    }
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // A copied read-only folder: ours to empty again.
    ::fchmod(fd, 0700);
    if (DIR* dir = ::fdopendir(fd)) {
        QByteArrayList children;
        while (const dirent* child = ::readdir(dir)) {
            const QByteArray childName(child->d_name);
            if (childName != "." && childName != "..")
                children.append(childName);
        }
        for (const QByteArray& child : children)
            removeTree(::dirfd(dir), child.constData(), device);
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

bool exists(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// Whether the folder of a path is there to be looked at now.
bool reachable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    const auto root = Volumes::volumeRoot(folder);
    return !root || !Volumes::isDisconnected(*root);
}

} // namespace

QString journalFile()
{
    return StandardLocations::stateDirectory() + QStringLiteral("/leftovers");
}

bool record(const QString& path)
{
    const QMutexLocker lock(&journalMutex);
    Journal& j = current();
    const QByteArray entry = QFile::encodeName(path);
    if (append(j.file, '+' + entry + '\0')) {
        j.live.append(entry);
        return true;
    }
    qCDebug(lcApp, "Could not note %s in %s", qUtf8Printable(path), qUtf8Printable(j.file));
    return false;
}

void forget(const QString& path)
{
    const QMutexLocker lock(&journalMutex);
    Journal& j = current();
    const QByteArray entry = QFile::encodeName(path);
    if (!j.live.removeOne(entry))
        return;
    // Nothing left to name: the log goes, and with it every record it gathered (once the
    // batches holding it end).
    if (j.live.isEmpty() && held.batches == 0 && rewrite(j.file, {}))
        return;
    append(j.file, '-' + entry + '\0');
}

Batch::Batch()
{
    const QMutexLocker lock(&journalMutex);
    ++held.batches;
}

Batch::~Batch()
{
    const QMutexLocker lock(&journalMutex);
    if (--held.batches > 0)
        return;
    held.close();
    Journal& j = current();
    if (j.live.isEmpty())
        rewrite(j.file, {});
}

Entry::Entry(const QString& path)
    : m_path(path)
{
    record(path);
}

Entry::~Entry()
{
    if (!m_struck && !exists(QFile::encodeName(m_path)))
        forget(m_path);
}

void Entry::gone()
{
    if (!m_struck)
        forget(m_path);
    m_struck = true;
}

QStringList cleanUp(const QStringList& folders)
{
    const QMutexLocker lock(&journalMutex);
    held.close(); // rewritten below: records go to the new file
    const QString file = journalFile();
    QStringList removed;
    QByteArrayList kept;
    QByteArrayList entries = readLive(file);
    for (qsizetype i = entries.size() - 1; i > 0; --i) {
        if (entries.indexOf(entries.at(i)) < i)
            entries.removeAt(i);
    }
    for (const QByteArray& entry : entries) {
        const QString path = QFile::decodeName(entry);
        const QFileInfo info(path);
        if (!path.startsWith(QLatin1Char('/')) || !isOurs(info.fileName())) {
            qCWarning(lcApp, "The leftover journal names %s, which is not ours: left alone", qUtf8Printable(path));
            continue;
        }
        if (!reachable(info.absolutePath())) {
            kept.append(entry);
            continue;
        }
        struct stat st = {};
        if (::lstat(entry.constData(), &st) != 0) {
            if (errno != ENOENT)
                kept.append(entry);
            continue;
        }
        const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            removeTree(dir, QFile::encodeName(info.fileName()).constData(), st.st_dev);
            ::close(dir);
        }
        if (exists(entry)) {
            kept.append(entry);
            qCWarning(lcApp, "Could not remove the leftover %s", qUtf8Printable(path));
        } else {
            removed.append(path);
        }
    }

    // Save temporaries whose name did not reach the journal (the disk was full).
    for (const QString& folder : folders) {
        const QByteArray encoded = QFile::encodeName(folder);
        DIR* dir = ::opendir(encoded.constData());
        if (!dir)
            continue;
        while (const dirent* child = ::readdir(dir)) {
            const QString name = QFile::decodeName(child->d_name);
            if (!SafeFile::isSaveTemporaryName(name))
                continue;
            struct stat st = {};
            if (::fstatat(::dirfd(dir), child->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
                && ::unlinkat(::dirfd(dir), child->d_name, 0) == 0)
                removed.append(folder + QLatin1Char('/') + name);
        }
        ::closedir(dir);
    }

    rewrite(file, kept);
    journal.file = file;
    journal.live = kept;
    for (const QString& path : removed)
        qCInfo(lcApp, "Removed the leftover %s", qUtf8Printable(path));
    return removed;
}

QStringList cleanUpAtStart()
{
    return cleanUp({ StandardLocations::dataDirectory(), StandardLocations::coversDirectory(),
        StandardLocations::thumbnailsDirectory(), StandardLocations::stateDirectory(),
        QFileInfo(Autostart::entryPath()).absolutePath() });
}

} // namespace LeftoverJournal
