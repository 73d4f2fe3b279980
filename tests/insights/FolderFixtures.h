/*
 * Builds the on-disk input of the insights tests below a root folder the caller supplies. The
 * builders of files and pictures create missing parent folders first, then return the joined path,
 * so a test can pass it straight on to a time setter or to the link builder. A failed write, time
 * change or link ends the test program through qFatal, so no test continues on a half-made
 * fixture.
 */
#pragma once

// Small builders of fixture trees for the insights tests: files with set times,
// pictures, links.

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fixtures {

// Creates a file (and its folders) below `root`; returns its full path.
inline QString file(const QString& root, const QString& relative, const QByteArray& content = QByteArray("x"))
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too, hence the comparison with the full size.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QString folder(const QString& root, const QString& relative)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

// Sets the modification time of `path` (not following a link) to now + `offsetSeconds`.
inline void setModified(const QString& path, double offsetSeconds)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double t = double(now.tv_sec) + now.tv_nsec * 1e-9 + offsetSeconds;
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is; the seconds beside it are then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(t);
    // For t = 1000.25 this gives 1000 s and 250000000 ns. A double holds present-day times in
    // steps of roughly a quarter microsecond, so use setModifiedLike() where two times must be
    // equal.
    times[1].tv_nsec = long((t - double(time_t(t))) * 1e9);
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Gives `path` exactly the modification time of `other`.
inline void setModifiedLike(const QString& path, const QString& other)
{
    struct stat st {};
    // stat() follows a link, so the time read is that of the link's target.
    if (::stat(QFile::encodeName(other).constData(), &st) != 0)
        qFatal("cannot read the time of %s", qPrintable(other));
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = st.st_mtim;
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A colourful, detailed picture (random blocks), good as a photo stand-in.
inline QImage busyImage(QSize size, quint32 seed = 1)
{
    QImage image(size, QImage::Format_RGB32);
    // The same size and seed give the same picture; change the seed for a different one.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); y += 4) {
        for (int x = 0; x < size.width(); x += 4) {
            const QRgb colour = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
            // The bounds cut the blocks at the edges: a width of 10 gives blocks 4, 4 and 2 wide.
            for (int dy = 0; dy < 4 && y + dy < size.height(); ++dy)
                for (int dx = 0; dx < 4 && x + dx < size.width(); ++dx)
                    image.setPixel(x + dx, y + dy, colour);
        }
    }
    return image;
}

inline QString picture(const QString& root, const QString& relative, QSize size = QSize(64, 48), quint32 seed = 1)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString format = QFileInfo(path).suffix().toLower();
    if (format == QLatin1String("jpeg"))
        format = QStringLiteral("jpg");
    if (!busyImage(size, seed).save(path, format.toLatin1().constData()))
        qFatal("cannot write picture %s", qPrintable(path));
    return path;
}

inline void link(const QString& target, const QString& linkPath)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) != 0)
        qFatal("cannot link %s", qPrintable(linkPath));
}

} // namespace Fixtures
