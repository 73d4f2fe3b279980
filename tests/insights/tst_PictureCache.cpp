// The picture cache of the insights store: papers and covers, the thumbnail files,
// custom covers.

#include "FolderFixtures.h"
#include "insights/FolderInsights.h"
#include "insights/InsightDate.h"
#include "platform/Json.h"
#include "support/FileOpens.h"
#include "support/OrientedJpeg.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QIcon>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

using namespace Fixtures;

namespace {

// Runs the event loop while it waits, so results posted back to this thread can still arrive;
// blocking on the future would stop them. Gives false after 20 seconds instead of hanging the test
// run.
bool waitFor(const QFuture<void>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

// Call it after refresh(): a store that has not been asked for anything is not refreshing, and the
// wait would end at once.
bool waitIdle(const FolderInsights& store)
{
    return QTest::qWaitFor([&] { return !store.isRefreshing(); }, 20000);
}

// Works out the cache name apart from the store, so the tests compare two separate results. The
// hash covers the UTF-8 bytes of the whole key with its "paper:" or "cover:" prefix, so one path
// has a different name as a paper than as a cover.
QString sha256Name(const QString& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes in memory, so that a test can write the bytes wherever it likes or cut them short first.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test builds its own FolderInsights over the paths below. The arguments that vary are the
// thumbnails folder, which may be left out, and the covers folder. Memory belongs to one store and
// files to the folders, so a second store on the same paths shows what was really kept on disk.
class TestPictureCache : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // A path only: init() does not create the folder. A file found below it was put there by the
    // test or by the store.
    QString m_thumbs;
    QString m_covers;
    QString m_folder;

    // Fills the folder so that list order is age order: picture i gets the time offset 10 × (i +
    // 1) seconds. With four names the offsets are 10, 20, 30 and 40, and the last name is the
    // newest. Tests that add newer files must use a larger offset.
    FolderItem folderWith(const QStringList& pictures)
    {
        for (qsizetype i = 0; i < pictures.size(); ++i)
            setModified(picture(m_folder, pictures.at(i), QSize(600, 400), quint32(i + 1)), 10.0 * double(i + 1));
        return FolderItem::make(m_folder);
    }

private slots:
    // Runs once, before the first init(). The icon theme is set for the whole process, so it holds
    // for every test that expects an icon in place of a picture.
    void initTestCase()
    {
        // What a desktop session provides: an icon theme to draw file icons from.
        QIcon::setThemeSearchPaths({ QStringLiteral("/usr/share/icons") });
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    // Runs before each test. Assigning the new directory destroys the previous one and removes its
    // files, so no test finds thumbnails or covers left by another.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_thumbs = m_root->filePath(QStringLiteral("cache/Thumbnails"));
        m_covers = m_root->filePath(QStringLiteral("data/Covers"));
        m_folder = folder(m_root->path(), QStringLiteral("Holiday"));
    }

    // Follows one refresh from the folder to memory and disk: three papers and one cover make four
    // pictures, each stored under its prefixed key.
    void papersThenCover()
    {
        const FolderItem item = folderWith({ "a.png", "b.jpg", "c.png", "cover.jpg" });
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        // Attached before the refresh, otherwise the first pictures could be announced unheard and
        // the count of four below would fall short.
        QSignalSpy pictures(&store, &FolderInsights::imagesChanged);
        store.refresh({ item }, {}, true);
        QVERIFY(waitIdle(store));
        // Copied out of the store, so the checks below do not depend on the record staying as it
        // is. Taking the value needs a record, which the finished refresh has made.
        const FolderInsight insight = *store.insight(item);
        QCOMPARE(insight.suggestedCover, std::optional<QString>(m_folder + QStringLiteral("/cover.jpg")));
        QCOMPARE(insight.recentFiles.size(), 3);
        QCOMPARE(store.images().size(), 4);
        for (const QString& paper : insight.recentFiles) {
            const auto picture = store.images().value(QStringLiteral("paper:") + paper);
            QVERIFY(!picture.isIcon);
            const QImage image = picture.toImage();
            // 400 × 256 / 600 is 170.67, so the height drops its fraction instead of rounding up
            // to 171.
            QCOMPARE(image.size(), QSize(256, 170)); // 600 × 400 scaled to 256 on its longer side
            QVERIFY(QFile::exists(
                m_thumbs + QLatin1Char('/') + sha256Name(QStringLiteral("paper:") + paper) + QStringLiteral(".png")));
        }
        const QImage cover = store.picture(item);
        // Covers are kept larger than papers, 320 on the longer side: 400 × 320 / 600 is 213.3,
        // which gives 213.
        QCOMPARE(cover.size(), QSize(320, 213));
        QCOMPARE(store.coverPath(item), insight.suggestedCover);
        // One signal for each picture stored: three papers and the cover.
        QCOMPARE(pictures.count(), 4);
        // Loading again finds everything in memory.
        QVERIFY(waitFor(store.loadPictures(item)));
        // A further signal here would mean that a picture already held was loaded and stored a
        // second time.
        QCOMPARE(pictures.count(), 4);
    }

    // Memory follows what is on show while the cache files outlive it. The test compares the keys
    // held after a second refresh with the keys the folder now needs.
    void picturesNoLongerShownLeaveMemory()
    {
        const FolderItem item = folderWith({ "a.png", "b.jpg", "c.png", "cover.jpg" });
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        store.refresh({ item }, {}, true);
        QVERIFY(waitIdle(store));
        // Taken now, because the second refresh puts another list in its place and the dropped
        // papers could no longer be named.
        const QStringList before = store.insight(item)->recentFiles;
        QCOMPARE(store.images().size(), 4);
        // Two newer files push two papers out of the glyph.
        setModified(picture(m_folder, QStringLiteral("d.png"), QSize(600, 400), 7), 100);
        // The offsets 100 and 110 lie beyond the 40 of the newest picture from folderWith(), so
        // both files enter the three papers.
        setModified(picture(m_folder, QStringLiteral("e.png"), QSize(600, 400), 8), 110);
        QSignalSpy pictures(&store, &FolderInsights::imagesChanged);
        store.refresh({ item }, {}, true);
        QVERIFY(waitIdle(store));
        const FolderInsight after = *store.insight(item);
        QCOMPARE(after.recentFiles.size(), 3);
        QVERIFY(after.recentFiles.contains(m_folder + QStringLiteral("/e.png")));
        // The expected keys are put together from the cover path and the three papers. Comparing
        // sets leaves the order of the store's map out of it, and finds a leftover key as well as
        // a missing one.
        QSet<QString> shown { QStringLiteral("cover:") + *store.coverPath(item) };
        for (const QString& paper : after.recentFiles)
            shown.insert(QStringLiteral("paper:") + paper);
        const QSet<QString> held(store.images().keyBegin(), store.images().keyEnd());
        QCOMPARE(held, shown);
        // Only a lower bound: how many signals the loads and removals add up to is left open.
        QVERIFY(pictures.count() >= 1);
        // Their cache files stay, for when they are shown again.
        int dropped = 0;
        for (const QString& paper : before) {
            if (after.recentFiles.contains(paper))
                continue;
            // Counted so that the loop cannot pass without having checked a file.
            ++dropped;
            QVERIFY(QFile::exists(
                m_thumbs + QLatin1Char('/') + sha256Name(QStringLiteral("paper:") + paper) + QStringLiteral(".png")));
        }
        // Three papers before and three after, two of them new, leave one in common, so two were
        // dropped.
        QCOMPARE(dropped, 2);
        // A folder no longer kept leaves no picture behind.
        store.refresh({}, {}, true);
        QVERIFY(waitIdle(store));
        QVERIFY(store.images().isEmpty());
    }

    // The key has accented letters and spaces, yet only its hash reaches the file name, so no
    // character of the path can make the name invalid or too long.
    void cacheName()
    {
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        const QString key = QStringLiteral("paper:/home/ann/Ünïcode/a b.png");
        QCOMPARE(store.thumbnailCacheURL(key),
            std::optional<QString>(m_thumbs + QLatin1Char('/') + sha256Name(key) + QStringLiteral(".png")));
        // SHA-256 gives 32 bytes, written as two hex digits each.
        QCOMPARE(sha256Name(QStringLiteral("paper:/a")).size(), 64);
        // Without a thumbnails folder there is no cache path at all, not an empty one.
        FolderInsights withoutCache(std::nullopt, std::nullopt, m_covers);
        QVERIFY(!withoutCache.thumbnailCacheURL(key));
    }

    // Goes through the life of one cache file: made, reused, outdated, left without its source,
    // and gone. Each step has a store of its own, because a picture still in memory would hide
    // what happens on disk.
    void cacheIsReusedUntilSourceChanges()
    {
        const QString source = picture(m_folder, QStringLiteral("photo.png"), QSize(500, 500));
        const QString key = QStringLiteral("paper:") + source;
        const QString cacheFile = m_thumbs + QLatin1Char('/') + sha256Name(key) + QStringLiteral(".png");
        {
            FolderInsights store(std::nullopt, m_thumbs, m_covers);
            // The first argument picks the kind and with it the key: false stores under "paper:",
            // true under "cover:".
            QVERIFY(waitFor(store.loadPicture(false, source)));
            QCOMPARE(store.images().value(key).toImage().size(), QSize(256, 256));
        }
        // A marker in the cache file, as new as the source: it is used as it is.
        QImage marker(7, 7, QImage::Format_RGB32);
        // A size of 7 × 7 can only come from this file, since the source is shown at 256 × 256.
        // The size alone therefore tells whether the cache or the source was used.
        marker.fill(Qt::green);
        QFile(cacheFile).remove();
        QFile out(cacheFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pngOf(marker));
        out.close();
        // Sets up the limiting case: a cache file exactly as old as its source still counts as
        // current, and only a newer source makes it stale.
        setModifiedLike(cacheFile, source); // the same instant as the source
        {
            FolderInsights store(std::nullopt, m_thumbs, m_covers);
            QVERIFY(waitFor(store.loadPicture(false, source)));
            QCOMPARE(store.images().value(key).toImage().size(), QSize(7, 7));
        }
        // The source changes: the picture is made again and the cache file replaced.
        setModified(source, 60);
        {
            FolderInsights store(std::nullopt, m_thumbs, m_covers);
            QVERIFY(waitFor(store.loadPicture(false, source)));
            QCOMPARE(store.images().value(key).toImage().size(), QSize(256, 256));
            // The file is checked as well as the memory, because a store could draw the new
            // picture and still leave the 7 × 7 marker on disk for the next one.
            QCOMPARE(QImage(cacheFile).size(), QSize(256, 256));
        }
        // The source is gone: the cache file still serves; without it there is nothing.
        QFile::remove(source);
        {
            FolderInsights store(std::nullopt, m_thumbs, m_covers);
            QVERIFY(waitFor(store.loadPicture(false, source)));
            // There is no source time left to compare with, and the cache file is taken as it is.
            QVERIFY(store.images().contains(key));
        }
        QFile::remove(cacheFile);
        {
            FolderInsights store(std::nullopt, m_thumbs, m_covers);
            QVERIFY(waitFor(store.loadPicture(false, source)));
            // The load still finishes when there is nothing to read. It leaves no entry in memory
            // and no file in the cache.
            QVERIFY(store.images().isEmpty());
            QVERIFY(!QFile::exists(cacheFile));
        }
    }

    // A cache file is checked like any picture before it is decoded: one declaring a
    // 2 GB chunk in 42 bytes gives no picture, at once.
    void hostileCacheFileIsRefused()
    {
        const QString source = picture(m_folder, QStringLiteral("photo.png"), QSize(300, 300));
        const QString key = QStringLiteral("paper:") + source;
        const QString cacheFile = m_thumbs + QLatin1Char('/') + sha256Name(key) + QStringLiteral(".png");
        // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte header chunk, so
        // the file starts as a proper 16 × 16 picture and is recognised as PNG.
        QByteArray bomb = pngOf(QImage(16, 16, QImage::Format_RGB32)).left(33);
        // The length is given because the bytes are not plain text: a four-byte chunk length of
        // 0x7ffffff0, the type "tEXt" and a single byte of content. With the 33 before them they
        // make 42 bytes.
        bomb += QByteArray("\x7f\xff\xff\xf0tEXtS", 9);
        // No store has run yet, so the folder does not exist and opening the file would fail.
        QDir().mkpath(m_thumbs);
        QFile out(cacheFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bomb);
        out.close();
        // Makes the file count as current. Otherwise the store could pass it over as stale, and
        // its content would not be put to the test.
        setModifiedLike(cacheFile, source);
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitFor(store.loadPicture(false, source)));
        // A bound of one second on the whole load, so trying to read or reserve the declared
        // length would show up as time.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The source is a good picture, yet it is not drawn in place of the refused cache file:
        // the key stays without an entry.
        QVERIFY(!store.images().contains(key));
    }

    // A file that is no picture is shown by its icon as a paper, whereas a cover has to be a real
    // picture. The load for a cover finishes and stores nothing.
    void iconStandsInForPapersOnly()
    {
        const QString notes = file(m_folder, QStringLiteral("notes.cubbyunknown"), QByteArray(100, '\x01'));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QVERIFY(waitFor(store.loadPicture(false, notes)));
        const auto paper = store.images().value(QStringLiteral("paper:") + notes);
        QVERIFY(paper.isIcon);
        QCOMPARE(paper.toImage().size(), QSize(256, 256));
        // Icon and picture share the hash and differ in the ending, ".icon.png" against ".png".
        // The name alone thus tells which of the two a cache file holds.
        const QString hex = sha256Name(QStringLiteral("paper:") + notes);
        QVERIFY(QFile::exists(m_thumbs + QLatin1Char('/') + hex + QStringLiteral(".icon.png")));
        QVERIFY(!QFile::exists(m_thumbs + QLatin1Char('/') + hex + QStringLiteral(".png")));
        // A cover never takes an icon.
        QVERIFY(waitFor(store.loadPicture(true, notes)));
        QVERIFY(!store.images().contains(QStringLiteral("cover:") + notes));
        // The icon cache file is used by a later store.
        FolderInsights later(std::nullopt, m_thumbs, m_covers);
        QVERIFY(waitFor(later.loadPicture(false, notes)));
        QVERIFY(later.images().value(QStringLiteral("paper:") + notes).isIcon);
    }

    // A refresh draws the folder's pictures; its newest documents show their icons and are
    // never opened, not even to find out what they are.
    void aRefreshOpensOnlyPictures()
    {
        // At offset 10 the picture is older than the three documents at 100, 101 and 102. They
        // take all three papers, and the picture is left to be the cover.
        setModified(picture(m_folder, QStringLiteral("beach.png"), QSize(600, 400)), 10);
        const QStringList documents = { QStringLiteral("report.pdf"), QStringLiteral("song.mp3"),
            QStringLiteral("clip.mov") };
        for (qsizetype i = 0; i < documents.size(); ++i)
            setModified(file(m_folder, documents.at(i), QByteArray(4096, '\x01')), 100.0 + double(i));
        // Made after the files are written, so that writing them is not taken for the store
        // opening them.
        FileOpens opens(m_folder);
        // Without a working watch the list of opened files would be empty and the test would pass
        // for nothing.
        QVERIFY(opens.isValid());
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        const FolderItem item = FolderItem::make(m_folder);
        store.refresh({ item }, {}, true);
        QVERIFY(waitIdle(store));
        const FolderInsight insight = *store.insight(item);
        QCOMPARE(insight.recentFiles.size(), 3);
        for (const QString& paper : insight.recentFiles)
            QVERIFY2(store.images().value(QStringLiteral("paper:") + paper).isIcon, qPrintable(paper));
        QStringList opened = opens.taken();
        // One file may be opened several times in a refresh; only the names matter here.
        opened.removeDuplicates();
        for (const QString& name : std::as_const(opened))
            QVERIFY2(name == QLatin1String("beach.png"), qPrintable(name + " was opened"));
    }

    // While a key is loading, a second request for it gets a future that is already finished, not
    // a share in the first one. A caller that needs the picture itself must wait for the first
    // future or for imagesChanged.
    void secondLoadOfSameKeyReturnsAtOnce()
    {
        const QString source = picture(m_folder, QStringLiteral("photo.png"), QSize(900, 900));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        const QFuture<void> first = store.loadPicture(false, source);
        const QFuture<void> second = store.loadPicture(false, source);
        // Both states are read before waitFor() lets the event loop run.
        QVERIFY(!first.isFinished());
        QVERIFY(second.isFinished());
        QVERIFY(waitFor(first));
        QCOMPARE(store.images().size(), 1);
    }

    // Pictures still reach memory when there is no thumbnails folder. Looking for "cache", the
    // parent of the usual folder, also finds a directory that was created and left empty.
    void withoutThumbnailFolderNothingIsWritten()
    {
        const FolderItem item = folderWith({ "a.png", "b.png" });
        FolderInsights store(std::nullopt, std::nullopt, m_covers);
        store.refresh({ item }, {}, true);
        QVERIFY(waitIdle(store));
        const QStringList papers = store.insight(item)->recentFiles;
        QCOMPARE(papers.size(), 2);
        for (const QString& paper : papers)
            QVERIFY(store.images().contains(QStringLiteral("paper:") + paper));
        QVERIFY(!QDir(m_root->filePath(QStringLiteral("cache"))).exists());
    }

    // A load begun before clearAll() still finishes its future, so nobody waits for ever, but its
    // result reaches neither memory nor disk.
    void clearAllDropsLoadsUnderWay()
    {
        const QString source = picture(m_folder, QStringLiteral("photo.png"), QSize(900, 900));
        const QString cacheFile
            = m_thumbs + QLatin1Char('/') + sha256Name(QStringLiteral("paper:") + source) + QStringLiteral(".png");
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        const QFuture<void> load = store.loadPicture(false, source);
        // Called before the event loop has run, so the load has had no chance to deliver its
        // picture.
        store.clearAll();
        QVERIFY(waitFor(load));
        QVERIFY(store.images().isEmpty());
        QVERIFY(!QFile::exists(cacheFile));
        // Afterwards the picture is made anew.
        QVERIFY(waitFor(store.loadPicture(false, source)));
        // Clearing must also forget that the key was loading. Otherwise this second request would
        // return at once, as a repeated one does, and there would be no picture.
        QCOMPARE(store.images().size(), 1);
        QVERIFY(QFile::exists(cacheFile));
    }

    // Where a cover comes from depends on the item's choice. An automatic cover needs the record
    // of a refresh, while hidden and custom covers are answered from the item alone.
    void coverRules()
    {
        const FolderItem automatic = folderWith({ "a.png", "cover.png" });
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QVERIFY(!store.coverPath(automatic)); // no record yet
        store.refresh({ automatic }, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(store.coverPath(automatic), std::optional<QString>(m_folder + QStringLiteral("/cover.png")));

        // A copy has the same id and so the same record in the store. Only the cover choice
        // differs, and it alone must change the answer.
        FolderItem hidden = automatic;
        hidden.cover = CoverChoice::Hidden;
        QVERIFY(!store.coverPath(hidden));
        QVERIFY(store.picture(hidden).isNull());

        FolderItem custom = automatic;
        custom.cover = CoverChoice::Custom;
        const QString customPath = m_covers + QLatin1Char('/') + Json::uuidText(custom.id) + QStringLiteral(".png");
        // The path follows from the id and is given whether or not the file exists. A missing file
        // shows only when the picture is asked for.
        QCOMPARE(store.coverPath(custom), std::optional<QString>(customPath));
        QVERIFY(waitFor(store.loadPictures(custom)));
        QVERIFY(store.picture(custom).isNull()); // the file is missing: nothing to show
        QVERIFY(!store.images().contains(QStringLiteral("cover:") + customPath));

        // Hidden: papers only.
        FolderInsights fresh(std::nullopt, std::nullopt, m_covers);
        fresh.refresh({ hidden }, {}, true);
        QVERIFY(waitIdle(fresh));
        for (auto it = fresh.images().cbegin(); it != fresh.images().cend(); ++it)
            QVERIFY(it.key().startsWith(QLatin1String("paper:")));
        // With the cover hidden, cover.png is an ordinary file of the folder, so it and a.png are
        // the two papers.
        QCOMPARE(fresh.images().size(), 2);
    }

    // A chosen cover is written upright, scaled and as PNG, so reading it later needs no
    // orientation mark.
    void customCoverIsScaledAndTurned()
    {
        const QString source = m_root->filePath(QStringLiteral("portrait.jpg"));
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(OrientedJpeg::make(QSize(2000, 1000)));
        out.close();

        FolderItem item = FolderItem::make(m_folder);
        item.cover = CoverChoice::Custom;
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        // Two reductions follow each other. The file is kept with at most 512 on the longer side,
        // and what is shown is made from it with at most 320, so 256 × 512 becomes 160 × 320.
        QFuture<bool> chosen = store.setCover(item.id, source);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(chosen.result());
        const QString coverFile = m_covers + QLatin1Char('/') + Json::uuidText(item.id) + QStringLiteral(".png");
        QImageReader reader(coverFile);
        // The source was a JPEG, so the picture was encoded again and not just copied under a new
        // name.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage cover = reader.read();
        // Shown turned a quarter clockwise: 1000 × 2000, then scaled to 512 on the longer side.
        QCOMPARE(cover.size(), QSize(256, 512));
        // The stored top-left corner is now at the top right.
        QCOMPARE(QColor(cover.pixel(cover.width() - 5, 5)).blue() > 200, true);
        // The lower left corner of the stored picture comes to the top left. Points five pixels
        // inside the edge and a threshold of 200 allow for the colour shifts of JPEG and scaling.
        QCOMPARE(QColor(cover.pixel(5, 5)).red() > 200, true);
        // And it is on show.
        QCOMPARE(store.picture(item).size(), QSize(160, 320));
    }

    // 100 × 60 lies under the limit of 512, so the size stays as it is. The cover is set for a
    // bare id, with no folder item behind it.
    void smallCoverIsNotEnlarged()
    {
        const QString source = picture(m_root->path(), QStringLiteral("small.png"), QSize(100, 60));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        const QUuid id = QUuid::createUuid();
        QFuture<bool> chosen = store.setCover(id, source);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(chosen.result());
        QCOMPARE(QImage(store.customCoverPath(id)).size(), QSize(100, 60));
    }

    // Both covers have the same file and the same cache name, so a second choice has to replace
    // the cover file, its thumbnail and the picture in memory together.
    void newCoverReplacesOld()
    {
        FolderItem item = FolderItem::make(m_folder);
        item.cover = CoverChoice::Custom;
        const QString first = picture(m_root->path(), QStringLiteral("first.png"), QSize(600, 600), 1);
        const QString second = picture(m_root->path(), QStringLiteral("second.png"), QSize(800, 400), 2);
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QFuture<bool> chosen = store.setCover(item.id, first);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        // The picture is already there when the future finishes; no further load has to be asked
        // for.
        QCOMPARE(store.picture(item).size(), QSize(320, 320));
        const QString coverFile = store.customCoverPath(item.id);
        // The key holds the path of the stored cover, not that of the chosen source, and stays the
        // same when another source is chosen.
        const QString cacheFile
            = m_thumbs + QLatin1Char('/') + sha256Name(QStringLiteral("cover:") + coverFile) + QStringLiteral(".png");
        QVERIFY(QFile::exists(cacheFile));

        // Another name for the old cover's bytes: replacing the file through a rename
        // leaves them as they were, an overwrite in place would change them.
        const QString witness = m_root->filePath(QStringLiteral("witness.png"));
        // A hard link needs both names on one file system, which holds as both lie below m_root.
        // Zero means it was made.
        QCOMPARE(::link(QFile::encodeName(coverFile).constData(), QFile::encodeName(witness).constData()), 0);
        const QByteArray oldBytes = readAll(coverFile);

        chosen = store.setCover(item.id, second);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(chosen.result());
        // 800 × 400 becomes 512 × 256 in the file and 320 × 160 on show, so the proportions alone
        // tell the second cover from the square first one.
        QCOMPARE(QImage(coverFile).size(), QSize(512, 256));
        QCOMPARE(store.picture(item).size(), QSize(320, 160));
        QCOMPARE(QImage(cacheFile).size(), QSize(320, 160));
        QCOMPARE(readAll(witness), oldBytes);
    }

    // Three ways to fail, namely bytes that are no picture, a missing source and a folder that
    // cannot be written. Each must answer false, and a bad source must leave the earlier cover
    // alone.
    void failedCoverLeavesOldOne()
    {
        FolderItem item = FolderItem::make(m_folder);
        item.cover = CoverChoice::Custom;
        const QString good = picture(m_root->path(), QStringLiteral("good.png"), QSize(300, 300));
        const QString broken = file(m_root->path(), QStringLiteral("broken.jpg"), QByteArray("not a picture"));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QFuture<bool> chosen = store.setCover(item.id, good);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        // File and shown picture are both recorded, since either could be lost without the other.
        const QByteArray before = readAll(store.customCoverPath(item.id));
        const QSize shown = store.picture(item).size();

        chosen = store.setCover(item.id, broken);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(!chosen.result());
        chosen = store.setCover(item.id, m_root->filePath(QStringLiteral("missing.png")));
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(!chosen.result());
        QCOMPARE(readAll(store.customCoverPath(item.id)), before);
        QCOMPARE(store.picture(item).size(), shown);

        // A cover that cannot be written: the covers folder is taken by a file.
        FolderInsights blocked(std::nullopt, m_thumbs, file(m_root->path(), QStringLiteral("not-a-folder")));
        // The source is known to load from the first step, so only the writing can fail.
        chosen = blocked.setCover(item.id, good);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(!chosen.result());
    }

    // Removal takes effect before the call returns: memory and file are checked without waiting.
    // The item still says Custom, and its picture is empty because nothing is left to show.
    void removeCover()
    {
        FolderItem item = FolderItem::make(m_folder);
        item.cover = CoverChoice::Custom;
        const QString good = picture(m_root->path(), QStringLiteral("good.png"), QSize(300, 300));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        QFuture<bool> chosen = store.setCover(item.id, good);
        QVERIFY(QTest::qWaitFor([&] { return chosen.isFinished(); }, 20000));
        QVERIFY(!store.picture(item).isNull());
        store.removeCover(item.id);
        QVERIFY(store.picture(item).isNull());
        QVERIFY(!QFile::exists(store.customCoverPath(item.id)));
    }

    // A file is removed when its name without the extension is an id that is not in the kept set.
    // Everything else in the folder is left alone.
    void orphanCovers()
    {
        const QUuid kept = QUuid::createUuid();
        const QUuid gone = QUuid::createUuid();
        const QString keptFile = file(m_covers, Json::uuidText(kept) + QStringLiteral(".png"));
        const QString keptOtherExtension = file(m_covers, Json::uuidText(kept) + QStringLiteral(".jpg"));
        const QString goneFile = file(m_covers, Json::uuidText(gone) + QStringLiteral(".png"));
        // Qt writes ids in lower case, so this name checks that the comparison does not depend on
        // case, nor on the extension.
        const QString goneLower = file(m_covers, gone.toString(QUuid::WithoutBraces) + QStringLiteral(".tiff"));
        // An id with no extension at all counts as a cover too.
        const QString goneBare = file(m_covers, Json::uuidText(gone));
        const QString notes = file(m_covers, QStringLiteral("notes.txt"));
        const QString hidden = file(m_covers, QStringLiteral(".DS_Store"));
        // Ids in braces are not names of covers, so this file stays although its id is gone.
        const QString braces = file(m_covers, gone.toString() + QStringLiteral(".png"));
        FolderInsights store(std::nullopt, m_thumbs, m_covers);
        store.removeOrphanCovers({ kept });
        for (const QString& path : { keptFile, keptOtherExtension, notes, hidden, braces })
            QVERIFY2(QFile::exists(path), qPrintable(path));
        for (const QString& path : { goneFile, goneLower, goneBare })
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        // No covers folder yet: nothing happens.
        FolderInsights empty(std::nullopt, m_thumbs, m_root->filePath(QStringLiteral("none")));
        // An empty set would make every cover an orphan. Here there is no folder to look in, and
        // none is created.
        empty.removeOrphanCovers({});
        QVERIFY(!QDir(m_root->filePath(QStringLiteral("none"))).exists());
    }

    // The store holds the encoded bytes and decodes them in toImage(). Without a thumbnails folder
    // those bytes cannot have been read from a cache file.
    void picturesAreKeptCompressed()
    {
        const QString source = picture(m_folder, QStringLiteral("photo.png"), QSize(800, 800));
        FolderInsights store(std::nullopt, std::nullopt, m_covers);
        QVERIFY(waitFor(store.loadPicture(false, source)));
        const auto picture = store.images().value(QStringLiteral("paper:") + source);
        QVERIFY(picture.image.startsWith("\x89PNG"));
        QCOMPARE(picture.toImage().size(), QSize(256, 256));
    }
};

// Provides a GUI application object, which QIcon needs to draw.
QTEST_MAIN(TestPictureCache)
#include "tst_PictureCache.moc"
