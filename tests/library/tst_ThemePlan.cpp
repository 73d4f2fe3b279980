/*
 * Builds small libraries of folders and themes, applies a ThemePlanResult to them through
 * FolderStore and compares what the store then holds with plain values made beforehand. The second
 * argument of applyThemePlan decides whether a plan may put folders into a locked theme. The
 * restore tests take an Arrangement before the sort, since it is the only record of where the
 * folders were, and hand it back afterwards. Version steps and scheduled saves are checked next to
 * the lists, because a whole sort or undo has to count as one change.
 */
#include "StoreFixture.h"

#include "library/FolderStore.h"
#include "library/ThemePlanResult.h"

#include <QTest>

using namespace StoreFixture;

namespace {

// The defaults let a test name only what it checks. "leaf" is not idle:
// createsThemesAndFilesFolders expects to find it again on the theme the plan made.
ThemePlanResult::Proposal proposal(const QString& name, const QList<QUuid>& folderIDs,
    ThemeTint tint = ThemeTint::Green, const QString& symbol = QStringLiteral("leaf"))
{
    ThemePlanResult::Proposal p;
    p.name = name;
    p.symbol = symbol;
    p.tint = tint;
    p.folderIDs = folderIDs;
    return p;
}

// Keeps the proposals in the order given. That order matters to the store: a later proposal can
// take folders from an earlier one, and a new theme's column depends on what was filed before it.
ThemePlanResult plan(const QList<ThemePlanResult::Proposal>& proposals)
{
    ThemePlanResult result;
    result.themes = proposals;
    return result;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for its namesake. There are no members, so no library outlives the test that made it.
class tst_ThemePlan : public QObject {
    Q_OBJECT

private slots:
    void createsThemesAndFilesFolders();
    void lockedThemeByName_data();
    void lockedThemeByName();
    void handPlacedFoldersStay();
    void emptyThemesGoUnlessLocked();
    void proposalWithNothingToMoveLeavesNoTheme();
    void proposalsMatchingEachOtherFillOneTheme();
    void laterProposalWins();
    void newThemeTakesTheEmptiestColumnAtThatMoment();

    void restoreUndoesASort();
    void restoreKeepsChangesMadeSince();
    void restoreWithARepeatedIdentifier();
};

void tst_ThemePlan::createsThemesAndFilesFolders()
{
    // Holds order 0 while the plan is carried out, which is why the two new themes get 1 and 2.
    // They keep those numbers after this theme is removed.
    const Theme old = theme(QStringLiteral("Old"), 0, 0);
    // Four starting states that a sort may all change: no theme, an unlocked theme, the inbox, and
    // an identifier that belongs to no theme.
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/taxes")),
        folder(QStringLiteral("/photos"), old.id),
        folder(QStringLiteral("/invoices"), Theme::inboxID()),
        folder(QStringLiteral("/trip"), QUuid::createUuid()),
    };
    Library lib(folders, { old });
    // The random identifier in the middle of the first list matches no folder. It must be passed
    // over without stopping the folder after it from being filed.
    lib->applyThemePlan(plan({ proposal(QStringLiteral("Finance"),
                                   { folders[0].id, QUuid::createUuid(), folders[2].id }, ThemeTint::Mint),
                            proposal(QStringLiteral("Pictures"), { folders[1].id, folders[3].id }) }),
        false);

    // Looked up in lower case although the theme is called "Finance", so finding it also shows
    // that the lookup by name ignores case.
    const std::optional<Theme> finance = lib->theme(QStringLiteral("finance"));
    const std::optional<Theme> pictures = lib->theme(QStringLiteral("Pictures"));
    QVERIFY(finance && pictures);
    QCOMPARE(finance->tint, ThemeTint::Mint);
    QCOMPARE(finance->symbol, QStringLiteral("leaf"));
    QVERIFY(!finance->isLocked && !finance->isPlaceholder);
    QCOMPARE(finance->order, 1);
    QCOMPARE(pictures->order, 2);
    // "Old" lost its only folder and was not the person's: it goes.
    QCOMPARE(names(lib->themes()), (QStringList { "Finance", "Pictures" }));

    // Folders keep their places in the list and stay movable by later sorts.
    QCOMPARE(ids(lib->folders()), ids(folders));
    // Listed by folder position, not by proposal: Finance asked for positions 0 and 2, Pictures
    // for 1 and 3, so the two alternate.
    const QList<std::optional<QUuid>> expected = { finance->id, pictures->id, finance->id, pictures->id };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lib->folders().at(i).themeID, expected[i]);
        QVERIFY(!lib->folders().at(i).isThemeLockedByUser);
    }
    // Two themes made, four folders moved and one theme removed add up to a single step. A caller
    // comparing versions sees one sort, not seven changes.
    QCOMPARE(lib->arrangementVersion(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QVERIFY(lib.savesScheduled() >= 1);
}

void tst_ThemePlan::lockedThemeByName_data()
{
    QTest::addColumn<bool>("includingLocked");
    // With false the name still matches the locked theme, so the folders stay without a theme and
    // no second theme of that name is made. With true the same match receives both folders.
    QTest::newRow("left alone") << false;
    QTest::newRow("filled when asked") << true;
}

void tst_ThemePlan::lockedThemeByName()
{
    QFETCH(bool, includingLocked);
    // "Écoles" has to match the proposal's "ecoles", so the comparison of names ignores both case
    // and accents. Tint and symbol are set to differ from the proposal's red and "book", or an
    // overwrite would go unnoticed.
    Theme mine = theme(QString::fromUtf8("Écoles"), 0, 1, true);
    mine.tint = ThemeTint::Pink;
    mine.symbol = QStringLiteral("graduationcap.fill");
    const QList<FolderItem> folders = { folder(QStringLiteral("/school")), folder(QStringLiteral("/kids")) };
    Library lib(folders, { mine });

    lib->applyThemePlan(plan({ proposal(QStringLiteral("ecoles"), { folders[0].id, folders[1].id }, ThemeTint::Red,
                            QStringLiteral("book")) }),
        includingLocked);

    QCOMPARE(lib->themes(), QList<Theme> { mine }); // no new theme; symbol, tint and lock kept
    for (const FolderItem& item : lib->folders()) {
        if (includingLocked)
            QCOMPARE(item.themeID, std::optional<QUuid>(mine.id));
        else
            QVERIFY(!item.themeID.has_value());
        // Filing by a plan never counts as placing by hand, even in a locked theme. If it set this
        // flag, later sorts could no longer move the folder.
        QVERIFY(!item.isThemeLockedByUser);
    }
    // Holds for both rows: applying a plan moves the version on once even when it files nothing.
    QCOMPARE(lib.versionSteps(), 1);
}

void tst_ThemePlan::handPlacedFoldersStay()
{
    // Two separate rules keep a folder in place: its own hand-placed flag, and standing in a
    // locked theme. The folders below cover each rule alone, and the inbox chosen by hand.
    const Theme locked = theme(QStringLiteral("Mine"), 0, 0, true);
    const Theme open = theme(QStringLiteral("Open"), 1, 1);
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/placed"), open.id, true), // placed by hand
        folder(QStringLiteral("/inLocked"), locked.id, false), // in a locked theme
        folder(QStringLiteral("/inboxByHand"), Theme::inboxID(), true),
        folder(QStringLiteral("/free"), open.id, false),
    };
    Library lib(folders, { locked, open });
    QList<QUuid> all = ids(folders);
    // The plan asks for every folder and passes true, so only the store's rules hold three of them
    // back. The flag opens locked themes as destinations; it does not let folders out of them.
    lib->applyThemePlan(plan({ proposal(QStringLiteral("Sorted"), all) }), true);

    const std::optional<Theme> sorted = lib->theme(QStringLiteral("Sorted"));
    QVERIFY(sorted);
    // Compares whole items, so a folder that kept its theme but lost its hand-placed flag would
    // fail too.
    QCOMPARE(lib->folders().at(0), folders[0]);
    QCOMPARE(lib->folders().at(1), folders[1]);
    QCOMPARE(lib->folders().at(2), folders[2]);
    QCOMPARE(lib->folders().at(3).themeID, std::optional<QUuid>(sorted->id));
    // "Open" lost /free but still holds /placed, so it is not empty and survives the clean-up.
    QCOMPARE(names(lib->themes()), (QStringList { "Mine", "Open", "Sorted" }));
}

void tst_ThemePlan::emptyThemesGoUnlessLocked()
{
    Theme placeholder = theme(QStringLiteral("New Theme"), 0, 0, true);
    placeholder.isPlaceholder = true;
    const Theme emptyOpen = theme(QStringLiteral("Empty"), 1, 1);
    // Order 5 stands before order 3 in the list on purpose: sorting the list or renumbering the
    // themes during the clean-up would change the result.
    const Theme used = theme(QStringLiteral("Used"), 5, 2);
    const Theme emptyLocked = theme(QStringLiteral("Kept"), 3, 2, true);
    Library lib({ folder(QStringLiteral("/a"), used.id) }, { placeholder, emptyOpen, used, emptyLocked });

    // A plan without proposals still runs the clean-up. Of the three empty themes only the
    // unlocked one goes; the placeholder stays because it is locked.
    lib->applyThemePlan(ThemePlanResult {}, false);
    // The rest keep their array positions and orders: nothing is renumbered.
    QCOMPARE(lib->themes(), (QList<Theme> { placeholder, used, emptyLocked }));
    QCOMPARE(lib->arrangementVersion(), 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemePlan::proposalWithNothingToMoveLeavesNoTheme()
{
    const Theme mine = theme(QStringLiteral("Mine"), 0, 0, true);
    // Neither folder may move: /a is in a locked theme, and /b was placed by hand with no theme at
    // all, which counts as a choice like any other.
    const QList<FolderItem> folders = { folder(QStringLiteral("/a"), mine.id), folder(QStringLiteral("/b"), {}, true) };
    Library lib(folders, { mine });
    // Attached once the library is built, so that it counts the plan's signals alone.
    QSignalSpy themesChanged(lib.store.get(), &FolderStore::themesChanged);
    lib->applyThemePlan(plan({ proposal(QStringLiteral("Nothing"), { folders[0].id, folders[1].id }) }), false);
    QCOMPARE(themesChanged.count(), 2); // created, then removed again
    QCOMPARE(lib->themes(), QList<Theme> { mine });
    QCOMPARE(lib->folders(), folders);
    // Making and removing the theme cancel out, yet the plan still counts as one step.
    QCOMPARE(lib.versionSteps(), 1);
}

void tst_ThemePlan::proposalsMatchingEachOtherFillOneTheme()
{
    const QList<FolderItem> folders = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")) };
    Library lib(folders);
    // The second name is matched against the themes as they are by then, including the one the
    // first proposal just made. Matching only the themes from before the plan would give two.
    lib->applyThemePlan(plan({ proposal(QStringLiteral("Projects"), { folders[0].id }, ThemeTint::Blue),
                            proposal(QStringLiteral("PROJECTS"), { folders[1].id }, ThemeTint::Red) }),
        false);
    QCOMPARE(lib->themes().size(), 1);
    const Theme projects = lib->themes().first();
    // The first proposal settles name and tint; the second only adds its folder.
    QCOMPARE(projects.name, QStringLiteral("Projects"));
    QCOMPARE(projects.tint, ThemeTint::Blue);
    QCOMPARE(lib->folders(projects.id).size(), 2);
    QCOMPARE(lib.versionSteps(), 1);
}

void tst_ThemePlan::laterProposalWins()
{
    const Theme locked = theme(QStringLiteral("Locked"), 0, 0, true);
    const QList<FolderItem> folders = { folder(QStringLiteral("/a")), folder(QStringLiteral("/b")) };
    Library lib(folders, { locked });
    // Passing true is what lets the second proposal fill "Locked". "Second" then asks for both
    // folders and gets only /a, since /b has come under the locked theme's protection within the
    // same plan.
    lib->applyThemePlan(plan({ proposal(QStringLiteral("First"), { folders[0].id }),
                            proposal(QStringLiteral("Locked"), { folders[1].id }),
                            proposal(QStringLiteral("Second"), { folders[0].id, folders[1].id }) }),
        true);
    // The first folder follows the later proposal; the second, once in a locked theme, stays.
    QCOMPARE(lib->folders().at(0).themeID, std::optional<QUuid>(lib->theme(QStringLiteral("Second"))->id));
    QCOMPARE(lib->folders().at(1).themeID, std::optional<QUuid>(locked.id));
    QCOMPARE(names(lib->themes()), (QStringList { "Locked", "Second" })); // "First" emptied again
}

void tst_ThemePlan::newThemeTakesTheEmptiestColumnAtThatMoment()
{
    // Column 0 is low until the first proposal fills its new theme there.
    const Theme big = theme(QStringLiteral("Big"), 0, 1);
    // Positions 0 to 5 give "Big" its height in column 1; positions 6 to 14 are the loose folders
    // that the plan moves.
    QList<FolderItem> folders;
    for (int i = 0; i < 6; ++i)
        folders.append(folder(QStringLiteral("/big/%1").arg(i), big.id, true));
    for (int i = 0; i < 9; ++i)
        folders.append(folder(QStringLiteral("/loose/%1").arg(i)));
    Library lib(folders, { big });
    // Has to come before the plan, which chooses a column for each new theme as it makes it.
    lib->setColumnCount(2);
    QList<QUuid> loose;
    for (int i = 6; i < 15; ++i)
        loose.append(folders[i].id);
    // The nine unsorted folders are not counted: column 0 is the emptiest for "One". The
    // second proposal comes after "One" received them (4.5 against 3.5): column 1.
    lib->applyThemePlan(
        plan({ proposal(QStringLiteral("One"), loose), proposal(QStringLiteral("Two"), { loose[0] }) }), false);
    // Heights measured once before the plan would put both new themes in column 0. The different
    // columns show that they are measured again for each new theme.
    QCOMPARE(lib->theme(QStringLiteral("One"))->column, std::optional<qint64>(0));
    QCOMPARE(lib->theme(QStringLiteral("Two"))->column, std::optional<qint64>(1));
    // "Two" takes this folder back from "One". Without it the theme would be empty and removed,
    // and there would be no column to read.
    QCOMPARE(lib->folders(lib->theme(QStringLiteral("Two"))->id).size(), 1);
}

void tst_ThemePlan::restoreUndoesASort()
{
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const Theme mine = theme(QStringLiteral("Mine"), 1, 1, true);
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), work.id),
        folder(QStringLiteral("/b")),
        folder(QStringLiteral("/c"), mine.id, true),
    };
    Library lib(folders, { work, mine });
    // Must be taken before the sort: "Work" is about to be emptied and removed, and the snapshot
    // is what brings it back with the same identifier.
    const FolderStore::Arrangement snapshot(lib->folders(), lib->themes());

    lib->applyThemePlan(plan({ proposal(QStringLiteral("All"), ids(folders)) }), false);
    QVERIFY(lib->theme(work.id) == std::nullopt); // emptied and removed by the sort
    // An undo does not return to the earlier version number but moves one further, so a caller
    // holding the old number still sees a change.
    const qint64 afterSort = lib->arrangementVersion();
    // Leaves only the undo's own step and save to be counted below.
    lib.resetCounts();

    lib->restore(snapshot);
    QCOMPARE(lib->themes(), snapshot.themes());
    QCOMPARE(lib->folders(), snapshot.folders());
    QCOMPARE(lib->arrangementVersion(), afterSort + 1);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemePlan::restoreKeepsChangesMadeSince()
{
    // addFolders is given a real directory, while the other folders have made-up paths that only
    // the store's records know.
    QTemporaryDir disk;
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), work.id, true),
        folder(QStringLiteral("/b")),
        folder(QStringLiteral("/c")),
        folder(QStringLiteral("/d"), work.id),
    };
    Library lib(folders, { work });
    const FolderStore::Arrangement snapshot(lib->folders(), lib->themes());

    lib->applyThemePlan(plan({ proposal(QStringLiteral("Sorted"), ids(folders)) }), false);
    const QUuid sorted = lib->theme(QStringLiteral("Sorted"))->id;
    // Meanwhile the person renames a folder, removes one, opens one and adds one into the
    // sorted theme. Each arrangement change moves the version on, which is how the caller
    // knows the sort can no longer be undone as it was.
    const qint64 afterSort = lib->arrangementVersion();
    lib->updateFolder(folders[1].id, [](FolderItem& item) {
        item.alias = QStringLiteral("Bee");
        item.emoji = QStringLiteral("🐝");
        item.cover = CoverChoice::Custom;
    });
    lib->recordVisit(folders[3].id);
    lib->removeFolder(folders[2].id);
    // Renaming, visiting and removing a folder leave the version alone. Of the changes made here
    // only the added folder moves it.
    QCOMPARE(lib->arrangementVersion(), afterSort);
    const QList<FolderItem> added = lib->addFolders({ disk.path() }, sorted);
    QCOMPARE(added.size(), 1);
    QCOMPARE(lib->arrangementVersion(), afterSort + 1);
    // Copies of the folders as they are just before the undo. The expected values start from these
    // and change only the theme and the hand-placed flag.
    const FolderItem changed = *lib->folder(folders[1].id);
    const FolderItem visited = *lib->folder(folders[3].id);

    lib->restore(snapshot);
    QCOMPARE(lib->themes(), snapshot.themes());
    // The undo follows the snapshot's order but does not bring /c back, because it was removed
    // since. The folder the snapshot does not know comes last.
    QCOMPARE(ids(lib->folders()), (QList<QUuid> { folders[0].id, folders[1].id, folders[3].id, added[0].id }));
    QCOMPARE(lib->folders().at(0), folders[0]);
    FolderItem expectedChanged = changed; // own fields as they are now, theme as it was
    expectedChanged.themeID.reset();
    expectedChanged.isThemeLockedByUser = false;
    QCOMPARE(lib->folders().at(1), expectedChanged);
    FolderItem expectedVisited = visited;
    expectedVisited.themeID = work.id;
    QCOMPARE(lib->folders().at(2), expectedVisited);
    QCOMPARE(lib->folders().at(2).visits.size(), 1);
    // The folder added since keeps its theme, which no longer exists: it shows unsorted.
    QCOMPARE(lib->folders().at(3), added[0]);
    QVERIFY(lib->unsortedFolders().contains(added[0]));
}

void tst_ThemePlan::restoreWithARepeatedIdentifier()
{
    // A hand-edited file holding one identifier twice: the undo completes, the first entry
    // of the snapshot goes back to the first current folder, and no folder is lost or
    // doubled.
    const Theme one = theme(QStringLiteral("One"), 0, 0);
    const Theme two = theme(QStringLiteral("Two"), 1, 1);
    FolderItem first = folder(QStringLiteral("/first"), one.id);
    FolderItem second = folder(QStringLiteral("/second"), two.id, true);
    // Two different folders now share one identifier. They differ in path, theme and hand-placed
    // flag, so each can still be told apart afterwards.
    second.id = first.id;
    const FolderItem other = folder(QStringLiteral("/other"));
    // The unrelated folder stands between the two, so an undo that paired entries with the wrong
    // positions would show.
    Library lib({ first, other, second }, { one, two });
    const FolderStore::Arrangement snapshot(lib->folders(), lib->themes());

    // Naming the shared identifier may move /first, while /second is held by its hand-placed flag.
    lib->applyThemePlan(plan({ proposal(QStringLiteral("Sorted"), { first.id, other.id }) }), false);
    lib->updateFolder(first.id, [](FolderItem& item) { item.alias = QStringLiteral("Changed"); });
    lib->restore(snapshot);

    QCOMPARE(lib->folders().size(), 3);
    QCOMPARE(lib->folders().at(0).path, QStringLiteral("/first"));
    QCOMPARE(lib->folders().at(0).themeID, std::optional<QUuid>(one.id));
    // The alias given after the snapshot survives, as it does for folders with identifiers of
    // their own: an undo puts back the arrangement, not the folder's other fields.
    QCOMPARE(lib->folders().at(0).alias, std::optional<QString>(QStringLiteral("Changed")));
    QCOMPARE(lib->folders().at(1), other);
    QCOMPARE(lib->folders().at(2).path, QStringLiteral("/second"));
    QCOMPARE(lib->folders().at(2).themeID, std::optional<QUuid>(two.id));
    QVERIFY(lib->folders().at(2).isThemeLockedByUser);
    QCOMPARE(lib->themes(), snapshot.themes());
}

// Runs without a GUI application, so no display is needed. The .moc file is included because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_ThemePlan)
#include "tst_ThemePlan.moc"
