// Folder locations, their labels and the location cache, and name collisions.
// Paths starting with "~" are taken inside the test's temporary home folder.

#include "library/FolderLocation.h"
#include "library/Homonym.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using Place = FolderLocation::Place;
using Pairs = QList<std::pair<QString, QString>>;
using Homonyms = QHash<QString, Homonym>;

// Test data columns keep their values by metatype, which these declarations provide.
Q_DECLARE_METATYPE(FolderLocation::Place)
Q_DECLARE_METATYPE(Homonym)

namespace {

// A single guillemet between two thin spaces. Written as escapes, the thin spaces cannot be
// mistaken for ordinary ones.
const QString thin = QStringLiteral("\u2009\u203A\u2009");


// Splitting an empty text would give a list holding one empty string, so "no ancestors" needs its
// own case. "Backup|Photos" gives two names.
QStringList joined(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));
}


} // namespace

// QTest finds the rows for a test by the name ending in _data and runs the test once for each row.
// QFETCH must ask for a column by the name and type it was added with.
class tst_FolderLocation : public QObject {
    Q_OBJECT

private slots:
    void location_data();
    void location();
    void homeFolderItselfLiesOnTheComputer();
    void cachedMatchesComputedAndIgnoresSpelling();
    void labelsFollowTheTranslation();
    void ancestorNames_data();
    void ancestorNames();
    void homonyms_data();
    void homonyms();
    void cacheFromManyThreads();
};

// The values of a row are matched to the columns by position, so a new column needs a value at the
// same place in every row.
void tst_FolderLocation::location_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("ancestors"); // "|"-separated
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDiskRoot");
    QTest::addColumn<QString>("pathLabel");
    QTest::addColumn<QString>("parentLabel");

    // A disk root has no ancestors to show, so both of its labels fall back to this text.
    const QString disk = QStringLiteral("External disk");
    QTest::newRow("Volumes root") << "/Volumes/Backup" << Place::Disk << "" << "Backup" << true << disk << disk;
    QTest::newRow("Volumes inside") << "/Volumes/Backup/Photos/2019" << Place::Disk << "Backup|Photos" << "2019"
                                    << false << "Backup › Photos" << "Photos";
    // A disk mounted by hand at /media/NAME (no user of this machine is called "Backup").
    QTest::newRow("media root") << "/media/Backup" << Place::Disk << "" << "Backup" << true << disk << disk;
    QTest::newRow("media inside") << "/media/Backup/Photos/2019" << Place::Disk << "Backup|Photos" << "2019"
                                  << false << "Backup › Photos" << "Photos";
    // With a single ancestor the path label and the parent label are the same.
    QTest::newRow("media one level") << "/media/Backup/Photos" << Place::Disk << "Backup" << "Photos" << false
                                     << "Backup" << "Backup";
    // Under /run/media the user's folder comes before the disk, so "ann" appears neither as the
    // name nor among the ancestors.
    QTest::newRow("run media root") << "/run/media/ann/USB STICK" << Place::Disk << "" << "USB STICK" << true
                                    << disk << disk;
    // More than two names are cut to the first and the last: Backup, a, b, c becomes "Backup › … ›
    // c".
    QTest::newRow("run media deep") << "/run/media/ann/Backup/a/b/c/d" << Place::Disk << "Backup|a|b|c" << "d"
                                    << false << "Backup › … › c" << "c";
    QTest::newRow("mnt root") << "/mnt/data" << Place::Disk << "" << "data" << true << disk << disk;
    QTest::newRow("mnt inside") << "/mnt/data/Archive" << Place::Disk << "data" << "Archive" << false << "data"
                                << "data";
    // Without a name after it, /media is an ordinary folder of the computer.
    QTest::newRow("mount container is not a disk")
        << "/media" << Place::Computer << "" << "media" << false << "" << "";
    // The root path has no last segment to serve as a name, so "Computer" stands in for it.
    QTest::newRow("root") << "/" << Place::Computer << "" << "Computer" << false << "" << "";
    // A top folder has no ancestors, and outside a disk this leaves both labels empty.
    QTest::newRow("top folder") << "/srv" << Place::Computer << "" << "srv" << false << "" << "";
    QTest::newRow("computer two") << "/usr/share/doc" << Place::Computer << "usr|share" << "doc" << false
                                  << "usr › share" << "share";
    QTest::newRow("computer deep") << "/srv/a/b/c" << Place::Computer << "srv|a|b" << "c" << false
                                   << "srv › … › b" << "b";
    // "Home" is shown only when it is the sole ancestor; the next rows drop it from the label but
    // keep it in the list of ancestors.
    QTest::newRow("directly in home") << "~/Work" << Place::Home << "Home" << "Work" << false << "Home" << "Home";
    QTest::newRow("in Documents/Work") << "~/Documents/Work/Plans" << Place::Home << "Home|Documents|Work"
                                       << "Plans" << false << "Documents › Work" << "Work";
    QTest::newRow("two levels") << "~/Documents/Plans" << Place::Home << "Home|Documents" << "Plans" << false
                                << "Documents" << "Documents";
    // "Home" is dropped before the label is shortened. The three names left are a, b and c, hence
    // "a › … › c" and not "Home › … › c".
    QTest::newRow("a/b/c/d") << "~/a/b/c/d" << Place::Home << "Home|a|b|c" << "d" << false << "a › … › c" << "c";
    // The spelling is resolved first: "." and the doubled and trailing slashes vanish, and
    // "Old/.." cancels out, which leaves Documents/Work/Plans.
    QTest::newRow("spelled loosely") << "~/Documents/./Old/../Work//Plans/" << Place::Home << "Home|Documents|Work"
                                     << "Plans" << false << "Documents › Work" << "Work";
    // The folder's name on disk is replaced by a readable one, and the list of ancestors starts
    // afresh here, without Home or Library.
    QTest::newRow("iCloud Drive") << "~/Library/Mobile Documents/com~apple~CloudDocs" << Place::ICloud << ""
                                  << "iCloud Drive" << false << "" << "";
    QTest::newRow("in iCloud Drive") << "~/Library/Mobile Documents/com~apple~CloudDocs/Notes" << Place::ICloud
                                     << "iCloud Drive" << "Notes" << false << "iCloud Drive" << "iCloud Drive";
    // Unlike "Home", the drive's name stays in the label when further folders follow it.
    QTest::newRow("two inside iCloud Drive")
        << "~/Library/Mobile Documents/com~apple~CloudDocs/Notes/Drafts" << Place::ICloud << "iCloud Drive|Notes"
        << "Drafts" << false << "iCloud Drive › Notes" << "Notes";
    // Only the drive's own folder and what lies in it count as iCloud; the folder above it is
    // still an ordinary one in the home folder.
    QTest::newRow("Mobile Documents itself")
        << "~/Library/Mobile Documents" << Place::Home << "Home|Library" << "Mobile Documents" << false << "Library"
        << "Library";
    // clang-format on
}

void tst_FolderLocation::location()
{
    QFETCH(QString, path);
    QFETCH(Place, place);
    QFETCH(QString, ancestors);
    QFETCH(QString, name);
    QFETCH(bool, isDiskRoot);
    QFETCH(QString, pathLabel);
    QFETCH(QString, parentLabel);

    const FolderLocation location(inHome(path));
    QCOMPARE(location.place, place);
    QCOMPARE(location.ancestors, joined(ancestors));
    QCOMPARE(location.name, name);
    QCOMPARE(location.isDiskRoot, isDiskRoot);
    QCOMPARE(location.pathLabel(), pathLabel);
    QCOMPARE(location.parentLabel(), parentLabel);
}

// "Home" stands for the home folder only when seen from inside it. The folder itself keeps its
// real name and its real ancestors.
void tst_FolderLocation::homeFolderItselfLiesOnTheComputer()
{
    const QString home = QDir::homePath();
    const FolderLocation location(home);
    QCOMPARE(location.place, Place::Computer);
    QCOMPARE(location.name, QFileInfo(home).fileName());
    // Checked first because last() on an empty list is not allowed.
    QVERIFY(!location.ancestors.isEmpty());
    QCOMPARE(location.ancestors.last(), QFileInfo(QFileInfo(home).path()).fileName());
    // Comparing with the leading segments alone would accept a list that stops too early; the
    // check of the last name above rules that out. For a home of /tmp/abc both together require
    // just "tmp".
    QCOMPARE(location.ancestors, home.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(0, location.ancestors.size()));
}

void tst_FolderLocation::cachedMatchesComputedAndIgnoresSpelling()
{
    const QString path = inHome(QStringLiteral("~/Projects/Cached/Site"));
    const FolderLocation computed(path);
    QCOMPARE(FolderLocation::cached(path), computed);
    QCOMPARE(FolderLocation::cached(path + QStringLiteral("/")), computed);
    QCOMPARE(FolderLocation::cached(inHome(QStringLiteral("~/Projects/./Other/../Cached/Site"))), computed);
    // Equal locations must hash alike, or they could not serve as keys of a QHash.
    QCOMPARE(qHash(FolderLocation::cached(path)), qHash(computed));
    // Guards against a comparison that calls any two locations equal, which would let the checks
    // above pass.
    QVERIFY(FolderLocation::cached(QStringLiteral("/Volumes/Cached")) != computed);
}

// Shows which words are fixed when a location is built and which are looked up when a label is
// asked for. The context given to the translation has to match the one the labels are looked up
// in.
void tst_FolderLocation::labelsFollowTheTranslation()
{
    FakeTranslation french("FolderLocation",
        { { QStringLiteral("Home"), QStringLiteral("Dossier personnel") },
            { QStringLiteral("External disk"), QStringLiteral("Disque externe") } });
    QVERIFY(QCoreApplication::installTranslator(&french));
    const FolderLocation inHomeFolder(inHome(QStringLiteral("~/Translated")));
    const FolderLocation diskRoot(QStringLiteral("/media/Backup"));
    // The labels of the disk root have to be read while the translator is installed, since each
    // call looks the text up anew.
    const QString diskLine = diskRoot.pathLabel();
    const QString diskParent = diskRoot.parentLabel();
    QCoreApplication::removeTranslator(&french);

    // The translator is gone by now, yet the ancestor is still French: the word was stored when
    // the location was built, and the path label repeats it.
    QCOMPARE(inHomeFolder.ancestors, QStringList { QStringLiteral("Dossier personnel") });
    QCOMPARE(inHomeFolder.pathLabel(), QStringLiteral("Dossier personnel"));
    QCOMPARE(diskLine, QStringLiteral("Disque externe"));
    QCOMPARE(diskParent, QStringLiteral("Disque externe"));
    // The same object now answers in the source language, so its label was not stored.
    QCOMPARE(diskRoot.pathLabel(), QStringLiteral("External disk"));
}

// Neither the base nor the folder itself belongs to the result, only the names between them.
void tst_FolderLocation::ancestorNames_data()
{
    // clang-format off
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("names");

    QTest::newRow("two between") << "/home/ann" << "/home/ann/Documents/Work/Plans" << "Documents|Work";
    QTest::newRow("directly inside") << "/home/ann" << "/home/ann/Documents" << "";
    QTest::newRow("same folder") << "/home/ann" << "/home/ann" << "";
    // The root is passed as an empty base, not as "/".
    QTest::newRow("from the root") << "" << "/usr/local/share" << "usr|local";
    QTest::newRow("one below root") << "" << "/usr" << "";
    // clang-format on
}

void tst_FolderLocation::ancestorNames()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, names);
    QCOMPARE(FolderLocation::ancestorNames(base, path), joined(names));
}

// The input pairs a path with its shown name. The result holds, by path, the ancestor names that
// tell a folder apart and the rest of its ancestors; a path that needs or has no such names is
// absent.
void tst_FolderLocation::homonyms_data()
{
    // clang-format off
    QTest::addColumn<Pairs>("input");
    QTest::addColumn<Homonyms>("expected");

    const QString work = inHome(QStringLiteral("~/Work"));
    // The disk root has no ancestors to tell it apart by, so only the home folder gets an entry.
    QTest::newRow("home folder and disk root") << Pairs { { work, "Work" }, { "/Volumes/Work", "Work" } }
                                               << Homonyms { { work, { "Home", "" } } };
    QTest::newRow("home folder and mounted disk root")
        << Pairs { { work, "Work" }, { "/media/Work", "Work" } }
        << Homonyms { { work, { "Home", "" } } };
    // Ancestors are compared from the nearest outwards. "Projects" is common to both and goes to
    // the rest; "A" and "B" are what differs.
    QTest::newRow("same parent name") << Pairs { { "/A/Projects/Site", "Site" }, { "/B/Projects/Site", "Site" } }
                                      << Homonyms { { "/A/Projects/Site", { "A", "Projects" } },
                                                                   { "/B/Projects/Site", { "B", "Projects" } } };
    // Names are compared without case and accents, while the keys keep the paths as they were
    // given.
    QTest::newRow("case and accents collide")
        << Pairs { { "/x/Jobs/Résumé", "Résumé" }, { "/y/Jobs/resume", "resume" } }
        << Homonyms { { "/x/Jobs/Résumé", { "x", "Jobs" } }, { "/y/Jobs/resume", { "y", "Jobs" } } };
    // "한국" as syllables and as letters typed apart: one name.
    QTest::newRow("hangul spelled two ways")
        << Pairs { { "/x/Jobs/\uD55C\uAD6D", "\uD55C\uAD6D" },
                   { "/y/Jobs/\u1112\u1161\u11AB\u1100\u116E\u11A8", "\u1112\u1161\u11AB\u1100\u116E\u11A8" } }
        << Homonyms { { "/x/Jobs/\uD55C\uAD6D", { "x", "Jobs" } },
                      { "/y/Jobs/\u1112\u1161\u11AB\u1100\u116E\u11A8", { "y", "Jobs" } } };
    QTest::newRow("different names") << Pairs { { "/A/Site", "Site" }, { "/B/Sites", "Sites" } }
                                     << Homonyms {};
    QTest::newRow("disk against home")
        << Pairs { { "/media/Backup/Work", "Work" }, { work, "Work" } }
        << Homonyms { { "/media/Backup/Work", { "Backup", "" } }, { work, { "Home", "" } } };
    // The names collide, but both folders lie in x, so there is no difference to show.
    QTest::newRow("identical ancestors") << Pairs { { "/x/Photos", "Photos" }, { "/x/photos", "photos" } }
                                         << Homonyms {};
    // The trailing slash does not make a second folder, so nothing collides.
    QTest::newRow("one folder spelled twice") << Pairs { { "/x/Photos", "Photos" }, { "/x/Photos/", "Photos" } }
                                              << Homonyms {};
    // The last name given for a path counts: /a/Site ends up as "Site" and collides with /b/Site.
    // In the next row it ends up as "Other", which leaves /b/Site alone.
    QTest::newRow("same path twice, later name joins")
        << Pairs { { "/a/Site", "Old" }, { "/b/Site", "Site" }, { "/a/Site", "Site" } }
        << Homonyms { { "/a/Site", { "a", "" } }, { "/b/Site", { "b", "" } } };
    QTest::newRow("same path twice, later name leaves")
        << Pairs { { "/a/Site", "Site" }, { "/b/Site", "Site" }, { "/a/Site", "Other" } }
        << Homonyms {};
    QTest::newRow("same path twice alone") << Pairs { { "/a/Site", "Site" }, { "/a/Site", "Site" } }
                                           << Homonyms {};
    // The nearest ancestors are P, P and Q. Q is unique, so it is enough, and A becomes the rest.
    // P is shared by two of the three, so it stays in the difference and the next name out is put
    // before it.
    QTest::newRow("three with two differences")
        << Pairs { { "/A/P/Site", "Site" }, { "/B/P/Site", "Site" }, { "/A/Q/Site", "Site" } }
        << Homonyms { { "/A/P/Site", { "A" + thin + "P", "" } },
                                     { "/B/P/Site", { "B" + thin + "P", "" } },
                                     { "/A/Q/Site", { "Q", "A" } } };
    // After X or Y the names r, s, t and u remain; the two nearest are kept, in path order.
    QTest::newRow("rest keeps the nearest two")
        << Pairs { { "/r/s/t/u/X/Site", "Site" }, { "/r/s/t/u/Y/Site", "Site" } }
        << Homonyms { { "/r/s/t/u/X/Site", { "X", "t › u" } },
                                     { "/r/s/t/u/Y/Site", { "Y", "t › u" } } };
    // /Site has no ancestors and gets no entry, while the other folder is still told apart by "q".
    QTest::newRow("shorter list runs out first")
        << Pairs { { "/Site", "Site" }, { "/p/q/Site", "Site" } }
        << Homonyms { { "/p/q/Site", { "q", "p" } } };
    QTest::newRow("empty") << Pairs {} << Homonyms {};
    // clang-format on
}

void tst_FolderLocation::homonyms()
{
    QFETCH(Pairs, input);
    QFETCH(Homonyms, expected);
    const QHash<QString, Homonym> result = Homonym::homonyms(input);
    // Going path by path first makes a failure name the path or show the text that is wrong.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(result.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(result.value(it.key()).difference, it->difference);
        QCOMPARE(result.value(it.key()).rest, it->rest);
    }
    // The loop looks only at expected paths; this also catches entries that should not be there.
    QCOMPARE(result, expected);
}

void tst_FolderLocation::cacheFromManyThreads()
{
    // Paths no other test has asked for, so every thread starts on cold entries and
    // several threads miss on the same path at once.
    QStringList paths;
    for (int i = 0; i < 300; ++i) {
        // Four kinds of place take turns: home, inside a disk, the computer and a disk root. Each
        // path contains i, so the 300 paths are distinct although some share ancestors.
        switch (i % 4) {
        case 0: paths.append(inHome(QStringLiteral("~/Threads/Area %1/Client %2/Site").arg(i % 7).arg(i))); break;
        case 1: paths.append(QStringLiteral("/media/Threads %1/Photos/%2").arg(i % 5).arg(i)); break;
        case 2: paths.append(QStringLiteral("/srv/threads/%1/a/b/Site").arg(i)); break;
        default: paths.append(QStringLiteral("/Volumes/Threads %1").arg(i)); break;
        }
    }
    // Built by the constructor and not by cached(), so the cache is not measured against its own
    // answers.
    QList<FolderLocation> expected;
    for (const QString& path : std::as_const(paths))
        expected.append(FolderLocation(path));
    // Each path is given the same name, whatever its last segment, so that they form one large
    // collision.
    Pairs named;
    for (const QString& path : std::as_const(paths))
        named.append({ path, QStringLiteral("Site") });

    constexpr int threadCount = 8;
    // Holds the threads back until the eighth has arrived, so that they reach the cache together.
    std::latch start(threadCount);
    // The threads only count. QCOMPARE leaves by a return, which here would end the lambda and not
    // the test.
    std::atomic<int> mismatches { 0 };
    // Sized before the threads start: each writes to its own element, so no lock is needed as long
    // as the vector does not grow.
    std::vector<QHash<QString, Homonym>> homonymsSeen(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop goes on changing it; the other locals are used by reference
        // and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 20; ++round) {
                // Odd threads climb from 0, and even ones descend from a shifted start: thread 2
                // begins at (299 + 74) % 300 = 73. The sum stays at 0 or above because k is at
                // most 299.
                for (qsizetype k = 0; k < paths.size(); ++k) {
                    // Each thread walks the paths from a different place and direction.
                    const qsizetype i = (t % 2 ? k : paths.size() - 1 - k + t * 37) % paths.size();
                    if (FolderLocation::cached(paths.at(i)) != expected.at(i))
                        ++mismatches;
                }
            }
            homonymsSeen[t] = Homonym::homonyms(named);
        });
    }
    // The results may be read only after the join, when no thread writes any more.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
    // Asks once more in a single thread, to catch a wrong entry left behind in the cache.
    for (qsizetype i = 0; i < paths.size(); ++i)
        QCOMPARE(FolderLocation::cached(paths.at(i)), expected.at(i));
    const QHash<QString, Homonym> expectedHomonyms = Homonym::homonyms(named);
    // Without this, empty results would match each other and prove nothing.
    QVERIFY(!expectedHomonyms.isEmpty());
    for (const auto& seen : homonymsSeen)
        QCOMPARE(seen, expectedHomonyms);
}

// No windows are needed, but the translator test does need the QCoreApplication this creates.
QTEST_GUILESS_MAIN(tst_FolderLocation)
#include "tst_FolderLocation.moc"
