#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

} // namespace

bool openForReading(QFile& file, const QString& path, QString* error)
{
    file.close();
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise; O_NOCTTY: a
    // terminal device never becomes ours.
    int fd;
    do
        fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(error, systemError(errno));
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        ::close(fd);
        return fail(error, S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                : st.st_mode != 0          ? QStringLiteral("it is not a regular file")
                                           : systemError(code));
    }
    // Regular files ignore O_NONBLOCK; drop it anyway so reads behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, file.errorString());
    }
    return true;
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* error)
{
    QFile file;
    if (!openForReading(file, path, error))
        return std::nullopt;
    const QString tooLarge = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    // The size is only a hint: files under /proc say 0 and still have contents.
    if (file.size() > maxBytes) {
        fail(error, tooLarge);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            fail(error, file.errorString());
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > maxBytes) {
            fail(error, tooLarge);
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace RegularFile
