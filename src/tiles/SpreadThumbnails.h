#pragma once

#include "insights/SpreadContents.h"
#include "tiles/PictureBudget.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

// Thumbnails of the spread's file cards, kept in a cache of the most recent 400 by file
// path and date (a file re-dated by a later load is asked for again), and of no more than
// 24 MiB of pictures: a cache that outlives the panel's openings holds no more than a few
// spreads of full-size ones. The cache is on the views' picture budget too; a thumbnail a
// card holds stays.
//
// Pictures are decoded off the GUI thread through the thumbnails layer (the freedesktop
// thumbnail cache, the picture scaled while it is decoded within an allocation limit, an
// installed thumbnailer within its time and size limits); a file of which no picture can
// be made is shown by its type's icon, drawn on the GUI thread from the icon theme. Only
// one request per path and date is ever running: later callers wait for it. A request
// that fails stores nothing, so the next call asks again.
//
// Used on the GUI thread only.
class SpreadThumbnails : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QImage image;
        bool isIcon = false; // the type's icon, not a rendering of the content
    };
    using EntryPtr = std::shared_ptr<const Entry>;
    using Done = std::function<void(EntryPtr entry)>; // null on failure

    // What decoding one file off the GUI thread gives: a picture of its content, or else
    // the names of its type's icons (most specific first). None when it cannot be read.
    struct Decoded {
        QImage image;
        QStringList iconNames;
    };
    using Decoder = std::function<std::optional<Decoded>(const QString& path, int pixelSide)>;

    static constexpr int countLimit = 400;
    static constexpr qsizetype byteLimit = 24 * 1024 * 1024;
    // 160 × 160 points at twice the pixels, enough for any card at ratio 2.
    static constexpr int pixelSide = 320;

    // `decoder`: none for the thumbnails layer. Its own pool of worker threads runs it.
    explicit SpreadThumbnails(Decoder decoder = {}, QObject* parent = nullptr);
    ~SpreadThumbnails() override;

    // The process-wide cache, created on first use.
    static SpreadThumbnails& shared();

    // "<path>|<date>", the date as seconds since 2001-01-01 UTC.
    static QString key(const SpreadContents::File& file);

    // The entry held for the file, without waiting; null when there is none.
    EntryPtr cached(const SpreadContents::File& file) const;

    // Hands the file's thumbnail to `done` on the GUI thread, while `context` lives: at once
    // (before returning) when cached, else when the request finishes. Null on failure.
    void thumbnail(const SpreadContents::File& file, QObject* context, Done done);

    // The thumbnails layer's decoding: a content thumbnail, else the icon names.
    static std::optional<Decoded> decode(const QString& path, int pixelSide);

    int cachedCount() const { return m_cache.count(); }
    // The pictures' bytes held.
    qsizetype cachedBytes() const { return qsizetype(m_cache.bytes()); }
    bool isPending(const SpreadContents::File& file) const { return m_pending.contains(key(file)); }

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };

    void finish(const QString& key, const std::optional<Decoded>& decoded);
    QImage iconImage(const QStringList& iconNames);

    Decoder m_decoder;
    QThreadPool m_pool;
    // Finding an entry is a use of it.
    mutable BudgetedCache<QString, EntryPtr> m_cache;
    QHash<QString, QList<Waiter>> m_pending;
    // Icons drawn so far, by icon names: one drawing per type, not per file.
    QHash<QString, QImage> m_icons;
};
