#include "platform/LeftoverJournal.h"

#include "platform/Autostart.h"
#include "platform/FileOperations.h"
#include "platform/Logging.h"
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

// One writer of the journal at a time within the program (one program per user).
QBasicMutex journalMutex;

// The journal's entries; a last entry cut short by a kill (no NUL yet) is not one.
QByteArrayList readEntries(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList entries = in.read(4 * 1024 * 1024).split('\0');
    entries.removeLast(); // what follows the last NUL
    entries.removeAll(QByteArray());
    return entries;
}

bool writeEntries(const QString& file, const QByteArrayList& entries)
{
    if (entries.isEmpty())
        return !QFileInfo::exists(file) || QFile::remove(file);
    QByteArray bytes;
    for (const QByteArray& entry : entries)
        bytes += entry + '\0';
    return SafeFile::writeAtomicallyUnjournalled(file, bytes);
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
    const QString file = journalFile();
    QByteArrayList entries = readEntries(file);
    entries.append(QFile::encodeName(path));
    if (writeEntries(file, entries))
        return true;
    qCDebug(lcApp, "Could not note %s in %s", qUtf8Printable(path), qUtf8Printable(file));
    return false;
}

void forget(const QString& path)
{
    const QMutexLocker lock(&journalMutex);
    const QString file = journalFile();
    QByteArrayList entries = readEntries(file);
    if (entries.removeAll(QFile::encodeName(path)) > 0)
        writeEntries(file, entries);
}

Entry::Entry(const QString& path)
    : m_path(path)
{
    record(path);
}

Entry::~Entry()
{
    if (!exists(QFile::encodeName(m_path)))
        forget(m_path);
}

QStringList cleanUp(const QStringList& folders)
{
    const QMutexLocker lock(&journalMutex);
    const QString file = journalFile();
    QStringList removed;
    QByteArrayList kept;
    QByteArrayList entries = readEntries(file);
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

    writeEntries(file, kept);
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
