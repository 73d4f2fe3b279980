// The mount table: reading mountinfo, telling a connected volume from a disconnected one,
// and noticing mounts and unmounts as they happen.

#include "platform/MountWatcher.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sys/mount.h>

// The parsing tests hand text straight to Volumes. The others write a table of their own into a
// temporary directory and point Volumes or a MountWatcher at it, so they need no special rights.
// Only the last test reads the kernel's table, and it skips itself where mounting is not
// permitted.
class tst_MountTable : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void parsesMountInfo();
    void skipsMalformedLines();
    void mountHoldingPrefersTheInnermostMount();
    void disconnected_data();
    void disconnected();
    void watcherReportsEachChangeOnce();
    void watcherSeesARealMount();

private:
    static void writeTable(const QString& file, const QByteArray& text);
};

void tst_MountTable::cleanup()
{
    // The path is shared by the whole process. Qt Test runs this after each test function, failed
    // ones too, so the path set in disconnected() does not outlive its temporary directory or
    // reach watcherSeesARealMount(), which asks about a real mount.
    Volumes::setMountInfoPath(QString());
}

// Truncating lets a shorter table fully replace a longer one, as the last write in
// watcherReportsEachChangeOnce() needs. The file closes when this returns, so the text is on disk
// before the caller reads it.
void tst_MountTable::writeTable(const QString& file, const QByteArray& text)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
}

void tst_MountTable::parsesMountInfo()
{
    // A lone dash ends the optional fields, of which the second line has two and the others none,
    // so type and source must be counted from the dash. Spaces and backslashes in paths are
    // written as octal escapes: 040 is 32, a space, and 134 is 92, a backslash.
    const QByteArray text = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                            "98 27 8:17 / /media/ann/My\\040Disk rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw\n"
                            "99 27 8:18 /photos /mnt/back\\134slash rw - ext4 /dev/sdb2 rw\n";
    const QList<Volumes::MountEntry> table = Volumes::parseMountInfo(text);
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.at(0).mountPoint, QStringLiteral("/"));
    QCOMPARE(table.at(0).major, 254u);
    QCOMPARE(table.at(1).mountPoint, QStringLiteral("/media/ann/My Disk"));
    QCOMPARE(table.at(1).fsType, QStringLiteral("vfat")); // after two optional fields
    QCOMPARE(table.at(1).source, QStringLiteral("/dev/sdb1"));
    QCOMPARE(table.at(1).major, 8u);
    QCOMPARE(table.at(1).minor, 17u);
    // The root is the directory inside the file system that was mounted, so it differs from the
    // mount point when only a part is mounted.
    QCOMPARE(table.at(2).root, QStringLiteral("/photos"));
    QCOMPARE(table.at(2).mountPoint, QStringLiteral("/mnt/back\\slash"));
}

void tst_MountTable::skipsMalformedLines()
{
    const QByteArray text = "garbage\n"
                            "27 1 254:0 / / rw - ext4\n" // no source: still a mount
                            "28 1 x:y / /a rw - ext4 /dev/x rw\n"
                            "29 1 8:1 / /b rw no-dash-here ext4 /dev/x rw\n"
                            "\n";
    // Of the five lines only the second survives. The first has no fields, the third has device
    // numbers that are not digits, the fourth lacks the dash and the last is empty. A bad line is
    // dropped alone and does not end the parsing.
    const QList<Volumes::MountEntry> table = Volumes::parseMountInfo(text);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.at(0).mountPoint, QStringLiteral("/"));
    QVERIFY(table.at(0).source.isEmpty());
}

void tst_MountTable::mountHoldingPrefersTheInnermostMount()
{
    // Disk is a textual prefix of Disk2, so comparing plain string starts would give wrong answers
    // here.
    const auto table = Volumes::parseMountInfo("1 0 8:1 / / rw - ext4 /dev/a rw\n"
                                               "2 1 8:2 / /media/ann/Disk rw - ext4 /dev/b rw\n"
                                               "3 1 8:3 / /media/ann/Disk2 rw - ext4 /dev/c rw\n");
    QCOMPARE(Volumes::mountHolding(QStringLiteral("/media/ann/Disk/Photos"), table)->source, QStringLiteral("/dev/b"));
    QCOMPARE(Volumes::mountHolding(QStringLiteral("/media/ann/Disk"), table)->source, QStringLiteral("/dev/b"));
    // As text this path starts with both mount points, but it lies below neither, since no slash
    // follows the match. Only the root mount holds it.
    QCOMPARE(Volumes::mountHolding(QStringLiteral("/media/ann/Disk2x"), table)->source, QStringLiteral("/dev/a"));
    QVERIFY(!Volumes::mountHolding(QStringLiteral("/x"), {}));
}

void tst_MountTable::disconnected_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("disconnected");
    QTest::newRow("mounted") << true << true << false;
    // The folder exists but has no line in the table, so existence alone must not count as
    // connected.
    QTest::newRow("an empty folder left behind") << true << false << true;
    QTest::newRow("absent") << false << false << true;
}

void tst_MountTable::disconnected()
{
    QFETCH(bool, exists);
    QFETCH(bool, mounted);
    QFETCH(bool, disconnected);

    QTemporaryDir dir;
    const QString volume = dir.path() + QStringLiteral("/Backup Disk");
    if (exists)
        QVERIFY(QDir().mkpath(volume));
    // The root mount is listed in each row, so the volume's path always lies on some mount. Being
    // connected therefore has to mean a mount at the path itself.
    QByteArray table = "1 0 8:1 / / rw - ext4 /dev/a rw\n";
    // The space in the name has to be escaped as the kernel does it, or the mount point would end
    // at "/Backup" and the rest would be read as the next field.
    if (mounted)
        table += "2 1 8:2 / " + QFile::encodeName(volume).replace(" ", "\\040") + " rw - ext4 /dev/b rw\n";
    writeTable(dir.path() + QStringLiteral("/mountinfo"), table);
    Volumes::setMountInfoPath(dir.path() + QStringLiteral("/mountinfo"));

    QCOMPARE(Volumes::isDisconnected(volume), disconnected);
    QCOMPARE(Volumes::isMountPoint(volume), mounted);
}

void tst_MountTable::watcherReportsEachChangeOnce()
{
    // A plain file never raises the kernel's change condition, so the check is asked for.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/mountinfo");
    writeTable(file, "1 0 8:1 / / rw - ext4 /dev/a rw\n");
    MountWatcher watcher(nullptr, file);
    QSignalSpy changed(&watcher, &MountWatcher::mountsChanged);

    // The table the watcher found when it was made is its starting point, so a first check of the
    // same text reports nothing.
    watcher.check();
    QCOMPARE(changed.count(), 0);
    writeTable(file, "1 0 8:1 / / rw - ext4 /dev/a rw\n2 1 8:2 / /media/ann/Disk rw - vfat /dev/b rw\n");
    watcher.check();
    QCOMPARE(changed.count(), 1);
    watcher.check();
    QCOMPARE(changed.count(), 1);
    // This is the starting text again, yet it counts as a change, because each check compares with
    // the table seen last and not with the first one.
    writeTable(file, "1 0 8:1 / / rw - ext4 /dev/a rw\n");
    watcher.check();
    QCOMPARE(changed.count(), 2);
}

void tst_MountTable::watcherSeesARealMount()
{
    MountWatcher watcher;
    QCOMPARE(watcher.mountInfoPath(), QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(watcher.isWatching());
    QSignalSpy changed(&watcher, &MountWatcher::mountsChanged);

    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.path());
    if (::mount("cubbyhold-test", target.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("mounting needs the permission to mount (run as root to test this)");
    // The guard unmounts when a failing check returns early. It is declared after the directory
    // and so runs before the directory is removed, which could not succeed while something is
    // mounted there. The flag keeps it from unmounting a second time.
    bool mounted = true;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(target.constData(), MNT_DETACH);
    });
    // The signal arrives through the event loop, which this macro keeps running. Other mounts on
    // the machine may raise it too, so the count has only a lower bound.
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 5000);
    QVERIFY(Volumes::isMountPoint(dir.path()));

    // Taken before unmounting, so signals already counted for the mount cannot pass for the one
    // expected next.
    const int afterMount = changed.count();
    QCOMPARE(::umount2(target.constData(), 0), 0);
    mounted = false;
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > afterMount, 5000);
    QVERIFY(!Volumes::isMountPoint(dir.path()));
}

QTEST_GUILESS_MAIN(tst_MountTable)
#include "tst_MountTable.moc"
