// The reachability check of kept folders: folders that moved are followed, stale
// bookmarks are made again, missing folders and absent disks are listed, and only a
// change of path or bookmark is saved. Disks are mounted for real in a mount namespace of
// the test's own, when it may have one.

#include "library/FolderStore.h"
#include "platform/Bookmarks.h"
#include "platform/DropFixture.h"
#include "support/FakeScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

bool move(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QDir().rename(from, to);
}

// A kept folder as adding it makes one: with its bookmark.
FolderItem kept(const QString& path)
{
    FolderItem item = FolderItem::make(path);
    item.bookmark = Bookmarks::make(path);
    return item;
}

// Holds a check back after it has looked at the disk, until the test lets it go.
struct CheckGate {
    QSemaphore arrived;
    QSemaphore release;
    quint64 heldCheck = 0;

    void install(FolderStore& store, quint64 check)
    {
        heldCheck = check;
        store.setDiskCheckHook([this](quint64 current) {
            if (current != heldCheck)
                return;
            arrived.release();
            release.acquire();
        });
    }
};

} // namespace

class tst_Reachability : public QObject {
    Q_OBJECT

public:
    explicit tst_Reachability(bool privateMounts)
        : m_privateMounts(privateMounts)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void movedFolderIsFollowedAndSaved_data();
    void movedFolderIsFollowedAndSaved();
    void staleBookmarkIsReplaced();
    void deletedFolderIsMissing();
    void folderOnAnAbsentDiskWaitsForTheDisk_data();
    void folderOnAnAbsentDiskWaitsForTheDisk();
    void deletedFolderOnADisk_data();
    void deletedFolderOnADisk();
    void folderWithoutBookmarkIsCheckedByPath();
    void folderRemovedDuringACheckLeavesNoTrace();
    void storeGoneBeforeTheCheckEnds();
    void olderCheckNeverOverwritesANewerOne_data();
    void olderCheckNeverOverwritesANewerOne();
    void folderMovedToTheTrashIsMissing();
    void pathOfAnotherKeptFolderIsNeverTaken();

private:
    QString path(const QString& relative) const { return m_dir->path() + QLatin1Char('/') + relative; }
    QString libraryFile() const { return path(QStringLiteral("library.json")); }
    static bool runCheck(FolderStore& store);

    QTemporaryDir* m_dir = nullptr;
    // What the stores' saves wait on.
    std::shared_ptr<FakeScheduler> m_clock;
    // Whether the test has a mount namespace of its own, with a tmpfs of its own over /mnt.
    const bool m_privateMounts;
    bool m_mntCovered = false;
};

void tst_Reachability::initTestCase()
{
    // Disks go below /mnt: over the machine's own, unseen by anyone else.
    m_mntCovered = m_privateMounts && ::mount("cubbyhold-test", "/mnt", "tmpfs", 0, "size=16m") == 0;
}

void tst_Reachability::cleanupTestCase()
{
    if (m_mntCovered)
        ::umount2("/mnt", MNT_DETACH);
}

void tst_Reachability::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_clock = std::make_shared<FakeScheduler>();
}

void tst_Reachability::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

bool tst_Reachability::runCheck(FolderStore& store)
{
    QFuture<void> check = store.refreshDiskStatus();
    QElapsedTimer timer;
    timer.start();
    while (!check.isFinished() && timer.elapsed() < 10000)
        QTest::qWait(5);
    return check.isFinished();
}

void tst_Reachability::movedFolderIsFollowedAndSaved_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("renamed") << "Projects/Atlas" << "Projects/Atlas (old)" << "Projects/Atlas (old)";
    QTest::newRow("moved into a sibling") << "Projects/Atlas" << "Projects/Done/Atlas" << "Projects/Done/Atlas";
    QTest::newRow("parent renamed") << "Projects" << "Work" << "Work/Atlas";
}

void tst_Reachability::movedFolderIsFollowedAndSaved()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);

    QVERIFY(QDir().mkpath(path(QStringLiteral("Projects/Atlas"))));
    const FolderItem atlas = kept(path(QStringLiteral("Projects/Atlas")));
    QVERIFY(atlas.bookmark);
    const FolderItem other = kept(m_dir->path());
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({atlas, other});
    const qint64 version = store.arrangementVersion();
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);
    QSignalSpy saved(&store, &FolderStore::saved);

    QVERIFY(move(path(from), path(to)));
    QVERIFY(runCheck(store));

    QCOMPARE(store.folder(atlas.id)->path, path(expected));
    QCOMPARE(store.folder(other.id)->path, other.path);
    QVERIFY(store.missingFolderIDs().isEmpty());
    QVERIFY(store.disconnectedDisks().isEmpty());
    QCOMPARE(store.arrangementVersion(), version);
    // The bookmark was stale, so it is made again and leads to the new place at once.
    QVERIFY(store.folder(atlas.id)->bookmark != atlas.bookmark);
    const auto renewed = Bookmarks::resolve(*store.folder(atlas.id)->bookmark);
    QVERIFY(renewed);
    QCOMPARE(renewed->path, path(expected));
    QCOMPARE(renewed->isStale, false);

    // One debounced write, 0.4 s later.
    QCOMPARE(scheduled.count(), 1);
    QCOMPARE(saved.count(), 0);
    m_clock->advance(FolderStore::defaultSaveDelay - std::chrono::milliseconds(1));
    QCOMPARE(saved.count(), 0);
    m_clock->advance(std::chrono::milliseconds(1));
    QCOMPARE(saved.count(), 1);
    FolderStore reread(libraryFile());
    QCOMPARE(reread.folder(atlas.id)->path, path(expected));

    // A second check finds everything in place and writes nothing.
    QVERIFY(runCheck(store));
    QCOMPARE(scheduled.count(), 1);
}

void tst_Reachability::staleBookmarkIsReplaced()
{
    // A bookmark of the early form (path only) is reported stale: it cannot follow a move.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    FolderItem atlas = FolderItem::make(path(QStringLiteral("Atlas")));
    QJsonObject early;
    early.insert(QLatin1String("v"), 1);
    early.insert(QLatin1String("path"), atlas.path);
    early.insert(QLatin1String("dev"), 2049);
    early.insert(QLatin1String("ino"), 12);
    atlas.bookmark = QJsonDocument(early).toJson(QJsonDocument::Compact);
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({atlas});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QVERIFY(runCheck(store));
    const FolderItem after = *store.folder(atlas.id);
    QCOMPARE(after.path, atlas.path);
    QVERIFY(after.bookmark);
    QVERIFY(after.bookmark != atlas.bookmark);
    QCOMPARE(QJsonDocument::fromJson(*after.bookmark).object().value(QLatin1String("v")).toInt(), 2);
    QCOMPARE(scheduled.count(), 1);

    // The new bookmark follows the folder when it moves.
    QVERIFY(move(path(QStringLiteral("Atlas")), path(QStringLiteral("Atlas 2"))));
    QVERIFY(runCheck(store));
    QCOMPARE(store.folder(atlas.id)->path, path(QStringLiteral("Atlas 2")));
}

void tst_Reachability::deletedFolderIsMissing()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem atlas = kept(path(QStringLiteral("Atlas")));
    const FolderItem here = kept(m_dir->path());
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({atlas, here});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);
    QSignalSpy missingChanged(&store, &FolderStore::missingFolderIDsChanged);
    QSignalSpy disksChanged(&store, &FolderStore::disconnectedDisksChanged);
    QSignalSpy foldersChanged(&store, &FolderStore::foldersChanged);

    QVERIFY(QDir(atlas.path).removeRecursively());
    QVERIFY(runCheck(store));
    QCOMPARE(store.missingFolderIDs(), QSet<QUuid>{atlas.id});
    QVERIFY(store.disconnectedDisks().isEmpty());
    QCOMPARE(store.folder(atlas.id), atlas); // never removed, never changed
    QCOMPARE(missingChanged.count(), 1);

    // The same finding again notifies nobody and writes nothing.
    QVERIFY(runCheck(store));
    QCOMPARE(missingChanged.count(), 1);
    QCOMPARE(disksChanged.count(), 0);
    QCOMPARE(foldersChanged.count(), 0);
    QCOMPARE(scheduled.count(), 0);
    m_clock->advance(std::chrono::hours(1));
    QCOMPARE(m_clock->pendingCount(), 0);
    QVERIFY(!QFile::exists(libraryFile()));

    // Back again (a new folder at the same place): no longer missing.
    QVERIFY(QDir().mkpath(atlas.path));
    QVERIFY(runCheck(store));
    QVERIFY(store.missingFolderIDs().isEmpty());
    QCOMPARE(missingChanged.count(), 2);
}

void tst_Reachability::folderOnAnAbsentDiskWaitsForTheDisk_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("disk");
    const passwd* me = ::getpwuid(::getuid());
    const QString user = me ? QString::fromLocal8Bit(me->pw_name) : QString();
    QTest::newRow("/Volumes") << "/Volumes/Backup/Photos" << "/Volumes/Backup";
    QTest::newRow("/media/USER") << "/media/" + user + "/Backup/Photos" << "/media/" + user + "/Backup";
    QTest::newRow("/run/media/USER") << "/run/media/" + user + "/Backup/Photos/2024"
                                     << "/run/media/" + user + "/Backup";
}

void tst_Reachability::folderOnAnAbsentDiskWaitsForTheDisk()
{
    QFETCH(QString, folder);
    QFETCH(QString, disk);
    QVERIFY2(!QFileInfo::exists(disk), "the test needs this disk to be absent");

    FolderItem photos = FolderItem::make(folder);
    FolderItem local = kept(m_dir->path());
    // A deleted folder elsewhere is missing without a disk.
    FolderItem gone = FolderItem::make(path(QStringLiteral("gone")));
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({photos, local, gone});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QVERIFY(runCheck(store));
    QCOMPARE(store.missingFolderIDs(), (QSet<QUuid>{photos.id, gone.id}));
    QCOMPARE(store.disconnectedDisks(), QSet<QString>{disk});
    QCOMPARE(store.folders(), (QList<FolderItem>{photos, local, gone}));
    QCOMPARE(scheduled.count(), 0);
    m_clock->advance(std::chrono::hours(1));
    QCOMPARE(m_clock->pendingCount(), 0);
    QVERIFY(!QFile::exists(libraryFile()));
}

void tst_Reachability::deletedFolderOnADisk_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::newRow("the disk still mounted") << true;
    QTest::newRow("an empty mount point left behind") << false;
}

// A folder deleted from a disk that is still mounted is missing, and its disk is connected;
// only a disk whose mount point is left empty is one that is not connected.
void tst_Reachability::deletedFolderOnADisk()
{
    QFETCH(bool, mounted);
    if (!m_mntCovered)
        QSKIP("mounting a disk needs a mount namespace of the test's own (run as root)");
    const QString disk = QStringLiteral("/mnt/Backup");
    QVERIFY(QDir().mkpath(disk));
    auto removeDisk = qScopeGuard([&] {
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
        QDir(disk).removeRecursively();
    });
    if (mounted)
        QCOMPARE(::mount("cubbyhold-test", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=4m"), 0);
    QVERIFY(QDir().mkpath(disk + QStringLiteral("/Photos")));
    QVERIFY(QDir().mkpath(disk + QStringLiteral("/Music")));
    const FolderItem photos = kept(disk + QStringLiteral("/Photos"));
    const FolderItem music = kept(disk + QStringLiteral("/Music"));
    QCOMPARE(photos.volumePath(), std::optional<QString>(disk));
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({photos, music});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QVERIFY(QDir(photos.path).removeRecursively());
    if (!mounted)
        QVERIFY(QDir(music.path).removeRecursively());
    QVERIFY(runCheck(store));
    QCOMPARE(store.missingFolderIDs(), (mounted ? QSet<QUuid>{photos.id} : QSet<QUuid>{photos.id, music.id}));
    QCOMPARE(store.disconnectedDisks(), (mounted ? QSet<QString>{} : QSet<QString>{disk}));
    QCOMPARE(store.folders(), (QList<FolderItem>{photos, music}));
    QCOMPARE(scheduled.count(), 0);
}

void tst_Reachability::folderWithoutBookmarkIsCheckedByPath()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem atlas = FolderItem::make(path(QStringLiteral("Atlas")));
    QVERIFY(!atlas.bookmark);
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({atlas});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QVERIFY(runCheck(store));
    QVERIFY(store.missingFolderIDs().isEmpty());
    QCOMPARE(store.folder(atlas.id), atlas); // gains no bookmark

    // Without a bookmark a move cannot be followed: the folder is missing.
    QVERIFY(move(atlas.path, path(QStringLiteral("Atlas 2"))));
    QVERIFY(runCheck(store));
    QCOMPARE(store.missingFolderIDs(), QSet<QUuid>{atlas.id});
    QCOMPARE(store.folder(atlas.id), atlas);

    // Anything of that name counts as being there, a file too.
    QFile file(atlas.path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(runCheck(store));
    QVERIFY(store.missingFolderIDs().isEmpty());
    QCOMPARE(store.folder(atlas.id), atlas);
    QCOMPARE(scheduled.count(), 0);
}

void tst_Reachability::folderRemovedDuringACheckLeavesNoTrace()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem moved = kept(path(QStringLiteral("Atlas")));
    const FolderItem disk = FolderItem::make(QStringLiteral("/Volumes/Backup/Photos"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/Volumes/Backup")));
    const FolderItem stays = kept(m_dir->path());
    QVERIFY(move(moved.path, path(QStringLiteral("Atlas 2"))));

    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({moved, disk, stays});
    CheckGate gate;
    gate.install(store, 1);
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QFuture<void> check = store.refreshDiskStatus();
    QVERIFY(gate.arrived.tryAcquire(1, 10000));
    store.setFolders({stays}); // removed while the check looks at the disk
    gate.release.release();
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), 10000);

    QCOMPARE(store.folders(), QList<FolderItem>{stays});
    QVERIFY(store.missingFolderIDs().isEmpty());
    QVERIFY(store.disconnectedDisks().isEmpty());
    QCOMPARE(scheduled.count(), 0);
}

void tst_Reachability::storeGoneBeforeTheCheckEnds()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem atlas = kept(path(QStringLiteral("Atlas")));
    QVERIFY(move(atlas.path, path(QStringLiteral("Atlas 2"))));
    auto* store = new FolderStore(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store->setFolders({atlas});
    CheckGate gate;
    gate.install(*store, 1);

    QFuture<void> check = store->refreshDiskStatus();
    QVERIFY(gate.arrived.tryAcquire(1, 10000));
    delete store; // quitting while a disk is slow to answer
    gate.release.release();
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), 10000);
    QVERIFY(check.isCanceled());
    m_clock->advance(std::chrono::hours(1));
    QCOMPARE(m_clock->pendingCount(), 0);
    QVERIFY(!QFile::exists(libraryFile()));
}

void tst_Reachability::olderCheckNeverOverwritesANewerOne_data()
{
    QTest::addColumn<bool>("olderFinishesLast");
    QTest::newRow("older finishes last") << true;
    QTest::newRow("older finishes first") << false;
}

void tst_Reachability::olderCheckNeverOverwritesANewerOne()
{
    QFETCH(bool, olderFinishesLast);

    // The first check sees the folder gone; by the second it is back.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem atlas = FolderItem::make(path(QStringLiteral("Atlas")));
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({atlas});
    QVERIFY(QDir(atlas.path).removeRecursively());

    CheckGate gate;
    gate.install(store, 1);
    QFuture<void> older = store.refreshDiskStatus();
    QVERIFY(gate.arrived.tryAcquire(1, 10000));
    QVERIFY(QDir().mkpath(atlas.path));

    if (!olderFinishesLast) {
        gate.release.release();
        QTRY_VERIFY_WITH_TIMEOUT(older.isFinished(), 10000);
        QCOMPARE(store.missingFolderIDs(), QSet<QUuid>{atlas.id}); // what it saw, until the next check
    }
    QFuture<void> newer = store.refreshDiskStatus();
    QTRY_VERIFY_WITH_TIMEOUT(newer.isFinished(), 10000);
    QVERIFY(store.missingFolderIDs().isEmpty());

    if (olderFinishesLast) {
        QSignalSpy missingChanged(&store, &FolderStore::missingFolderIDsChanged);
        gate.release.release();
        QTRY_VERIFY_WITH_TIMEOUT(older.isFinished(), 10000);
        QVERIFY(store.missingFolderIDs().isEmpty());
        QCOMPARE(missingChanged.count(), 0);
    }
}

void tst_Reachability::folderMovedToTheTrashIsMissing()
{
    // The trash lies within reach of the search for a folder of the home folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY(dataHome.startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY2(QDir::homePath().contains(QLatin1String("cubbyhold-test")), "needs the temporary home of run-test");
    const QString home = QDir::homePath();
    const QString original = home + QStringLiteral("/Documents/Work/Reports");
    QVERIFY(QDir().mkpath(original));
    const FolderItem reports = kept(original);
    const FolderItem stays = kept(home + QStringLiteral("/Documents"));
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({reports, stays});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    // Put beside the trash, the folder is found: the trash is close enough to be found too.
    const QString beside = dataHome + QStringLiteral("/Old/Reports");
    QVERIFY(move(original, beside));
    QVERIFY(runCheck(store));
    QCOMPARE(store.folder(reports.id)->path, beside);
    QTRY_COMPARE_WITH_TIMEOUT(scheduled.count(), 1, 5000);
    const FolderItem followed = *store.folder(reports.id);

    QVERIFY(move(beside, dataHome + QStringLiteral("/Trash/files/Reports")));
    QVERIFY(runCheck(store));
    QCOMPARE(store.missingFolderIDs(), QSet<QUuid>{reports.id});
    QCOMPARE(store.folder(reports.id), followed); // the path never leads into the trash
    QCOMPARE(scheduled.count(), 1);
}

void tst_Reachability::pathOfAnotherKeptFolderIsNeverTaken()
{
    // While Atlas was missing, the person kept it again at its new place.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Atlas"))));
    const FolderItem first = kept(path(QStringLiteral("Atlas")));
    QVERIFY(move(first.path, path(QStringLiteral("Archive/Atlas"))));
    const FolderItem second = kept(path(QStringLiteral("Archive/Atlas")));
    FolderStore store(libraryFile(), nullptr, FolderStore::defaultSaveDelay, m_clock);
    store.setFolders({first, second});
    QSignalSpy scheduled(&store, &FolderStore::saveScheduled);

    QVERIFY(runCheck(store));
    QCOMPARE(store.folders(), (QList<FolderItem>{first, second}));
    QCOMPARE(store.missingFolderIDs(), QSet<QUuid>{first.id});
    QVERIFY(store.disconnectedDisks().isEmpty());
    QCOMPARE(scheduled.count(), 0);

    // Once the second entry is gone, the first one follows the folder.
    store.setFolders({first});
    QVERIFY(runCheck(store));
    QCOMPARE(store.folder(first.id)->path, second.path);
    QVERIFY(store.missingFolderIDs().isEmpty());
}

int main(int argc, char** argv)
{
    const bool privateMounts = DropFixture::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    tst_Reachability test(privateMounts);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Reachability.moc"
