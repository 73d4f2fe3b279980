// The picture cache: papers and covers in memory and in the thumbnail folder, and the
// custom cover files.

#include "insights/FolderInsights.h"

#include "insights/InsightDate.h"
#include "platform/Json.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The prefix keeps a file's cover and its paper apart: "cover:/a/b.jpg" and "paper:/a/b.jpg" are
// two entries in m_images and m_loading and, since the cache file name is hashed from the whole
// key, two cache files. Changing a prefix strands the cache files already on disk.
const QString coverPrefix = QStringLiteral("cover:");
const QString paperPrefix = QStringLiteral("paper:");

// A chosen cover is a picture the person picked, so it may be larger than what the
// thumbnails of downloads are allowed (MB).
constexpr int coverAllocationLimitMB = 512;

// Thumbnails are small; a cache file larger than this is not one of ours.
constexpr qint64 maxCacheFileBytes = 16 * 1024 * 1024;
constexpr int cacheAllocationLimitMB = 128;

} // namespace

QString FolderInsights::customCoverPath(const QUuid& folderID) const
{
    return m_coversDirectory + QLatin1Char('/') + Json::uuidText(folderID) + QStringLiteral(".png");
}

std::optional<QString> FolderInsights::coverPath(const FolderItem& folder) const
{
    if (folder.cover == CoverChoice::Hidden)
        return std::nullopt;
    if (folder.cover == CoverChoice::Custom)
        return customCoverPath(folder.id);
    // The automatic cover comes from the stored record, so a folder without a record has no cover
    // until a scan has stored one.
    const auto it = m_byPath.constFind(folder.path);
    if (it == m_byPath.constEnd())
        return std::nullopt;
    return it->suggestedCover;
}

// Looks up the same key that loadPictureThen stores under, and decodes the PNG again on each call.
QImage FolderInsights::picture(const FolderItem& folder) const
{
    const auto path = coverPath(folder);
    if (!path)
        return QImage();
    const auto it = m_images.constFind(coverPrefix + *path);
    return it == m_images.constEnd() ? QImage() : it->toImage();
}

std::optional<QString> FolderInsights::thumbnailCacheURL(const QString& key) const
{
    if (!m_thumbnailsDirectory)
        return std::nullopt;
    // A path holds slashes and can be longer than a file name may be; the digest is always 64
    // hexadecimal digits.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return *m_thumbnailsDirectory + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".png");
}

QString FolderInsights::iconCacheFile(const QString& cacheFile)
{
    // Cuts off "png" but keeps the dot, so "ab12.png" becomes "ab12.icon.png". The separate name
    // is what later tells makeThumbnail that the cached picture is an icon.
    return cacheFile.left(cacheFile.size() - 3) + QStringLiteral("icon.png");
}

QFuture<void> FolderInsights::loadPictures(const FolderItem& folder)
{
    // The promise is shared because a Done is a std::function, which must be copyable, while a
    // QPromise can only be moved.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    loadPicturesThen(folder, [promise] { promise->finish(); });
    return future;
}

QFuture<void> FolderInsights::loadPicture(bool isCover, const QString& path)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    loadPictureThen(isCover, path, [promise] { promise->finish(); });
    return future;
}

void FolderInsights::loadPicturesThen(const FolderItem& folder, Done done)
{
    const auto it = m_byPath.constFind(folder.path);
    // The list is copied, as the record may be replaced or cleared while its papers are still
    // loading.
    const QStringList papers = it == m_byPath.constEnd() ? QStringList() : it->recentFiles;
    loadPapersFrom(papers, 0, folder, std::move(done));
}

void FolderInsights::loadPapersFrom(const QStringList& papers, qsizetype index, const FolderItem& folder, Done done)
{
    if (index < papers.size()) {
        // Papers load one after another, each starting the next from its done: with three papers
        // the indexes run 0, 1, 2, and index 3 goes on to the cover. One folder thus has at most
        // one load of this chain under way.
        loadPictureThen(false, papers.at(index), [this, papers, index, folder, done = std::move(done)]() mutable {
            loadPapersFrom(papers, index + 1, folder, std::move(done));
        });
        return;
    }
    // The cover path is worked out only now: the papers may have taken a while.
    if (const auto cover = coverPath(folder))
        loadPictureThen(true, *cover, std::move(done));
    else
        done();
}

// Calls done on every path, whether or not a picture came of it. It runs at once when the picture
// is in memory or another load of the same key is under way, so done does not prove that the
// picture is there.
void FolderInsights::loadPictureThen(bool isCover, const QString& path, Done done)
{
    const QString key = (isCover ? coverPrefix : paperPrefix) + path;
    if (m_images.contains(key) || m_loading.contains(key)) {
        done();
        return;
    }
    // Marked before the work starts, so that a second request for the key starts no second load.
    // Only finishLoad takes the mark off, so every path below has to end there.
    m_loading.insert(key);
    const auto cacheFile = thumbnailCacheURL(key);
    // Remembered now and compared when the work ends: clearAll raises m_generation, which shows
    // that this load belongs to the emptied store.
    const qint64 generation = m_generation;
    const double side = double(isCover ? coverSide : paperSide);
    // 128 points at scale 2.0 make 256 pixels for a paper, and 160 make 320 for a cover.
    const int pixelSide = int(side * thumbnailScale);
    QtConcurrent::run(m_pool, [path, cacheFile, side, allowsIcon = !isCover] {
        // These pictures are drawn on every tile: only pictures are read for them, and any
        // other file shows the icon of its type.
        Thumbnails::Options options;
        options.picturesOnly = true;
        auto thumbnail = makeThumbnail(path, cacheFile, side, allowsIcon, options);
        // Bytes that are no picture store nothing; find out here, not on the GUI thread.
        // A cache file is checked like any picture before it is decoded (here and later,
        // when it is drawn).
        if (thumbnail && thumbnail->iconNames.isEmpty()
            && (PictureReader::checkedFormat(thumbnail->png, cacheAllocationLimitMB) != QByteArray("png")
                || QImage::fromData(thumbnail->png, "PNG").isNull()))
            thumbnail.reset();
        return thumbnail;
    }).then(this, [this, key, cacheFile, generation, pixelSide, done](std::optional<Thumbnail> thumbnail) {
        // Without icon names the result is either final PNG bytes or nothing at all; with names
        // the icon has still to be drawn.
        if (!thumbnail || thumbnail->iconNames.isEmpty()) {
            std::optional<Picture> picture;
            if (thumbnail)
                picture = Picture { thumbnail->png, thumbnail->isIcon };
            finishLoad(key, cacheFile, generation, picture, done);
            return;
        }
        // Only the icon is drawn here: icons come from the icon theme, which lives on the GUI thread.
        const auto png = Thumbnails::renderIcon(thumbnail->iconNames, pixelSide);
        if (!png) {
            finishLoad(key, cacheFile, generation, std::nullopt, done);
            return;
        }
        const Picture picture { *png, true };
        // After a clear nothing more is written to the cache. Should the clear come during the
        // write below, finishLoad removes the file again.
        if (!cacheFile || generation != m_generation) {
            finishLoad(key, cacheFile, generation, picture, done);
            return;
        }
        QtConcurrent::run(m_pool, [target = iconCacheFile(*cacheFile), png = *png] {
            SafeFile::writeAtomically(target, png);
        }).then(this, [this, key, cacheFile, generation, picture, done] {
            finishLoad(key, cacheFile, generation, picture, done);
        });
    });
}

void FolderInsights::finishLoad(const QString& key, const std::optional<QString>& cacheFile, qint64 generation,
    std::optional<Picture> picture, const Done& done)
{
    if (generation != m_generation) {
        // Cleared meanwhile: leave nothing of this load behind.
        if (cacheFile) {
            QFile::remove(*cacheFile);
            QFile::remove(iconCacheFile(*cacheFile));
        }
    } else if (picture) {
        m_images.insert(key, *picture);
        emit imagesChanged();
    }
    // Taken off before done runs, since done may ask for further loads. A load that gave no
    // picture is unmarked too, so a later request tries again.
    m_loading.remove(key);
    done();
}

// Runs on a pool thread and therefore is static, touching no member. It tries the cache, then the
// file's own content, then the names of an icon for the caller to draw.
std::optional<FolderInsights::Thumbnail> FolderInsights::makeThumbnail(const QString& sourcePath,
    const std::optional<QString>& cacheFile, double side, bool allowsIcon, const Thumbnails::Options& options)
{
    const auto sourceDate = InsightDate::modificationDate(sourcePath);
    if (cacheFile) {
        const std::pair<QString, bool> candidates[] = { { *cacheFile, false }, { iconCacheFile(*cacheFile), true } };
        for (const auto& [candidate, isIcon] : candidates) {
            const auto cacheDate = InsightDate::modificationDate(candidate);
            if (!cacheDate)
                continue;
            // A cache file older than its source is stale: with the source at 200, one from 150 is
            // passed over and one from 200 is used. When the source has no date, for instance
            // because it is gone, any cached picture still serves.
            if (sourceDate && *cacheDate < *sourceDate)
                continue;
            if (const auto data = RegularFile::read(candidate, maxCacheFileBytes))
                return Thumbnail { *data, isIcon, {} };
        }
    }
    if (!sourceDate)
        return std::nullopt;

    const int pixelSide = int(side * thumbnailScale);
    if (auto png = Thumbnails::contentThumbnail(sourcePath, pixelSide, options)) {
        if (cacheFile)
            SafeFile::writeAtomically(*cacheFile, *png);
        return Thumbnail { *png, false, {} };
    }
    if (!allowsIcon)
        return std::nullopt;
    // The PNG is left empty; the icon names tell loadPictureThen to draw it.
    return Thumbnail { QByteArray(), true, Thumbnails::iconNames(sourcePath) };
}

void FolderInsights::dropPicturesNotShown(const QList<FolderItem>& folders)
{
    QSet<QString> shown;
    for (const FolderItem& folder : folders) {
        const auto it = m_byPath.constFind(folder.path);
        if (it != m_byPath.constEnd())
            for (const QString& path : it->recentFiles)
                shown.insert(paperPrefix + path);
        // coverPath reads the current records, so finishRun drops records before it calls this.
        if (const auto cover = coverPath(folder))
            shown.insert(coverPrefix + *cover);
    }
    // Their cache files stay: a picture shown again is read back from there.
    if (m_images.removeIf([&](const auto& entry) { return !shown.contains(entry.key()); }) > 0)
        emit imagesChanged();
}

void FolderInsights::forgetPicture(const QString& path)
{
    // Only the cover entry goes; a paper made from the same path stays.
    const QString key = coverPrefix + path;
    m_images.remove(key);
    emit imagesChanged();
    if (const auto cacheFile = thumbnailCacheURL(key)) {
        QFile::remove(*cacheFile);
        QFile::remove(iconCacheFile(*cacheFile));
    }
}

bool FolderInsights::writeCoverImage(const QString& sourcePath, const QString& destinationPath, int maxPixelSize)
{
    const auto png = Thumbnails::scaledPngOfFile(sourcePath, maxPixelSize, coverAllocationLimitMB);
    if (!png)
        return false;
    // Through a temporary file and a rename: a failed write leaves the earlier cover whole.
    return SafeFile::writeAtomically(destinationPath, *png);
}

QFuture<bool> FolderInsights::setCover(const QUuid& folderID, const QString& sourcePath)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // The path depends on the folder alone, so a new cover replaces the old file and keeps its
    // key.
    const QString destination = customCoverPath(folderID);
    QtConcurrent::run(m_pool, [sourcePath, destination] {
        return writeCoverImage(sourcePath, destination, customCoverPixelSize);
    }).then(this, [this, promise, destination](bool written) {
        if (!written) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        // Has to come before the load: the key is the same as for the earlier cover, and
        // loadPictureThen would return at once on finding that one in memory.
        forgetPicture(destination);
        loadPictureThen(true, destination, [promise] {
            // True means that the cover file was written, whatever came of loading it.
            promise->addResult(true);
            promise->finish();
        });
    });
    return future;
}

void FolderInsights::removeCover(const QUuid& folderID)
{
    const QString path = customCoverPath(folderID);
    forgetPicture(path);
    QFile::remove(path);
}

void FolderInsights::removeOrphanCovers(const QSet<QUuid>& keeping)
{
    QDir covers(m_coversDirectory);
    if (!covers.exists())
        return;
    const QStringList entries = covers.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "x.png" gives "x", while a name whose only dot is its first character is taken whole.
        const QString base = dot > 0 ? name.left(dot) : name;
        const auto id = Json::parseUuid(base);
        // Names that are no identifier belong to no folder and are left alone.
        if (!id || keeping.contains(*id))
            continue;
        QFile::remove(covers.filePath(name));
    }
}
