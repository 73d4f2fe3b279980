#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SafeFile {

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder “%1” could not be created.").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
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
