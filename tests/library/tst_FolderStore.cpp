/*
 * Checks how the library is read from its JSON file and written back, and above all that a file is
 * not lost when either goes wrong. The store reads its file on construction: a missing file means
 * an empty library, a bad one is renamed out of the way, and one that can be neither read nor
 * renamed blocks later saves. The tests put a prepared file in a temporary directory, construct a
 * store on it, and then look at the store, the log messages and the directory. The later tests
 * cover when a save happens, on a real or a hand-moved clock, and which thread writes it.
 */
#include "library/FolderStore.h"
#include "support/TestFiles.h"
#include "platform/Json.h"
#include "support/FakeScheduler.h"
#include "support/FullDisk.h"
#include "support/LogCapture.h"
#include "support/ResidentMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Log messages are filtered by this category, so only those of the store are counted.
const QString kStoreCategory = QStringLiteral("com.vantorel.Cubbyhold.store");

// Returns an empty array both for an empty file and for one that cannot be opened, so a caller
// that needs to tell them apart has to check separately.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// Lists by name the bad files that the store has moved aside in the given directory. The tests
// build the full path again from the directory and the name.
QStringList setAsideFiles(const QString& folder)
{
    return QDir(folder).entryList({"library.json.corrupt-*"}, QDir::Files);
}

// The library that the golden file holds.
void fillGoldenLibrary(FolderStore& store)
{
    // This is 2024-05-01T08:30:00Z, the moment that the JSON snippets further down spell out as
    // text.
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1'714'552'200, Qt::UTC);
    Theme work;
    work.id = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    work.name = "Work";
    work.symbol = "briefcase.fill";
    work.tint = ThemeTint::Indigo;
    work.order = 0;
    work.isLocked = true;
    work.column = 1;
    Theme fresh;
    fresh.id = QUuid::fromString(QStringLiteral("66666666-7777-8888-9999-AAAAAAAAAAAA"));
    fresh.name = "New Theme";
    fresh.symbol = "folder.fill";
    fresh.tint = ThemeTint::Graphite;
    // The largest signed 64-bit value. A double cannot hold it exactly, so it would come back
    // changed if the number passed through floating point on its way to or from the file.
    fresh.order = 9223372036854775807;
    fresh.isPlaceholder = true;

    FolderItem photos;
    photos.id = QUuid::fromString(QStringLiteral("6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C"));
    photos.path = "/home/ann/Photos";
    photos.bookmark = QByteArray("bookmark");
    photos.alias = "Pictures";
    photos.themeID = work.id;
    photos.isThemeLockedByUser = true;
    photos.emoji = "📷";
    photos.cover = CoverChoice::Custom;
    photos.addedAt = added;
    photos.visits = {added.addSecs(60), added.addSecs(3600)};
    // Leaves out the bookmark, alias, theme, emoji, cover and visits, so the golden file also
    // covers an item with nothing but the required fields.
    FolderItem bare;
    bare.id = QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    bare.path = "/media/ann/Backup/Old";
    bare.addedAt = added;

    store.setThemes({work, fresh});
    store.setFolders({photos, bare});
    // The paths are kept as a set, which has no order of its own. Comparing the file text exactly
    // therefore needs the writer to put them in a fixed order.
    store.setDismissedSuggestionPaths({"/home/ann/Downloads", "/home/ann/Desktop"});
    store.setHasCompletedOnboarding(true);
}

} // namespace

// The tests are written inside the class, and QTest runs them in this order. Each has its own
// temporary directory, so no file is passed from one test to the next.
class TestFolderStore : public QObject {
    Q_OBJECT
private slots:
    // The Cubbyhold directory does not exist yet, so the save has to create it. The whole text is
    // compared, which makes any change of key names, order or formatting show up as a change of
    // the file format.
    void writesTheGoldenFile()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/Cubbyhold/library.json";
        FolderStore store(file);
        fillGoldenLibrary(store);
        store.save();
        QCOMPARE(QString::fromUtf8(readAll(file)), QString::fromUtf8(readAll(QFINDTESTDATA("data/golden-library.json"))));
    }

    // The counterpart of writesTheGoldenFile: together they pin the format in both directions, so
    // an error made equally in reading and writing cannot hide.
    void readsTheGoldenFileBack()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, readAll(QFINDTESTDATA("data/golden-library.json"))));
        FolderStore store(file);
        // Filled through the setters and never saved. It serves only as the value to compare with,
        // and its path is never written.
        FolderStore expected(dir.path() + "/unused.json");
        fillGoldenLibrary(expected);
        QCOMPARE(store.folders(), expected.folders());
        QCOMPARE(store.themes(), expected.themes());
        QCOMPARE(store.dismissedSuggestionPaths(), expected.dismissedSuggestionPaths());
        QVERIFY(store.hasCompletedOnboarding());
        // Loading is not a rearrangement, so the version starts at 0 even for a library with
        // contents.
        QCOMPARE(store.arrangementVersion(), 0);
        QVERIFY(store.loadedCleanly());
    }

    // A first start is a normal case and not an error: nothing is logged and the load counts as
    // clean.
    void startsEmptyWithoutAFile()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/deep/Cubbyhold/library.json";
        LogCapture log;
        FolderStore store(file);
        QVERIFY(store.folders().isEmpty());
        QVERIFY(store.loadedCleanly());
        // Constructing the store must not touch the disk. The directories come with the first
        // save.
        QVERIFY(!QFileInfo::exists(dir.path() + "/deep"));
        store.save();
        const QJsonObject written = Json::parseObject(readAll(file));
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
        // the file has.
        QCOMPARE(written.keys(),
                 QStringList({"dismissedSuggestionPaths", "folders", "hasCompletedOnboarding", "themes", "version"}));
        QCOMPARE(written.value("version").toInteger(), 1);
        QVERIFY(log.messages(kStoreCategory).isEmpty());
    }

    // Each row is a document that has to be refused as a whole. A single wrong value is enough,
    // since reading only the valid part and saving it later would lose the rest.
    void badDocumentsAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray folder = R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C", "path": "/x", "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": [] %1})";
        const QByteArray theme = R"({"id": "11111111-2222-3333-4444-555555555555", "name": "A", "symbol": "s", "tint": "%1", "order": 1})";
        // Joins the pieces into one document. The onboarding flag comes in through the last
        // argument, so a row can leave it out.
        auto doc = [](const QByteArray& folders, const QByteArray& themes, const QByteArray& extra = {}) {
            return R"({"version": 1, "folders": [)" + folders + R"(], "themes": [)" + themes
                + R"(], "dismissedSuggestionPaths": [])" + extra + "}";
        };
        const QByteArray onboarding = R"(, "hasCompletedOnboarding": false)";
        QTest::newRow("not JSON") << QByteArray("this is not JSON");
        QTest::newRow("an array") << QByteArray("[]");
        // Both lists are empty and valid here, so the missing flag alone has to cause the refusal.
        QTest::newRow("missing hasCompletedOnboarding") << doc("", "");
        QTest::newRow("tint with capital") << doc("", QByteArray(theme).replace("%1", "Blue"), onboarding);
        QTest::newRow("cover automatic") << doc(QByteArray(folder).replace("%1", R"(, "cover": "automatic")"), "", onboarding);
        QTest::newRow("bad identifier") << doc(QByteArray(folder).replace("6F1B3C2A", "XYZ"), "", onboarding);
        QTest::newRow("version text") << QByteArray(R"({"version": "1", "folders": [], "themes": [], "dismissedSuggestionPaths": [], "hasCompletedOnboarding": false})");
        QTest::newRow("dismissed not texts") << QByteArray(R"({"version": 1, "folders": [], "themes": [], "dismissedSuggestionPaths": [3], "hasCompletedOnboarding": false})");
    }
    // The refused document has to survive byte for byte under another name, with exactly one log
    // message. The store itself must be usable straight away as an empty library.
    void badDocumentsAreSetAside()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, json));
        // The name of the moved file ends in the time in whole seconds. Taking the time before and
        // after construction gives the range in which that number has to lie.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        LogCapture log;
        FolderStore store(file);
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        QVERIFY(store.folders().isEmpty());
        QVERIFY(store.themes().isEmpty());
        QVERIFY(!store.loadedCleanly());
        const QStringList messages = log.messages(kStoreCategory);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith("Could not read library: "), qPrintable(messages.first()));

        const QStringList aside = setAsideFiles(dir.path());
        QCOMPARE(aside.size(), 1);
        // Cuts off the fixed part of the name and reads the rest as a number. Text that is not a
        // number would become 0 and fall below the range.
        const qint64 seconds = aside.first().mid(QString("library.json.corrupt-").size()).toLongLong();
        QVERIFY(seconds >= before && seconds <= after);
        QCOMPARE(readAll(dir.path() + "/" + aside.first()), json);
        QVERIFY(!QFile::exists(file));

        // The next save writes a fresh library.
        store.save();
        QVERIFY(Json::parseObject(readAll(file)).contains("version"));
        // Still the one message from loading: the file had been moved away, so the save went
        // through without complaint.
        QCOMPARE(log.messages(kStoreCategory).size(), 1);
    }

    // The file must be refused without being read whole. The limit on memory growth is 128 MiB
    // against a file of 512 MiB, so holding all of it would fail the test.
    void aHugeFileIsSetAsideUnread()
    {
        // Something that is no library at all under its name (a disk image copied to the wrong
        // place): half a gigabyte, sparse, so it costs the test no disk.
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        const qint64 size = qint64(512) * 1024 * 1024;
        {
            // The inner block closes the file before the store opens it. Enlarging an empty file
            // leaves a hole that reads as zeros.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size));
        }
        // The peak only ever rises within a process, so the difference taken after construction is
        // what loading added to the highest use so far.
        const qint64 peakBefore = peakResidentKiB();
        QVERIFY(peakBefore > 0);
        LogCapture log;
        FolderStore store(file);
        const qint64 peakGrowthKiB = peakResidentKiB() - peakBefore;

        // Read no further than a library can be long: the start neither waits for the whole
        // file nor holds it in memory.
        QVERIFY2(peakGrowthKiB < 128 * 1024, qPrintable(QString("memory grew by %1 KiB").arg(peakGrowthKiB)));
        QVERIFY(store.folders().isEmpty());
        QVERIFY(!store.loadedCleanly());
        const QStringList messages = log.messages(kStoreCategory);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith("Could not read library: "), qPrintable(messages.first()));
        // Set aside whole, and a fresh library is written in its place.
        const QStringList aside = setAsideFiles(dir.path());
        QCOMPARE(aside.size(), 1);
        // Only the size is compared, because reading the file back would bring the half gigabyte
        // into memory after all.
        QCOMPARE(QFileInfo(dir.path() + "/" + aside.first()).size(), size);
        store.save();
        QVERIFY(Json::parseObject(readAll(file)).contains("version"));
    }

    // Two bad files in a row can be moved aside within the same second and so ask for the same
    // name. The second has to take another one and leave the first alone.
    void anEarlierSetAsideFileIsKept()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, "first bad file"));
        { FolderStore store(file); }
        QVERIFY(writeFile(file, "second bad file"));
        { FolderStore store(file); }
        const QStringList aside = setAsideFiles(dir.path());
        QCOMPARE(aside.size(), 2);
        // Gathering the contents makes the order of the names irrelevant, and an overwritten file
        // would show as a missing entry.
        QSet<QByteArray> contents;
        for (const QString& name : aside)
            contents.insert(readAll(dir.path() + "/" + name));
        QCOMPARE(contents, QSet<QByteArray>({"first bad file", "second bad file"}));
    }

    // A directory in place of the file can be neither read nor replaced, whichever user runs the
    // test. The store has to remember the failed load and refuse to save over it.
    void anUnreadableFileIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        // A library path that exists but cannot be read as a file.
        QVERIFY(QDir().mkpath(file));
        QVERIFY(writeFile(file + "/keep.txt", "precious"));
        LogCapture log;
        FolderStore store(file);
        QVERIFY(!store.loadedCleanly());
        QCOMPARE(log.messages(kStoreCategory).size(), 1);
        QVERIFY(log.messages(kStoreCategory).first().startsWith("Could not read library: "));

        QSignalSpy saved(&store, &FolderStore::saved);
        // Gives the store something new to write, so the refusal below is not just for want of a
        // change.
        store.setHasCompletedOnboarding(true);
        store.save();
        QCOMPARE(saved.count(), 0);
        // One message from loading and one from the refused save. No saved signal may come, as
        // listeners would take it for success.
        QCOMPARE(log.messages(kStoreCategory).size(), 2);
        QVERIFY(log.messages(kStoreCategory).last().startsWith("Could not save library: "));
        QCOMPARE(readAll(file + "/keep.txt"), QByteArray("precious"));
    }

    void aFileWithoutReadPermissionIsNeverOverwritten()
    {
        // Root is not held back by file permissions, so the file would be read after all and the
        // test would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root reads any file; the directory case above covers the same path");
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, R"({"version": 1})"));
        QFile::setPermissions(file, QFileDevice::Permissions());
        FolderStore store(file);
        store.save();
        // The permissions have to come back before the comparison, because readAll would otherwise
        // fail to open the file and return nothing.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readAll(file), QByteArray(R"({"version": 1})"));
    }

    // Makes the rename itself fail by occupying every name that the store could choose. With the
    // bad file still in its place, a save must be refused, as it would destroy the only copy.
    void aBadFileThatCannotBeSetAsideIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, "not JSON"));
        // Every name the set-aside could take in the next few seconds is taken already; on a
        // slow machine the names are made again until they are made within a second.
        for (qint64 from = 0, now = QDateTime::currentSecsSinceEpoch(); from != now;
             from = now, now = QDateTime::currentSecsSinceEpoch()) {
            for (qint64 s = now; s <= now + 3; ++s) {
                const QString base = file + ".corrupt-" + QString::number(s);
                for (int n = 0; n < 1000; ++n) {
                    // For each second this takes the plain name and then the suffixes -1 to -999,
                    // which makes 4,000 files in one pass.
                    QFile f(n == 0 ? base : base + "-" + QString::number(n));
                    QVERIFY(f.open(QIODevice::WriteOnly));
                }
            }
        }
        LogCapture log;
        FolderStore store(file);
        QVERIFY(!store.loadedCleanly());
        store.setHasCompletedOnboarding(true);
        store.save();
        QCOMPARE(readAll(file), QByteArray("not JSON"));
        QVERIFY(log.messages(kStoreCategory).last().startsWith("Could not save library: "));
    }

    // The version number in the file does not decide whether it is read: 7 is accepted and 1 is
    // written back. Keys the store does not know are ignored and are gone after the next save.
    void anyVersionIsReadAndOneIsWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        QVERIFY(writeFile(file, R"({"version": 7, "folders": [], "themes": [], "dismissedSuggestionPaths": ["/a", "/a"],
                            "hasCompletedOnboarding": true, "favourites": [1, 2]})"));
        FolderStore store(file);
        QVERIFY(store.loadedCleanly());
        // The path stands twice in the file and collapses into one entry of the set.
        QCOMPARE(store.dismissedSuggestionPaths(), QSet<QString>({"/a"}));
        QVERIFY(store.hasCompletedOnboarding());
        store.save();
        const QJsonObject written = Json::parseObject(readAll(file));
        QCOMPARE(written.value("version").toInteger(), 1);
        QVERIFY(!written.contains("favourites"));
    }

    // Two folders with the same identifier do not make the file bad. Both stay in the list, and a
    // lookup by identifier returns the earlier one.
    void repeatedIdentifiersAreReadAsTheyAre()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        const QByteArray folder = R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C", "path": "%1", "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": []})";
        QVERIFY(writeFile(file, R"({"version": 1, "folders": [)" + QByteArray(folder).replace("%1", "/a") + ","
                      + QByteArray(folder).replace("%1", "/b")
                      + R"(], "themes": [], "dismissedSuggestionPaths": [], "hasCompletedOnboarding": false})"));
        FolderStore store(file);
        QCOMPARE(store.folders().size(), 2);
        QCOMPARE(store.folder(store.folders().first().id)->path, QString("/a"));
    }

    // A full disk: every save fails and says so, the file on disk stays whole, nothing in
    // memory is lost, and the first save after room came back writes all of it.
    void aFullDiskKeepsTheLibraryAndSavesAgain()
    {
        QTemporaryDir dir;
        FullDisk disk(dir.path(), 256);
        // Where the small disk cannot be mounted the test is skipped with the reason, since
        // filling the real disk is no substitute.
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        const QString file = dir.path() + "/Cubbyhold/library.json";
        {
            FolderStore first(file);
            first.setHasCompletedOnboarding(true);
            first.addTheme("Work", "briefcase.fill", ThemeTint::Indigo, false);
            first.save();
        }
        // The contents from before the disk filled up, against which the file is compared after
        // the failed saves.
        const QByteArray before = readAll(file);
        QVERIFY(!before.isEmpty());

        // The short delay keeps the test quick. It runs in real time here, so the results below
        // are awaited and not stepped to.
        FolderStore store(file, nullptr, std::chrono::milliseconds(50));
        QVERIFY(store.loadedCleanly());
        // Filled only after the store has loaded, so that reading goes well and just the saves
        // fail.
        QVERIFY(disk.fill());
        LogCapture log;
        QSignalSpy saved(&store, &FolderStore::saved);
        store.addTheme("Trips", "airplane", ThemeTint::Teal, false);
        QTRY_COMPARE_WITH_TIMEOUT(log.messages(kStoreCategory).size(), 1, 2000);
        // The message has to carry the system's own text for a full disk. Taking it from strerror
        // keeps the test independent of the language of the system.
        QCOMPARE(log.messages(kStoreCategory).first(),
            "Could not save library: " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
        store.save(); // as at quit
        QCOMPARE(log.messages(kStoreCategory).size(), 2);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(readAll(file), before);
        // Hidden files are listed too, so a partly written temporary file left behind by a failed
        // save would be noticed.
        QCOMPARE(QDir(dir.path() + "/Cubbyhold").entryList(QDir::Files | QDir::Hidden), QStringList({ "library.json" }));
        QCOMPARE(store.themes().size(), 2);

        disk.release();
        // Any change after the disk has room again asks for a new save. It writes the whole
        // library, so the theme added while the disk was full arrives along with the new name.
        store.renameTheme(store.themes().first().id, "Office");
        QVERIFY(saved.wait(2000));
        FolderStore reread(file);
        QCOMPARE(reread.themes().size(), 2);
        QCOMPARE(reread.themes().first().name, QString("Office"));
        QCOMPARE(reread.themes().last().name, QString("Trips"));
        QVERIFY(reread.hasCompletedOnboarding());
    }

    // At its real delay, once.
    void savesOnceAfterABurst()
    {
        // Runs on the real timer, unlike the test after it, to show that the store also saves
        // without a hand-moved clock.
        QTemporaryDir dir;
        FolderStore store(dir.path() + "/library.json");
        QSignalSpy saved(&store, &FolderStore::saved);
        QElapsedTimer clock;
        clock.start();
        store.scheduleSave();
        QTest::qWait(100);
        store.scheduleSave();
        // Measured from the second request, because that one starts the delay afresh. The bounds
        // of 390 and 900 ms leave room for timer inaccuracy and a busy machine around the 400 ms
        // delay.
        const qint64 second = clock.elapsed();
        QVERIFY(saved.wait(2000));
        const qint64 delay = clock.elapsed() - second;
        QVERIFY2(delay >= 390 && delay < 900, qPrintable(QString::number(delay)));
        // Longer than the delay, so a second write left over from the first request would still be
        // caught.
        QTest::qWait(600);
        QCOMPARE(saved.count(), 1);
    }

    // Every change asks for the save again: it comes the delay after the last change, once.
    void theSaveFollowsTheLastChange()
    {
        // The requests come at 0 and at 300 ms. At 699 ms nothing has been saved, and at 700 ms,
        // which is 400 after the second request, the one save takes place.
        QTemporaryDir dir;
        auto clock = std::make_shared<FakeScheduler>();
        FolderStore store(dir.path() + "/library.json", nullptr, FolderStore::defaultSaveDelay, clock);
        QSignalSpy saved(&store, &FolderStore::saved);
        QVERIFY(!store.hasPendingSave());
        store.scheduleSave();
        clock->advance(std::chrono::milliseconds(300));
        store.scheduleSave();
        QVERIFY(store.hasPendingSave());
        clock->advance(std::chrono::milliseconds(399));
        QCOMPARE(saved.count(), 0);
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(saved.count(), 1);
        QVERIFY(!store.hasPendingSave());
        clock->advance(std::chrono::hours(1));
        QCOMPARE(saved.count(), 1);
        // No timer may be left behind after the save, or the store would wake up again for
        // nothing.
        QCOMPARE(clock->pendingCount(), 0);
    }

    // Thousands of folders take too long to write on the GUI thread: when the delay is over the
    // store is back at once, and `saved` comes once the file holds them. A save at quit made while
    // that write is under way still ends with the newest library on disk.
    void aLargeLibraryIsWrittenOffTheGUIThread()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        auto clock = std::make_shared<FakeScheduler>();
        FolderStore store(file, nullptr, FolderStore::defaultSaveDelay, clock);
        QSignalSpy saved(&store, &FolderStore::saved);
        QList<FolderItem> folders;
        // Enough folders for the store to hand the write to its worker. The directories need not
        // exist, as setFolders takes the items as they are.
        for (int i = 0; i < 5000; ++i)
            folders.append(FolderItem::make(dir.path() + "/Folder " + QString::number(i)));
        store.setFolders(folders);
        store.scheduleSave();
        clock->advance(FolderStore::defaultSaveDelay);
        // Nothing is waiting for the delay any more, although the write has not been reported yet.
        // A pending save means a running delay and not an unfinished write.
        QVERIFY(!store.hasPendingSave());
        QCOMPARE(saved.count(), 0);
        // The worker's result arrives through the event loop, which runs only while the test waits
        // here.
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.count(), 1);
        {
            const FolderStore written(file);
            QCOMPARE(written.folders().size(), 5000);
            QCOMPARE(written.folders().last().id, folders.last().id);
        }

        // The worker is handed a library of 5,000 folders with the flag set. The two changes after
        // the clock has moved exist only in memory until save writes them.
        store.setHasCompletedOnboarding(true);
        store.scheduleSave();
        clock->advance(FolderStore::defaultSaveDelay);
        store.setHasCompletedOnboarding(false);
        store.removeFolder(folders.first().id);
        store.save(); // as at quit
        // The direct save reports before it returns. The worker's signal cannot have been
        // delivered yet, as no event loop has run since.
        QCOMPARE(saved.count(), 2);
        const FolderStore reread(file);
        QVERIFY(!reread.hasCompletedOnboarding());
        QCOMPARE(reread.folders().size(), 4999);
        // The worker's own signal still comes, and its older contents stay behind.
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.count(), 3);
        // Read once more after the worker has reported: had its older copy gone to disk last,
        // there would be 5,000 folders again.
        QCOMPARE(FolderStore(file).folders().size(), 4999);
    }

    // A direct save takes over from the scheduled one. It writes before it returns and drops the
    // waiting request, so advancing the clock by an hour brings no second write.
    void saveAtQuitWritesAtOnceAndCancelsThePendingSave()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/library.json";
        auto clock = std::make_shared<FakeScheduler>();
        FolderStore store(file, nullptr, FolderStore::defaultSaveDelay, clock);
        QSignalSpy saved(&store, &FolderStore::saved);
        store.setHasCompletedOnboarding(true);
        store.scheduleSave();
        store.save();
        QCOMPARE(saved.count(), 1);
        QVERIFY(!store.hasPendingSave());
        QVERIFY(Json::parseObject(readAll(file)).value("hasCompletedOnboarding").toBool());
        clock->advance(std::chrono::hours(1));
        QCOMPARE(saved.count(), 1);
    }

    // Setting a value that is already there must send no signal. A new store has three columns and
    // unfinished onboarding, so setting just those counts as no change.
    void observedPropertiesNotifyOnlyOnChange()
    {
        QTemporaryDir dir;
        FolderStore store(dir.path() + "/library.json");
        QSignalSpy columns(&store, &FolderStore::columnCountChanged);
        QSignalSpy onboarding(&store, &FolderStore::hasCompletedOnboardingChanged);
        QSignalSpy missing(&store, &FolderStore::missingFolderIDsChanged);
        store.setColumnCount(3);
        QCOMPARE(columns.count(), 0);
        store.setColumnCount(4);
        QCOMPARE(columns.count(), 1);
        // Column counts below 1 are raised to 1. Going from 4 to 0 therefore stores 1 and signals,
        // while -5 becomes 1 again and stays silent, which makes two signals in all.
        store.setColumnCount(0);
        QCOMPARE(store.columnCount(), 1);
        store.setColumnCount(-5);
        QCOMPARE(store.columnCount(), 1);
        QCOMPARE(columns.count(), 2);
        store.setHasCompletedOnboarding(false);
        QCOMPARE(onboarding.count(), 0);
        const QSet<QUuid> ids{QUuid::createUuid()};
        store.setMissingFolderIDs(ids);
        store.setMissingFolderIDs(ids);
        QCOMPARE(missing.count(), 1);
    }

    void defaultFileFollowsXdgDataHome()
    {
        // The expected path is built from XDG_DATA_HOME alone, so the variable has to be set in
        // the environment that runs the test.
        QCOMPARE(FolderStore::defaultFileURL(), qEnvironmentVariable("XDG_DATA_HOME") + "/Cubbyhold/library.json");
    }
};

// None of these tests needs a window, so a QCoreApplication is enough. It still supplies the event
// loop that the waits for signals and timers rely on.
QTEST_GUILESS_MAIN(TestFolderStore)
#include "tst_FolderStore.moc"
