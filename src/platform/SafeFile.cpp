#include "platform/SafeFile.h"

#include "platform/LeftoverJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <climits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

const QLatin1String saveMarker(".cubbyhold-save-");

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The file a write to `path` replaces: a link is followed, as far as it leads, so that the
// link stays and the file it names gets the new bytes.
QString finalTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

// A hidden name of our own beside `target`, short enough for any file system.
QString temporaryFor(const QString& target)
{
    const QFileInfo info(target);
    QString name = info.fileName();
    const QString suffix = saveMarker + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    while (!name.isEmpty() && QFile::encodeName(QLatin1Char('.') + name + suffix).size() > NAME_MAX)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + name + suffix;
}

bool writeAll(int fd, QByteArrayView bytes, int* err)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qsizetype>(left, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// What a write takes care of beyond the temporary and the rename.
struct WriteCare {
    bool notedInJournal = true; // the temporary noted in the leftover journal while it exists
    bool onDisk = true; // the bytes and the new name on the disk before it counts as written
};

bool writeThroughTemporary(const QString& path, QByteArrayView bytes, WriteCare care, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("The folder “%1” could not be created.").arg(folder));

    const QString target = finalTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return fail(QStringLiteral("The file “%1” is not writable.").arg(target));

    const QString temporary = temporaryFor(target);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // Noted before it exists, so that a kill at any moment leaves nothing unaccounted for.
    std::optional<LeftoverJournal::Entry> noted;
    if (care.notedInJournal)
        noted.emplace(temporary);

    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errnoText(errno));
    int err = 0;
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (err == 0)
        writeAll(fd, bytes, &err);
    // A full disk may only show here, when the data reaches it.
    if (err == 0 && care.onDisk && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err == 0 && ::rename(temporaryName.constData(), targetName.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporaryName.constData());
        return fail(errnoText(err));
    }
    if (care.onDisk) {
        // The new name itself must be on the disk too; the file is already in place, so a
        // failure here changes nothing of what was written.
        const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

} // namespace

bool writeAtomically(const QString& path, QByteArrayView bytes, QString* error)
{
    return writeThroughTemporary(path, bytes, { .notedInJournal = true, .onDisk = true }, error);
}

bool writeAtomicallyUnjournalled(const QString& path, QByteArrayView bytes, QString* error)
{
    return writeThroughTemporary(path, bytes, { .notedInJournal = false, .onDisk = false }, error);
}

bool isSaveTemporaryName(const QString& fileName)
{
    const qsizetype marker = fileName.lastIndexOf(saveMarker);
    if (!fileName.startsWith(QLatin1Char('.')) || marker < 1 || fileName.size() != marker + saveMarker.size() + 16)
        return false;
    for (qsizetype i = marker + saveMarker.size(); i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

namespace {

// 0 on success, else errno. EEXIST means the target is taken.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return err;
    // The file system cannot rename without replacing: a hard link refuses a taken name too.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int unlinkErr = errno;
        ::unlink(to.constData());
        return unlinkErr;
    }
    return 0;
}

} // namespace

std::optional<QString> renameWithoutReplacing(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = attempt == 0 ? to : to + QLatin1Char('-') + QString::number(attempt);
        const int err = renameNoReplace(source, QFile::encodeName(target));
        if (err == 0)
            return target;
        if (err != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(err));
            return std::nullopt;
        }
    }
    if (error)
        *error = QStringLiteral("No free name was found next to “%1”.").arg(to);
    return std::nullopt;
}

} // namespace SafeFile
