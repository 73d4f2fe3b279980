#include "insights/FolderDiscovery.h"

#include "platform/NameIndex.h"
#include "platform/RecentlyUsed.h"
#include "support/StandInProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using FolderDiscovery::Candidate;

namespace {

// Taken once, so the ages in a test are measured from one moment. The few seconds a run lasts do
// not matter, as records read against the real clock lie well inside their age band.
const QDateTime now = QDateTime::currentDateTimeUtc();

// One record of use. The MIME type alone says whether the path counts as a folder or as a file in
// one; nothing here looks at the disk, so a test can also record paths that are missing or of the
// wrong kind.
QString bookmark(const QString& path, const QDateTime& when, bool isDirectory, int count = 1)
{
    const QString s = when.toUTC().toString(Qt::ISODateWithMs);
    return QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"><info>"
                          "<metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"%3\"/>"
                          "<bookmark:applications><bookmark:application name=\"files\" exec=\"&apos;nautilus "
                          "%u&apos;\" modified=\"%2\" count=\"%4\"/></bookmark:applications></metadata></info>"
                          "</bookmark>\n")
        .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), s,
            isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("text/plain"))
        .arg(count);
}

// Replaces the whole record, so a test passes its bookmarks joined in one string. The file is
// closed on return, which puts the content on disk before discovery reads it. A failing QVERIFY
// leaves just this helper, not the test that called it.
void writeRecentlyUsed(const QString& bookmarks)
{
    QDir().mkpath(QFileInfo(RecentlyUsed::defaultFile()).path());
    QFile f(RecentlyUsed::defaultFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
             "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
             "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        + bookmarks + "</xbel>\n")
                .toUtf8());
}

QUrl url(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

QStringList pathsOf(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        out.append(u.toLocalFile());
    return out;
}

// Folders of the same name in different places look alike here; use pathsOf() where the place
// matters.
QStringList namesOf(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        out.append(QFileInfo(u.toLocalFile()).fileName());
    return out;
}

// A path that is no candidate gives -1, so a check for a score above 0 also proves that the folder
// was found.
double scoreOf(const QList<Candidate>& candidates, const QString& path)
{
    for (const Candidate& c : candidates) {
        if (c.id() == path)
            return c.score;
    }
    return -1;
}

} // namespace

// QtTest runs init() and cleanup() around every test function and around each row of its table. A
// slot ending in _data fills the table for the function of the same name.
class TestFolderDiscovery : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eligibility_data();
    void eligibility();
    void homeInSystemPlaces_data();
    void homeInSystemPlaces();
    void usageScore_data();
    void usageScore();

    void sourcesAddUp();
    void recentFolderPositions();
    void foldersOfUsedFiles();
    void excludedAndIneligibleFolders();
    void limits();
    void wellKnownFolders();

    void subfolderIndex();
    void subfolderIndexLeavesOut();
    void subfolderIndexCancellation();

    void knownFoldersByGrade();
    void shortQueriesAskNothing();
    void locateAfterKnownFolders();
    void fullResultStillAsksLocate();
    void cancelledBeforeLocate();
    void realLocateDatabase();

private:
    // Without an argument this is the home itself. It comes from m_home rather than HOME, so it
    // stays the same when a test points HOME elsewhere.
    QString home(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_home : m_home + QLatin1Char('/') + relative;
    }
    QString mkdir(const QString& relative) const
    {
        const QString path = home(relative);
        // QVERIFY returns without a value and so cannot be used in a function that returns a path;
        // a failure is therefore just logged, and shows up in the test's own checks.
        if (!QDir().mkpath(path))
            qWarning("could not create %s", qPrintable(path));
        return path;
    }

    // Held by pointer so that each test gets a new folder and cleanup() can delete the old one
    // with its content.
    std::unique_ptr<QTemporaryDir> m_scratch;
    QString m_home;
    QByteArray m_oldHome;
};

void TestFolderDiscovery::init()
{
    // An ordinary temporary folder: a home under /tmp is judged like any other home.
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    // The home is one level down, which leaves room beside it for things that must not lie inside
    // it, such as a link to another home or an index file.
    m_home = m_scratch->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home));
    // A record left behind by an earlier run would add candidates that the test did not create.
    QFile::remove(RecentlyUsed::defaultFile());
}

void TestFolderDiscovery::cleanup()
{
    // cleanup() also runs after a failed or skipped test, so what a test changed halfway is put
    // back here and not at its end.
    qputenv("HOME", m_oldHome);
    QFile::remove(RecentlyUsed::defaultFile());
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    // The search tests point the index at a file in the scratch folder, which is deleted just
    // below.
    NameIndex::setDatabase({});
    m_scratch.reset();
}

// Most of these paths do not exist on the test machine, so the verdict has to come from the path
// itself. The rows come in pairs that mark where a rule ends, such as /processing beside /proc.
void TestFolderDiscovery::eligibility_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("eligible");

    QTest::newRow("home") << "~" << false;
    QTest::newRow("below home") << "~/Projects" << true;
    QTest::newRow("root") << "/" << false;
    QTest::newRow("/Volumes") << "/Volumes" << false;
    QTest::newRow("a disk") << "/Volumes/Backup" << true;
    QTest::newRow("recovery") << "/Volumes/Recovery" << false;
    // The name is matched by its beginning, so a disk whose name merely starts with "Recovery" is
    // refused as well.
    QTest::newRow("recovery disk") << "/Volumes/RecoveryDisk" << false;
    QTest::newRow("node_modules") << "/Users/a/Projects/site/node_modules" << false;
    QTest::newRow("hidden") << "/Users/a/.config" << false;
    QTest::newRow("inside hidden") << "/home/ann/.local/share/app" << false;
    // Inside cloud folders the name rules are looser: "build" and hidden names pass there, though
    // both are refused in ordinary places. The trash stays out even so.
    QTest::newRow("build in iCloud") << "/Users/a/Library/Mobile Documents/com~apple~CloudDocs/build" << true;
    QTest::newRow("hidden in cloud storage") << "/Users/a/Library/CloudStorage/Dropbox/.notes" << true;
    QTest::newRow("trash in iCloud") << "/Users/a/Library/Mobile Documents/com~apple~CloudDocs/.Trash/old" << false;
    QTest::newRow("Library") << "/Users/a/Library/Preferences" << false;
    // /tmpfiles and /optical are refused for how they begin, unlike /processing and /devices
    // further down, which pass although they begin like /proc and /dev.
    QTest::newRow("/tmpfiles") << "/tmpfiles" << false;
    QTest::newRow("/optical") << "/optical" << false;
    // /var itself passes, while what lies below it is refused.
    QTest::newRow("/var") << "/var" << true;
    QTest::newRow("/var/log") << "/var/log" << false;
    // Package suffixes are compared without regard to case. A suffix of digits, as in notes.2024,
    // does not make a package.
    QTest::newRow("app") << "/Users/a/Stuff/Tool.APP" << false;
    QTest::newRow("lproj") << "/Users/a/Stuff/de.lproj" << false;
    QTest::newRow("numbered") << "/Users/a/Stuff/notes.2024" << true;
    // System folders of Linux.
    QTest::newRow("/proc") << "/proc" << false;
    QTest::newRow("/proc/1") << "/proc/1" << false;
    QTest::newRow("/sys") << "/sys/class" << false;
    QTest::newRow("/dev") << "/dev/shm" << false;
    QTest::newRow("/boot") << "/boot/grub" << false;
    QTest::newRow("/etc") << "/etc/ssh" << false;
    QTest::newRow("/usr") << "/usr/share/doc" << false;
    QTest::newRow("/run") << "/run" << false;
    QTest::newRow("/run/user") << "/run/user/1000" << false;
    QTest::newRow("similar names stay") << "/processing" << true;
    QTest::newRow("devices") << "/devices/notes" << true;
    // Mounted disks, but not the bare folders that hold them.
    QTest::newRow("/run/media") << "/run/media" << false;
    QTest::newRow("/run/media/ann") << "/run/media/ann" << false;
    QTest::newRow("/run/media disk") << "/run/media/ann/Disk" << true;
    QTest::newRow("/run/media folder") << "/run/media/ann/Disk/Photos" << true;
    QTest::newRow("/media") << "/media" << false;
    // A folder named after the user holds that user's disks and is not a disk itself, so it is
    // refused, while /media/data at the same depth passes as a disk.
    QTest::newRow("/media/ME") << "/media/ME" << false;
    QTest::newRow("/media disk") << "/media/ME/USB" << true;
    QTest::newRow("/media disk without user") << "/media/data" << true;
    QTest::newRow("/media folder without user") << "/media/data/Photos" << true;
    QTest::newRow("/mnt") << "/mnt" << false;
    QTest::newRow("/mnt disk") << "/mnt/Data" << true;
}

void TestFolderDiscovery::eligibility()
{
    QFETCH(QString, path);
    QFETCH(bool, eligible);
    // The table is filled before init() sets HOME, so its rows carry "~" and the test's own home
    // is put in here.
    if (path.startsWith(QLatin1Char('~')))
        path.replace(0, 1, QDir::homePath());
    // "ME" stands for the user running the test.
    if (const passwd* me = ::getpwuid(::getuid()))
        path.replace(QLatin1String("/media/ME"), QLatin1String("/media/") + QString::fromLocal8Bit(me->pw_name));
    QCOMPARE(FolderDiscovery::isEligible(path), eligible);
}

void TestFolderDiscovery::homeInSystemPlaces_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("/tmp") << QDir::tempPath() << false;
    QTest::newRow("/var/tmp") << QStringLiteral("/var/tmp") << false;
    // HOME names a link ("/home" → "/var/home"), and the record of use names the real place.
    QTest::newRow("/var/tmp through a link") << QStringLiteral("/var/tmp") << true;
}

void TestFolderDiscovery::homeInSystemPlaces()
{
    // Homes kept under /var ("/var/home/ann") or /tmp: their folders are the person's own.
    QFETCH(QString, base);
    QFETCH(bool, throughLink);
    // Removes itself at the end of each row, along with the home inside it.
    QTemporaryDir place(base + QStringLiteral("/cubbyhold-var-XXXXXX"));
    // A machine without a writable /var/tmp skips the row instead of failing it.
    if (!place.isValid())
        QSKIP(qPrintable(base + " cannot be written here"));
    const QString realHome = place.filePath(QStringLiteral("var/home/ann"));
    QVERIFY(QDir().mkpath(realHome));
    QString home = realHome;
    if (throughLink) {
        home = m_scratch->filePath(QStringLiteral("linked-home"));
        QVERIFY(QFile::link(realHome, home));
    }
    // Overrides the home from init(); cleanup() still restores the original one, as m_oldHome was
    // saved before either change.
    qputenv("HOME", QFile::encodeName(home));
    for (const char* dir : { "Documents", "Downloads", "Work/tmp-reports", "Work/build", "Work/.git" })
        QVERIFY(QDir().mkpath(realHome + QLatin1Char('/') + QLatin1String(dir)));

    // Both spellings must pass: with a link, HOME gives one and the record of use gives the other.
    QVERIFY(FolderDiscovery::isEligible(home + "/Documents"));
    QVERIFY(FolderDiscovery::isEligible(realHome + "/Documents"));
    // A name that begins with "tmp" is fine inside a home; the rule about /tmp concerns the top of
    // the file system.
    QVERIFY(FolderDiscovery::isEligible(realHome + "/Work/tmp-reports"));
    // Below the home the usual rules hold, and the home itself is never offered.
    QVERIFY(!FolderDiscovery::isEligible(realHome + "/Work/build"));
    QVERIFY(!FolderDiscovery::isEligible(realHome + "/Work/.git"));
    QVERIFY(!FolderDiscovery::isEligible(realHome));
    QVERIFY(!FolderDiscovery::isEligible(home));
    // Beside the home, the system places are still refused.
    QVERIFY(!FolderDiscovery::isEligible(place.path()));
    QVERIFY(!FolderDiscovery::isEligible(place.filePath(QStringLiteral("var/home"))));

    // The record uses the real path even when HOME is a link. The file in Work/build counts for
    // its folder, which is refused, so that use must not bring up a candidate.
    writeRecentlyUsed(bookmark(realHome + "/Work/tmp-reports", now.addDays(-1), true, 3)
        + bookmark(realHome + "/Work/build/out.txt", now.addDays(-1), false, 3));
    QStringList found;
    for (const Candidate& c : FolderDiscovery::discoverCandidates({}, 24))
        found.append(QFileInfo(c.id()).fileName());
    // Sorted because the order by score is not the point here. Documents and Downloads appear
    // without any recorded use, as well-known folders.
    found.sort();
    QCOMPARE(found, (QStringList { "Documents", "Downloads", "tmp-reports" }));
    QFile::remove(RecentlyUsed::defaultFile());
}

// A score is 10, plus points for each day of use by its age, plus 0.6 per use. The rows sit on the
// edges of the age bands, where an off-by-one would show.
void TestFolderDiscovery::usageScore_data()
{
    QTest::addColumn<QList<double>>("ages"); // days before now
    QTest::addColumn<int>("useCount");
    QTest::addColumn<double>("score");
    QTest::newRow("nothing") << QList<double> {} << 0 << 10.0;
    // 10 + 12 + 36: the part for uses stops at 36, which is 60 uses, so 100 uses do not give 60
    // points.
    QTest::newRow("two days, 100 uses") << QList<double> { 2 } << 100 << 58.0;
    // 10 + 9: three full days already fall into the second band, while two days still earn 12.
    QTest::newRow("exactly three days") << QList<double> { 3 } << 0 << 19.0;
    // The five ages earn 12, 9, 6, 3 and 1 points, and ten uses earn 6, which makes 47 with the
    // base of 10.
    QTest::newRow("every band") << QList<double> { 0.5, 9.9, 30, 60.5, 61 } << 10 << 10 + 12 + 9 + 6 + 3 + 1 + 6.0;
    // A time ahead of the clock counts as the newest band, 10 + 12, and is not dropped.
    QTest::newRow("future") << QList<double> { -1 } << 0 << 22.0;
}

void TestFolderDiscovery::usageScore()
{
    QFETCH(QList<double>, ages);
    QFETCH(int, useCount);
    QFETCH(double, score);
    FolderDiscovery::Usage usage;
    for (double age : ages)
        usage.days.append(now.addMSecs(qint64(-age * 86400'000)));
    usage.useCount = useCount;
    QCOMPARE(usage.score(now), score);
}

void TestFolderDiscovery::sourcesAddUp()
{
    // The newest recent folder (40), used two days ago five times (10 + 12 + 3), and the
    // Desktop (15).
    const QString desktop = mkdir("Desktop");
    writeRecentlyUsed(bookmark(desktop, now.addDays(-2), true, 5));
    const QList<Candidate> candidates = FolderDiscovery::discoverCandidates({}, 24);
    // The three sources name the same folder, and their points must meet in one candidate instead
    // of making three.
    QCOMPARE(candidates.size(), 1);
    QCOMPARE(candidates.first().url, url(desktop));
    QCOMPARE(candidates.first().id(), desktop);
    QCOMPARE(candidates.first().score, 80.0);
}

void TestFolderDiscovery::recentFolderPositions()
{
    // Used long ago, so only their place among the recent folders counts.
    QString bookmarks;
    // Each folder is a minute older than the one before, so F0 is the newest and the order of the
    // record is certain.
    for (int i = 0; i < 25; ++i)
        bookmarks += bookmark(mkdir(QStringLiteral("Recent/F%1").arg(i)), now.addDays(-100).addSecs(-60 * i), true);
    writeRecentlyUsed(bookmarks);
    const QList<Candidate> candidates = FolderDiscovery::discoverCandidates({}, 100);
    QCOMPARE(candidates.size(), 20); // at most twenty recent folders
    QCOMPARE(candidates.at(0).id(), home("Recent/F0"));
    // Exactly 40: use a hundred days ago adds neither its age points nor the base of 10. Each
    // further place costs 2 points, so the eleventh folder has 20 and the twentieth 2.
    QCOMPARE(candidates.at(0).score, 40.0);
    QCOMPARE(candidates.at(10).id(), home("Recent/F10"));
    QCOMPARE(candidates.at(10).score, 20.0);
    QCOMPARE(candidates.at(19).score, 2.0);
}

void TestFolderDiscovery::foldersOfUsedFiles()
{
    const QString reports = mkdir("Work/Reports");
    const QString old = mkdir("Old");
    // A used file counts for the folder that holds it, and the days and uses of several files in
    // one folder add up. The 30 uses in Old show that a high count does not bring back a folder
    // last used 70 days ago.
    writeRecentlyUsed(bookmark(reports + "/a.pdf", now.addDays(-1), false, 2)
        + bookmark(reports + "/b.pdf", now.addDays(-12), false, 1)
        + bookmark(old + "/c.txt", now.addDays(-70), false, 30));
    const QList<Candidate> candidates = FolderDiscovery::discoverCandidates({}, 24);
    // 10 + 12 (a day ago) + 6 (twelve days ago) + 3 uses × 0.6; Old was last used too long ago.
    QCOMPARE(candidates.size(), 1);
    QCOMPARE(candidates.first().id(), reports);
    // QCOMPARE allows doubles a small tolerance, so a sum with 1.8 in it need not match to the
    // last bit.
    QCOMPARE(candidates.first().score, 10 + 12 + 6 + 1.8);
}

void TestFolderDiscovery::excludedAndIneligibleFolders()
{
    const QString desktop = mkdir("Desktop");
    const QString dismissed = mkdir("Dismissed");
    const QString kept = mkdir("Kept");
    const QString hidden = mkdir(".config/app");
    const QString modules = mkdir("site/node_modules");
    const QString file = home("notes.txt");
    // Opening for writing creates the empty file. It is recorded as a folder below, so the claim
    // in the record has to be checked against the disk.
    QFile(file).open(QIODevice::WriteOnly);
    writeRecentlyUsed(bookmark(desktop, now, true) + bookmark(dismissed, now, true) + bookmark(kept, now, true)
        + bookmark(hidden, now, true) + bookmark(modules, now, true) + bookmark(file, now, true)
        + bookmark(home("Deleted"), now, true) + bookmark(home("Deleted/x.txt"), now, false));

    const QList<Candidate> all = FolderDiscovery::discoverCandidates({}, 24);
    // Left are Desktop, Dismissed and Kept. The hidden folder and node_modules are ineligible,
    // notes.txt is not a folder, and Deleted does not exist, whether recorded itself or through a
    // file in it.
    QCOMPARE(all.size(), 3);
    QVERIFY(scoreOf(all, desktop) > 0 && scoreOf(all, dismissed) > 0 && scoreOf(all, kept) > 0);

    // Desktop has points from the record and as a well-known folder; excluding it must stop both
    // sources.
    const QList<Candidate> some = FolderDiscovery::discoverCandidates({ desktop, dismissed }, 24);
    QCOMPARE(some.size(), 1);
    QCOMPARE(some.first().id(), kept);
}

void TestFolderDiscovery::limits()
{
    QString bookmarks;
    for (int i = 0; i < 5; ++i)
        bookmarks += bookmark(mkdir(QStringLiteral("F%1").arg(i)), now.addDays(-100).addSecs(-60 * i), true);
    writeRecentlyUsed(bookmarks);
    QVERIFY(FolderDiscovery::discoverCandidates({}, 0).isEmpty());
    QCOMPARE(FolderDiscovery::discoverCandidates({}, 1).size(), 1);
    // The limit has to cut after sorting, so the one folder left is the best.
    QCOMPARE(FolderDiscovery::discoverCandidates({}, 1).first().id(), home("F0"));
    QCOMPARE(FolderDiscovery::discoverCandidates({}, 1000).size(), 5);
}

void TestFolderDiscovery::wellKnownFolders()
{
    // The desktop folder is where the person's user-dirs put it.
    const QString bureau = mkdir("Bureau");
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // Closed before discovery runs, so the line is on disk when it is read.
    dirs.close();
    const QString documents = mkdir("Documents");
    const QString projects = mkdir("Projects");
    const QString drive = mkdir("Google Drive");
    mkdir("Desktop"); // not the desktop folder here

    // The order is part of the result: the folder from user-dirs comes first, then the others in a
    // fixed order.
    QCOMPARE(pathsOf(FolderDiscovery::wellKnownFolders()), (QStringList { bureau, documents, projects, drive }));
    const QList<Candidate> candidates = FolderDiscovery::discoverCandidates({}, 24);
    QCOMPARE(candidates.size(), 4);
    // Nothing is recorded as used, so the score is the 15 points for a well-known folder alone,
    // without the base of 10.
    for (const Candidate& c : candidates)
        QCOMPARE(c.score, 15.0);
}

void TestFolderDiscovery::subfolderIndex()
{
    const QString one = mkdir("one");
    const QString two = mkdir("two");
    for (const char* dir : { "one/A", "one/B/B1", "one/C/C1/deep", "one/C/C2", "two/D" })
        mkdir(dir);
    QFile(home("one/file.txt")).open(QIODevice::WriteOnly);
    // The walk promises no order among siblings, so whole lists are compared sorted. The order
    // that does matter is checked separately below.
    auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const QList<QUrl> roots = { url(one), url(two) };

    // The second argument is the depth: 1 means the direct children of each root. The third caps
    // the number of folders. The roots themselves and file.txt are not listed.
    QCOMPARE(sorted(pathsOf(FolderDiscovery::subfolders(roots, 1, 6000))),
        sorted({ home("one/A"), home("one/B"), home("one/C"), home("two/D") }));
    QCOMPARE(sorted(pathsOf(FolderDiscovery::subfolders(roots, 2, 6000))),
        sorted({ home("one/A"), home("one/B"), home("one/C"), home("one/B/B1"), home("one/C/C1"), home("one/C/C2"),
            home("two/D") }));
    // The seven folders of depth 2 plus one/C/C1/deep.
    QCOMPARE(FolderDiscovery::subfolders(roots, 3, 6000).size(), 8);

    QVERIFY(FolderDiscovery::subfolders(roots, 2, 0).isEmpty());
    // The first root is walked before the second; each folder comes before what it holds.
    const QList<QUrl> two3 = FolderDiscovery::subfolders(roots, 3, 3);
    QCOMPARE(two3.size(), 3);
    for (const QUrl& u : two3)
        QVERIFY(u.toLocalFile().startsWith(one + "/"));
    const QStringList all = pathsOf(FolderDiscovery::subfolders(roots, 3, 6000));
    QVERIFY(all.indexOf(home("one/C")) < all.indexOf(home("one/C/C1")));
    QVERIFY(all.indexOf(home("one/C/C1")) < all.indexOf(home("one/C/C1/deep")));
    QCOMPARE(all.last(), home("two/D"));

    // A missing root gives nothing and the next one is still walked.
    QCOMPARE(
        pathsOf(FolderDiscovery::subfolders({ url(home("missing")), url(two) }, 2, 10)), QStringList { home("two/D") });
}

void TestFolderDiscovery::subfolderIndexLeavesOut()
{
    // Apart from Kept and Inner, each folder here is left out together with what it holds, so the
    // walk must not go into a folder it does not list.
    const QString root = mkdir("root");
    for (const char* dir : { "root/Kept/Inner", "root/.hidden/Inside", "root/Tool.app/Contents", "root/build/Inside",
             "root/node_modules/pkg", "root/Library/Mobile Documents/com~apple~CloudDocs/build/x",
             "root/Library/Mobile Documents/com~apple~CloudDocs/Notes" })
        mkdir(dir);
    // If the walk followed links, Inner would turn up a second time below Link.
    QVERIFY(QFile::link(home("root/Kept"), home("root/Link")));
    // A name that is not UTF-8, with a folder inside.
    const QByteArray latin1 = QFile::encodeName(root) + "/caf\xE9";
    // Made with the system call because a QString cannot carry the lone byte E9 through to the
    // file name unchanged.
    QCOMPARE(::mkdir(latin1.constData(), 0755), 0);
    QCOMPARE(::mkdir((latin1 + "/Inside").constData(), 0755), 0);
    // QDir cannot remove what it cannot name.
    const auto removeLatin1 = qScopeGuard([&] {
        ::rmdir((latin1 + "/Inside").constData());
        ::rmdir(latin1.constData());
    });

    QStringList found = pathsOf(FolderDiscovery::subfolders({ url(root) }, 5, 6000));
    found.sort();
    QCOMPARE(found, (QStringList { home("root/Kept"), home("root/Kept/Inner") }));

    const QString cloud = home("root/Library/Mobile Documents/com~apple~CloudDocs");
    // A walk may start inside a place it would not enter from above: Library was skipped just now,
    // yet as a root the cloud folder gives Notes. The walk leaves out "build" even here, though
    // isEligible() accepts that name in iCloud.
    QCOMPARE(pathsOf(FolderDiscovery::subfolders({ url(cloud) }, 3, 6000)), QStringList { cloud + "/Notes" });
}

void TestFolderDiscovery::subfolderIndexCancellation()
{
    const QString root = mkdir("big");
    // 40 + 1600 + 6400 = 8040 folders, enough for the walk to be still under way when the flag is
    // set.
    for (int a = 0; a < 40; ++a) {
        for (int b = 0; b < 40; ++b) {
            for (int c = 0; c < 4; ++c)
                QVERIFY(QDir().mkpath(QStringLiteral("%1/a%2/b%3/c%4").arg(root).arg(a).arg(b).arg(c)));
        }
    }
    const qsizetype full = FolderDiscovery::subfolders({ url(root) }, 3, 100000).size();
    QCOMPARE(full, 40 + 40 * 40 + 40 * 40 * 4);

    std::atomic_bool cancelled { true };
    // A flag set beforehand gives an empty list, not the first few folders.
    QVERIFY(FolderDiscovery::subfolders({ url(root) }, 3, 100000, &cancelled).isEmpty());

    // Set while it walks: it stops within 10 ms (best of three, the machine is shared).
    qint64 best = std::numeric_limits<qint64>::max();
    qsizetype found = full;
    for (int attempt = 0; attempt < 3; ++attempt) {
        cancelled = false;
        QElapsedTimer sinceCancel;
        QList<QUrl> result;
        std::thread walker([&] { result = FolderDiscovery::subfolders({ url(root) }, 3, 100000, &cancelled); });
        // Gives the walker a head start, so that the flag is set during the walk and not before
        // it.
        QThread::usleep(2000);
        // The clock starts before the flag is set, so the time covers the whole way from the
        // request to the end of the thread.
        sinceCancel.start();
        cancelled = true;
        // The walker writes to result, which may be read here just because join() has waited for
        // it.
        walker.join();
        best = std::min(best, sinceCancel.nsecsElapsed());
        found = std::min(found, result.size());
    }
    qInfo(
        "cancellation seen after %.3f ms; %lld of %lld folders listed", best / 1e6, qlonglong(found), qlonglong(full));
    // At least one attempt was really cut short. Without this check a walk that ended by itself
    // could pass the time limit.
    QVERIFY(found < full);
    QVERIFY2(best < 10'000'000, qPrintable(QString::number(best / 1e6) + " ms"));
}

void TestFolderDiscovery::knownFoldersByGrade()
{
    StandInProgram locate(QStringLiteral("plocate"));
    locate.setExitCode(1);
    // Listed out of order on purpose, so the order of the result must come from the grades: whole
    // name, start of the name, start of a later word, then inside a word. Music does not match.
    // None of these folders exist, so known ones are taken without a look at the disk.
    const QList<QUrl> known = { url(home("oldprojects")), url(home("Music")), url(home("My Projects")),
        url(home("Projects")), url(home("proj")) };
    QCOMPARE(namesOf(FolderDiscovery::searchFolders("proj", known, {}, 12)),
        (QStringList { "proj", "Projects", "My Projects", "oldprojects" }));
    // Grades count from 0, so a match at a later word is 2.
    QCOMPARE(FolderDiscovery::matchRank(url(home("My Projects")), "proj"), 2);

    // Folded on both sides.
    const QList<QUrl> french = { url(home(QString::fromUtf8("été"))), url(home("Ete")), url(home("Autumn")) };
    // Both names equal the query once case and accents are folded; within a grade the given order
    // stays.
    QCOMPARE(namesOf(FolderDiscovery::searchFolders(QString::fromUtf8("Éte"), french, {}, 12)),
        (QStringList { QString::fromUtf8("été"), "Ete" }));
    // Full-width letters fold to plain ones, and the limit of one keeps the best grade, not the
    // first folder in the list.
    QCOMPARE(
        namesOf(FolderDiscovery::searchFolders(QString::fromUtf8("ＰＲＯＪ"), known, {}, 1)), QStringList { "proj" });

    // Left out: excluded paths, ineligible folders, a folder named twice (the URL as given
    // is kept, compared by its clean path).
    const QList<QUrl> mixed = { url(home("a/../Projects")), url(home("Projects")), url(home(".cache/proj")),
        url(home("node_modules/proj")), url(home("proj")) };
    // home/proj is excluded by its path alone: .cache/proj and node_modules/proj have the same
    // name but drop out for where they lie.
    QCOMPARE(pathsOf(FolderDiscovery::searchFolders("proj", mixed, { home("proj") }, 12)),
        QStringList { home("a/../Projects") });
}

void TestFolderDiscovery::shortQueriesAskNothing()
{
    StandInProgram locate(QStringLiteral("plocate"));
    const QList<QUrl> known = { url(home("p")), url(home(QString::fromUtf8("É"))) };
    // The third query is one letter written as two characters, E and a combining accent. It must
    // count as one letter, so the length has to be taken after composing.
    for (const QString& query :
        { QStringLiteral("p"), QString::fromUtf8("É"), QString::fromUtf8("E\u0301"), QString() })
        QVERIFY(FolderDiscovery::searchFolders(query, known, {}, 12).isEmpty());
    // The known folders would match, and still nothing is listed and no process is started.
    QCOMPARE(locate.calls().size(), 0);
}

void TestFolderDiscovery::locateAfterKnownFolders()
{
    StandInProgram locate(QStringLiteral("plocate"));
    // This file is never created; the test just checks that its path reaches the program's
    // arguments.
    NameIndex::setDatabase(home("index.db"));
    const QString known = mkdir("Work/proj");
    const QString a = mkdir("Proj A");
    const QString b = mkdir("Proj B");
    const QString old = mkdir("oldproj");
    const QString package = mkdir("proj.app");
    mkdir("Unrelated");
    QFile(home("proj.txt")).open(QIODevice::WriteOnly);
    QByteArray output;
    for (const QString& p : { old, b, known, a, home("proj.txt"), package, home("Unrelated"), home("gone proj") })
        output += QFile::encodeName(p) + '\0';
    locate.setOutput(output);
    // Proj A was used lately, so it goes before Proj B although the index named B first.
    writeRecentlyUsed(bookmark(a + "/notes.txt", now.addDays(-1), false));

    const QList<QUrl> result = FolderDiscovery::searchFolders("proj", { url(known) }, {}, 12);
    // The known folder is named by the index too but listed once. Dropped are the text file, the
    // package, the folder whose name does not match and the one that is not on disk. Names that
    // start with the query come before oldproj, which merely contains it.
    QCOMPARE(pathsOf(result), (QStringList { known, a, b, old }));

    const QList<QStringList> calls = locate.calls();
    QCOMPARE(calls.size(), 1);
    // "--" ends the options, so the word after it is read as a pattern whatever it begins with.
    QCOMPARE(calls.first().mid(calls.first().size() - 2), (QStringList { "--", "proj" }));
    QVERIFY(calls.first().contains(home("index.db")));

    // The query goes to the index as typed, escaped, never as an option.
    FolderDiscovery::searchFolders("-r *", {}, {}, 12);
    // The star is escaped to stand for itself, and the leading "-r" stays part of the pattern.
    QCOMPARE(locate.calls().last().mid(locate.calls().last().size() - 2), (QStringList { "--", "-r \\*" }));
}

void TestFolderDiscovery::fullResultStillAsksLocate()
{
    StandInProgram locate(QStringLiteral("plocate"));
    const QString extra = mkdir("proj extra");
    locate.setOutput(QFile::encodeName(extra) + '\0');
    QList<QUrl> known;
    for (int i = 0; i < 12; ++i)
        known.append(url(home(QStringLiteral("proj%1").arg(i))));
    // Twelve known folders fill the limit, and the index is still asked once. Its folder matches
    // as well as they do but comes after them, so it falls off the end.
    const QList<QUrl> result = FolderDiscovery::searchFolders("proj", known, {}, 12);
    QCOMPARE(result, known);
    QCOMPARE(locate.calls().size(), 1);
}

void TestFolderDiscovery::cancelledBeforeLocate()
{
    StandInProgram locate(QStringLiteral("plocate"));
    locate.setOutput(QFile::encodeName(mkdir("proj extra")) + '\0');
    const std::atomic_bool cancelled { true };
    // Cancelling does not empty the result: what the known folders gave is returned, and the slow
    // step of starting a program is left out.
    QCOMPARE(FolderDiscovery::searchFolders("proj", { url(home("proj")) }, {}, 12, &cancelled),
        QList<QUrl> { url(home("proj")) });
    QCOMPARE(locate.calls().size(), 0);
}

void TestFolderDiscovery::realLocateDatabase()
{
    const QString updatedb = QStandardPaths::findExecutable(QStringLiteral("updatedb"));
    // Missing tools fail the test instead of skipping it, so a machine without them cannot seem to
    // pass.
    QVERIFY2(!updatedb.isEmpty(), "updatedb (package plocate) is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty(), "plocate is needed");

    const QString tree = mkdir("tree");
    for (const char* dir : { "tree/Projects", "tree/Work/My Projects", "tree/été", "tree/a*b", "tree/axb",
             "tree/Projects/node_modules/proj", "tree/.hidden/proj", "tree/Tool.app" })
        mkdir(QString::fromUtf8(dir));
    QFile(home("tree/projects.txt")).open(QIODevice::WriteOnly);
    const QString db = m_scratch->filePath(QStringLiteral("index.db"));
    QProcess build;
    // -U limits the index to the test's tree and -o puts it in a file of its own, so the system's
    // index is not touched. --prunepaths overrides the paths set in updatedb's configuration,
    // which often include /tmp, where this tree may lie.
    build.start(updatedb, { "-U", tree, "-o", db, "--prunepaths", "", "-l", "no" });
    QVERIFY(build.waitForFinished(30000));
    QCOMPARE(build.exitCode(), 0);
    NameIndex::setDatabase(db);

    // The four are Projects, My Projects and the two named proj, in node_modules and in the hidden
    // folder. projects.txt is not a folder, and node_modules itself does not count although its
    // path contains "Projects".
    QCOMPARE(namesOf(FolderDiscovery::spotlightFolders("proj")).size(), 4); // the index has no rules of ours
    // searchFolders() applies the eligibility rules to the same four, which removes both folders
    // named proj.
    QCOMPARE(namesOf(FolderDiscovery::searchFolders("proj", {}, {}, 12)), (QStringList { "Projects", "My Projects" }));
    // The index ignores case but not accents.
    QCOMPARE(namesOf(FolderDiscovery::searchFolders(QString::fromUtf8("ÉTÉ"), {}, {}, 12)),
        QStringList { QString::fromUtf8("été") });
    // An unescaped star would also have found axb.
    QCOMPARE(namesOf(FolderDiscovery::searchFolders("a*b", {}, {}, 12)), QStringList { "a*b" });
    // Tool.app matches by name but is a package, so it is left out.
    QCOMPARE(namesOf(FolderDiscovery::searchFolders("tool", {}, {}, 12)), QStringList {});
}

// Runs with a core application object alone, so the tests need no display.
QTEST_GUILESS_MAIN(TestFolderDiscovery)
#include "tst_FolderDiscovery.moc"
