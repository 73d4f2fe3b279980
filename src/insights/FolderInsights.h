#pragma once

#include "insights/FolderInsight.h"
#include "library/FolderItem.h"
#include "platform/Thumbnails.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

// The one store of folder insights: the record of every kept folder keyed by its path,
// kept across launches in the insights file, refreshed on request (only folders whose
// modification date changed are scanned again), and the pictures the folder glyphs show
// (papers of the newest files and covers), kept in memory and in a thumbnail cache.
// Lives on the GUI thread; listings, scans and thumbnails run on a pool of its own.
class FolderInsights : public QObject {
    Q_OBJECT
    Q_PROPERTY(QHash<QString, FolderInsight> byPath READ byPath NOTIFY byPathChanged)
    Q_PROPERTY(QHash<QString, FolderInsights::Picture> images READ images NOTIFY imagesChanged)

public:
    // A picture of the cache. The picture is kept as its PNG bytes (20–60 KB for a paper)
    // rather than decoded (256 KB for a paper), so that the cache of a large library stays
    // small; views decode it once into their own bounded pixmap cache.
    struct Picture {
        QByteArray image; // PNG
        bool isIcon = false;

        QImage toImage() const { return QImage::fromData(image, "PNG"); }
        bool operator==(const Picture&) const = default;
    };

    // What scans a folder; FolderInsight::scan unless a test counts or holds the scans.
    // Called off the GUI thread.
    using Scanner = std::function<std::optional<FolderInsight>(const QString& folderPath)>;

    static constexpr qint64 coverSide = 160; // points
    static constexpr qint64 paperSide = 128; // points
    static constexpr double thumbnailScale = 2.0;
    static constexpr int customCoverPixelSize = 512;

    // ~/.local/share/Cubbyhold/insights.json, ~/.cache/com.vantorel.Cubbyhold/Thumbnails,
    // ~/.local/share/Cubbyhold/Covers. Nothing is created until something is written.
    static QString defaultFileURL();
    static QString defaultThumbnailsDirectory();
    static QString defaultCoversDirectory();

    // Reads the insights file at once; a file that is missing or does not decode
    // entirely gives an empty store, silently. Without a file nothing is read or
    // written; without a thumbnail folder thumbnails are kept in memory only.
    FolderInsights(const std::optional<QString>& fileURL, const std::optional<QString>& thumbnailsDirectory,
        const QString& coversDirectory, QObject* parent = nullptr, Scanner scanner = {});
    ~FolderInsights() override;

    const QHash<QString, FolderInsight>& byPath() const { return m_byPath; }
    const QHash<QString, Picture>& images() const { return m_images; }
    const std::optional<QString>& fileURL() const { return m_fileURL; }
    const std::optional<QString>& thumbnailsDirectory() const { return m_thumbnailsDirectory; }
    const QString& coversDirectory() const { return m_coversDirectory; }
    bool isRefreshing() const { return m_isRefreshing; }
    qint64 generation() const { return m_generation; }

    // Starts a refresh run, or, while one runs, keeps this request (replacing any
    // waiting one) for the run that follows. Folders in `missing` are left alone and keep
    // their records and covers. Records and custom covers of folders no longer kept are
    // dropped at the end of a run, but only when the library was read cleanly: a library
    // that failed to load gives a short folder list that must not cost the person
    // their covers.
    void refresh(const QList<FolderItem>& folders, const QSet<QUuid>& missing, bool libraryLoadedCleanly);

    std::optional<FolderInsight> insight(const FolderItem& folder) const;
    // Arrivals since the folder was added or last opened, within the last 14 days.
    qint64 newItemCount(const FolderItem& folder) const;
    qint64 newItemCount(const FolderItem& folder, double now) const;

    // Forgets every record and picture and deletes the insights file and the thumbnail
    // cache (custom covers stay). Work under way stores nothing afterwards.
    void clearAll();

    // ---- Pictures (FolderInsights_Pictures.cpp) ----

    // The path of the folder's cover source: none when hidden, the suggested cover when
    // automatic, the custom cover file when custom (whether or not it exists).
    std::optional<QString> coverPath(const FolderItem& folder) const;
    // The folder's cover picture if it is loaded (never starts a load); null otherwise.
    QImage picture(const FolderItem& folder) const;
    // Loads the papers of the folder's newest files, then its cover.
    QFuture<void> loadPictures(const FolderItem& folder);
    QFuture<void> loadPicture(bool isCover, const QString& path);
    // Scales the chosen picture to a custom cover of the folder (at most 512 pixels on
    // its longer side, orientation applied) and shows it. False when the picture cannot
    // be read or the cover cannot be written; the earlier cover is then left as it was.
    QFuture<bool> setCover(const QUuid& folderID, const QString& sourcePath);
    void removeCover(const QUuid& folderID);
    // Deletes every file of the covers folder named with a folder identifier not kept.
    void removeOrphanCovers(const QSet<QUuid>& keeping);
    // Drops the cover picture of this source from memory and its cache files from disk.
    void forgetPicture(const QString& path);
    // Drops from memory the pictures none of these folders shows any longer (papers of
    // files no longer among the newest, covers replaced); done at the end of each refresh.
    void dropPicturesNotShown(const QList<FolderItem>& folders);

    QString customCoverPath(const QUuid& folderID) const;
    // The cache file of a picture key ("paper:…" or "cover:…"): the SHA-256 of the key
    // in hexadecimal, ".png", in the thumbnail folder; none without a thumbnail folder.
    std::optional<QString> thumbnailCacheURL(const QString& key) const;

    // A thumbnail as the cache makes it, off the GUI thread. When only an icon can stand
    // for the file, `iconNames` says which: the icon is drawn on the GUI thread.
    struct Thumbnail {
        QByteArray png;
        bool isIcon = false;
        QStringList iconNames;
    };
    static std::optional<Thumbnail> makeThumbnail(const QString& sourcePath, const std::optional<QString>& cacheFile,
        double side, bool allowsIcon, const Thumbnails::Options& options = {});
    static bool writeCoverImage(const QString& sourcePath, const QString& destinationPath, int maxPixelSize);

    // The insights file form: one compact JSON object, folder path → record.
    static QByteArray encodeFile(const QHash<QString, FolderInsight>& records);
    static QHash<QString, FolderInsight> decodeFile(const QByteArray& bytes); // throws Json::Error

signals:
    void byPathChanged();
    void imagesChanged();

private:
    struct Request {
        QList<FolderItem> folders;
        QSet<QUuid> missing;
        bool libraryLoadedCleanly = false;
    };
    struct Run;
    using Done = std::function<void()>;

    void nextFolder(const std::shared_ptr<Run>& run);
    void handleDate(const std::shared_ptr<Run>& run, const FolderItem& folder, std::optional<double> date);
    void handleScan(const std::shared_ptr<Run>& run, const FolderItem& folder, std::optional<FolderInsight> record);
    void afterPictures(const std::shared_ptr<Run>& run);
    void finishRun(const std::shared_ptr<Run>& run);
    void endRun();
    void save();

    void loadPicturesThen(const FolderItem& folder, Done done);
    void loadPapersFrom(const QStringList& papers, qsizetype index, const FolderItem& folder, Done done);
    void loadPictureThen(bool isCover, const QString& path, Done done);
    void finishLoad(const QString& key, const std::optional<QString>& cacheFile, qint64 generation,
        std::optional<Picture> picture, const Done& done);
    static QString iconCacheFile(const QString& cacheFile);

    QHash<QString, FolderInsight> m_byPath;
    QHash<QString, Picture> m_images;
    std::optional<QString> m_fileURL;
    std::optional<QString> m_thumbnailsDirectory;
    QString m_coversDirectory;
    bool m_isRefreshing = false;
    std::optional<Request> m_pending;
    QSet<QString> m_loading;
    qint64 m_generation = 0;

    Scanner m_scanner;
    // File-system work gets threads of its own: a scan or a thumbnailer blocked on a slow
    // disk must not hold up the rest of the program's background work. Owned; left to
    // finish on its own when work is still stuck at destruction.
    QThreadPool* m_pool;
};

Q_DECLARE_METATYPE(FolderInsight)
Q_DECLARE_METATYPE(FolderInsights::Picture)
