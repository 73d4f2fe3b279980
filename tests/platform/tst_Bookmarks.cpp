// Bookmarks of folders: found where they are, followed when they move nearby or when
// their disk is mounted elsewhere, and lost when they go to a trash or too far away.

#include "platform/Bookmarks.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool makePath(const QString& path)
{
    return QDir().mkpath(path);
}

// Makes the target's parent first, as a rename needs it to exist. A rename within one filesystem
// keeps the inode, and that is what lets a bookmark recognise the folder at its new place.
bool move(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QDir().rename(from, to);
}

// Opens a bookmark as the JSON object it is stored as. Bytes that are no JSON object give an empty
// record, so later checks on its values fail.
QJsonObject recordOf(const QByteArray& bookmark)
{
    return QJsonDocument::fromJson(bookmark).object();
}

// The way back from recordOf, for tests that change a field or build a record by hand before
// resolving it.
QByteArray bytesOf(const QJsonObject& record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

} // namespace

// Most tests make a bookmark, change the folders on disk and resolve it again. The result is empty
// when nothing is found; otherwise it holds a path and isStale, which tells that the bookmark
// should be made again.
class tst_Bookmarks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void foundWhereItIs();
    void makeRefusesWhatIsNoFolder();
    void followsAMoveNearby_data();
    void followsAMoveNearby();
    void birthTimeGuardsAgainstAReusedInode();
    void folderInItsPlaceIsTakenWhenTheOldOneIsGone();
    void garbageResolvesToNothing_data();
    void garbageResolvesToNothing();
    void earlyRecordsResolveByPath();
    void followsTheDiskToAnotherMountPoint();
    void isInTrash_data();
    void isInTrash();
    void searchStaysWithinItsBudget();
    void searchNeverCrossesAMountPoint();

private:
    // Created by init and deleted by cleanup, so it is valid during a test and null between tests.
    // A fresh folder for a data row keeps the search from meeting folders moved by an earlier row.
    QTemporaryDir* m_dir = nullptr;
    QString root() const { return m_dir->path(); }
};

void tst_Bookmarks::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void tst_Bookmarks::cleanup()
{
    // These settings outlive a test, and one test points them into its temporary folder. They are
    // reset here because cleanup also runs when a check has ended that test early.
    Volumes::setMountInfoPath(QString());
    Volumes::setDiskByUuidPath(QString());
    delete m_dir;
    m_dir = nullptr;
}

void tst_Bookmarks::foundWhereItIs()
{
    const QString folder = root() + QStringLiteral("/Projects/Atlas");
    QVERIFY(makePath(folder));
    const auto bookmark = Bookmarks::make(folder);
    QVERIFY(bookmark);
    const QJsonObject record = recordOf(*bookmark);
    QCOMPARE(record.value(QLatin1String("v")).toInt(), 2);
    QCOMPARE(record.value(QLatin1String("path")).toString(), folder);
    // The mount it lies on, and where it lies below it.
    const QString mountRoot = record.value(QLatin1String("mountRoot")).toString();
    // An empty mount root would still let the joined path below compare equal, so it is ruled out
    // first.
    QVERIFY(!mountRoot.isEmpty());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // cleanPath joins the two parts whatever the mount: with "/" as the root the plain join starts
    // with two slashes. The comparison uses the canonical path, since the temporary folder may be
    // reached through a symbolic link.
    QCOMPARE(QDir::cleanPath(mountRoot + QLatin1Char('/') + record.value(QLatin1String("rel")).toString()), canonical);

    Bookmarks::SearchStats stats;
    const auto resolved = Bookmarks::resolve(*bookmark, &stats);
    QVERIFY(resolved);
    QCOMPARE(resolved->path, folder);
    QCOMPARE(resolved->isStale, false);
    QCOMPARE(stats.directoriesVisited, 0); // no search for a folder that is in place
}

void tst_Bookmarks::makeRefusesWhatIsNoFolder()
{
    QFile file(root() + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A file exists at this path but is no folder; the next check covers a path where nothing
    // exists.
    QVERIFY(!Bookmarks::make(file.fileName()));
    QVERIFY(!Bookmarks::make(root() + QStringLiteral("/absent")));
}

void tst_Bookmarks::followsAMoveNearby_data()
{
    QTest::addColumn<QString>("kept");
    // Differs from the bookmarked folder in "parent renamed": work/a/b becomes work/a/c, and Atlas
    // is found inside it although its own name did not change.
    QTest::addColumn<QString>("from"); // what is moved: the folder or one of its parents
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected"); // empty: not found

    QTest::newRow("renamed") << "work/a/Atlas" << "work/a/Atlas" << "work/a/Atlas 2" << "work/a/Atlas 2";
    QTest::newRow("into a sibling") << "work/a/Atlas" << "work/a/Atlas" << "work/a/b/Atlas" << "work/a/b/Atlas";
    QTest::newRow("parent renamed") << "work/a/b/Atlas" << "work/a/b" << "work/a/c" << "work/a/c/Atlas";
    // The nearest folder above both places is work, three levels up from Atlas; from there the
    // search has to go down through x and y.
    QTest::newRow("to a cousin") << "work/a/b/Atlas" << "work/a/b/Atlas" << "work/x/y/Atlas" << "work/x/y/Atlas";
    QTest::newRow("into the grandparent's tree") << "work/a/b/c/Atlas" << "work/a/b/c/Atlas" << "work/a/x/Atlas"
                                                 << "work/a/x/Atlas";
    QTest::newRow("deleted") << "work/a/Atlas" << "work/a/Atlas" << "" << "";
    // Seven folders lie between work/a and the new place, which is further down than the search
    // goes.
    QTest::newRow("too deep") << "work/a/Atlas" << "work/a/Atlas" << "work/a/1/2/3/4/5/6/7/Atlas" << "";
    QTest::newRow("to the XDG trash") << "work/a/Atlas" << "work/a/Atlas" << "TRASH/files/Atlas" << "";
    QTest::newRow("beside the XDG trash") << "work/a/Atlas" << "work/a/Atlas" << "work/share/Old/files/Atlas"
                                          << "work/share/Old/files/Atlas";
    // This folder is well within reach, a sibling of work/a, so it is the trash rule that keeps it
    // from being found. The next row shows that a name with the same beginning but no user number
    // is searched as usual.
    QTest::newRow("to a disk trash") << "work/a/Atlas" << "work/a/Atlas" << "work/.Trash-1000/files/Atlas" << "";
    QTest::newRow("into a folder only named like a trash") << "work/a/Atlas" << "work/a/Atlas"
                                                           << "work/.Trash-notes/Atlas" << "work/.Trash-notes/Atlas";
    QTest::newRow("to a shared disk trash") << "work/a/Atlas" << "work/a/Atlas" << "work/.Trash/1000/files/Atlas"
                                            << "";
}

void tst_Bookmarks::followsAMoveNearby()
{
    QFETCH(QString, kept);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);

    // The XDG trash is put where the search could otherwise reach it.
    const QString dataHome = root() + QStringLiteral("/work/share");
    const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    // Has to be set before the bookmark is resolved, as the XDG trash is located through this
    // variable. Without it the folder in work/share/Trash would look like one in a plain folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    // Runs when the function is left, also by a failed check, so the changed variable does not
    // reach later rows.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previousDataHome); });
    to.replace(QLatin1String("TRASH"), QStringLiteral("work/share/Trash"));

    const QString keptPath = root() + QLatin1Char('/') + kept;
    QVERIFY(makePath(keptPath));
    const auto bookmark = Bookmarks::make(keptPath);
    QVERIFY(bookmark);

    // An empty target stands for deletion: the folder is removed instead of moved, and nothing may
    // be found.
    if (to.isEmpty())
        QVERIFY(QDir(keptPath).removeRecursively());
    else
        QVERIFY(move(root() + QLatin1Char('/') + from, root() + QLatin1Char('/') + to));

    Bookmarks::SearchStats stats;
    const auto resolved = Bookmarks::resolve(*bookmark, &stats);
    if (expected.isEmpty()) {
        // When a folder is found against expectation, the message names it.
        QVERIFY2(!resolved, qPrintable(resolved ? resolved->path : QString()));
    } else {
        QVERIFY(resolved);
        QCOMPARE(resolved->path, root() + QLatin1Char('/') + expected);
        // Found by search rather than at the recorded path, so the caller is told to renew the
        // bookmark.
        QCOMPARE(resolved->isStale, true);
        // Made again at the new place, the bookmark resolves there without a search.
        const auto renewed = Bookmarks::make(resolved->path);
        QVERIFY(renewed);
        const auto again = Bookmarks::resolve(*renewed);
        QVERIFY(again);
        QCOMPARE(again->path, resolved->path);
        QCOMPARE(again->isStale, false);
    }
    // Holds for rows that find the folder as well as for those that give up.
    QVERIFY(stats.entriesExamined <= Bookmarks::searchEntryBudget);
}

void tst_Bookmarks::birthTimeGuardsAgainstAReusedInode()
{
    const QString folder = root() + QStringLiteral("/Atlas");
    QVERIFY(makePath(folder));
    const auto bookmark = Bookmarks::make(folder);
    QVERIFY(bookmark);
    QJsonObject record = recordOf(*bookmark);
    if (!record.contains(QLatin1String("btime")))
        QSKIP("the temporary folder's filesystem keeps no birth times");

    // Same path and inode, born at another moment: another folder that got the number. It
    // is the folder at the path, but not the one the bookmark was made for.
    const qint64 born = record.value(QLatin1String("btime")).toString().toLongLong();
    // Changes just the birth time, so path, device and inode still match. A recorded 1000 would
    // become 940, while the folder on disk keeps 1000.
    record.insert(QLatin1String("btime"), QString::number(born - 60));
    const auto resolved = Bookmarks::resolve(bytesOf(record));
    QVERIFY(resolved);
    QCOMPARE(resolved->path, folder);
    // Without the birth time in the comparison this would be false, and the other folder would
    // pass for the original.
    QCOMPARE(resolved->isStale, true);
}

void tst_Bookmarks::folderInItsPlaceIsTakenWhenTheOldOneIsGone()
{
    const QString folder = root() + QStringLiteral("/work/Atlas");
    QVERIFY(makePath(folder));
    const auto bookmark = Bookmarks::make(folder);
    QVERIFY(bookmark);

    // The original moved nearby and a new folder took its name: the original is followed.
    QVERIFY(move(folder, root() + QStringLiteral("/work/old/Atlas")));
    // Now two folders fit in part: this one has the recorded path, the moved one has the recorded
    // identity.
    QVERIFY(makePath(folder));
    auto resolved = Bookmarks::resolve(*bookmark);
    QVERIFY(resolved);
    // Identity goes before path, so the search has to run even though a folder stands at the
    // recorded place.
    QCOMPARE(resolved->path, root() + QStringLiteral("/work/old/Atlas"));
    QCOMPARE(resolved->isStale, true);

    // The original is gone: the new folder at the path is the one meant.
    QVERIFY(QDir(root() + QStringLiteral("/work/old")).removeRecursively());
    resolved = Bookmarks::resolve(*bookmark);
    QVERIFY(resolved);
    QCOMPARE(resolved->path, folder);
    // Taken by its path alone, hence stale: the record still describes the folder that was
    // deleted.
    QCOMPARE(resolved->isStale, true);
}

void tst_Bookmarks::garbageResolvesToNothing_data()
{
    QTest::addColumn<QByteArray>("bookmark");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("\x00\x01bookmark", 10);
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("no version") << QByteArray(R"({"path":"/tmp"})");
    // The path must be absolute: a relative one would depend on the working directory of the
    // process. The other fields are filled in, so the path is what this row tests.
    QTest::newRow("relative path") << QByteArray(R"({"v":2,"path":"tmp","dev":"1","ino":"2"})");
    // The path names a folder that usually exists, so the refusal comes from the incomplete record
    // and not from a missing folder.
    QTest::newRow("no inode") << QByteArray(R"({"v":2,"path":"/tmp","dev":"1"})");
}

void tst_Bookmarks::garbageResolvesToNothing()
{
    QFETCH(QByteArray, bookmark);
    QVERIFY(!Bookmarks::resolve(bookmark));
}

void tst_Bookmarks::earlyRecordsResolveByPath()
{
    const QString folder = root() + QStringLiteral("/Atlas");
    QVERIFY(makePath(folder));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Version 1 keeps device and inode as JSON numbers, where version 2 has them as text, and it
    // has no mount fields or birth time.
    QJsonObject early;
    early.insert(QLatin1String("v"), 1);
    early.insert(QLatin1String("path"), folder);
    early.insert(QLatin1String("dev"), qint64(st.st_dev));
    early.insert(QLatin1String("ino"), qint64(st.st_ino));

    const auto resolved = Bookmarks::resolve(bytesOf(early));
    QVERIFY(resolved);
    QCOMPARE(resolved->path, folder);
    QCOMPARE(resolved->isStale, true); // to be made again in the form that follows moves

    QVERIFY(QDir(folder).removeRecursively());
    // With the folder gone there is nothing at the path to fall back on.
    QVERIFY(!Bookmarks::resolve(bytesOf(early)));
}

void tst_Bookmarks::followsTheDiskToAnotherMountPoint()
{
    // A mount table and a by-uuid folder of our own: the disk "Backup" shows up at a new
    // mount point far from the old one (as when it is plugged in again under another
    // name), so only the mount table can lead there.
    const QString oldMount = root() + QStringLiteral("/media/Backup");
    const QString folder = oldMount + QStringLiteral("/Photos/2024");
    QVERIFY(makePath(folder));
    struct stat st = {};
    // The real device number goes into the table below. The mount row has to carry the same number
    // as the folder, or the two could not be matched.
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    const QString device = root() + QStringLiteral("/dev/sdz1");
    QVERIFY(makePath(root() + QStringLiteral("/dev")));
    QFile deviceFile(device);
    QVERIFY(deviceFile.open(QIODevice::WriteOnly));
    deviceFile.close();
    const QString byUuid = root() + QStringLiteral("/by-uuid");
    QVERIFY(makePath(byUuid));
    // The link's name is the filesystem's UUID and its target is the device. The target is
    // relative to by-uuid, so it leads to dev/sdz1 in the temporary folder.
    QVERIFY(QFile::link(QStringLiteral("../dev/sdz1"), byUuid + QStringLiteral("/2C1A-77F0")));
    Volumes::setDiskByUuidPath(byUuid);

    const auto writeTable = [&](const QString& mountPoint) {
        QFile table(root() + QStringLiteral("/mountinfo"));
        QVERIFY(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second row is the disk: device number, mount point, and after the dash the type and
        // the device file. A space would end a field, so it is written as \040: "Backup 1" becomes
        // "Backup\0401", read as three octal digits and then the 1. Mount point and device are
        // filled in by one call, so a percent sign in the first is not taken for a placeholder.
        table.write(QStringLiteral("1 0 0:1 / / rw - ext4 /dev/root rw\n"
                                   "90 1 %1:%2 / %3 rw,nosuid shared:5 - vfat %4 rw\n")
                        .arg(major(st.st_dev))
                        .arg(minor(st.st_dev))
                        .arg(QString(mountPoint).replace(QLatin1Char(' '), QLatin1String("\\040")), device)
                        .toUtf8());
    };
    writeTable(QFileInfo(oldMount).canonicalFilePath());
    Volumes::setMountInfoPath(root() + QStringLiteral("/mountinfo"));

    const auto bookmark = Bookmarks::make(folder);
    QVERIFY(bookmark);
    const QJsonObject record = recordOf(*bookmark);
    QCOMPARE(record.value(QLatin1String("fsUuid")).toString(), QStringLiteral("2C1A-77F0"));
    // Relative to the mount point and not to the root of the system, so it can be appended to
    // whatever mount point the disk has later.
    QCOMPARE(record.value(QLatin1String("rel")).toString(), QStringLiteral("Photos/2024"));

    const QString newMount = root() + QStringLiteral("/far/away/deep/down/run/media/ann/Backup 1");
    QVERIFY(move(oldMount, newMount));
    // Written after the move, since canonicalFilePath gives an empty string for a path that does
    // not exist yet.
    writeTable(QFileInfo(newMount).canonicalFilePath());

    const auto resolved = Bookmarks::resolve(*bookmark);
    QVERIFY(resolved);
    QCOMPARE(resolved->path, QFileInfo(newMount).canonicalFilePath() + QStringLiteral("/Photos/2024"));
    QCOMPARE(resolved->isStale, true);

    // Unplugged: it is found nowhere.
    QVERIFY(QDir(newMount).removeRecursively());
    // The disk keeps its row but its mount point does not exist, so the UUID leads to no folder
    // either.
    writeTable(QStringLiteral("/nonexistent/mount"));
    QVERIFY(!Bookmarks::resolve(*bookmark));
}

void tst_Bookmarks::isInTrash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inTrash");
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QTest::newRow("XDG trash") << dataHome + "/Trash/files/Atlas" << true;
    QTest::newRow("XDG trash itself") << dataHome + "/Trash" << true;
    // Guards against comparing by prefix alone: "Trashy" starts with "Trash" but is another
    // folder.
    QTest::newRow("beside the XDG trash") << dataHome + "/Trashy/Atlas" << false;
    QTest::newRow("disk trash of a user") << "/media/ann/Backup/.Trash-1000/files/Atlas" << true;
    QTest::newRow("shared disk trash") << "/media/ann/Backup/.Trash/1000/files/Atlas" << true;
    QTest::newRow("a folder named .Trash-notes") << "/media/ann/Backup/.Trash-notes/Atlas" << false;
    QTest::newRow("a plain folder named Trash") << "/home/ann/Trash/Atlas" << false;
    QTest::newRow("home") << QDir::homePath() << false;
}

void tst_Bookmarks::isInTrash()
{
    QFETCH(QString, path);
    QFETCH(bool, inTrash);
    QCOMPARE(Bookmarks::isInTrash(path), inTrash);
}

void tst_Bookmarks::searchStaysWithinItsBudget()
{
    // A wide tree that the folder is not in: the search gives up at its budget.
    const QString tree = root() + QStringLiteral("/wide");
    // Makes 40 folders with 200 in each, 8000 at the lower level, so a search that climbs to the
    // top of the tree has thousands of entries before it.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 200; ++j)
            QVERIFY(makePath(tree + QStringLiteral("/%1/%2").arg(i).arg(j)));
    const QString folder = tree + QStringLiteral("/0/0/Atlas");
    QVERIFY(makePath(folder));
    const auto bookmark = Bookmarks::make(folder);
    QVERIFY(bookmark);
    QVERIFY(QDir(folder).removeRecursively());

    Bookmarks::SearchStats stats;
    QVERIFY(!Bookmarks::resolve(*bookmark, &stats));
    // Shows that a search took place; with zero entries the limit below would hold without proving
    // anything.
    QVERIFY(stats.entriesExamined > 0);
    QVERIFY2(stats.entriesExamined <= Bookmarks::searchEntryBudget, qPrintable(QString::number(stats.entriesExamined)));
}

void tst_Bookmarks::searchNeverCrossesAMountPoint()
{
    // The folder is moved out of the search's reach, to a place that is also mounted
    // (bound) inside the searched tree: the search must not follow it there.
    const QString outside = root() + QStringLiteral("/outside/1/2/3/4/5");
    const QString tree = root() + QStringLiteral("/tree");
    QVERIFY(makePath(outside));
    QVERIFY(makePath(tree + QStringLiteral("/a/Atlas")));
    QVERIFY(makePath(tree + QStringLiteral("/bound")));
    // Made before the mount, while the folder is still at its first place inside the tree.
    const auto bookmark = Bookmarks::make(tree + QStringLiteral("/a/Atlas"));
    QVERIFY(bookmark);

    const QByteArray source = QFile::encodeName(outside);
    const QByteArray target = QFile::encodeName(tree + QStringLiteral("/bound"));
    // A bind mount shows the same filesystem with the same device number, so a search that
    // compares device numbers alone would not notice the crossing.
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("bind mounts need the permission to mount (run as root to test this)");
    // Declared once the mount has succeeded, and run before cleanup deletes the temporary folder.
    // MNT_DETACH takes the mount out of the tree even if something still uses it.
    const auto unmount = qScopeGuard([&] { ::umount2(target.constData(), MNT_DETACH); });

    QVERIFY(move(tree + QStringLiteral("/a/Atlas"), outside + QStringLiteral("/Atlas")));
    // Without this check the test could pass just because the folder was not there to be found.
    QVERIFY(QFileInfo::exists(tree + QStringLiteral("/bound/Atlas"))); // reachable through the mount
    const auto resolved = Bookmarks::resolve(*bookmark);
    QVERIFY2(!resolved, qPrintable(resolved ? resolved->path : QString()));
}

QTEST_GUILESS_MAIN(tst_Bookmarks)
#include "tst_Bookmarks.moc"
