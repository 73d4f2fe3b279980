// The insights store: refresh runs, freshness, the insights file, clearing and pruning.

#include "FolderFixtures.h"
#include "support/StuckFiles.h"
#include "insights/FolderInsights.h"
#include "insights/InsightDate.h"
#include "platform/Json.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

// A scanner that records every folder it is asked to list and can hold the scans until
// the test lets them go. It lists with the real scan.
class GateScanner {
public:
    FolderInsights::Scanner scanner()
    {
        return [this](const QString& path) {
            {
                QMutexLocker lock(&m_mutex);
                m_scanned.append(path);
            }
            m_entered.release();
            if (m_holding)
                m_gate.acquire();
            return FolderInsight::scan(path);
        };
    }
    void hold() { m_holding = true; }
    void open()
    {
        m_holding = false;
        m_gate.release(1000);
    }
    // The run needs the event loop to get to its scan.
    bool waitForScan()
    {
        return QTest::qWaitFor([this] { return m_entered.tryAcquire(); }, 10000);
    }
    QStringList scanned() const
    {
        QMutexLocker lock(&m_mutex);
        return m_scanned;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_scanned.clear();
        m_entered.acquire(m_entered.available());
    }

private:
    mutable QMutex m_mutex;
    QStringList m_scanned;
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<bool> m_holding { false };
};

FolderItem folderAt(const QString& path)
{
    return FolderItem::make(path, QDateTime::currentDateTimeUtc().addDays(-30));
}

struct FileStamp {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { st.st_ino, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, true };
}

bool waitIdle(const FolderInsights& store)
{
    return QTest::qWaitFor([&] { return !store.isRefreshing(); }, 20000);
}

} // namespace

class TestFolderInsights : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_file;
    QString m_thumbs;
    QString m_covers;

    QString newFolder(const QString& name, int files = 2)
    {
        const QString path = folder(m_root->path(), QStringLiteral("library/") + name);
        for (int i = 0; i < files; ++i)
            file(path, QStringLiteral("note %1.txt").arg(i));
        return path;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_file = m_root->filePath(QStringLiteral("data/insights.json"));
        m_thumbs = m_root->filePath(QStringLiteral("cache/Thumbnails"));
        m_covers = m_root->filePath(QStringLiteral("data/Covers"));
    }

    void defaultLocations()
    {
        QVERIFY(FolderInsights::defaultFileURL().endsWith(QLatin1String("/.local/share/Cubbyhold/insights.json")));
        QVERIFY(FolderInsights::defaultThumbnailsDirectory().endsWith(
            QLatin1String("/.cache/com.vantorel.Cubbyhold/Thumbnails")));
        QVERIFY(FolderInsights::defaultCoversDirectory().endsWith(QLatin1String("/.local/share/Cubbyhold/Covers")));
    }

    void refreshStoresAndSaves()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A"), 3));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B"), 1));
        FolderInsights store(m_file, m_thumbs, m_covers);
        QSignalSpy changes(&store, &FolderInsights::byPathChanged);
        store.refresh({ a, b }, {}, true);
        QVERIFY(store.isRefreshing());
        QVERIFY(waitIdle(store));
        QCOMPARE(store.byPath().size(), 2);
        QCOMPARE(store.insight(a)->itemCount, 3);
        QCOMPARE(store.insight(b)->itemCount, 1);
        QCOMPARE(changes.count(), 2); // once per stored record
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(FolderInsights::decodeFile(file.readAll()), store.byPath());
        // A new store reads the file back exactly.
        FolderInsights again(m_file, m_thumbs, m_covers);
        QCOMPARE(again.byPath(), store.byPath());
    }

    // Named pipes under pictures' names (the cover by name, and enough pictures to be
    // judged by looks) are never opened: the refresh ends, and the store goes at once.
    void namedPipesDoNotStopTheRefresh()
    {
        const QString path = newFolder(QStringLiteral("Trip"), 1);
        QStringList pipes;
        for (const char* name : { "a.png", "b.jpg", "c.png", "d.jpeg" })
            pipes.append(StuckFiles::makeFifo(path + QLatin1Char('/') + QLatin1String(name)));
        const QString other = newFolder(QStringLiteral("Albums"), 0);
        pipes.append(StuckFiles::makeFifo(other + QStringLiteral("/cover.jpg")));

        auto store = std::make_unique<FolderInsights>(m_file, m_thumbs, m_covers);
        const FolderItem trip = folderAt(path);
        const FolderItem albums = folderAt(other);
        store->refresh({ trip, albums }, {}, true);
        const bool ended = QTest::qWaitFor([&] { return !store->isRefreshing(); }, 5000);
        // Frees whatever is stuck on a pipe, so that a failure ends instead of hanging.
        std::atomic<bool> done { false };
        std::thread freeing;
        if (!ended) {
            freeing = std::thread([&] {
                while (!done) {
                    for (const QString& pipe : std::as_const(pipes))
                        StuckFiles::release(pipe);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        } else {
            QCOMPARE(store->insight(trip)->itemCount, 5);
            QCOMPARE(store->insight(trip)->suggestedCover, std::nullopt);
            QCOMPARE(store->insight(albums)->itemCount, 1);
            // The cover by name is the pipe; loading it gives no picture and does not wait.
            QFuture<void> loading = store->loadPictures(albums);
            QVERIFY(QTest::qWaitFor([&] { return loading.isFinished(); }, 5000));
            QVERIFY(store->picture(albums).isNull());
        }
        QElapsedTimer clock;
        clock.start();
        store.reset();
        const qint64 destroying = clock.elapsed();
        done = true;
        if (freeing.joinable())
            freeing.join();
        QVERIFY(ended);
        QVERIFY2(destroying < 1000, qPrintable(QString::number(destroying)));
    }

    // A scan stuck in the file system (a dead network mount) does not hold up the end.
    void destroyingDoesNotWaitForAStuckScan()
    {
        auto gate = std::make_shared<QSemaphore>();
        auto entered = std::make_shared<QSemaphore>();
        auto left = std::make_shared<QSemaphore>();
        auto store = std::make_unique<FolderInsights>(m_file, m_thumbs, m_covers, nullptr,
            [gate, entered, left](const QString&) -> std::optional<FolderInsight> {
                entered->release();
                gate->acquire();
                left->release();
                return std::nullopt;
            });
        store->refresh({ folderAt(newFolder(QStringLiteral("Stuck"))) }, {}, true);
        QVERIFY(QTest::qWaitFor([&] { return entered->available() > 0; }, 10000));
        // The file system comes back once the store is gone. Should destroying wait for the
        // scan, it comes back after a minute instead, so that the failure ends rather than hangs.
        std::atomic<bool> gone { false };
        std::atomic<bool> cameBack { false };
        std::thread back([&] {
            for (int tick = 0; tick < 6000 && !gone; ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cameBack = true;
            gate->release();
        });
        store.reset();
        const bool goneWhileStuck = !cameBack;
        gone = true;
        back.join();
        // The scan left behind ends before the test does.
        QVERIFY(left->tryAcquire(1, 10000));
        QVERIFY2(goneWhileStuck, "destroying the store waited for the scan stuck in the file system");
    }

    void threeRequestsDuringRun()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B")));
        const FolderItem c = folderAt(newFolder(QStringLiteral("C")));
        const FolderItem d = folderAt(newFolder(QStringLiteral("D")));
        GateScanner gate;
        gate.hold();
        FolderInsights store(m_file, m_thumbs, m_covers, nullptr, gate.scanner());
        store.refresh({ a }, {}, true);
        QVERIFY(gate.waitForScan());
        store.refresh({ b }, {}, true);
        store.refresh({ c }, {}, true);
        store.refresh({ d }, {}, true);
        QVERIFY(store.isRefreshing());
        gate.open();
        QVERIFY(waitIdle(store));
        QTest::qWait(50); // nothing further starts
        QCOMPARE(gate.scanned(), QStringList({ a.path, d.path }));
        QCOMPARE(store.byPath().keys(), QStringList { d.path });
        QVERIFY(!store.isRefreshing());
    }

    void clearAllDuringRun()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B")));
        GateScanner gate;
        FolderInsights store(m_file, m_thumbs, m_covers, nullptr, gate.scanner());
        // A first run leaves a file, a thumbnail folder and a custom cover of a.
        store.refresh({ a }, {}, true);
        QVERIFY(waitIdle(store));
        QVERIFY(QFile::exists(m_file));
        QDir().mkpath(m_thumbs);
        const QString cover = file(m_covers, Json::uuidText(a.id) + QStringLiteral(".png"));

        gate.clear();
        gate.hold();
        QFile::remove(a.path + QStringLiteral("/note 0.txt")); // a changed: rescanned
        store.refresh({ b }, {}, true); // would drop a and its cover
        QVERIFY(gate.waitForScan());
        store.refresh({ a, b }, {}, true); // waiting, and dropped by the clear
        QSignalSpy changes(&store, &FolderInsights::byPathChanged);
        store.clearAll();
        QCOMPARE(changes.count(), 1);
        QVERIFY(store.byPath().isEmpty());
        QVERIFY(!QFile::exists(m_file));
        QVERIFY(!QDir(m_thumbs).exists());
        gate.open();
        QVERIFY(waitIdle(store));
        QTest::qWait(50);
        QCOMPARE(gate.scanned(), QStringList { b.path });
        QVERIFY(store.byPath().isEmpty());
        QVERIFY(!QFile::exists(m_file));
        QVERIFY(QFile::exists(cover));
        QCOMPARE(store.generation(), 1);
    }

    void unchangedFoldersAreNotListed()
    {
        QList<FolderItem> folders;
        for (int i = 0; i < 5; ++i)
            folders.append(folderAt(newFolder(QStringLiteral("F%1").arg(i))));
        GateScanner gate;
        FolderInsights store(m_file, m_thumbs, m_covers, nullptr, gate.scanner());
        store.refresh(folders, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(gate.scanned().size(), 5);
        const FileStamp written = stampOf(m_file);
        QVERIFY(written.exists);

        gate.clear();
        QSignalSpy changes(&store, &FolderInsights::byPathChanged);
        store.refresh(folders, {}, true);
        QVERIFY(waitIdle(store));
        QVERIFY(gate.scanned().isEmpty());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(stampOf(m_file), written);

        // One folder gets a new entry: only it is listed again, and the file is rewritten.
        QTest::qSleep(20);
        file(folders.at(2).path, QStringLiteral("new.txt"));
        store.refresh(folders, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(gate.scanned(), QStringList { folders.at(2).path });
        QCOMPARE(changes.count(), 1);
        QVERIFY(stampOf(m_file) != written);
        QCOMPARE(store.insight(folders.at(2))->itemCount, 3);
    }

    void staleRecordsAreRescanned_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("version 2") << "version 2";
        QTest::newRow("no version") << "no version";
        QTest::newRow("no folder date") << "no folder date";
        QTest::newRow("other folder date") << "other folder date";
    }

    void staleRecordsAreRescanned()
    {
        QFETCH(QString, change);
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        FolderInsight record = *FolderInsight::scan(a.path);
        if (change == QLatin1String("version 2"))
            record.version = 2;
        else if (change == QLatin1String("no version"))
            record.version.reset();
        else if (change == QLatin1String("no folder date"))
            record.folderModified.reset();
        else
            record.folderModified = *record.folderModified - 1e-6;
        QVERIFY(SafeWrite(m_file, FolderInsights::encodeFile({ { a.path, record } })));

        GateScanner gate;
        FolderInsights store(m_file, m_thumbs, m_covers, nullptr, gate.scanner());
        QCOMPARE(store.insight(a), std::optional<FolderInsight>(record));
        store.refresh({ a }, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(gate.scanned(), QStringList { a.path });
        QCOMPARE(store.insight(a)->version, std::optional<qint64>(3));
        QCOMPARE(store.insight(a)->folderModified, InsightDate::modificationDate(a.path));
    }

    void missingFoldersAreLeftAlone()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B")));
        GateScanner gate;
        FolderInsights store(m_file, m_thumbs, m_covers, nullptr, gate.scanner());
        store.refresh({ a, b }, {}, true);
        QVERIFY(waitIdle(store));
        const QString cover = file(m_covers, Json::uuidText(b.id) + QStringLiteral(".png"));
        file(b.path, QStringLiteral("changed.txt"));
        gate.clear();
        store.refresh({ a, b }, { b.id }, true);
        QVERIFY(waitIdle(store));
        QVERIFY(gate.scanned().isEmpty());
        QCOMPARE(store.insight(b)->itemCount, 2); // not rescanned, still kept
        QVERIFY(QFile::exists(cover));
    }

    void removedFoldersArePruned()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B")));
        FolderInsights store(m_file, m_thumbs, m_covers);
        store.refresh({ a, b }, {}, true);
        QVERIFY(waitIdle(store));
        const QString coverA = file(m_covers, Json::uuidText(a.id) + QStringLiteral(".png"));
        const QString coverB = file(m_covers, Json::uuidText(b.id) + QStringLiteral(".png"));
        QSignalSpy changes(&store, &FolderInsights::byPathChanged);
        store.refresh({ a }, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(changes.count(), 1); // one prune
        QCOMPARE(store.byPath().keys(), QStringList { a.path });
        QVERIFY(QFile::exists(coverA));
        QVERIFY(!QFile::exists(coverB));
        QFile saved(m_file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(FolderInsights::decodeFile(saved.readAll()).keys(), QStringList { a.path });

        // An empty library drops everything, and the file holds an empty object.
        store.refresh({}, {}, true);
        QVERIFY(waitIdle(store));
        QVERIFY(store.byPath().isEmpty());
        QVERIFY(!QFile::exists(coverA));
        saved.close();
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("{}"));
    }

    void libraryNotLoadedCleanlyPrunesNothing()
    {
        // A library that failed to load comes with an empty or partial folder list: it
        // must not cost the insights and, above all, the person's custom covers.
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        const FolderItem b = folderAt(newFolder(QStringLiteral("B")));
        FolderInsights store(m_file, m_thumbs, m_covers);
        store.refresh({ a, b }, {}, true);
        QVERIFY(waitIdle(store));
        const QString coverA = file(m_covers, Json::uuidText(a.id) + QStringLiteral(".png"));
        const QString coverB = file(m_covers, Json::uuidText(b.id) + QStringLiteral(".png"));
        const FileStamp written = stampOf(m_file);

        store.refresh({}, {}, false);
        QVERIFY(waitIdle(store));
        store.refresh({ a }, {}, false);
        QVERIFY(waitIdle(store));
        QCOMPARE(store.byPath().size(), 2);
        QVERIFY(QFile::exists(coverA));
        QVERIFY(QFile::exists(coverB));
        QCOMPARE(stampOf(m_file), written);
    }

    void fileFormat()
    {
        // Compact, every "/" escaped, dates as seconds since 2001 with their fractions.
        const QByteArray golden
            = R"({"\/home\/ann\/Empty":{"arrivals":[],"itemCount":0,"kinds":{},"recentFiles":[],"recentFolders":[],)"
              R"("version":3},"\/home\/ann\/Projects":{"arrivals":[787000000.25,-63114076800],"folderModified":)"
              R"(787000000.123456,"itemCount":3,"kinds":{"folders":1,"images":2},"recentFiles":[)"
              R"("\/home\/ann\/Projects\/a.png"],"recentFolders":["src"],"suggestedCover":)"
              R"("\/home\/ann\/Projects\/a.png","version":3}})";
        const auto records = FolderInsights::decodeFile(golden);
        QCOMPARE(records.size(), 2);
        const FolderInsight projects = records.value(QStringLiteral("/home/ann/Projects"));
        QCOMPARE(projects.arrivals, QList<double>({ 787000000.25, InsightDate::distantPast }));
        QCOMPARE(projects.folderModified, std::optional<double>(787000000.123456));
        QCOMPARE(projects.kinds.value(ContentKind::Images), 2);
        QCOMPARE(FolderInsights::encodeFile(records), golden);
        // An empty store is an empty object; plain slashes are read too.
        QCOMPARE(FolderInsights::encodeFile({}), QByteArray("{}"));
        QCOMPARE(FolderInsights::decodeFile(QByteArray(golden).replace("\\/", "/")), records);
    }

    void unreadableFileGivesEmptyStore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"a\":");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("one bad record") << QByteArray(
            R"({"\/a":{"itemCount":1,"kinds":{},"arrivals":[],"recentFiles":[]},)"
            R"("\/b":{"itemCount":1,"kinds":{"pictures":1},"arrivals":[],"recentFiles":[]}})");
    }

    void unreadableFileGivesEmptyStore()
    {
        QFETCH(QByteArray, content);
        QVERIFY(SafeWrite(m_file, content));
        FolderInsights store(m_file, m_thumbs, m_covers);
        QVERIFY(store.byPath().isEmpty());
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content); // left alone
    }

    void withoutFile()
    {
        const FolderItem a = folderAt(newFolder(QStringLiteral("A")));
        FolderInsights store(std::nullopt, std::nullopt, m_covers);
        store.refresh({ a }, {}, true);
        QVERIFY(waitIdle(store));
        QCOMPARE(store.byPath().size(), 1);
        QVERIFY(!QDir(m_root->filePath(QStringLiteral("data"))).exists());
    }

    // Folders go by one after another. When the pool's work has already ended as the next
    // step is attached to it, that step runs at once, inside the call that attached it; were
    // each folder handled inside the call for the one before, a long library would use up the
    // stack. Here the store's thread shares one processor with its pool and, after the first
    // round has made the pool's threads, yields to them, so the work nearly always ends first;
    // its stack is small.
    void longRunOfUnchangedFoldersKeepsTheStackFlat()
    {
        QList<FolderItem> folders;
        for (int i = 0; i < 400; ++i)
            folders.append(folderAt(folder(m_root->path(), QStringLiteral("library/F%1").arg(i))));
        std::atomic<int> rounds { 0 };
        std::unique_ptr<QThread> thread(QThread::create([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            sched_setaffinity(0, sizeof one, &one); // inherited by the pool's threads
            FolderInsights store(m_file, m_thumbs, m_covers);
            for (int round = 0; round < 3; ++round) {
                store.refresh(folders, {}, true);
                while (store.isRefreshing())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                ++rounds;
                // From now on the pool's threads, made during the first round, go first.
                setpriority(PRIO_PROCESS, gettid(), 19);
            }
        }));
        thread->setStackSize(256 * 1024);
        thread->start();
        QVERIFY(thread->wait(180000));
        QCOMPARE(rounds.load(), 3);
    }

    void newItemCount()
    {
        const QString path = newFolder(QStringLiteral("A"), 0);
        const double now = 800'000'000;
        const double day = 86400;
        FolderInsight record;
        record.arrivals = { now - 1 * day, now - 3 * day, now - 5 * day, now - 20 * day };
        QVERIFY(SafeWrite(m_file, FolderInsights::encodeFile({ { path, record } })));
        FolderInsights store(m_file, m_thumbs, m_covers);
        auto at = [&](double t) {
            return QDateTime::fromMSecsSinceEpoch(qint64((t + InsightDate::referenceUnix) * 1000), Qt::UTC);
        };

        FolderItem folder = FolderItem::make(path, at(now - 60 * day));
        QCOMPARE(store.newItemCount(folder, now), 3); // never older than 14 days
        folder.visits = { at(now - 40 * day), at(now - 4 * day) };
        QCOMPARE(store.newItemCount(folder, now), 2); // since the last visit
        folder.addedAt = at(now - 2 * day);
        QCOMPARE(store.newItemCount(folder, now), 1); // added after the last visit
        folder.path = path + QStringLiteral("-other");
        QCOMPARE(store.newItemCount(folder, now), 0); // no record
    }

private:
    static bool SafeWrite(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

QTEST_MAIN(TestFolderInsights)
#include "tst_FolderInsights.moc"
