/*
 * Checks how paths are tidied, split, named, compared and matched to mounted volumes, and where
 * the program keeps its data and cache. Most cases are tables of path strings that need not exist
 * on disk; the link and package tests build real entries in a temporary directory. The volume
 * cases also depend on the user accounts of the machine, and the last test on the XDG variables
 * set before the run.
 */
#include "platform/Files.h"
#include "platform/StandardLocations.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

QString currentUserName()
{
    // The entry lives in storage that later password lookups may overwrite, so the name is copied
    // out at once. A user id without an entry gives an empty name, on which volumes() stops.
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

class TestPathRules : public QObject {
    Q_OBJECT
private slots:
    void standardizedPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("clean") << "/home/ann/Photos" << "/home/ann/Photos";
        QTest::newRow("trailing slash") << "/home/ann/Photos/" << "/home/ann/Photos";
        QTest::newRow("doubled slashes") << "//home//ann///Photos//" << "/home/ann/Photos";
        QTest::newRow("dot and dot-dot") << "/home/ann/./Work/../Photos" << "/home/ann/Photos";
        QTest::newRow("root") << "/" << "/";
        // The root has no parent, so a ".." there is dropped.
        QTest::newRow("above root") << "/../x" << "/x";
        QTest::newRow("empty") << "" << "";
    }
    void standardizedPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Files::standardizedPath(input), expected);
    }

    // Tidying must not resolve links: only the trailing slash goes, and the path still names the
    // link, not the directory "real" it points to.
    void standardizedPathKeepsLinks()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/link"));
        QCOMPARE(Files::standardizedPath(dir.path() + "/link/"), dir.path() + "/link");
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("parent");
        QTest::newRow("folder") << "/home/ann/Photos" << "Photos" << "/home/ann";
        // The two functions treat a trailing slash differently: the last component ignores it,
        // while the parent is just the text before it. Pass the path through standardizedPath
        // first to get "/home/ann" here.
        QTest::newRow("trailing slash") << "/home/ann/Photos/" << "Photos" << "/home/ann/Photos";
        QTest::newRow("top level") << "/srv" << "srv" << "/";
        // The root is its own parent, so a loop that climbs with parentPath needs its own stop
        // there.
        QTest::newRow("root") << "/" << "" << "/";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, last);
        QFETCH(QString, parent);
        QCOMPARE(Files::lastPathComponent(path), last);
        QCOMPARE(Files::parentPath(path), parent);
    }

    void displayNameOfRootIsComputer()
    {
        QCOMPARE(Files::displayName("/"), QString("Computer"));
        QCOMPARE(Files::displayName("/home/ann/Résumés"), QString("Résumés"));
    }

    void packages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("package");
        QTest::newRow("app") << "Safari.app" << true;
        QTest::newRow("upper case") << "Photos Library.PHOTOSLIBRARY" << true;
        QTest::newRow("bundle") << "Thing.bundle" << true;
        QTest::newRow("plain folder") << "Projects" << false;
        QTest::newRow("dotted name") << "v1.2" << false;
        // The leading dot marks a hidden name, so nothing stands before an extension here.
        QTest::newRow("hidden dot only") << ".app" << false;
        QTest::newRow("trailing dot") << "app." << false;
    }
    void packages()
    {
        QFETCH(QString, name);
        QFETCH(bool, package);
        QCOMPARE(Files::hasPackageExtension(name), package);
    }

    // The name alone does not make a package: isPackage accepts the directory Tool.app and refuses
    // Notes.key, which is a regular file.
    void packageMustBeADirectory()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Tool.app"));
        QFile file(dir.path() + "/Notes.key");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(Files::isPackage(dir.path() + "/Tool.app"));
        QVERIFY(!Files::isPackage(dir.path() + "/Notes.key"));
    }

    void sameOrInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ancestor");
        QTest::addColumn<bool>("inside");
        QTest::newRow("same") << "/a/b" << "/a/b" << true;
        QTest::newRow("below") << "/a/b/c" << "/a/b" << true;
        // A plain prefix test would accept this one: "/a/bc" starts with "/a/b", but the next
        // character is not a slash.
        QTest::newRow("prefix only") << "/a/bc" << "/a/b" << false;
        // The root already ends in a slash, so adding one before comparing would look for "//" and
        // miss "/a".
        QTest::newRow("root") << "/a" << "/" << true;
        QTest::newRow("above") << "/a" << "/a/b" << false;
    }
    void sameOrInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, ancestor);
        QFETCH(bool, inside);
        QCOMPARE(Files::isSameOrInside(path, ancestor), inside);
    }

    void utf8()
    {
        QVERIFY(Files::isValidUtf8Path("/home/ann/été"));
        // In UTF-8 the byte E9 opens a three-byte sequence, and the "t" after it cannot continue
        // one.
        QVERIFY(!Files::isValidUtf8Path(QByteArray("/home/ann/\xe9t\xe9")));
    }

    // A container is a folder that holds mount points, such as "/mnt"; it is neither on a volume
    // nor a volume root itself. In these rows a path is a root, a container or neither, never
    // both.
    void volumes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root"); // empty: not on a volume
        QTest::addColumn<bool>("isRoot");
        QTest::addColumn<bool>("isContainer");
        QTest::newRow("macOS style") << "/Volumes/Backup/Photos" << "/Volumes/Backup" << false << false;
        QTest::newRow("macOS root") << "/Volumes/Backup" << "/Volumes/Backup" << true << false;
        QTest::newRow("bare /Volumes") << "/Volumes" << "" << false << true;
        QTest::newRow("Volumes inside home") << "/Users/me/Volumes/x" << "" << false << false;
        // "/media/USER/NAME" when USER is a user of this machine ("ME" stands for the
        // one running the test), "/media/NAME" otherwise.
        QTest::newRow("udisks") << "/media/ME/Backup/Photos" << "/media/ME/Backup" << false << false;
        QTest::newRow("udisks root") << "/media/ME/Backup" << "/media/ME/Backup" << true << false;
        QTest::newRow("udisks user level") << "/media/ME" << "" << false << true;
        // The account here need not be the one running the test: root has an entry in the password
        // database, so the volume is one level further down.
        QTest::newRow("udisks, user in the password database")
            << "/media/root/Backup/x" << "/media/root/Backup" << false << false;
        // No account is called "data", so the folder directly under "/media" is the volume.
        QTest::newRow("media disk") << "/media/data/Photos" << "/media/data" << false << false;
        QTest::newRow("media disk root") << "/media/data" << "/media/data" << true << false;
        QTest::newRow("media disk, two levels") << "/media/Backup Disk/a/b" << "/media/Backup Disk" << false << false;
        QTest::newRow("bare /media") << "/media" << "" << false << true;
        // Under "/run/media" the first level counts as a user whether or not "ann" has an account
        // on this machine.
        QTest::newRow("run media") << "/run/media/ann/USB/a/b" << "/run/media/ann/USB" << false << false;
        QTest::newRow("run media user") << "/run/media/ann" << "" << false << true;
        QTest::newRow("mnt") << "/mnt/data/x" << "/mnt/data" << false << false;
        QTest::newRow("mnt root") << "/mnt/data" << "/mnt/data" << true << false;
        QTest::newRow("bare /mnt") << "/mnt" << "" << false << true;
        QTest::newRow("other run") << "/run/user/1000/x" << "" << false << false;
        QTest::newRow("home") << "/home/ann/Photos" << "" << false << false;
        QTest::newRow("relative") << "media/ann/Backup" << "" << false << false;
    }
    void volumes()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        const QString me = currentUserName();
        QVERIFY(!me.isEmpty());
        // An account with either name would turn "/media/data" or "/media/Backup Disk" into a user
        // level and fail those rows for a reason outside the code.
        QVERIFY(!::getpwnam("data") && !::getpwnam("Backup Disk"));
        // For a user "ann", "/media/ME/Backup" becomes "/media/ann/Backup". The match is
        // case-sensitive, so "/media" itself is left alone, and the expected root must change the
        // same way as the path.
        path.replace(QLatin1String("/ME"), QLatin1Char('/') + me);
        root.replace(QLatin1String("/ME"), QLatin1Char('/') + me);
        QFETCH(bool, isRoot);
        QFETCH(bool, isContainer);
        const auto found = Volumes::volumeRoot(path);
        // No volume and an empty root compare equal, which is how the table's empty strings match
        // a missing result.
        QCOMPARE(found.value_or(QString()), root);
        QCOMPARE(Volumes::isOnVolume(path), !root.isEmpty());
        QCOMPARE(Volumes::isVolumeRoot(path), isRoot);
        QCOMPARE(Volumes::isMountContainer(path), isContainer);
    }

    void standardLocationsFollowXdg()
    {
        // run-test points XDG_DATA_HOME and XDG_CACHE_HOME into a temporary home.
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        // With the variable unset the expected paths would begin at "/", so the test stops before
        // comparing them.
        QVERIFY(!data.isEmpty());
        QCOMPARE(StandardLocations::libraryFile(), data + "/Cubbyhold/library.json");
        QCOMPARE(StandardLocations::insightsFile(), data + "/Cubbyhold/insights.json");
        QCOMPARE(StandardLocations::coversDirectory(), data + "/Cubbyhold/Covers");
        QCOMPARE(StandardLocations::thumbnailsDirectory(), cache + "/com.vantorel.Cubbyhold/Thumbnails");
    }
};

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_PathRules.moc"
