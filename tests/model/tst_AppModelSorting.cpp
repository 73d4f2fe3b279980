/*
 * Drives the app model's adding, sorting, reporting and undoing through a ModelFixture, and checks
 * the folder store, the sorting state and the recorded haptics, sounds, beeps and hold changes.
 * Every test function builds its own fixture, so the library, the clock and the recordings start
 * afresh, while the folders made under the home directory remain. Time comes from two sources:
 * f.scheduler->advance moves the model's clock by hand, whereas the classifier's answers and the
 * disk work arrive through the real event loop and need a qWaitFor or QTRY macro. A sorting test
 * therefore starts the sort, moves the clock past the pause, runs the loop if the classifier was
 * asked, and only then compares the arrangement.
 */
#include "support/ModelFixture.h"

#include "intelligence/HeuristicClassifier.h"
#include "model/AnimationContext.h"
#include "support/ModelStaging.h"

#include <QSignalSpy>
#include <QTest>

using Haptic = Feedback::HapticPattern;
using Effect = SoundEffects::Effect;

namespace {

// The classifier's answer, once its pause is over, comes through the event loop.
constexpr int classifierTimeout = 10000;

QList<QUrl> urls(const QStringList& paths)
{
    // The order of the paths is kept, which matters to the test that checks folders land in the
    // order they were dropped.
    QList<QUrl> list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// A folder among the person's standard folders (in the test's own home).
QString wellKnown(const QString& name)
{
    // mkpath also succeeds when the folder exists, so several tests, or one test twice, can ask
    // for the same name.
    const QString path = QDir::homePath() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

// The names come in the store's order, so comparing the result with a list checks the order of the
// themes as well as their names.
QStringList themeNames(const FolderStore& store)
{
    QStringList names;
    for (const Theme& theme : store.themes())
        names.append(theme.name);
    return names;
}

// Moves the model's clock past the keyword rules' pause, and waits for the sort to be applied.
bool waitForSort(ModelFixture& f)
{
    // If the pause could not be passed, the sort would never be applied; returning here fails the
    // caller at once instead of after the ten-second wait.
    if (!f.passRulesPause())
        return false;
    // isSorting covers all pending sorts, so with overlapping ones this returns only when the last
    // has been applied.
    return QTest::qWaitFor([&] { return !f.model->sorting().isSorting(); }, classifierTimeout);
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the slot of the same name. The static helpers stay outside the slots section so
// that they are not run as tests.
class TestAppModelSorting : public QObject {
    Q_OBJECT

    // A library of two well-known folders left unsorted, so that "Sort All" files them into
    // "Essentials" after the pause, on the test's clock.
    static void keepWellKnown(ModelFixture& f)
    {
        // Added through the store and not through the model, so no background sort starts and the
        // test decides when sorting begins.
        f.store->addFolders({ wellKnown(QStringLiteral("Documents")), wellKnown(QStringLiteral("Downloads")) });
        f.store->setHasCompletedOnboarding(true);
    }

    // Types the query in the open panel and lets the disk search find these folders; true once
    // they are shown.
    static bool findOnDisk(ModelFixture& f, const QString& query, const QList<QUrl>& found)
    {
        // The order matters: the query is typed into an open panel, and only after the disk search
        // delay on the model's clock does the finder receive its first request, the one for
        // subfolders.
        f.model->panelDidOpen();
        f.model->setQuery(query);
        f.scheduler->advance(SearchController::diskSearchDelay);
        // Guards the index below, so a search that never started makes the helper return false
        // instead of reading past the end of the list.
        if (f.finder->subfolderRequests.isEmpty())
            return false;
        // The subfolder request must be answered, here with nothing, before the search itself is
        // issued.
        f.finder->subfolderRequests[0].finish({});
        // The search follows through the event loop, so the loop has to run until it is recorded;
        // only then may searches[0] be read.
        if (!QTest::qWaitFor([&] { return f.finder->searches.size() == 1; }, 5000))
            return false;
        f.finder->searches[0].finish(found);
        // Only the number of results is compared. A folder that the model would not show as a disk
        // result makes this wait its full five seconds and return false.
        return QTest::qWaitFor([&] { return f.model->search().diskResults().size() == found.size(); }, 5000);
    }

private slots:
    // ---- Adding ----

    void addingWithoutAThemeHighlightsAndSortsInTheBackground()
    {
        ModelFixture f;
        // With this setting on, folders added to the library are scanned, which the wait for two
        // scans below depends on.
        f.settings->setShowsFolderContents(true);
        // An earlier sort's report is dropped when the background sort is applied.
        ModelStaging::setLastSort(*f.model, SortReport {});
        const QString invoices = f.makeFolder(QStringLiteral("Invoices"));
        const QString misc = f.makeFolder(QStringLiteral("Misc"));

        f.model->addFolders(urls({ invoices, misc }));
        QCOMPARE(f.store->folders().size(), 2);
        // The folders are in the library as soon as addFolders returns, before the sort has an
        // answer. They are unfiled and not locked, which leaves the sort free to place them.
        QSet<QUuid> added;
        for (const FolderItem& folder : f.store->folders()) {
            QCOMPARE(folder.themeID, std::nullopt);
            QCOMPARE(folder.isThemeLockedByUser, false);
            added.insert(folder.id);
        }
        QCOMPARE(f.model->sorting().freshFolderIDs(), added);
        QVERIFY(f.feedback->haptics.contains(Haptic::alignment));
        QCOMPARE(f.model->sorting().isSorting(), true);
        // The two folders share one sort, so the hold is announced once.
        QCOMPARE(f.holdChanges, QList<bool> { true });
        QVERIFY(QTest::qWaitFor([&] { return f.scans->taken().size() == 2; }, 5000));

        QVERIFY(waitForSort(f));
        // theme() has to find something for each folder, so this proves both that the folder was
        // filed and that its theme exists in the library.
        for (const FolderItem& folder : f.store->folders())
            QVERIFY(f.store->theme(folder.themeID));
        QVERIFY(themeNames(*f.store).contains(QStringLiteral("Finance")));
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
        // The hold is released once, after the sort is applied, giving one change each way.
        QCOMPARE(f.holdChanges, (QList<bool> { true, false }));
        QVERIFY(f.feedback->haptics.contains(Haptic::levelChange));
        QCOMPARE(f.sounds->played, (QList<Effect> { Effect::shimmer, Effect::chime }));

        // The highlight ends 4 s after the addition, on the model's clock (0.7 s of which the
        // sort took).
        f.scheduler->advance(
            SortController::freshDuration - FolderIntelligence::kRulesDelay - std::chrono::milliseconds(10));
        // The clock stands at 3.99 s since the addition: 0.7 s for the sort and 3.29 s just now.
        // The 0.01 s that follows reaches 4 s exactly, so the test pins both sides of the limit.
        QCOMPARE(f.model->sorting().freshFolderIDs(), added);
        f.scheduler->advance(0.01);
        QVERIFY(f.model->sorting().freshFolderIDs().isEmpty());
    }

    void overlappingAdditionsEachRemoveTheirOwnHighlight()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        f.model->addFolders(urls({ f.makeFolder(QStringLiteral("One")) }), work.id);
        // One is added at 0 s and Two at 2 s. The highlight of One therefore ends at 4 s and that
        // of Two at 6 s, and the checks below fall on those moments.
        f.scheduler->advance(2.0);
        f.model->addFolders(urls({ f.makeFolder(QStringLiteral("Two")) }), work.id);
        QCOMPARE(f.model->sorting().freshFolderIDs().size(), 2);
        f.scheduler->advance(2.0);
        // makeFolder with a name already used gives the same path again, which serves here to look
        // up the kept folder. Had the first timer cleared the whole set, Two would be missing.
        QCOMPARE(f.model->sorting().freshFolderIDs(), QSet<QUuid> { f.store->folder(f.makeFolder("Two"))->id });
        f.scheduler->advance(2.0);
        QVERIFY(f.model->sorting().freshFolderIDs().isEmpty());
    }

    void addingToAThemeFilesByHandAndDoesNotSort()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        // Three starting points are covered in one call: a kept folder without a theme, a kept
        // folder already in the target, and a folder not kept yet.
        const FolderItem loose = f.keep(QStringLiteral("Loose"));
        const FolderItem inWork = f.keep(QStringLiteral("Already"), work.id);
        const QString fresh = f.makeFolder(QStringLiteral("Fresh"));

        f.model->addFolders(urls({ loose.path, inWork.path, fresh }), work.id);
        QCOMPARE(f.store->folder(loose.id)->themeID, std::optional<QUuid>(work.id));
        // Naming a theme counts as filing by hand, so the folder is locked to it and later sorts
        // leave it there.
        QCOMPARE(f.store->folder(loose.id)->isThemeLockedByUser, true);
        const std::optional<FolderItem> added = f.store->folder(fresh);
        QVERIFY(added);
        QCOMPARE(added->themeID, std::optional<QUuid>(work.id));
        QCOMPARE(added->isThemeLockedByUser, true);
        // The generic haptic belongs to moving kept folders and the alignment one to adding new
        // ones; this call does both, in that order.
        QCOMPARE(f.feedback->haptics, (QList<Haptic> { Haptic::generic, Haptic::alignment }));
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(f.model->sorting().pendingSorts(), 0);
        // Only the folder that is new to the library is highlighted, not the one that merely
        // moved.
        QCOMPARE(f.model->sorting().freshFolderIDs(), QSet<QUuid> { added->id });
    }

    // A whole tree dropped on a theme, half of it kept already (some in another theme, some
    // unsorted): one change of the library moves the kept ones, in the order dropped, and one
    // adds the rest after them, once they are checked.
    void addingManyToAThemeIsOneMoveAndOneAdd()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        const Theme home = f.store->addTheme(QStringLiteral("Home"), QStringLiteral("house"), ThemeTint::Teal, false);
        QStringList paths;
        QList<QUuid> keptIDs;
        for (int i = 0; i < 200; ++i) {
            // Even numbers are left unsorted and odd ones go to Home, so the single move has to
            // gather folders from two places.
            const FolderItem kept
                = f.keep(QStringLiteral("Kept %1").arg(i), i % 2 ? std::optional<QUuid>(home.id) : std::nullopt);
            // Prepending makes the drop order the reverse of the library's: Kept 199 comes first
            // and Kept 0 last. If the move followed the library's order instead, the comparison of
            // identifiers below would fail.
            paths.prepend(kept.path);
            keptIDs.prepend(kept.id);
        }
        for (int i = 0; i < 200; ++i)
            paths.append(f.makeFolder(QStringLiteral("New %1").arg(i)));
        // The spy and the version are taken after the 400 folders are prepared, so they count only
        // what addFolders does.
        QSignalSpy changed(f.store.get(), &FolderStore::foldersChanged);
        const qint64 version = f.store->arrangementVersion();

        f.model->addFolders(urls(paths), work.id);
        // The kept ones move at once; so many new ones are checked on disk off the GUI thread.
        QCOMPARE(changed.count(), 1);
        // Only the 200 kept folders are in the theme so far; the new ones are still being checked.
        QCOMPARE(f.store->folders(work.id).size(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 10000);
        // One step for the move and one for the addition, however many folders each of them
        // carries.
        QCOMPARE(f.store->arrangementVersion(), version + 2);
        const QList<FolderItem> inWork = f.store->folders(work.id);
        QCOMPARE(inWork.size(), 400);
        // The first 200 places must hold the moved folders in drop order; the new ones follow, and
        // the last of them is New 199, the last path dropped.
        QList<QUuid> moved;
        for (const FolderItem& folder : inWork.mid(0, 200))
            moved.append(folder.id);
        QCOMPARE(moved, keptIDs);
        QCOMPARE(inWork.last().path, paths.last());
        QCOMPARE(f.feedback->haptics, (QList<Haptic> { Haptic::generic, Haptic::alignment }));
    }

    void addingOnlyKeptFolders_data()
    {
        QTest::addColumn<bool>("withTarget");
        QTest::newRow("to a theme: moved, nothing else") << true;
        QTest::newRow("without a theme: nothing at all") << false;
    }
    void addingOnlyKeptFolders()
    {
        QFETCH(bool, withTarget);
        ModelFixture f;
        // Contents are shown so that an added folder would be scanned; the empty list of scans at
        // the end then proves that nothing was added.
        f.settings->setShowsFolderContents(true);
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        const FolderItem loose = f.keep(QStringLiteral("Loose"));
        const qint64 version = f.store->arrangementVersion();

        f.model->addFolders(urls({ loose.path }), withTarget ? std::optional<QUuid>(work.id) : std::nullopt);
        QCOMPARE(f.store->folder(loose.id)->themeID, withTarget ? std::optional<QUuid>(work.id) : std::nullopt);
        // Moving the folder raises the version by one; without a target the call must not touch
        // the arrangement at all.
        QCOMPARE(f.store->arrangementVersion(), version + (withTarget ? 1 : 0));
        QVERIFY(f.model->sorting().freshFolderIDs().isEmpty());
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(f.feedback->haptics, withTarget ? QList<Haptic> { Haptic::generic } : QList<Haptic> {});
        // Scans arrive through the event loop, so it has to run for a moment; checked straight
        // away, the list would be empty even if a scan had been requested.
        QTest::qWait(50);
        QVERIFY(f.scans->taken().isEmpty());
    }

    // The inbox is a target too: its folders added again stay unsorted and nothing is sorted.
    void addingToTheInbox()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        const FolderItem filed = f.keep(QStringLiteral("Filed"), work.id);
        const FolderItem loose = f.keep(QStringLiteral("Loose"));
        const qint64 version = f.store->arrangementVersion();
        f.model->addFolders(urls({ filed.path, loose.path, f.makeFolder(QStringLiteral("New")) }), Theme::inboxID());
        // A folder put in the inbox is stored with no theme, not with the inbox's identifier, so
        // code that reads themeID must treat the empty value as the inbox.
        QCOMPARE(f.store->folder(filed.id)->themeID, std::nullopt);
        // A folder without a theme differs from the inbox's identifier, so it moves as well (the
        // two in one change).
        QCOMPARE(f.store->arrangementVersion(), version + 2);
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(f.store->folders().last().displayName(), QStringLiteral("New"));
    }

    // Without the model the keyword rules sort, after a pause on the model's clock.
    void theRulesAnswerAfterTheirPause()
    {
        ModelFixture f;
        f.model->addFolders(urls({ f.makeFolder(QStringLiteral("Invoices")) }));
        QCOMPARE(f.model->sorting().isSorting(), true);
        QVERIFY(f.intelligence->isWorking());
        // The server is asked once more before the pause starts.
        QTRY_VERIFY(!f.languageModel->isRefreshing());
        // The clock stops 1 ms short of the pause, so nothing may be sorted yet.
        f.scheduler->advance(FolderIntelligence::kRulesDelay - std::chrono::milliseconds(1));
        // This wait is real time and does not move the model's clock; it only lets the event loop
        // deliver an answer that came too early.
        QTest::qWait(100);
        QCOMPARE(f.model->sorting().isSorting(), true);
        QVERIFY(f.store->themes().isEmpty());
        // The last millisecond completes the pause. The answer still travels through the event
        // loop, so the next check retries instead of comparing once.
        f.scheduler->advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(f.model->sorting().isSorting(), false);
        QVERIFY(!f.intelligence->isWorking());
        QCOMPARE(themeNames(*f.store), QStringList { "Finance" });
    }

    void anUnknownThemeMeansNoTarget()
    {
        ModelFixture f;
        // A fresh identifier matches no theme in the library, so the call behaves as if none was
        // given: the folder stays unlocked and a background sort starts.
        f.model->addFolders(urls({ f.makeFolder(QStringLiteral("Stray")) }), QUuid::createUuid());
        QCOMPARE(f.store->folders().first().themeID, std::nullopt);
        QCOMPARE(f.store->folders().first().isThemeLockedByUser, false);
        QCOMPARE(f.model->sorting().isSorting(), true);
        QVERIFY(waitForSort(f));
    }

    void onlyFoldersOfThisComputerAreAdded()
    {
        ModelFixture f;
        const QString file = f.dir.filePath(QStringLiteral("note.txt"));
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(file).open(QIODevice::WriteOnly);
        // Each address is refused on a different ground: the first is not a file address, the
        // second is a file and not a folder, and the third names another host. The path in the
        // third exists on this computer, so only its host can rule it out.
        f.model->addFolders({ QUrl(QStringLiteral("https://example.org/Folder")), QUrl::fromLocalFile(file),
            QUrl(QStringLiteral("file://otherhost") + f.makeFolder(QStringLiteral("Remote"))) });
        QVERIFY(f.store->folders().isEmpty());
        QCOMPARE(f.model->sorting().isSorting(), false);
    }

    // A folder just kept leaves the results found on disk and shows among the kept ones; the
    // selection goes with it, so Return opens the folder the person just added.
    void addingWhileSearchingUpdatesTheResults()
    {
        ModelFixture f;
        const QString fresh = f.makeFolder(QStringLiteral("Freshwater"));
        QVERIFY(findOnDisk(f, QStringLiteral("Freshwater"), { QUrl::fromLocalFile(fresh) }));
        QCOMPARE(f.finder->subfolderRequests.size(), 1);
        QVERIFY(f.model->search().searchResults().isEmpty());

        // Nobody has selected anything yet: with no kept folder matching, the first disk result is
        // selected by itself.
        QCOMPARE(f.model->selection(), f.model->search().diskResults().first().id);

        // With the inbox as the target the folder is kept without starting a sort, so only the
        // search results and the selection are in play.
        f.model->addFolders({ f.model->search().diskResults().first().url }, Theme::inboxID());
        QVERIFY(f.model->search().diskResults().isEmpty());
        QCOMPARE(f.model->search().searchResults().size(), 1);
        const QUuid kept = f.store->folder(fresh)->id;
        QCOMPARE(f.model->search().searchResults().first().id, kept);
        // The selection has to change its value here, from the disk result's identifier to that of
        // the kept folder. If it did not, it would name a result that is gone and Return would
        // have nothing to open.
        QCOMPARE(f.model->selection(), kept);
        QVERIFY(f.model->openSelection(Qt::NoModifier));
        QCOMPARE(f.workspace->calls.size(), 1);
        QCOMPARE(f.workspace->calls[0].paths, QStringList { fresh });
    }

    // Another result keeps the selection when a folder it does not name is kept.
    void addingWhileSearchingKeepsAnotherSelection()
    {
        ModelFixture f;
        const QString first = f.makeFolder(QStringLiteral("Fresh one"));
        const QString second = f.makeFolder(QStringLiteral("Fresh two"));
        QVERIFY(findOnDisk(f, QStringLiteral("Fresh"), { QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) }));
        // Copied by value, because keeping the first result changes the list this one is read
        // from.
        const DiskFolder selected = f.model->search().diskResults().at(1);
        f.model->setSelection(selected.id);

        f.model->addFolders({ f.model->search().diskResults().first().url }, Theme::inboxID());
        QCOMPARE(f.model->selection(), selected.id);
    }

    // ---- Sorting everything ----

    void sortAllWithNothingToSortBeeps()
    {
        ModelFixture f;
        // Neither folder may be moved by Sort All, for two different reasons: one sits in a locked
        // theme, the other was filed by hand in an open one.
        const Theme locked = f.store->addTheme(QStringLiteral("Mine"), QStringLiteral("star"), ThemeTint::Red, true);
        const Theme open = f.store->addTheme(QStringLiteral("Open"), QStringLiteral("star"), ThemeTint::Blue, false);
        f.keep(QStringLiteral("InLocked"), locked.id);
        f.keep(QStringLiteral("ByHand"), open.id);
        const QList<FolderItem> before = f.store->folders();
        const qint64 version = f.store->arrangementVersion();

        QFuture<void> done = f.model->sortController().sortAll();
        // With nothing to sort the future is finished on return, so neither the clock nor the
        // event loop has to run before the checks.
        QVERIFY(done.isFinished());
        QCOMPARE(f.feedback->beeps, 1);
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(f.store->folders(), before);
        QCOMPARE(f.store->arrangementVersion(), version);
        // The sort must not even begin: a hold that was set and released again would leave two
        // entries here.
        QVERIFY(f.holdChanges.isEmpty());
        QVERIFY(f.sounds->played.isEmpty());
    }

    void wellKnownFoldersGoToEssentialsAfterAPause()
    {
        ModelFixture f;
        keepWellKnown(f);
        QFuture<void> done = f.model->sortController().sortAll();
        QCOMPARE(f.model->sorting().isSorting(), true);
        // With only well-known folders the classifier is not asked, so moving the clock is enough
        // and no event loop is needed.
        QCOMPARE(f.intelligence->isWorking(), false);
        // The pause is 0.6 s, and the two steps of 0.59 s and 0.01 s check it from both sides.
        f.scheduler->advance(0.59);
        QCOMPARE(f.model->sorting().isSorting(), true);
        QVERIFY(f.store->themes().isEmpty());
        f.scheduler->advance(0.01);
        QCOMPARE(f.model->sorting().isSorting(), false);
        QVERIFY(done.isFinished());

        QCOMPARE(f.store->themes().size(), 1);
        const Theme essentials = f.store->themes().first();
        QCOMPARE(essentials.name, QStringLiteral("Essentials"));
        QCOMPARE(essentials.symbol, QStringLiteral("star.fill"));
        QCOMPARE(essentials.tint, ThemeTint::Yellow);
        QCOMPARE(f.store->folders(essentials.id).size(), 2);

        QVERIFY(f.model->sorting().lastSort());
        const SortReport report = *f.model->sorting().lastSort();
        // The report carries the arrangement version the sort left behind, which is still the
        // current one, so the sort can be undone.
        QCOMPARE(report.version, f.store->arrangementVersion());
        QCOMPARE(report.newThemeIDs, QSet<QUuid> { essentials.id });
        QCOMPARE(report.movedFrom.size(), 2);
        // Folders that had no theme are reported as coming from the inbox, under its displayed
        // name.
        for (const QString& from : report.movedFrom)
            QCOMPARE(from, QStringLiteral("To sort"));
        QCOMPARE(f.model->sortController().sortReportText(report),
            QStringLiteral("2 folders moved \u00B7 new: Essentials"));
        QCOMPARE(f.model->undoableSort(), report);
        QCOMPARE(f.holdChanges, (QList<bool> { true, false }));
    }

    // A sort with well-known folders and others asks the classifier for the others and
    // puts "Essentials" first.
    void mixedFoldersAskTheClassifierForTheRest()
    {
        ModelFixture f;
        keepWellKnown(f);
        f.keep(QStringLiteral("Invoices"));
        f.model->sortController().sortAll();
        // The classifier may be asked only after sortAll has returned, so the test waits for that
        // before moving the clock past the pause.
        QVERIFY(QTest::qWaitFor([&] { return f.intelligence->isWorking(); }, 1000));
        QVERIFY(waitForSort(f));
        const QList<Theme> themes = f.store->themes();
        // The list is compared in order, so Essentials has to stand before the theme that came
        // from the classifier.
        QCOMPARE(themeNames(*f.store), (QStringList { "Essentials", "Finance" }));
        QCOMPARE(f.store->folders(themes[0].id).size(), 2);
        QCOMPARE(f.store->folders(themes[1].id).size(), 1);
    }

    // Sort All leaves hand-filed folders and locked themes alone; a background sort may
    // file into a locked theme.
    void lockedThemesAreOfferedOnlyToBackgroundSorts()
    {
        ModelFixture f;
        const Theme finance
            = f.store->addTheme(QStringLiteral("Finance"), QStringLiteral("eurosign"), ThemeTint::Green, true);
        const FolderItem bills = f.keep(QStringLiteral("Bills 2024"), finance.id);
        const FolderItem invoices = f.keep(QStringLiteral("Invoices"));
        f.model->sortController().sortAll();
        QVERIFY(waitForSort(f));
        QCOMPARE(f.store->folder(bills.id)->themeID, std::optional<QUuid>(finance.id));
        // The first test shows that the rules file a folder of this name under Finance. Here that
        // theme is locked and not offered, so the folder stays unsorted.
        QCOMPARE(f.store->folder(invoices.id)->themeID, std::nullopt);

        // Adding without a target starts the background kind of sort, which is offered the locked
        // theme and files the new folder there.
        f.model->addFolders(urls({ f.makeFolder(QStringLiteral("Tax returns")) }));
        QVERIFY(waitForSort(f));
        QCOMPARE(
            f.store->folder(f.makeFolder(QStringLiteral("Tax returns")))->themeID, std::optional<QUuid>(finance.id));
    }

    void soundsFollowTheSetting()
    {
        ModelFixture f;
        f.settings->setSoundsEnabled(false);
        keepWellKnown(f);
        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        QVERIFY(f.sounds->played.isEmpty());
        // The setting silences the sounds only; the haptic still marks the end of the sort.
        QVERIFY(f.feedback->haptics.contains(Haptic::levelChange));
    }

    // The person moves a folder while the sort is pending: the plan is applied, but no
    // report is left and nothing can be undone.
    void aChangeMeanwhileLeavesNoReport()
    {
        ModelFixture f;
        keepWellKnown(f);
        // Kept with the inbox as its theme, this folder does not bring the classifier into the
        // sort, which still ends on the clock alone after 0.6 s.
        const FolderItem other = f.keep(QStringLiteral("Other"), Theme::inboxID());
        f.model->sortController().sortAll();
        f.scheduler->advance(0.3);
        // At 0.3 s the sort is half way through its pause, so the arrangement it started from is
        // no longer the one it is applied to.
        f.model->moveFolderBefore(other.id, f.store->folders().first().id);
        f.scheduler->advance(0.3);
        QCOMPARE(f.model->sorting().isSorting(), false);
        QVERIFY(!f.store->themes().isEmpty());
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
        QCOMPARE(f.model->undoableSort(), std::nullopt);
    }

    // Two sorts overlap: the panel stays held until the second is applied, and the hold
    // is reported once each way.
    void overlappingSortsHoldUntilTheLastEnds()
    {
        ModelFixture f;
        keepWellKnown(f);
        QFuture<void> first = f.model->sortController().sortAll();
        // The first sort runs from 0 s to 0.6 s and the second from 0.3 s to 0.9 s. At 0.6 s one
        // is finished and the other still pending, so the model must go on reporting that it
        // sorts.
        f.scheduler->advance(0.3);
        QFuture<void> second = f.model->sortController().sortAll();
        QCOMPARE(f.model->sorting().pendingSorts(), 2);
        f.scheduler->advance(0.3);
        QVERIFY(first.isFinished());
        QVERIFY(!second.isFinished());
        QCOMPARE(f.model->sorting().isSorting(), true);
        // Neither the start of the second sort nor the end of the first adds an entry, since the
        // hold follows the step from none pending to some and back.
        QCOMPARE(f.holdChanges, QList<bool> { true });
        f.scheduler->advance(0.3);
        QVERIFY(second.isFinished());
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(f.model->sorting().pendingSorts(), 0);
        QCOMPARE(f.holdChanges, (QList<bool> { true, false }));
        // The later one found the arrangement changed by the first.
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
    }

    void isSortingIsAnnouncedWithItsSpring()
    {
        ModelFixture f;
        keepWellKnown(f);
        QList<std::optional<Spring>> springs;
        // The spring is read inside the slot, which runs directly during the emission; it is the
        // context's value at that moment that counts, not the one after sortAll returns.
        connect(&f.model->sorting(), &SortState::isSortingChanged, this,
            [&springs] { springs.append(AnimationContext::current()); });
        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        // One change at the start and one at the end, each with its own spring.
        QCOMPARE(springs.size(), 2);
        QCOMPARE(springs[0], std::optional<Spring>(Spring { 0.5, 1.0 }));
        QCOMPARE(springs[1], std::optional<Spring>(Spring { 0.75, 0.78 }));
    }

    // ---- Reports ----

    void reportsTellWhatMoved()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        const Theme old = f.store->addTheme(QStringLiteral("Old"), QStringLiteral("clock"), ThemeTint::Brown, false);
        const Theme gone = f.store->addTheme(QStringLiteral("Gone"), QStringLiteral("trash"), ThemeTint::Red, false);
        const FolderItem a = f.keep(QStringLiteral("A"), work.id);
        const FolderItem b = f.keep(QStringLiteral("B"));
        const FolderItem c = f.keep(QStringLiteral("C"), QUuid::createUuid()); // a theme that vanished
        const FolderItem d = f.keep(QStringLiteral("D"), old.id);
        // A copy of the library before the changes. The edits below go straight to the store, so
        // the report is derived only by comparing this copy with the store's present state.
        const FolderStore::Arrangement before(f.store->folders(), f.store->themes());

        const Theme fresh = f.store->addTheme(QStringLiteral("Fresh"), QStringLiteral("leaf"), ThemeTint::Green, false);
        f.store->moveFolderToTheme(a.id, fresh.id);
        f.store->moveFolderToTheme(b.id, work.id);
        f.store->moveFolderToTheme(c.id, work.id);
        f.store->deleteTheme(gone.id);
        // D loses its theme here and is moved to Work afterwards. The report still names Old as
        // its origin, because the origin is looked up in the snapshot and not in the last step.
        f.store->deleteTheme(old.id);
        f.store->moveFolderToTheme(d.id, work.id);
        f.keep(QStringLiteral("E"), work.id); // new since the snapshot: not reported

        const SortReport report = SortController::makeSortReport(before, *f.store);
        QCOMPARE(report.version, f.store->arrangementVersion());
        // A, B, C and D count as moved. E is in the store but not in the snapshot, so it has no
        // earlier place to report.
        QCOMPARE(report.movedFrom.size(), 4);
        QCOMPARE(report.movedFrom.value(a.id), QStringLiteral("Work"));
        QCOMPARE(report.movedFrom.value(b.id), QStringLiteral("To sort"));
        QCOMPARE(report.movedFrom.value(c.id), QStringLiteral("To sort"));
        QCOMPARE(report.movedFrom.value(d.id), QStringLiteral("Old"));
        QCOMPARE(report.newThemeIDs, QSet<QUuid> { fresh.id });
        // Gone was deleted first, yet Old comes first: the names follow the order of the themes in
        // the snapshot, not the order of deletion.
        QCOMPARE(report.removedThemeNames, (QStringList { "Old", "Gone" }));
    }

    void bannerTexts_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("text");
        // The text has up to three parts in a fixed order: moved, new, removed. An empty part is
        // left out together with its separator, and the sentence in this row appears only when all
        // three are empty.
        QTest::newRow("nothing") << 0 << QStringList() << QStringList() << "Everything was already in its place.";
        QTest::newRow("one") << 1 << QStringList() << QStringList() << "1 folder moved";
        QTest::newRow("three") << 3 << QStringList() << QStringList() << "3 folders moved";
        QTest::newRow("new only") << 0 << QStringList { "Code", "Art" } << QStringList() << "new: Code, Art";
        QTest::newRow("removed only") << 0 << QStringList() << QStringList { "X", "Y" } << "removed: X, Y";
        QTest::newRow("all three") << 2 << QStringList { "Code" } << QStringList { "X" }
                                   << "2 folders moved \u00B7 new: Code \u00B7 removed: X";
    }
    void bannerTexts()
    {
        QFETCH(int, moved);
        QFETCH(QStringList, created);
        QFETCH(QStringList, removed);
        QFETCH(QString, text);
        ModelFixture f;
        SortReport report;
        // The identifiers match no folder in the store, since the text needs only the number of
        // entries: one entry gives "1 folder moved", three give "3 folders moved".
        for (int i = 0; i < moved; ++i)
            report.movedFrom.insert(QUuid::createUuid(), QStringLiteral("To sort"));
        // The themes must exist in the store, because the report holds only identifiers and the
        // text needs names. A set has no order of its own, so "Code, Art" relies on the order in
        // which the themes were added.
        for (const QString& name : created)
            report.newThemeIDs.insert(f.store->addTheme(name, QStringLiteral("star"), ThemeTint::Blue, false).id);
        report.removedThemeNames = removed;
        QCOMPARE(f.model->sortController().sortReportText(report), text);
    }

    // ---- Undo ----

    void undoRestoresTheArrangementExactly()
    {
        ModelFixture f;
        // An unlocked theme without folders is removed by the sort, so undoing has to bring back a
        // theme and not only move folders.
        const Theme empty
            = f.store->addTheme(QStringLiteral("Leftover"), QStringLiteral("tray"), ThemeTint::Pink, false);
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        f.keep(QStringLiteral("Report drafts"), work.id); // filed by hand
        f.store->addFolders({ wellKnown(QStringLiteral("Documents")) }, work.id);
        // last() is the folder just added. It goes into Work and back to the inbox, so the library
        // to be restored also holds a folder that had been moved before.
        f.store->moveFolderToTheme(f.store->folders().last().id, Theme::inboxID());
        keepWellKnown(f);
        // Both lists are copies, and comparing them later covers whole records and their order,
        // not just which folder is in which theme.
        const QList<FolderItem> folders = f.store->folders();
        const QList<Theme> themes = f.store->themes();
        Q_UNUSED(empty);

        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        QVERIFY(f.model->undoableSort());
        // Makes sure the sort changed something; otherwise the comparisons after the undo would
        // hold without any undo.
        QVERIFY(f.store->themes() != themes);
        QVERIFY(f.model->undoableSort()->removedThemeNames.contains(QStringLiteral("Leftover")));
        // Drops what the sort itself recorded, so that the single haptic found below must come
        // from the undo.
        f.feedback->haptics.clear();

        QSignalSpy undoable(f.model.get(), &AppModel::undoableSortChanged);
        f.model->sortController().undoSort();
        QCOMPARE(f.store->folders(), folders);
        QCOMPARE(f.store->themes(), themes);
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
        QCOMPARE(f.model->undoableSort(), std::nullopt);
        QCOMPARE(undoable.count(), 1);
        QCOMPARE(f.feedback->haptics, QList<Haptic> { Haptic::levelChange });

        // Nothing more to undo: no sound, no beep.
        f.model->sortController().undoSort();
        QCOMPARE(f.feedback->beeps, 0);
        QCOMPARE(f.store->folders(), folders);
    }

    void aFolderRemovedAfterTheSortStaysRemoved()
    {
        ModelFixture f;
        keepWellKnown(f);
        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        // Both folders are in Essentials after the sort, so it does not matter which is taken.
        // Removing one leaves the sort undoable.
        const QUuid removed = f.store->folders().first().id;
        f.model->removeFolder(removed);
        QVERIFY(f.model->undoableSort());
        f.model->sortController().undoSort();
        // The undo puts back the places of the folders that are still kept and takes Essentials
        // away, but it does not bring the removed folder back from the snapshot.
        QCOMPARE(f.store->folders().size(), 1);
        QVERIFY(!f.store->folder(removed));
        QVERIFY(f.store->themes().isEmpty());
    }

    void dismissingTheReport()
    {
        ModelFixture f;
        keepWellKnown(f);
        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        f.model->sortController().dismissSortReport();
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
        // Taken after the dismissal, with Essentials present: once the report is gone, undoSort
        // has nothing to go back to and must leave the sorted themes standing.
        const QList<Theme> themes = f.store->themes();
        f.model->sortController().undoSort();
        QCOMPARE(f.store->themes(), themes);
    }

    // A folder's own fields leave a sort undoable; every change of the arrangement ends it.
    void whichEditsEndTheUndo_data()
    {
        // The edit's name selects a branch in the chain of the test below. A new row needs a
        // branch of its own: without one no edit is made, and a row that expects true would pass
        // without testing anything.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("undoable");
        QTest::newRow("alias") << "alias" << true;
        QTest::newRow("emoji") << "emoji" << true;
        QTest::newRow("cover") << "cover" << true;
        QTest::newRow("remove a folder") << "remove" << true;
        QTest::newRow("visit") << "visit" << true;
        QTest::newRow("dismiss a suggestion") << "dismiss" << true;
        QTest::newRow("move a folder before another") << "moveBefore" << false;
        QTest::newRow("move a folder to a theme") << "moveToTheme" << false;
        QTest::newRow("lock a theme") << "lock" << false;
        QTest::newRow("tint a theme") << "tint" << false;
        QTest::newRow("change a theme's symbol") << "symbol" << false;
        QTest::newRow("rename a theme") << "rename" << false;
        QTest::newRow("move a theme") << "moveTheme" << false;
        QTest::newRow("delete a theme") << "delete" << false;
        QTest::newRow("add a folder") << "add" << false;
    }
    void whichEditsEndTheUndo()
    {
        QFETCH(QString, edit);
        QFETCH(bool, undoable);
        ModelFixture f;
        // This theme is locked, so the sort leaves it and the folder in it alone, and both can
        // serve as targets for the edits.
        const Theme other = f.store->addTheme(QStringLiteral("Other"), QStringLiteral("star"), ThemeTint::Blue, true);
        const FolderItem kept = f.keep(QStringLiteral("Kept"), other.id);
        keepWellKnown(f);
        f.model->sortController().sortAll();
        f.scheduler->advance(0.6);
        // The sort must be undoable before the edit; otherwise the rows that expect false would
        // prove nothing.
        QVERIFY(f.model->undoableSort());
        const QUuid folder = f.store->folders().last().id;
        // value() throws if the folder has no theme, so a sort that failed to file it ends the
        // test here and not in a misleading branch.
        const QUuid essentials = f.store->folder(folder)->themeID.value();

        if (edit == QLatin1String("alias"))
            f.model->setAlias(folder, QStringLiteral("Stuff"));
        else if (edit == QLatin1String("emoji"))
            f.model->setEmoji(folder, QStringLiteral("\u2B50\uFE0F"));
        else if (edit == QLatin1String("cover"))
            f.model->setCoverChoice(CoverChoice::Hidden, folder);
        else if (edit == QLatin1String("remove"))
            f.model->removeFolder(folder);
        else if (edit == QLatin1String("visit"))
            f.store->recordVisit(folder);
        else if (edit == QLatin1String("dismiss"))
            f.store->dismissSuggestion(QStringLiteral("/elsewhere"));
        else if (edit == QLatin1String("moveBefore"))
            f.model->moveFolderBefore(folder, kept.id);
        else if (edit == QLatin1String("moveToTheme"))
            f.model->moveFolderToTheme(folder, other.id);
        else if (edit == QLatin1String("lock"))
            f.model->setThemeLocked(essentials, true);
        else if (edit == QLatin1String("tint"))
            f.model->setThemeTint(essentials, ThemeTint::Mint);
        else if (edit == QLatin1String("symbol"))
            f.model->setThemeSymbol(essentials, QStringLiteral("leaf.fill"));
        else if (edit == QLatin1String("rename"))
            f.model->renameTheme(essentials, QStringLiteral("Basics"));
        else if (edit == QLatin1String("moveTheme"))
            f.model->moveThemeBefore(essentials, other.id);
        else if (edit == QLatin1String("delete"))
            f.model->deleteTheme(essentials);
        else if (edit == QLatin1String("add"))
            f.model->addFolders(urls({ f.makeFolder(QStringLiteral("Late")) }), other.id);

        QCOMPARE(f.model->undoableSort().has_value(), undoable);
        // The report outlives the undo: an edit that ends the undo makes undoableSort empty but
        // leaves lastSort in place.
        QVERIFY(f.model->sorting().lastSort());
    }

    void theEditsReachTheLibrary()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        const FolderItem a = f.keep(QStringLiteral("A"));
        f.model->setAlias(a.id, QStringLiteral("Alpha"));
        f.model->setEmoji(a.id, QStringLiteral("\U0001F525"));
        QCOMPARE(f.store->folder(a.id)->alias, std::optional<QString>(QStringLiteral("Alpha")));
        QCOMPARE(f.store->folder(a.id)->emoji, std::optional<QString>(QStringLiteral("\U0001F525")));
        // An empty optional clears the field, so the folder goes back to having no alias and no
        // emoji.
        f.model->setAlias(a.id, std::nullopt);
        f.model->setEmoji(a.id, std::nullopt);
        QCOMPARE(f.store->folder(a.id)->alias, std::nullopt);
        QCOMPARE(f.store->folder(a.id)->emoji, std::nullopt);
        QVERIFY(f.store->hasPendingSave());

        f.model->setThemeTint(work.id, ThemeTint::Teal);
        f.model->setThemeSymbol(work.id, QStringLiteral("hammer"));
        QCOMPARE(f.store->theme(work.id)->tint, ThemeTint::Teal);
        QCOMPARE(f.store->theme(work.id)->symbol, QStringLiteral("hammer"));
        // The theme was created unlocked. Changing its tint and symbol by hand has locked it,
        // which keeps later Sort All runs away from it until it is unlocked explicitly.
        QCOMPARE(f.store->theme(work.id)->isLocked, true);
        f.model->setThemeLocked(work.id, false);
        QCOMPARE(f.store->theme(work.id)->isLocked, false);
        f.model->moveFolderToTheme(a.id, work.id);
        QCOMPARE(f.store->folder(a.id)->themeID, std::optional<QUuid>(work.id));
        // Deleting a theme does not delete its folders: A stays in the library without a theme,
        // and it takes a separate removeFolder to drop it.
        f.model->deleteTheme(work.id);
        QVERIFY(f.store->themes().isEmpty());
        QCOMPARE(f.store->folder(a.id)->themeID, std::nullopt);
        f.model->removeFolder(a.id);
        QVERIFY(f.store->folders().isEmpty());
    }
};

// QTEST_MAIN supplies main and runs the slots. The moc include that follows is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestAppModelSorting)
#include "tst_AppModelSorting.moc"
