/*
 * Exercises how a library of folders and themes answers lookups and reacts to being rearranged,
 * mostly through a small in-memory setup filled with chosen folders and themes. A typical test
 * performs one operation, compares the resulting list and item fields, then checks two counters:
 * steps of the arrangement version and saves asked for. Together the counters tell a rearrangement
 * from a plain edit and from a call that changed nothing. Saves wait for a clock that the tests
 * move by hand, so a file appears only after the save delay has been advanced. Data functions
 * supply rows to the test of the same name, and tests that need real directories build them in a
 * temporary one.
 */
#include "StoreFixture.h"

#include "library/FolderStore.h"
#include "platform/Bookmarks.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace StoreFixture;

// QTest runs the private slots as tests in the order they are declared. A slot whose name ends in
// _data is not a test itself: it fills the table that the slot without the suffix reads row by row
// with QFETCH, so the two names must stay in step.
class tst_FolderOperations : public QObject {
    Q_OBJECT

private slots:
    void lookupsAndInbox();
    void sortedThemesKeepArrayOrderOnTies();
    void folderAtPath_data();
    void folderAtPath();

    void addFolders();
    void addFoldersIntoTheme_data();
    void addFoldersIntoTheme();
    void addFoldersSkips_data();
    void addFoldersSkips();

    void moveFolderToTheme_data();
    void moveFolderToTheme();
    void moveFolderToUnknownFolderDoesNothing();
    void moveFoldersToThemeIsOneChange();
    void addManyFoldersIsOneChangeAndOneSave();
    void moveFolderBefore_data();
    void moveFolderBefore();
    void moveFolderBeforeDoesNothing_data();
    void moveFolderBeforeDoesNothing();

    void updateFolder();
    void recordVisitKeepsTheLast24();
    void removeFolder();
    void dismissSuggestion();
    void resetLibrary();

    void repeatedIdentifierActsOnTheFirst();
    void changesReachTheFileOnceAfterTheDebounce();
};

// Covers the four ways a folder can stand: in a known theme, without a theme, under the inbox
// identifier, and under the identifier of a theme that is not in the library. The last three all
// count as unsorted.
void tst_FolderOperations::lookupsAndInbox()
{
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    // This identifier is given to a folder but to no theme, so it plays a theme that was deleted
    // while a folder still points at it.
    const QUuid gone = QUuid::createUuid();
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), work.id),
        folder(QStringLiteral("/b")),
        folder(QStringLiteral("/c"), Theme::inboxID(), true),
        folder(QStringLiteral("/d"), gone),
        folder(QStringLiteral("/e"), work.id),
    };
    Library lib(folders, { work });

    const QList<FolderItem> unsorted = lib->unsortedFolders();
    // The unsorted list keeps the order of the folder array: /b has no theme, /c carries the inbox
    // identifier and /d the vanished one. The lock on /c makes no difference to it.
    QCOMPARE(ids(unsorted), (QList<QUuid> { folders[1].id, folders[2].id, folders[3].id }));
    QCOMPARE(lib->folders(Theme::inboxID()), unsorted);
    QCOMPARE(ids(lib->folders(work.id)), (QList<QUuid> { folders[0].id, folders[4].id }));
    // A theme that no longer exists still lists the folders that carry it.
    QCOMPARE(ids(lib->folders(gone)), (QList<QUuid> { folders[3].id }));

    // Having no theme and being in the inbox are different questions here: an empty optional finds
    // nothing, while the inbox identifier yields the inbox theme although it is not stored in the
    // array.
    QVERIFY(!lib->theme(std::optional<QUuid>()).has_value());
    QCOMPARE(lib->theme(Theme::inboxID()), Theme::inbox());
    QCOMPARE(lib->theme(work.id), work);
    QVERIFY(!lib->theme(gone).has_value());
    QVERIFY(lib->sortedThemes().size() == 1); // the inbox is never among the themes

    // Reading must leave no trace: a lookup that stepped the version or asked for a save would
    // show up in these counters.
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

// The three themes with order 5 are mixed with others, so an unstable sort could swap them.
// Sorting by order gives C at -3, A at 1, then B1, B2 and B3 as they stand in the array.
void tst_FolderOperations::sortedThemesKeepArrayOrderOnTies()
{
    const Theme b1 = theme(QStringLiteral("B1"), 5);
    const Theme a = theme(QStringLiteral("A"), 1);
    const Theme b2 = theme(QStringLiteral("B2"), 5);
    const Theme c = theme(QStringLiteral("C"), -3);
    const Theme b3 = theme(QStringLiteral("B3"), 5);
    Library lib({}, { b1, a, b2, c, b3 });
    QCOMPARE(names(lib->sortedThemes()), (QStringList { "C", "A", "B1", "B2", "B3" }));
    QCOMPARE(names(lib->themes()), (QStringList { "B1", "A", "B2", "C", "B3" })); // array untouched
}

// The rows separate spellings that path cleaning makes equal, such as a trailing slash or a
// dot-dot component, from those that must stay different, such as another letter case.
void tst_FolderOperations::folderAtPath_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("as stored") << "/home/ann/Projects" << true;
    QTest::newRow("trailing slash") << "/home/ann/Projects/" << true;
    QTest::newRow("dot component") << "/home/ann/./Projects" << true;
    QTest::newRow("dot-dot component") << "/home/ann/Music/../Projects" << true;
    QTest::newRow("doubled slash") << "/home//ann/Projects" << true;
    QTest::newRow("other case") << "/home/ann/projects" << false;
    // The library holds this name with a single composed character, U+00E9, while the query spells
    // it as e followed by the combining accent U+0301. The two look alike, but lookup compares
    // them without Unicode normalisation, so nothing is found.
    QTest::newRow("decomposed spelling of another name") << QString::fromUtf8("/home/ann/Cafe\u0301") << false;
    QTest::newRow("empty") << "" << false;
}

// The other folder stands first in the library, so a lookup that simply returned the first entry
// would fail the comparison of identifiers.
void tst_FolderOperations::folderAtPath()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    const FolderItem projects = folder(QStringLiteral("/home/ann/Projects"));
    const FolderItem cafe = folder(QString::fromUtf8("/home/ann/Caf\u00e9"));
    Library lib({ cafe, projects });
    const std::optional<FolderItem> result = lib->folder(query);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(result->id, projects.id);
}

// Adds two real directories by untidy paths and checks every field a new item starts with, then
// the effect on the counters. The directories have to exist on disk, because paths that lead
// nowhere are skipped, as addFoldersSkips shows.
void tst_FolderOperations::addFolders()
{
    QTemporaryDir disk;
    QVERIFY(QDir(disk.path()).mkpath(QStringLiteral("Photos")));
    QVERIFY(QDir(disk.path()).mkpath(QStringLiteral("Taxes")));
    const QString photos = disk.filePath(QStringLiteral("Photos"));
    const QString taxes = disk.filePath(QStringLiteral("Taxes"));

    Library lib;
    // The second of slack lets an addition time that was cut to whole seconds still pass the lower
    // bound.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Taxes comes before Photos on purpose: the result has to follow the input, and an
    // alphabetical order would fail. One path ends in a slash and the other has a dot component,
    // yet both must be stored clean.
    const QList<FolderItem> added
        = lib->addFolders({ taxes + QStringLiteral("/"), disk.path() + QStringLiteral("/./Photos") });
    QCOMPARE(added.size(), 2);
    QCOMPARE(added[0].path, taxes);
    QCOMPARE(added[1].path, photos);
    QCOMPARE(lib->folders(), added); // appended in input order
    QVERIFY(added[0].id != added[1].id);
    for (const FolderItem& item : added) {
        // Without a target theme the item is neither assigned nor locked. Compare
        // addFoldersIntoTheme, where naming a target sets both.
        QVERIFY(!item.id.isNull());
        QVERIFY(!item.themeID.has_value());
        QVERIFY(!item.isThemeLockedByUser);
        QVERIFY(!item.alias && !item.emoji && !item.cover);
        QVERIFY(item.visits.isEmpty());
        QVERIFY(item.addedAt >= before && item.addedAt <= QDateTime::currentDateTimeUtc());
        // The bookmark is made for the cleaned path; a folder whose bookmark cannot be
        // made is still added, without one.
        QCOMPARE(item.bookmark.has_value(), Bookmarks::make(item.path).has_value());
    }
    QCOMPARE(lib->unsortedFolders(), added);
    // Two folders went in with one call, so the version moves by one and one save is asked for,
    // not one for each folder.
    QCOMPARE(lib->arrangementVersion(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
    QVERIFY(!QFile::exists(lib->fileURL())); // written later, not now
}

// Both rows pass an explicit target. They differ only in whether that target makes the folder
// count as unsorted.
void tst_FolderOperations::addFoldersIntoTheme_data()
{
    QTest::addColumn<bool>("inbox");
    QTest::newRow("a theme") << false;
    QTest::newRow("the inbox identifier") << true;
}

// Naming a target locks the folder to it, whichever target it is.
void tst_FolderOperations::addFoldersIntoTheme()
{
    QFETCH(bool, inbox);
    QTemporaryDir disk;
    Library lib({}, { theme(QStringLiteral("Work"), 0, 0) });
    const QUuid target = inbox ? Theme::inboxID() : lib->themes().first().id;
    const QList<FolderItem> added = lib->addFolders({ disk.path() }, target);
    QCOMPARE(added.size(), 1);
    // The inbox identifier is stored as given when adding. Moving an existing folder to the inbox
    // clears the theme instead, as moveFolderToTheme checks, so code that reads themeID has to
    // accept both forms.
    QCOMPARE(added[0].themeID, std::optional<QUuid>(target));
    QVERIFY(added[0].isThemeLockedByUser); // placed by hand, even into the inbox
    QCOMPARE(lib->unsortedFolders().size(), inbox ? 1 : 0);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

// The names are relative to the temporary directory that the test prepares. The flag says whether
// Kept has to be in the library before the call under test, since the last two rows are refused
// only as duplicates.
void tst_FolderOperations::addFoldersSkips_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("alreadyKept");
    QTest::newRow("regular file") << QStringList { "notes.txt" } << false;
    QTest::newRow("missing path") << QStringList { "nowhere" } << false;
    // The two packages are directories on disk, so being a directory is not enough to be accepted.
    // One has a Contents directory and the other is empty, and both are refused.
    QTest::newRow("application package") << QStringList { "Tool.app" } << false;
    QTest::newRow("photos library package") << QStringList { "Trip.photoslibrary" } << false;
    QTest::newRow("kept already, trailing slash") << QStringList { "Kept/" } << true;
    QTest::newRow("kept already, dot-dot") << QStringList { "Other/../Kept" } << true;
}

// Builds the same directory tree for every row, then expects the call to add nothing, to step no
// version and to ask for no save.
void tst_FolderOperations::addFoldersSkips()
{
    QFETCH(QStringList, names);
    QFETCH(bool, alreadyKept);
    QTemporaryDir disk;
    QDir root(disk.path());
    QVERIFY(root.mkpath(QStringLiteral("Kept")));
    QVERIFY(root.mkpath(QStringLiteral("Other")));
    QVERIFY(root.mkpath(QStringLiteral("Tool.app/Contents")));
    QVERIFY(root.mkpath(QStringLiteral("Trip.photoslibrary")));
    QFile file(disk.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Library lib;
    if (alreadyKept) {
        QCOMPARE(lib->addFolders({ disk.filePath(QStringLiteral("Kept")) }).size(), 1);
        // Adding Kept counted as a change of its own. Clearing the counters here leaves them
        // showing only what the refused call does.
        lib.resetCounts();
    }
    // Taken after the optional first addition, so the comparisons hold for rows that start with
    // one folder as well as for those that start with none.
    const qsizetype before = lib->folders().size();
    const qint64 version = lib->arrangementVersion();
    QStringList paths;
    // Joined as plain text so that the trailing slash and the dot-dot component reach addFolders
    // just as the row spells them.
    for (const QString& name : names)
        paths.append(disk.path() + QLatin1Char('/') + name);
    QVERIFY(lib->addFolders(paths).isEmpty());
    QCOMPARE(lib->folders().size(), before);
    QCOMPARE(lib->arrangementVersion(), version);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

// The target is a word because the identifiers are made afresh in each run of the test. The lock
// and the unsorted state are separate columns since they do not follow from each other: the ghost
// row expects both.
void tst_FolderOperations::moveFolderToTheme_data()
{
    QTest::addColumn<QString>("target"); // "work", "home", "inbox", "none", "ghost"
    QTest::addColumn<bool>("expectLocked");
    QTest::addColumn<bool>("expectUnsorted");
    QTest::newRow("another theme") << "home" << true << false;
    // Moving a folder to the theme it is already in is still a change: it goes to the end of the
    // list and the counters move.
    QTest::newRow("the theme it is in") << "work" << true << false;
    QTest::newRow("inbox identifier") << "inbox" << false << true;
    QTest::newRow("no theme") << "none" << false << true;
    // An unknown theme identifier is stored as given and locks the folder, yet the folder is
    // listed as unsorted because no theme answers to it.
    QTest::newRow("theme that does not exist") << "ghost" << true << true;
}

// Moves /a, which starts first in the list and locked to Work. Starting locked matters for the
// inbox and no-theme rows, which must take the lock away and not just leave it unset.
void tst_FolderOperations::moveFolderToTheme()
{
    QFETCH(QString, target);
    QFETCH(bool, expectLocked);
    QFETCH(bool, expectUnsorted);
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const Theme home = theme(QStringLiteral("Home"), 1, 1);
    const QUuid ghost = QUuid::createUuid();
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), work.id, true),
        folder(QStringLiteral("/b"), work.id),
        folder(QStringLiteral("/c"), home.id),
        folder(QStringLiteral("/d")),
    };
    Library lib(folders, { work, home });

    // Stays empty for the row "none", which matches no branch below.
    std::optional<QUuid> to;
    if (target == "work")
        to = work.id;
    else if (target == "home")
        to = home.id;
    else if (target == "inbox")
        to = Theme::inboxID();
    else if (target == "ghost")
        to = ghost;
    lib->moveFolderToTheme(folders[0].id, to);

    // It goes to the end of the list, so it is the last folder of its theme.
    QCOMPARE(ids(lib->folders()), (QList<QUuid> { folders[1].id, folders[2].id, folders[3].id, folders[0].id }));
    const FolderItem moved = lib->folders().last();
    QCOMPARE(moved.isThemeLockedByUser, expectLocked);
    if (target == "inbox" || target == "none")
        QVERIFY(!moved.themeID.has_value());
    else
        QCOMPARE(moved.themeID, to);
    // The search compares whole items, so it also confirms that the unsorted list holds the folder
    // in its new state.
    QCOMPARE(lib->unsortedFolders().contains(moved), expectUnsorted);
    QCOMPARE(lib->arrangementVersion(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

// A batch move must behave as one change however many folders it takes, with one signal, one
// version step and one save. The single move in moveFolderToTheme has the same effect on each
// folder.
void tst_FolderOperations::moveFoldersToThemeIsOneChange()
{
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const Theme home = theme(QStringLiteral("Home"), 1, 1);
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), work.id),
        folder(QStringLiteral("/b")),
        folder(QStringLiteral("/c"), home.id),
        folder(QStringLiteral("/d"), work.id),
    };
    Library lib(folders, { work, home });
    // Counts the signals that listeners would act on. It is cleared before the last call so that a
    // batch with nothing to move can be seen to send none.
    QSignalSpy changed(lib.store.get(), &FolderStore::foldersChanged);

    // In the order given, each last of the theme; an identifier twice or unknown counts once or
    // not at all.
    lib->moveFoldersToTheme({ folders[3].id, folders[1].id, QUuid::createUuid(), folders[3].id }, home.id);
    // From /a, /b, /c, /d the call takes /d and then /b, giving /a, /c, /d, /b. The unknown
    // identifier and the second mention of /d leave no mark on the order.
    QCOMPARE(ids(lib->folders()), (QList<QUuid> { folders[0].id, folders[2].id, folders[3].id, folders[1].id }));
    for (const FolderItem& moved : lib->folders().mid(2)) {
        QCOMPARE(moved.themeID, std::optional<QUuid>(home.id));
        QVERIFY(moved.isThemeLockedByUser);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);

    // To the inbox: no theme, no lock; nothing known to move changes nothing.
    lib->moveFoldersToTheme({ folders[0].id, folders[2].id }, Theme::inboxID());
    // The list is now /d, /b, /a, /c: the two folders just moved went to the end, so they are read
    // at positions 2 and 3.
    QVERIFY(!lib->folders().at(2).themeID && !lib->folders().at(3).themeID);
    QVERIFY(!lib->folders().at(3).isThemeLockedByUser);
    lib.resetCounts();
    changed.clear();
    lib->moveFoldersToTheme({ QUuid::createUuid() }, work.id);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

// Adds many folders at once with duplicates, already known paths and a file mixed in. It pins that
// the work is announced and saved once, however long the input is.
void tst_FolderOperations::addManyFoldersIsOneChangeAndOneSave()
{
    // A drop of a whole tree onto a library that already holds some of it.
    QTemporaryDir disk;
    QStringList paths;
    for (int i = 0; i < 1500; ++i) {
        const QString path = disk.filePath(QStringLiteral("Projects/Project %1").arg(i));
        QVERIFY(QDir().mkpath(path));
        paths.append(path);
    }
    Library lib;
    QCOMPARE(lib->addFolders(paths.mid(0, 500)).size(), 500);
    // Lets the save asked for by the first 500 come due, so that the next addition asks for one of
    // its own.
    lib.clock->advance(FolderStore::defaultSaveDelay);
    lib.resetCounts();
    QSignalSpy changed(lib.store.get(), &FolderStore::foldersChanged);
    QSignalSpy written(lib.store.get(), &FolderStore::saved);

    // Every path twice, and a file among them.
    QStringList dropped = paths + paths;
    // The temporary QFile creates the file and closes it again at the end of the statement. An
    // empty file is enough, since only its being no directory matters.
    QVERIFY(QFile(disk.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly));
    dropped.insert(700, disk.filePath(QStringLiteral("notes.txt")));
    // The input has 3,001 entries: 1,500 paths twice and one file. The first 500 paths are kept
    // already and the repeats count once, which leaves the 1,000 paths from index 500 to 1499.
    const QList<FolderItem> added = lib->addFolders(dropped);
    QCOMPARE(added.size(), 1000);
    QCOMPARE(added.first().path, paths.at(500));
    QCOMPARE(added.last().path, paths.last());
    QCOMPARE(lib->folders().size(), 1500);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
    lib.clock->advance(FolderStore::defaultSaveDelay);
    // 1,500 folders are written on the store's worker.
    QVERIFY(written.wait(10000));
    QCOMPARE(written.count(), 1);
    // A new store reads the file from disk, which proves that the write is complete and not merely
    // announced.
    QCOMPARE(FolderStore(lib->fileURL()).folders().size(), 1500);
}

// The identifier belongs to no folder, so the list keeps its order and its contents, and neither
// counter moves.
void tst_FolderOperations::moveFolderToUnknownFolderDoesNothing()
{
    const QList<FolderItem> folders = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")) };
    Library lib(folders);
    lib->moveFolderToTheme(QUuid::createUuid(), Theme::inboxID());
    QCOMPARE(lib->folders(), folders);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

// Each order is the old list of indexes with the moving one taken out and put back in front of the
// target. For 0 before 4, taking out 0 leaves 1, 2, 3, 4, and putting it before 4 gives 1, 2, 3,
// 0, 4.
void tst_FolderOperations::moveFolderBefore_data()
{
    QTest::addColumn<int>("moving");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("expectTheme"); // "work", "none"
    QTest::addColumn<bool>("expectLocked");
    // 0 and 1 in Work, 2 unsorted, 3 in a deleted theme, 4 in Work.
    QTest::newRow("forward into a theme") << 0 << 4 << QList<int> { 1, 2, 3, 0, 4 } << "work" << true;
    QTest::newRow("backward into a theme") << 4 << 1 << QList<int> { 0, 4, 1, 2, 3 } << "work" << true;
    // The moved folder takes on the standing of its target. Folder 0 leaves Work here because
    // folder 2 has no theme.
    QTest::newRow("before an unsorted folder") << 0 << 2 << QList<int> { 1, 0, 2, 3, 4 } << "none" << false;
    // The dead identifier of the target is not copied. The moved folder ends with no theme and
    // loses the lock that it had.
    QTest::newRow("before a folder of a deleted theme") << 1 << 3 << QList<int> { 0, 2, 1, 3, 4 } << "none" << false;
    QTest::newRow("unsorted before a theme's folder") << 2 << 0 << QList<int> { 2, 0, 1, 3, 4 } << "work" << true;
}

// Checks the position and the theme together, because one drop changes both. Even the moves that
// stay within Work count as a version step.
void tst_FolderOperations::moveFolderBefore()
{
    QFETCH(int, moving);
    QFETCH(int, target);
    QFETCH(QList<int>, order);
    QFETCH(QString, expectTheme);
    QFETCH(bool, expectLocked);
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/0"), work.id),
        folder(QStringLiteral("/1"), work.id, true),
        folder(QStringLiteral("/2"), std::nullopt, false),
        folder(QStringLiteral("/3"), QUuid::createUuid(), true),
        folder(QStringLiteral("/4"), work.id),
    };
    Library lib(folders, { work });
    lib->moveFolderBefore(folders[moving].id, folders[target].id);

    // Turns the indexes of the row into the identifiers made for this run.
    QList<QUuid> expected;
    for (int i : order)
        expected.append(folders[i].id);
    QCOMPARE(ids(lib->folders()), expected);
    // Fetched again by identifier, since its position differs from row to row.
    const FolderItem moved = *lib->folder(folders[moving].id);
    if (expectTheme == "work")
        QCOMPARE(moved.themeID, std::optional<QUuid>(work.id));
    else
        QVERIFY(!moved.themeID.has_value());
    QCOMPARE(moved.isThemeLockedByUser, expectLocked);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

// Three cases in which there is no place to move to or nothing to move. Each must end before the
// list is touched.
void tst_FolderOperations::moveFolderBeforeDoesNothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("before itself") << "self";
    QTest::newRow("target not kept") << "unknown target";
    QTest::newRow("moving folder not kept") << "unknown moving";
}

// Comparing the whole list, and not just its length, would reveal a folder that was taken out and
// put back elsewhere, or one whose theme or lock was altered on the way.
void tst_FolderOperations::moveFolderBeforeDoesNothing()
{
    QFETCH(QString, which);
    const QList<FolderItem> folders = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")) };
    Library lib(folders);
    if (which == "self")
        lib->moveFolderBefore(folders[1].id, folders[1].id);
    else if (which == "unknown target")
        lib->moveFolderBefore(folders[1].id, QUuid::createUuid());
    else
        lib->moveFolderBefore(QUuid::createUuid(), folders[0].id);
    QCOMPARE(lib->folders(), folders);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

// The caller changes the item through a function that receives it by reference. The store then
// sends one signal and asks for one save, but leaves the arrangement version alone, even though
// this change sets a theme.
void tst_FolderOperations::updateFolder()
{
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const QList<FolderItem> folders = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")) };
    Library lib(folders, { work });
    QSignalSpy changed(lib.store.get(), &FolderStore::foldersChanged);

    // Whatever the change does, it is not counted as an arrangement change.
    lib->updateFolder(folders[1].id, [&](FolderItem& item) {
        item.alias = QStringLiteral("Clients");
        item.emoji = QStringLiteral("💼");
        item.cover = CoverChoice::Hidden;
        item.themeID = work.id;
    });
    const FolderItem updated = lib->folders().at(1);
    QCOMPARE(updated.alias, std::optional<QString>(QStringLiteral("Clients")));
    QCOMPARE(updated.emoji, std::optional<QString>(QStringLiteral("💼")));
    QCOMPARE(updated.cover, std::optional<CoverChoice>(CoverChoice::Hidden));
    QCOMPARE(lib->folders().at(0), folders[0]);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 1);

    // Shows whether the function was called at all. For an unknown identifier there is no item to
    // hand over, so it must not run, and neither a signal nor a save may follow.
    bool ran = false;
    lib->updateFolder(QUuid::createUuid(), [&](FolderItem&) { ran = true; });
    QVERIFY(!ran);
    QCOMPARE(lib.savesScheduled(), 1);
    QCOMPARE(changed.count(), 1);
}

// The visit list is a window of the newest 24 entries: a new visit goes to the end and the oldest
// ones fall off the front.
void tst_FolderOperations::recordVisitKeepsTheLast24()
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
    FolderItem often = folder(QStringLiteral("/often"));
    FolderItem stored = folder(QStringLiteral("/stored"));
    // Thirty visits, from 40 days before the start to 11 days before it, give a list longer than
    // the limit, as a file could hold. Nothing trims it until a visit is recorded.
    for (int i = 0; i < 30; ++i)
        stored.visits.append(start.addDays(i - 40));
    Library lib({ often, stored });

    for (int i = 0; i < 24; ++i)
        lib->recordVisit(often.id, start.addSecs(i));
    QCOMPARE(lib->folder(often.id)->visits.size(), 24);
    QCOMPARE(lib->folder(often.id)->visits.first(), start);

    lib->recordVisit(often.id, start.addSecs(24)); // the 25th drops the first
    const QList<QDateTime> visits = lib->folder(often.id)->visits;
    QCOMPARE(visits.size(), 24);
    QCOMPARE(visits.first(), start.addSecs(1));
    QCOMPARE(visits.last(), start.addSecs(24));

    // More visits stored in the file are trimmed at the next visit.
    lib->recordVisit(stored.id, start);
    const QList<QDateTime> trimmed = lib->folder(stored.id)->visits;
    QCOMPARE(trimmed.size(), 24);
    // With the new visit there are 31 entries, and keeping 24 drops the first seven. The oldest
    // one left is therefore that of index 7, at 33 days before the start.
    QCOMPARE(trimmed.first(), start.addDays(7 - 40));
    QCOMPARE(trimmed.last(), start);

    QCOMPARE(lib.versionSteps(), 0);
    // Each recorded visit asks for a save: 24 in the loop, one for the 25th and one for the other
    // folder. The unknown folder below adds none.
    QCOMPARE(lib.savesScheduled(), 26);
    lib->recordVisit(QUuid::createUuid());
    QCOMPARE(lib.savesScheduled(), 26);
}

// Removing a folder also has to take its identifier out of the set of missing folders, or the set
// would go on naming a folder that is gone.
void tst_FolderOperations::removeFolder()
{
    const QList<FolderItem> folders
        = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")), folder(QStringLiteral("/c")) };
    Library lib(folders);
    const QUuid stranger = QUuid::createUuid();
    lib->setMissingFolderIDs({ folders[1].id, stranger });

    lib->removeFolder(folders[1].id);
    QCOMPARE(ids(lib->folders()), (QList<QUuid> { folders[0].id, folders[2].id }));
    QCOMPARE(lib->missingFolderIDs(), QSet<QUuid> { stranger });
    // The one save comes from the removal. Setting the missing identifiers beforehand asked for
    // none.
    QCOMPARE(lib.savesScheduled(), 1);

    // An identifier of no folder still leaves the missing set and still saves.
    lib->removeFolder(stranger);
    QCOMPARE(lib->folders().size(), 2);
    QVERIFY(lib->missingFolderIDs().isEmpty());
    QCOMPARE(lib.savesScheduled(), 2);
    QCOMPARE(lib.versionSteps(), 0);
}

// The path is kept exactly as given, unlike the paths of added folders: neither the dot-dot
// component nor the trailing slash is cleaned away.
void tst_FolderOperations::dismissSuggestion()
{
    Library lib;
    lib->dismissSuggestion(QStringLiteral("/home/ann/Old/../Old/"));
    QCOMPARE(lib->dismissedSuggestionPaths(), QSet<QString> { QStringLiteral("/home/ann/Old/../Old/") });
    QCOMPARE(lib.savesScheduled(), 1);
    QCOMPARE(lib.versionSteps(), 0);
}

// Fills each kind of state first, so that the checks show which parts a reset clears and which it
// leaves.
void tst_FolderOperations::resetLibrary()
{
    Library lib({ folder(QStringLiteral("/a")) }, { theme(QStringLiteral("Work"), 0, 0) });
    lib->dismissSuggestion(QStringLiteral("/x"));
    lib->setColumnCount(4);
    lib->setDisconnectedDisks({ QStringLiteral("/media/ann/Backup") });
    lib->setMissingFolderIDs({ lib->folders().first().id });
    QVERIFY(lib->hasCompletedOnboarding());
    // The preparation has asked for saves as well. From here on the counters show the reset alone,
    // which is one step and one save.
    lib.resetCounts();

    lib->resetLibrary();
    QVERIFY(lib->folders().isEmpty());
    QVERIFY(lib->themes().isEmpty());
    QVERIFY(lib->dismissedSuggestionPaths().isEmpty());
    QVERIFY(!lib->hasCompletedOnboarding());
    QVERIFY(lib->missingFolderIDs().isEmpty());
    // Disconnected disks and the column count survive, while folders, themes, dismissed paths,
    // missing identifiers and the onboarding flag go back to empty.
    QCOMPARE(lib->disconnectedDisks(), QSet<QString> { QStringLiteral("/media/ann/Backup") });
    QCOMPARE(lib->columnCount(), 4);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_FolderOperations::repeatedIdentifierActsOnTheFirst()
{
    // A hand-edited file holding one identifier twice is used as it is; lookups and
    // changes by identifier take the first entry.
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    FolderItem first = folder(QStringLiteral("/first"));
    FolderItem second = folder(QStringLiteral("/second"));
    second.id = first.id;
    const FolderItem other = folder(QStringLiteral("/other"), work.id);
    // The two entries with the same identifier stand at both ends with another folder between
    // them, so it is visible which of them an operation picked.
    Library lib({ first, other, second }, { work });
    QCOMPARE(lib->folders().size(), 3);

    QCOMPARE(lib->folder(first.id)->path, QStringLiteral("/first"));
    lib->updateFolder(first.id, [](FolderItem& item) { item.alias = QStringLiteral("One"); });
    QCOMPARE(lib->folders().at(0).alias, std::optional<QString>(QStringLiteral("One")));
    QVERIFY(!lib->folders().at(2).alias.has_value());

    // The other folder lands before the first entry and takes on its lack of a theme, so it leaves
    // Work. The list is now other, first, second.
    lib->moveFolderBefore(other.id, first.id);
    QCOMPARE(lib->folders().at(0).id, other.id);
    QVERIFY(!lib->folders().at(0).themeID.has_value());

    // Only the first match moves to the end, which gives other, second, first. Its copy stays
    // where it is.
    lib->moveFolderToTheme(first.id, work.id);
    QCOMPARE(lib->folders().at(1).path, QStringLiteral("/second"));
    QCOMPARE(lib->folders().at(2).path, QStringLiteral("/first"));
    QCOMPARE(lib->folders().at(2).themeID, std::optional<QUuid>(work.id));

    lib->removeFolder(first.id); // removes every copy
    QCOMPARE(ids(lib->folders()), QList<QUuid> { other.id });
}

// Three changes in a row have to end in a single write that holds all of them, no earlier than the
// full delay after the last.
void tst_FolderOperations::changesReachTheFileOnceAfterTheDebounce()
{
    QTemporaryDir disk;
    QVERIFY(QDir(disk.path()).mkpath(QStringLiteral("Photos")));
    Library lib;
    QSignalSpy written(lib.store.get(), &FolderStore::saved);
    const QList<FolderItem> added = lib->addFolders({ disk.filePath(QStringLiteral("Photos")) });
    const Theme made = lib->addTheme(QStringLiteral("Pictures"), QStringLiteral("photo"), ThemeTint::Teal, false);
    lib->moveFolderToTheme(added.first().id, made.id);
    // One millisecond short of the delay nothing may be on disk. The next millisecond completes
    // it.
    lib.clock->advance(FolderStore::defaultSaveDelay - std::chrono::milliseconds(1));
    QVERIFY(!QFile::exists(lib->fileURL()));
    lib.clock->advance(std::chrono::milliseconds(1));
    // The signal is there as soon as the clock has moved, with no wait for the event loop, unlike
    // the 1,500 folders above that are written on the worker.
    QCOMPARE(written.count(), 1);
    lib.clock->advance(std::chrono::hours(1));
    QCOMPARE(written.count(), 1);

    FolderStore reread(lib->fileURL());
    QCOMPARE(reread.themes(), lib->themes());
    QCOMPARE(reread.folders().size(), 1);
    QCOMPARE(reread.folders().first().themeID, std::optional<QUuid>(made.id));
    QVERIFY(reread.folders().first().isThemeLockedByUser);
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FolderOperations)
#include "tst_FolderOperations.moc"
