// Thumbnails of files in kept folders (the spread, papers, covers), made in the process
// from pictures any download can bring, and read from the desktop's freedesktop cache.

#include "FuzzSupport.h"

#include "insights/FolderInsights.h"
#include "platform/Thumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Seeds of the cache carry this Thumb::MTime: the modification time of the source below.
constexpr qint64 sourceModified = 1700000000;

Thumbnails::Options s_options;
QString s_source;
QString s_cacheFile;

void checkPng(const QByteArray& png, int side, const char* what)
{
    const QImage image = QImage::fromData(png, "PNG");
    Fuzz::check(!image.isNull(), what, QStringLiteral("a PNG"), QStringLiteral("no picture"));
    Fuzz::check(std::max(image.width(), image.height()) <= side, what, QStringLiteral("at most %1 pixels").arg(side),
        QStringLiteral("%1×%2").arg(image.width()).arg(image.height()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    const QString work = Fuzz::workDirectory();
    s_options.freedesktopCache = work + QStringLiteral("/thumbnails");
    // No thumbnailer runs: a folder without any.
    s_options.thumbnailerDirectories = { work + QStringLiteral("/no-thumbnailers") };
    QDir().mkpath(s_options.freedesktopCache + QStringLiteral("/normal"));
    QDir().mkpath(s_options.thumbnailerDirectories.first());

    // A file that is no picture, whose thumbnail only the cache can give.
    s_source = Fuzz::writeFile(QStringLiteral("notes.txt"), "not a picture\n");
    const utimbuf times { sourceModified, sourceModified };
    ::utime(QFile::encodeName(s_source).constData(), &times);
    const QByteArray uri = QUrl::fromLocalFile(s_source).toEncoded();
    s_cacheFile = s_options.freedesktopCache + QStringLiteral("/normal/")
        + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);

    if (const auto png = Thumbnails::scaledPng(bytes, 64, 128))
        checkPng(*png, 64, "a scaled picture is no PNG of the size asked for");

    // The file as a picture in a kept folder: its thumbnail, and its use as a custom cover.
    const QString picture = Fuzz::writeFile(QStringLiteral("picture.png"), bytes);
    if (const auto thumbnail = FolderInsights::makeThumbnail(picture, std::nullopt, 32, false, s_options))
        checkPng(thumbnail->png, 64, "a thumbnail is no PNG of the size asked for");
    const QString cover = Fuzz::workDirectory() + QStringLiteral("/cover.png");
    QFile::remove(cover);
    if (FolderInsights::writeCoverImage(picture, cover, 512)) {
        QFile file(cover);
        Fuzz::check(file.open(QIODevice::ReadOnly), "a cover written cannot be read");
        checkPng(file.readAll(), 512, "a cover is no PNG of the size asked for");
    }

    // The file as the freedesktop cache's thumbnail of another file.
    QFile cache(s_cacheFile);
    if (!cache.open(QIODevice::WriteOnly | QIODevice::Truncate) || cache.write(bytes) != bytes.size())
        Fuzz::fail("the cache file cannot be written");
    cache.close();
    if (const auto png = Thumbnails::contentThumbnail(s_source, 64, s_options))
        checkPng(*png, 64, "a cached thumbnail is no PNG of the size asked for");
    return 0;
}
