// The folder scan and its cover choice, on fixture trees built in a temporary folder.

#include "FolderFixtures.h"
#include "insights/FolderInsight.h"
#include "insights/InsightDate.h"

#include <QDirIterator>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>

using namespace Fixtures;

namespace {

// A scorer whose answers the test sets per file name; it records what it was asked.
struct TestScorer {
    // Keyed by file name without its folder. A value of nullopt stands for a picture that could
    // not be read, which is not the same as a name that has no entry at all.
    QHash<QString, std::optional<ImageScore::Observation>> answers;
    // Shared through a pointer because the scorer handed to the scan is a copy. A plain list would
    // be filled inside that copy and stay empty here.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();

    // The answers are copied into the returned function at this call, so they must be filled in
    // first; entries added later do not reach it. The list of asked names stays shared with this
    // object.
    ImageScorer scorer() const
    {
        return [answers = answers, asked = asked](const QString& path) -> std::optional<ImageScore::Observation> {
            const QString name = QFileInfo(path).fileName();
            asked->append(name);
            // A picture without an answer scores 0.0, which clears the −0.3 threshold. One that is
            // judged unexpectedly can therefore become the cover and make a test fail instead of
            // going unnoticed.
            return answers.value(name, ImageScore::Observation { 0.0f, false });
        };
    }
};

QString name(const std::optional<QString>& path)
{
    return path ? QFileInfo(*path).fileName() : QStringLiteral("<none>");
}

} // namespace

// Each test builds its own temporary folder, so none depends on another or on their order. A slot
// whose name ends in _data supplies the rows for the slot of the same name. The numbers given to
// setModified matter mainly by their order: a larger one makes an entry newer.
class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    // An empty folder still yields an insight, with zero counts and empty lists. That keeps it
    // apart from a folder that cannot be listed, for which the scan returns nothing.
    void emptyFolder()
    {
        QTemporaryDir dir;
        const auto insight = FolderInsight::scan(dir.path());
        QVERIFY(insight);
        QCOMPARE(insight->itemCount, 0);
        QVERIFY(insight->kinds.isEmpty());
        QVERIFY(insight->arrivals.isEmpty());
        QVERIFY(insight->recentFiles.isEmpty());
        // The list is optional, so the comparison asks for a list that is present and empty; an
        // unset value would not be equal to it.
        QCOMPARE(insight->recentFolders, std::optional<QStringList>(QStringList()));
        QVERIFY(!insight->suggestedCover);
        QCOMPARE(insight->version, std::optional<qint64>(3));
        // Nothing is written to the folder between the scan and this second reading, so the two
        // dates can be compared exactly.
        QCOMPARE(insight->folderModified, InsightDate::modificationDate(dir.path()));
    }

    // Two ways to fail: a path that does not exist and a path that names a plain file. Both give
    // no insight, not an empty one.
    void unlistableFolder()
    {
        QTemporaryDir dir;
        QVERIFY(!FolderInsight::scan(dir.path() + QStringLiteral("/gone")));
        QVERIFY(!FolderInsight::scan(file(dir.path(), QStringLiteral("plain.txt"))));
    }

    void hiddenEntriesAreSkipped()
    {
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral(".DS_Store"));
        folder(dir.path(), QStringLiteral(".git"));
        file(dir.path(), QStringLiteral("visible.txt"));
        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->itemCount, 1);
        // The whole map is compared, so a hidden file or folder that slipped through would show up
        // as an extra kind or a higher count.
        QCOMPARE(insight->kinds, (QMap<ContentKind, qint64> { { ContentKind::Documents, 1 } }));
        QCOMPARE(insight->arrivals.size(), 1);
        QCOMPARE(insight->recentFolders->size(), 0);
    }

    // The arrival list holds at most 99 entries. The rows lie far above that limit, one above it,
    // exactly on it and well below it.
    void arrivalsAreCut_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("150") << 150 << 99;
        QTest::newRow("100") << 100 << 99;
        QTest::newRow("99") << 99 << 99;
        QTest::newRow("3") << 3 << 3;
    }

    void arrivalsAreCut()
    {
        QFETCH(int, entries);
        QFETCH(int, arrivals);
        QTemporaryDir dir;
        for (int i = 0; i < entries; ++i) {
            // Every third entry is a folder, so both sorts take part in the counts. With 3
            // entries, number 0 is a folder and numbers 1 and 2 are files.
            if (i % 3 == 0)
                folder(dir.path(), QStringLiteral("folder %1").arg(i));
            else
                file(dir.path(), QStringLiteral("file %1.txt").arg(i));
        }
        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->itemCount, entries);
        // The limit applies to arrivals alone. For 150 entries the kinds must still add up to 150,
        // the same as the item count, while the arrival list stops at 99.
        qint64 counted = 0;
        for (qint64 count : insight->kinds)
            counted += count;
        QCOMPARE(counted, entries);
        QCOMPARE(insight->arrivals.size(), arrivals);
        // Read backwards the list must ascend, so read forwards it runs from newest to oldest.
        // Equal times, likely for files made this quickly, pass as well.
        QVERIFY(std::is_sorted(insight->arrivals.rbegin(), insight->arrivals.rend()));
    }

    void arrivalIsBirthOrMoveTime()
    {
        QTemporaryDir dir;
        // Made now, with an old modification time (as a copy that keeps times): arrived now.
        const QString copied = file(dir.path(), QStringLiteral("copied.txt"));
        setModified(copied, -30 * 86400);
        // Taken after the file is made, so that its arrival falls before the end of the window
        // counted below, and before the scan, so that the difference stays small.
        const double now = InsightDate::now();
        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->arrivals.size(), 1);
        QVERIFY2(
            qAbs(insight->arrivals.first() - now) < 5, qPrintable(QString::number(insight->arrivals.first() - now)));
        // The window reaches back 60 seconds. Had the modification time of 30 days earlier been
        // used as the arrival, the count would be 0.
        QCOMPARE(insight->arrivalCount(now - 60, now), 1);
    }

    void newestFilesAndFolders()
    {
        QTemporaryDir dir;
        // Files order by arrival: make them one after another.
        for (int i = 0; i < 5; ++i) {
            file(dir.path(), QStringLiteral("doc%1.txt").arg(i));
            // The pause gives each file an arrival time of its own. Without it, files made within
            // one tick of the file system clock could tie and the order would be left open.
            QTest::qSleep(15);
        }
        // Folders order by the later of modification and arrival.
        for (int i = 0; i < 4; ++i)
            setModified(folder(dir.path(), QStringLiteral("sub%1").arg(i)), 1000.0 * (i == 1 ? 10 : i));
        const auto insight = FolderInsight::scan(dir.path());
        // Files are reported by full path, folders below by bare name. Both lists stop at three,
        // so doc1 and doc0 drop out here.
        QCOMPARE(insight->recentFiles,
            QStringList({ dir.filePath("doc4.txt"), dir.filePath("doc3.txt"), dir.filePath("doc2.txt") }));
        // The loop gives sub0 to sub3 the values 0, 10000, 2000 and 3000. Newest first that is
        // sub1, sub3, sub2, and sub0 falls outside the three that are kept.
        QCOMPARE(*insight->recentFolders, QStringList({ "sub1", "sub3", "sub2" }));
        QCOMPARE(
            insight->kinds, (QMap<ContentKind, qint64> { { ContentKind::Documents, 5 }, { ContentKind::Folders, 4 } }));
    }

    void symbolicLinks()
    {
        QTemporaryDir dir;
        // The targets live in a second folder, so that only the links themselves are entries of
        // the scanned one.
        QTemporaryDir elsewhere;
        const QString target = folder(elsewhere.path(), QStringLiteral("Real Folder"));
        const QString picture = Fixtures::picture(elsewhere.path(), QStringLiteral("photo.png"));
        link(target, dir.filePath(QStringLiteral("Linked Folder")));
        // The link has no suffix, so it can only be counted as an image by looking at what it
        // points to. The dangling link shows the reverse: its name ends in .png, yet with no
        // target it counts as Other.
        link(picture, dir.filePath(QStringLiteral("linked")));
        link(elsewhere.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("dangling.png")));

        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->itemCount, 3);
        QCOMPARE(insight->kinds,
            (QMap<ContentKind, qint64> {
                { ContentKind::Folders, 1 }, { ContentKind::Images, 1 }, { ContentKind::Other, 1 } }));
        // Listed under the link's own name, never the target's.
        QCOMPARE(*insight->recentFolders, QStringList { QStringLiteral("Linked Folder") });
        QVERIFY(insight->recentFiles.contains(dir.filePath(QStringLiteral("linked"))));
        QVERIFY(insight->recentFiles.contains(dir.filePath(QStringLiteral("dangling.png"))));
        // The link to a picture is the folder's one picture and its path becomes the cover.
        QCOMPARE(insight->suggestedCover, std::optional<QString>(dir.filePath(QStringLiteral("linked"))));
    }

    // A package is a folder on disk, but the scan treats it as one file: it is counted once,
    // listed among the files and left out of the recent folders. The nested paths make the package
    // folders as a side effect.
    void packagesCountAsFiles()
    {
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("Mail.app/Contents/Info.plist"));
        file(dir.path(), QStringLiteral("Budget.numbers/Index.zip"));
        folder(dir.path(), QStringLiteral("Plain"));
        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->itemCount, 3);
        QCOMPARE(insight->kinds,
            (QMap<ContentKind, qint64> {
                { ContentKind::Folders, 1 }, { ContentKind::Other, 1 }, { ContentKind::Documents, 1 } }));
        QCOMPARE(*insight->recentFolders, QStringList { QStringLiteral("Plain") });
        QVERIFY(insight->recentFiles.contains(dir.filePath(QStringLiteral("Mail.app"))));
        // Just the two packages are listed; the files inside them, Info.plist and Index.zip, do
        // not appear on their own.
        QCOMPARE(insight->recentFiles.size(), 2);
    }

    void coverByName_data()
    {
        QTest::addColumn<QStringList>("names"); // oldest first
        QTest::addColumn<QString>("expected");
        // Cover.PNG is the older of the two and still wins, so the rank of the name comes before
        // the date. Its spelling also shows that upper and lower case do not matter.
        QTest::newRow("cover beats a newer folder picture") << QStringList { "Cover.PNG", "folder.jpg" } << "Cover.PNG";
        QTest::newRow("name order beats dates")
            << QStringList { "poster.jpg", "logo.png", "icon.png", "artwork.gif" } << "artwork.gif";
        // Both have the base name cover, so the date decides: cover.jpg is set to 200 and
        // cover.png to 100.
        QTest::newRow("same name: the newer one") << QStringList { "cover.png", "cover.jpg" } << "cover.jpg";
        // The bytes CC 82 are U+0302, a combining circumflex, so o and its accent are two code
        // points here. The escape ends before the n, which is not a hexadecimal digit; a letter
        // from a to f in its place would be read as part of it.
        QTest::newRow("precomposed and decomposed circumflex") << QStringList { "photo.png",
            QString::fromUtf8("Ico\xCC\x82ne.png") } << QString::fromUtf8("Ico\xCC\x82ne.png");
        // The base name must match as a whole: cover.min and covers are other names, and cover.txt
        // has the right name but is no picture.
        QTest::newRow("not a picture, or another base name")
            << QStringList { "cover.txt", "cover.min.png", "covers.png" } << "<none>";
    }

    void coverByName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (qsizetype i = 0; i < names.size(); ++i)
            setModified(file(dir.path(), names.at(i)), 100.0 * double(i + 1));
        // Never judged by looks: the few pictures here do not qualify (and score poorly).
        TestScorer scorer;
        // Without these entries the scorer would answer 0.0, which clears the threshold, and a
        // picture chosen by looks could hide a failed match by name.
        for (const QString& n : names)
            scorer.answers.insert(n, ImageScore::Observation { -1.0f, false });
        const auto insight = FolderInsight::scan(dir.path(), scorer.scorer());
        QCOMPARE(name(insight->suggestedCover), expected);
    }

    // The depth counts the icon set itself: a/b/c/d/AppIcon.appiconset is the fifth level and the
    // last one reached. The remaining rows stay within that depth, so it is the folder on the way
    // that rules them out.
    void coverByApplicationIcon_data()
    {
        QTest::addColumn<QString>("iconSet");
        QTest::addColumn<bool>("found");
        QTest::newRow("three levels down") << "MyApp/MyApp/Assets.xcassets/AppIcon.appiconset" << true;
        QTest::newRow("five levels down") << "a/b/c/d/AppIcon.appiconset" << true;
        QTest::newRow("six levels down") << "a/b/c/d/e/AppIcon.appiconset" << false;
        QTest::newRow("inside build") << "MyApp/build/AppIcon.appiconset" << false;
        QTest::newRow("inside node_modules") << "web/node_modules/x/AppIcon.appiconset" << false;
        QTest::newRow("inside a package") << "Tool.app/Contents/AppIcon.appiconset" << false;
        QTest::newRow("inside a hidden folder") << ".cache/AppIcon.appiconset" << false;
    }

    void coverByApplicationIcon()
    {
        QFETCH(QString, iconSet);
        QFETCH(bool, found);
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("README.md"));
        file(dir.path(), iconSet + QStringLiteral("/icon-16.png"), QByteArray(100, 'a'));
        // The largest picture file in the set is expected. Contents.json is bigger, 9000 bytes
        // against 5000, but is no picture. The files hold nothing but the letter a, so pixel
        // dimensions cannot decide.
        const QString largest = file(dir.path(), iconSet + QStringLiteral("/icon-1024.PNG"), QByteArray(5000, 'a'));
        file(dir.path(), iconSet + QStringLiteral("/Contents.json"), QByteArray(9000, 'a'));
        file(dir.path(), iconSet + QStringLiteral("/icon-64.png"), QByteArray(700, 'a'));
        // The search is checked by itself first and then through the scan. README.md is the only
        // other file, so no other rule can supply a cover when the icon is not found.
        QCOMPARE(FolderInsight::appIconPath(dir.path()), found ? std::optional<QString>(largest) : std::nullopt);
        const auto insight = FolderInsight::scan(dir.path());
        QCOMPARE(insight->suggestedCover, found ? std::optional<QString>(largest) : std::nullopt);
    }

    void iconSearchIsBounded()
    {
        // The icon set sits in a folder of many files; the search examines at most 3000
        // entries (the folder itself is the first), so the set is out of reach when the
        // file system lists more than 2998 files before it. Files are added until it does.
        QTemporaryDir dir;
        const QString crowded = folder(dir.path(), QStringLiteral("crowded"));
        const QString icon = file(crowded, QStringLiteral("AppIcon.appiconset/icon.png"));
        int made = 0;
        // Gives the place of the set, counted from 1, in the order the iterator delivers entries.
        // No sorting is asked for, because the test depends on the order of the file system
        // itself.
        auto positionOfSet = [&] {
            int position = 0;
            QDirIterator it(crowded, QDir::AllEntries | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                ++position;
                if (it.fileName() == QLatin1String("AppIcon.appiconset"))
                    return position;
            }
            return -1;
        };
        // At most 40 rounds of 500 files, 20000 in all, so the loop ends even where the set stays
        // near the front. The check after it then fails with a message of its own.
        for (int round = 0; round < 40 && positionOfSet() <= 3000; ++round) {
            for (int i = 0; i < 500; ++i, ++made)
                file(crowded, QStringLiteral("f%1").arg(made));
        }
        const int position = positionOfSet();
        // A position past 3000 puts the set out of reach from both starting folders used below,
        // whether crowded is the first entry examined or the second.
        QVERIFY2(position > 3000, "the set never moved past 3000 entries");
        QVERIFY(!FolderInsight::appIconPath(dir.path()));
        QVERIFY(!FolderInsight::appIconPath(crowded));
        // Without the crowd it is found.
        for (int i = 0; i < made; ++i)
            QFile::remove(crowded + QStringLiteral("/f%1").arg(i));
        QCOMPARE(FolderInsight::appIconPath(dir.path()), std::optional<QString>(icon));
    }

    void coverByLooks()
    {
        QTemporaryDir dir;
        // Newest first: p5 … p0.
        for (int i = 0; i < 6; ++i)
            setModified(file(dir.path(), QStringLiteral("p%1.jpg").arg(i)), 100.0 * (i + 1));
        TestScorer scorer;
        scorer.answers = { { "p5.jpg", ImageScore::Observation { 0.1f, false } },
            { "p4.jpg", ImageScore::Observation { 0.9f, true } }, // utility: passed over
            { "p3.jpg", ImageScore::Observation { 0.5f, false } },
            { "p2.jpg", ImageScore::Observation { 0.5f, false } }, // equal: the newer stays
            { "p1.jpg", std::nullopt }, // unreadable
            { "p0.jpg", ImageScore::Observation { 0.2f, false } } };
        const auto insight = FolderInsight::scan(dir.path(), scorer.scorer());
        // p4 scores highest but is marked as utility. Of the two at 0.5, p3 is newer and is asked
        // first, so an equal later score must not replace the best one so far.
        QCOMPARE(name(insight->suggestedCover), QStringLiteral("p3.jpg"));
        // All six are asked, newest first. Neither the utility picture nor the unreadable p1 ends
        // the round, so p0 still gets its turn.
        QCOMPARE(*scorer.asked, QStringList({ "p5.jpg", "p4.jpg", "p3.jpg", "p2.jpg", "p1.jpg", "p0.jpg" }));
    }

    // Three pictures are enough whatever else the folder holds; fewer must make up a large enough
    // share of its files. Two of ten are too few and two of six suffice. The threshold itself is
    // not enough: −0.3 gives no cover, −0.29 does.
    void coverByLooksLimits_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("otherFiles");
        QTest::addColumn<float>("score");
        QTest::addColumn<int>("scored");
        QTest::addColumn<bool>("hasCover");
        QTest::newRow("two pictures among ten files") << 2 << 8 << 0.5f << 0 << false;
        QTest::newRow("two pictures among six files") << 2 << 4 << 0.5f << 2 << true;
        QTest::newRow("three pictures among many files") << 3 << 40 << 0.5f << 3 << true;
        QTest::newRow("one picture alone") << 1 << 0 << 0.5f << 1 << true;
        QTest::newRow("twelve pictures: the newest eight") << 12 << 0 << 0.5f << 8 << true;
        QTest::newRow("score at the threshold") << 3 << 0 << -0.3f << 3 << false;
        QTest::newRow("score just above") << 3 << 0 << -0.29f << 3 << true;
    }

    void coverByLooksLimits()
    {
        QFETCH(int, pictures);
        QFETCH(int, otherFiles);
        QFETCH(float, score);
        QFETCH(int, scored);
        QFETCH(bool, hasCover);
        QTemporaryDir dir;
        TestScorer scorer;
        for (int i = 0; i < pictures; ++i) {
            // Padded to two digits, so twelve pictures are named p00.png to p11.png, and a higher
            // number is also the newer file.
            const QString n = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            setModified(file(dir.path(), n), 100.0 * (i + 1));
            scorer.answers.insert(n, ImageScore::Observation { score, false });
        }
        // These lower the share of pictures without being candidates themselves.
        for (int i = 0; i < otherFiles; ++i)
            file(dir.path(), QStringLiteral("doc%1.pdf").arg(i));
        const auto insight = FolderInsight::scan(dir.path(), scorer.scorer());
        // Checked before the names: a failed comparison leaves the test, so the loop below never
        // reads past the end of the list.
        QCOMPARE(scorer.asked->size(), scored);
        // Expects the newest first. With 12 pictures and 8 scored, the names run from p11.png down
        // to p04.png, and the four oldest are never asked about.
        for (int i = 0; i < scored; ++i)
            QCOMPARE(scorer.asked->at(i), QStringLiteral("p%1.png").arg(pictures - 1 - i, 2, 10, QLatin1Char('0')));
        QCOMPARE(bool(insight->suggestedCover), hasCover);
    }

    void screenshotsAreNeverJudged()
    {
        QTemporaryDir dir;
        // Each of the three screenshots is recognised in a different way: this one by an extended
        // attribute, the next by its file name, the third by the Software text stored inside the
        // PNG.
        const QString marked = file(dir.path(), QStringLiteral("IMG_1.png"));
        const QByteArray one("1");
        // The test needs a temporary folder on a file system that accepts user extended
        // attributes; elsewhere this call fails and the test stops here.
        QVERIFY(::setxattr(QFile::encodeName(marked).constData(), "user.com.apple.metadata:kMDItemIsScreenCapture",
                    one.constData(), one.size(), 0)
            == 0);
        file(dir.path(), QStringLiteral("Screenshot from 2024-05-01 10-00-00.png"));
        QImage shot = busyImage(QSize(32, 32));
        shot.setText(QStringLiteral("Software"), QStringLiteral("gnome-screenshot"));
        QVERIFY(shot.save(dir.filePath(QStringLiteral("capture.png"))));
        QStringList photos;
        for (int i = 0; i < 3; ++i)
            photos.append(picture(dir.path(), QStringLiteral("photo%1.png").arg(i), QSize(64, 48), i));
        TestScorer scorer;
        auto insight = FolderInsight::scan(dir.path(), scorer.scorer());
        // Three pictures that are not screenshots qualify; the screenshots never count.
        scorer.asked->sort();
        QCOMPARE(*scorer.asked, QStringList({ "photo0.png", "photo1.png", "photo2.png" }));
        QVERIFY(insight->suggestedCover && photos.contains(*insight->suggestedCover));

        // Three screenshots remain, and three pictures would be enough to be judged. That nothing
        // is asked now shows that they are ruled out before pictures are counted.
        for (const QString& photo : std::as_const(photos))
            QFile::remove(photo);
        // Empties the shared list, so the second scan starts with a clean record although it gets
        // a new copy of the scorer.
        scorer.asked->clear();
        insight = FolderInsight::scan(dir.path(), scorer.scorer());
        QVERIFY(scorer.asked->isEmpty());
        QVERIFY(!insight->suggestedCover);
    }
};

// Runs without a GUI application, so no display is needed. The class is defined in a source file,
// which is why the generated moc code is included after it.
QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_FolderScan.moc"
