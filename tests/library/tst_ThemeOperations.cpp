/*
 * Exercises the theme side of the folder store: finding, adding, editing, deleting and ordering
 * themes, and spreading them over columns. A test builds a Library from folders and themes, calls
 * the store through the arrow operator, then reads the stored lists back. The Library itself
 * counts arrangement version steps and scheduled saves, which shows whether an operation announced
 * and saved its change. Array order, display order (by the order field) and column are separate
 * things here, and many inputs make them disagree on purpose.
 */
#include "StoreFixture.h"

#include "library/FolderStore.h"

#include <QTest>
#include <limits>

using namespace StoreFixture;

namespace {

// `count` folders filed in the theme.
QList<FolderItem> foldersIn(const Theme& t, int count)
{
    QList<FolderItem> result;
    // Paths are numbered, as in /Work/0 and /Work/1, so folders of one theme don't share a path.
    for (int i = 0; i < count; ++i)
        result.append(folder(QStringLiteral("/%1/%2").arg(t.name).arg(i), t.id));
    return result;
}

QList<FolderItem> unsorted(int count)
{
    QList<FolderItem> result;
    // No theme id is passed, which makes these inbox folders.
    for (int i = 0; i < count; ++i)
        result.append(folder(QStringLiteral("/inbox/%1").arg(i)));
    return result;
}

QList<qint64> orders(const QList<Theme>& themes)
{
    QList<qint64> result;
    for (const Theme& t : themes)
        result.append(t.order);
    return result;
}

QList<qint64> columns(const QList<Theme>& themes)
{
    QList<qint64> result;
    // -100 marks a theme without a column. It must stay a value that no test stores as a real
    // column, since negative columns such as -4 do occur.
    for (const Theme& t : themes)
        result.append(t.column.value_or(-100));
    return result;
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared here as well
// as defined below. A data slot must carry the name of its test plus _data.
class tst_ThemeOperations : public QObject {
    Q_OBJECT

private slots:
    void themeNamed_data();
    void themeNamed();
    void themeNamedTakesTheFirstInArrayOrder();

    void addTheme();
    void addThemeReturnsAMatchingTheme();
    void addThemeClampsTheColumn_data();
    void addThemeClampsTheColumn();
    void addThemeAfterTheLargestOrderThereIs();

    void addNewThemeNames_data();
    void addNewThemeNames();
    void addNewTheme();
    void addNewThemeTints();

    void renameTheme();
    void updateThemeAlwaysLocks();
    void setThemeLocked();
    void unknownThemeChangesNothing_data();
    void unknownThemeChangesNothing();
    void deleteTheme();
    void deleteUnknownThemeStillFreesItsFolders();

    void moveThemeBefore();
    void moveThemeBeforeTheInbox();
    void moveThemeBeforeAThemeInAColumnOutOfRange_data();
    void moveThemeBeforeAThemeInAColumnOutOfRange();
    void moveThemeBeforeDoesNothing_data();
    void moveThemeBeforeDoesNothing();
    void moveThemeToColumn_data();
    void moveThemeToColumn();
    void renumberThemes();

    void themesInColumn();
    void emptiestColumn_data();
    void emptiestColumn();
    void placeThemesDealsWhenNoneIsPlaced();
    void placeThemesFillsTheEmptiestColumns();
    void placeThemesWithNothingToPlace();
    void columnCountChanges();
};

void tst_ThemeOperations::themeNamed_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "Travel"
                          << "Travel" << true;
    QTest::newRow("letter case") << "Travel"
                                 << "tRAVEL" << true;
    // Names match after accents are removed and letter case is levelled, so the stored spelling
    // can differ from the one asked for.
    QTest::newRow("accents") << QString::fromUtf8("Été") << "ete" << true;
    QTest::newRow("decomposed accents") << QString::fromUtf8("Caf\u00e9") << QString::fromUtf8("CAFE\u0301") << true;
    // Levelling the case has to turn the sharp s into two letters; lowercasing alone would leave
    // the two names different.
    QTest::newRow("sharp s") << QString::fromUtf8("Straße") << "STRASSE" << true;
    // The same Korean word, once as syllables and once as the letters they are made of.
    QTest::newRow("decomposed hangul") << QString::fromUtf8("\uD55C\uAD6D")
                                       << QString::fromUtf8("\u1112\u1161\u11AB\u1100\u116E\u11A8") << true;
    // The first syllable is shared and the second differs, so a comparison that dropped too much
    // of the decomposed letters would match wrongly here.
    QTest::newRow("other hangul") << QString::fromUtf8("\uD55C\uAD6D") << QString::fromUtf8("\uD55C\uAE00") << false;
    QTest::newRow("longer") << "Travel"
                            << "Travels" << false;
    // Spaces count: they are not removed before comparing.
    QTest::newRow("inner space") << "Travel"
                                 << "Tra vel" << false;
}

void tst_ThemeOperations::themeNamed()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, matches);
    const Theme t = theme(stored, 0, 0);
    // The theme sits second in the array, so a lookup that simply returned the first entry would
    // fail on the id.
    Library lib({}, { theme(QStringLiteral("Other"), 1, 0), t });
    const std::optional<Theme> found = lib->theme(asked);
    QCOMPARE(found.has_value(), matches);
    if (matches)
        QCOMPARE(found->id, t.id);
}

void tst_ThemeOperations::themeNamedTakesTheFirstInArrayOrder()
{
    // This one has the larger order but comes first in the array, which is what decides.
    const Theme late = theme(QStringLiteral("work"), 9, 0);
    const Theme early = theme(QStringLiteral("Work"), 1, 0);
    Library lib({}, { late, early });
    QCOMPARE(lib->theme(QStringLiteral("WORK"))->id, late.id);
}

void tst_ThemeOperations::addTheme()
{
    Library lib;
    const Theme first = lib->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false);
    // Orders start at 0 in an empty library. A later theme gets the largest order plus one.
    QCOMPARE(first.order, 0);
    QCOMPARE(first.name, QStringLiteral("Work"));
    QCOMPARE(first.symbol, QStringLiteral("briefcase.fill"));
    QCOMPARE(first.tint, ThemeTint::Blue);
    QVERIFY(!first.isLocked && !first.isPlaceholder);
    // With no column asked for, the emptiest one is taken, and on an empty board the tie goes to
    // column 0.
    QCOMPARE(first.column, std::optional<qint64>(0));
    const Theme second = lib->addTheme(QStringLiteral("Home"), QStringLiteral("house.fill"), ThemeTint::Green, true);
    QCOMPARE(second.order, 1);
    QVERIFY(second.isLocked);
    QCOMPARE(second.column, std::optional<qint64>(1)); // the emptiest column
    // The returned themes equal the stored ones in full, not just by id.
    QCOMPARE(lib->themes(), (QList<Theme> { first, second }));
    // Appending a theme is not counted: the callers that count it do so themselves.
    QCOMPARE(lib.versionSteps(), 0);
    // One save per added theme, although neither addition stepped the version.
    QCOMPARE(lib.savesScheduled(), 2);

    // After the theme with the largest order is deleted, its order is given again.
    lib->deleteTheme(second.id);
    QCOMPARE(lib->addTheme(QStringLiteral("Music"), QStringLiteral("music.note"), ThemeTint::Red, false).order, 1);
}

void tst_ThemeOperations::addThemeReturnsAMatchingTheme()
{
    Theme existing = theme(QString::fromUtf8("Réunions"), 4, 2, true);
    existing.tint = ThemeTint::Pink;
    Library lib({}, { existing });
    // Symbol, tint, lock and column all differ from the existing theme. A match by name must
    // ignore them and return the stored theme untouched.
    const Theme got = lib->addTheme(QStringLiteral("REUNIONS"), QStringLiteral("x"), ThemeTint::Red, false, 0);
    QCOMPARE(got, existing);
    QCOMPARE(lib->themes(), QList<Theme> { existing });
    // Finding a match is not a change, so nothing is saved.
    QCOMPARE(lib.savesScheduled(), 0);
    QCOMPARE(lib.versionSteps(), 0);
}

void tst_ThemeOperations::addThemeClampsTheColumn_data()
{
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("inside") << qint64(1) << qint64(1);
    QTest::newRow("past the last") << qint64(7) << qint64(2);
    QTest::newRow("negative") << qint64(-2) << qint64(0);
    // The two extremes check that the value is limited without arithmetic that could overflow.
    QTest::newRow("smallest integer") << std::numeric_limits<qint64>::min() << qint64(0);
    QTest::newRow("largest integer") << std::numeric_limits<qint64>::max() << qint64(2);
}

void tst_ThemeOperations::addThemeClampsTheColumn()
{
    QFETCH(qint64, asked);
    QFETCH(qint64, stored);
    Library lib;
    // The expected values in the table rest on this default: with three columns the valid range is
    // 0 to 2.
    QCOMPARE(lib->columnCount(), 3);
    const Theme t = lib->addTheme(QStringLiteral("T"), QStringLiteral("s"), ThemeTint::Blue, false, asked);
    QCOMPARE(t.column, std::optional<qint64>(stored));
    // The limit applies to what is stored, not just to the copy handed back.
    QCOMPARE(lib->themes().first().column, std::optional<qint64>(stored));
}

void tst_ThemeOperations::addThemeAfterTheLargestOrderThereIs()
{
    // A hand-edited file may hold the largest order there is; one more than it does not
    // exist, so new themes share it and sort after it in the order they were added.
    const Theme top = theme(QStringLiteral("Top"), std::numeric_limits<qint64>::max(), 0);
    const Theme low = theme(QStringLiteral("Low"), 3, 0);
    // The theme with the top order comes first in the array, so the largest order has to be
    // searched for, not read from the last entry.
    Library lib({}, { top, low });

    const Theme added = lib->addTheme(QStringLiteral("Added"), QStringLiteral("s"), ThemeTint::Blue, false);
    QCOMPARE(added.order, std::numeric_limits<qint64>::max());
    const Theme fresh = lib->addNewTheme();
    QCOMPARE(fresh.order, std::numeric_limits<qint64>::max());
    // Three themes now share one order, so the sort must keep array order among equals; otherwise
    // this sequence would not be fixed.
    QCOMPARE(names(lib->sortedThemes()), (QStringList { "Low", "Top", "Added", fresh.name }));

    // A move renumbers everything back into small orders.
    lib->moveTheme(added.id, top.id);
    // The move starts from the display order Low, Top, Added and the new theme, takes Added out
    // and puts it back in front of Top.
    QCOMPARE(names(lib->sortedThemes()), (QStringList { "Low", "Added", "Top", fresh.name }));
    QCOMPARE(orders(lib->themes()), (QList<qint64> { 0, 1, 2, 3 }));
}

void tst_ThemeOperations::addNewThemeNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList {} << "New Theme";
    // Taken names are compared as loosely as in a lookup, so lower and upper case both block a
    // name. Numbering starts at 2.
    QTest::newRow("base and 2 taken, any case") << QStringList { "new theme", "NEW THEME 2" } << "New Theme 3";
    // The plain name is tried first, so a taken 2 doesn't matter while the plain name is free.
    QTest::newRow("only 2 taken") << QStringList { "New Theme 2" } << "New Theme";
    QTest::newRow("base taken with accents") << QStringList { QString::fromUtf8("Nèw Thème") } << "New Theme 2";
    // The first free number is used, not one more than the highest.
    QTest::newRow("gap") << QStringList { "New Theme", "New Theme 3" } << "New Theme 2";
}

void tst_ThemeOperations::addNewThemeNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QList<Theme> themes;
    // The list's size so far serves as the order, which gives 0, 1, 2 and so on.
    for (const QString& name : existing)
        themes.append(theme(name, themes.size(), 0));
    Library lib({}, themes);
    QCOMPARE(lib->addNewTheme().name, expected);
}

void tst_ThemeOperations::addNewTheme()
{
    Library lib({}, { theme(QStringLiteral("Work"), 5, 0) });
    const Theme made = lib->addNewTheme();
    QCOMPARE(made.symbol, QStringLiteral("folder.fill"));
    QVERIFY(made.isLocked);
    QVERIFY(made.isPlaceholder);
    // One above the existing 5; the number of themes plays no part.
    QCOMPARE(made.order, 6);
    // Work has no folders but still takes up height in column 0, so column 1 is the first empty
    // one.
    QCOMPARE(made.column, std::optional<qint64>(1));
    QCOMPARE(lib->themes().last(), made); // stored as a placeholder too
    QCOMPARE(lib->arrangementVersion(), 1);
    // Unlike addTheme, this call steps the version itself.
    QCOMPARE(lib.versionSteps(), 1);
    // The number of saves is left open; what matters is that at least one was scheduled.
    QVERIFY(lib.savesScheduled() >= 1);

    // Asked for a column past the last: the last one.
    QCOMPARE(lib->addNewTheme(9).column, std::optional<qint64>(2));
    QCOMPARE(lib.versionSteps(), 2);
}

void tst_ThemeOperations::addNewThemeTints()
{
    // Eleven tints in use: the twelfth is the one taken.
    QList<Theme> themes;
    for (ThemeTint tint : ThemeTints::allCases()) {
        // Graphite is kept back for the inbox. Of the 13 tints that leaves 12, and skipping Mint
        // leaves exactly one that is unused.
        if (tint == ThemeTint::Graphite || tint == ThemeTint::Mint)
            continue;
        Theme t = theme(ThemeTints::toString(tint), themes.size(), 0);
        t.tint = tint;
        themes.append(t);
    }
    Library lib({}, themes);
    // This call also stores the Mint theme, which is how all twelve come to be in use for the loop
    // below.
    QCOMPARE(lib->addNewTheme().tint, ThemeTint::Mint);

    // All twelve in use: any of them, never the inbox's graphite.
    QSet<ThemeTint> seen;
    for (int i = 0; i < 60; ++i) {
        const ThemeTint tint = lib->addNewTheme().tint;
        QVERIFY(tint != ThemeTint::Graphite);
        seen.insert(tint);
    }
    // Which tint comes out is not fixed, so the check asks for some variety over the sixty calls
    // and for no particular value.
    QVERIFY(seen.size() > 1);
}

void tst_ThemeOperations::renameTheme()
{
    const Theme travel = theme(QStringLiteral("Travel"), 0, 0);
    Library lib({}, { travel });
    const Theme placeholder = lib->addNewTheme();
    // Adding the placeholder was counted too; clearing the counts leaves those of the renames.
    lib.resetCounts();

    // Another theme's name, differing only in case and accents, is allowed.
    lib->renameTheme(placeholder.id, QString::fromUtf8("TRÁVEL"));
    const Theme renamed = *lib->theme(placeholder.id);
    QCOMPARE(renamed.name, QString::fromUtf8("TRÁVEL"));
    QVERIFY(renamed.isLocked);
    // Naming a placeholder makes it an ordinary theme.
    QVERIFY(!renamed.isPlaceholder);
    QCOMPARE(lib->themes().size(), 2);
    // Both names now match this lookup, and array position settles it.
    QCOMPARE(lib->theme(QStringLiteral("travel"))->id, travel.id); // the first in the array
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);

    // An unlocked theme named by the person becomes theirs.
    lib->renameTheme(travel.id, QStringLiteral("  Trips "));
    // The name is stored exactly as given, with its outer spaces.
    QCOMPARE(lib->theme(travel.id)->name, QStringLiteral("  Trips "));
    QVERIFY(lib->theme(travel.id)->isLocked);
    QCOMPARE(lib.versionSteps(), 2);
}

void tst_ThemeOperations::updateThemeAlwaysLocks()
{
    Theme t = theme(QStringLiteral("Work"), 0, 0);
    t.isPlaceholder = true;
    Library lib({}, { t });
    // The callback edits the theme in place and tries to clear the lock. The lock must be set
    // after the callback has run, or this line's false would win.
    lib->updateTheme(t.id, [](Theme& theme) {
        theme.tint = ThemeTint::Orange;
        theme.symbol = QStringLiteral("hammer.fill");
        theme.isLocked = false;
    });
    const Theme updated = *lib->theme(t.id);
    QCOMPARE(updated.tint, ThemeTint::Orange);
    QCOMPARE(updated.symbol, QStringLiteral("hammer.fill"));
    QVERIFY(updated.isLocked);
    // A rename clears this flag but a general update does not, so a caller that wants it cleared
    // has to do it in the callback.
    QVERIFY(updated.isPlaceholder); // left as it was
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemeOperations::setThemeLocked()
{
    const Theme t = theme(QStringLiteral("Work"), 0, 0, true);
    Library lib({}, { t });
    // The way to unlock a theme: updateTheme would lock it again.
    lib->setThemeLocked(t.id, false);
    QVERIFY(!lib->theme(t.id)->isLocked);
    lib->setThemeLocked(t.id, true);
    QVERIFY(lib->theme(t.id)->isLocked);
    // Locking and unlocking both count as changes to the arrangement.
    QCOMPARE(lib.versionSteps(), 2);
    QCOMPARE(lib.savesScheduled(), 2);
}

void tst_ThemeOperations::unknownThemeChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("rename") << "rename";
    QTest::newRow("update") << "update";
    QTest::newRow("lock") << "lock";
    QTest::newRow("move before") << "move before";
    QTest::newRow("move to column") << "move to column";
}

void tst_ThemeOperations::unknownThemeChangesNothing()
{
    QFETCH(QString, operation);
    // The orders 7 and 2 have gaps and the array is not in display order, so even a stray
    // renumbering would show up in the comparison.
    const QList<Theme> themes = { theme(QStringLiteral("B"), 7, 1), theme(QStringLiteral("A"), 2, 0) };
    Library lib({}, themes);
    const QUuid unknown = QUuid::createUuid();
    bool ran = false;
    if (operation == "rename")
        lib->renameTheme(unknown, QStringLiteral("X"));
    else if (operation == "update")
        lib->updateTheme(unknown, [&](Theme&) { ran = true; });
    else if (operation == "lock")
        lib->setThemeLocked(unknown, true);
    else if (operation == "move before")
        lib->moveTheme(unknown, themes[0].id);
    else
        lib->moveTheme(unknown, qint64(1));
    // With no theme to edit, the callback must not be called at all.
    QVERIFY(!ran);
    // Compares every field and the array order, so a partial change would be caught as well.
    QCOMPARE(lib->themes(), themes);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

void tst_ThemeOperations::deleteTheme()
{
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    const Theme home = theme(QStringLiteral("Home"), 1, 1);
    const Theme music = theme(QStringLiteral("Music"), 2, 2);
    // Home holds one folder locked by the user and one that isn't, with other folders between
    // them, so both kinds of release and the list order are tested.
    const QList<FolderItem> folders = {
        folder(QStringLiteral("/a"), home.id, true),
        folder(QStringLiteral("/b"), work.id, true),
        folder(QStringLiteral("/c")),
        folder(QStringLiteral("/d"), home.id, false),
        folder(QStringLiteral("/e"), music.id, true),
    };
    Library lib(folders, { work, home, music });

    lib->deleteTheme(home.id);
    // Work keeps 0 and Music keeps 2; deleting doesn't renumber.
    QCOMPARE(lib->themes(), (QList<Theme> { work, music })); // the others keep their orders: a gap
    QCOMPARE(ids(lib->folders()), ids(folders)); // nobody moves in the list
    for (int i : { 0, 3 }) {
        QVERIFY(!lib->folders().at(i).themeID.has_value());
        // The lock goes together with the theme, since it would otherwise pin the folder to
        // nothing.
        QVERIFY(!lib->folders().at(i).isThemeLockedByUser);
    }
    QCOMPARE(lib->folders().at(1), folders[1]);
    QCOMPARE(lib->folders().at(4), folders[4]);
    // The freed folders appear at their old places among the unsorted ones, not at the end.
    QCOMPARE(ids(lib->unsortedFolders()), (QList<QUuid> { folders[0].id, folders[2].id, folders[3].id }));
    // Removing the theme and freeing two folders is one step, not three.
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemeOperations::deleteUnknownThemeStillFreesItsFolders()
{
    const QUuid gone = QUuid::createUuid();
    // The first folder points to a theme that isn't in the library. Deleting that id must clean it
    // up, whereas the other operations ignore an unknown id.
    const QList<FolderItem> folders = { folder(QStringLiteral("/a"), gone, true), folder(QStringLiteral("/b")) };
    const Theme work = theme(QStringLiteral("Work"), 0, 0);
    Library lib(folders, { work });
    lib->deleteTheme(gone);
    QCOMPARE(lib->themes(), QList<Theme> { work });
    QVERIFY(!lib->folders().at(0).themeID.has_value());
    QVERIFY(!lib->folders().at(0).isThemeLockedByUser);
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);

    lib->deleteTheme(QUuid::createUuid()); // nothing at all carries it: still counted and saved
    QCOMPARE(lib.versionSteps(), 2);
    QCOMPARE(lib.savesScheduled(), 2);
}

void tst_ThemeOperations::moveThemeBefore()
{
    // Array order differs from display order on purpose: the move works in display order.
    const Theme c = theme(QStringLiteral("C"), 20, 0);
    const Theme a = theme(QStringLiteral("A"), 5, 0);
    const Theme d = theme(QStringLiteral("D"), 30, 2);
    const Theme b = theme(QStringLiteral("B"), 10, 1);
    Library lib({}, { c, a, d, b });

    // By order the themes read A, B, C, D. Taking D out and putting it before B gives A, D, B, C,
    // which then get the orders 0 to 3.
    lib->moveTheme(d.id, b.id);
    QCOMPARE(names(lib->themes()), (QStringList { "A", "D", "B", "C" })); // stored in the new order
    QCOMPARE(orders(lib->themes()), (QList<qint64> { 0, 1, 2, 3 }));
    QCOMPARE(lib->theme(d.id)->column, std::optional<qint64>(1)); // the target's column
    // Both cards are in column 1, and the new orders put D above B.
    QCOMPARE(names(lib->themes(1)), (QStringList { "D", "B" }));
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);

    // Moving it before the theme it already precedes still renumbers and counts.
    lib->moveTheme(d.id, b.id);
    QCOMPARE(names(lib->themes()), (QStringList { "A", "D", "B", "C" }));
    QCOMPARE(lib.versionSteps(), 2);
}

void tst_ThemeOperations::moveThemeBeforeTheInbox()
{
    const Theme a = theme(QStringLiteral("A"), 0, 1);
    const Theme b = theme(QStringLiteral("B"), 1, 2);
    const Theme c = theme(QStringLiteral("C"), 2, 2);
    Library lib({}, { a, b, c });
    // The inbox isn't in the stored list, so its id serves as a request to move to the very end. A
    // theme looked up by this id would not be found.
    lib->moveTheme(a.id, Theme::inboxID());
    QCOMPARE(names(lib->themes()), (QStringList { "B", "C", "A" }));
    QCOMPARE(orders(lib->themes()), (QList<qint64> { 0, 1, 2 }));
    // It leaves column 1 for the first column, the one used when the target has none.
    QCOMPARE(lib->theme(a.id)->column, std::optional<qint64>(0)); // the inbox has no column
    QCOMPARE(lib.versionSteps(), 1);
}

void tst_ThemeOperations::moveThemeBeforeAThemeInAColumnOutOfRange_data()
{
    QTest::addColumn<qint64>("targetColumn");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("negative") << qint64(-5) << qint64(0);
    QTest::newRow("past the last") << qint64(8) << qint64(2);
    // -100 is turned into no column at all in the test body.
    QTest::newRow("none") << qint64(-100) << qint64(0);
}

void tst_ThemeOperations::moveThemeBeforeAThemeInAColumnOutOfRange()
{
    QFETCH(qint64, targetColumn);
    QFETCH(qint64, expected);
    const Theme a = theme(QStringLiteral("A"), 0, 1);
    const Theme target
        = theme(QStringLiteral("T"), 1, targetColumn == -100 ? std::nullopt : std::optional<qint64>(targetColumn));
    Library lib({}, { a, target });
    // The moved theme takes the target's column after it has been brought into range: 8 becomes 2
    // with three columns.
    lib->moveTheme(a.id, target.id);
    QCOMPARE(lib->theme(a.id)->column, std::optional<qint64>(expected));
    QCOMPARE(lib->theme(target.id)->column, target.column); // the target is not rewritten
}

void tst_ThemeOperations::moveThemeBeforeDoesNothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("before itself") << "self";
    QTest::newRow("before a theme that does not exist") << "unknown target";
}

void tst_ThemeOperations::moveThemeBeforeDoesNothing()
{
    QFETCH(QString, which);
    // Orders with gaps and an unsorted array make a needless renumbering visible.
    const QList<Theme> themes = { theme(QStringLiteral("B"), 7, 1), theme(QStringLiteral("A"), 2, 0) };
    Library lib({}, themes);
    // The unknown target must be noticed before the moved theme is taken out of the list, or that
    // theme would be lost.
    lib->moveTheme(themes[0].id, which == "self" ? themes[0].id : QUuid::createUuid());
    QCOMPARE(lib->themes(), themes);
    QCOMPARE(lib.versionSteps(), 0);
    QCOMPARE(lib.savesScheduled(), 0);
}

void tst_ThemeOperations::moveThemeToColumn_data()
{
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("past the last") << qint64(9) << qint64(2);
    QTest::newRow("negative") << qint64(-1) << qint64(0);
    QTest::newRow("middle") << qint64(1) << qint64(1);
}

void tst_ThemeOperations::moveThemeToColumn()
{
    QFETCH(qint64, column);
    QFETCH(qint64, stored);
    const Theme a = theme(QStringLiteral("A"), 0, 0);
    const Theme b = theme(QStringLiteral("B"), 1, 1);
    const Theme c = theme(QStringLiteral("C"), 2, 2);
    Library lib({}, { c, a, b });
    // Taking a column instead of a target puts the theme last in the whole display order: A, B, C
    // becomes B, C, A.
    lib->moveTheme(a.id, column);
    QCOMPARE(names(lib->themes()), (QStringList { "B", "C", "A" }));
    QCOMPARE(orders(lib->themes()), (QList<qint64> { 0, 1, 2 }));
    QCOMPARE(lib->theme(a.id)->column, std::optional<qint64>(stored));
    // Being last overall also makes it last in its column, for example below C when 9 is limited
    // to column 2.
    QCOMPARE(lib->themes(stored).last().id, a.id); // the last card of its column
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemeOperations::renumberThemes()
{
    const Theme a = theme(QStringLiteral("A"), 40, 0);
    // A negative order is allowed on input and disappears with the renumbering.
    const Theme b = theme(QStringLiteral("B"), -7, 1);
    Library lib({}, { a, b });
    // The given list sets the new array order, and positions become the orders 0 and 1, whatever
    // values they had before.
    lib->renumberThemes({ b, a });
    QCOMPARE(names(lib->themes()), (QStringList { "B", "A" }));
    QCOMPARE(orders(lib->themes()), (QList<qint64> { 0, 1 }));
    // Columns travel with their themes and are left alone.
    QCOMPARE(columns(lib->themes()), (QList<qint64> { 1, 0 }));
    QCOMPARE(lib.versionSteps(), 1);
    QCOMPARE(lib.savesScheduled(), 1);
}

void tst_ThemeOperations::themesInColumn()
{
    // Stored columns out of range are read as the nearest column; none reads as the first.
    const Theme past = theme(QStringLiteral("Past"), 3, 5);
    const Theme none = theme(QStringLiteral("None"), 2);
    const Theme negative = theme(QStringLiteral("Negative"), 1, -4);
    const Theme first = theme(QStringLiteral("First"), 0, 0);
    const Theme last = theme(QStringLiteral("Last"), 4, 2);
    const Theme middle = theme(QStringLiteral("Middle"), 5, 1);
    Library lib({}, { past, none, negative, first, last, middle });
    // Within a column the order field decides, so First (0), Negative (1) and None (2) come out
    // sorted although the array holds them otherwise.
    QCOMPARE(names(lib->themes(0)), (QStringList { "First", "Negative", "None" }));
    QCOMPARE(names(lib->themes(1)), (QStringList { "Middle" }));
    QCOMPARE(names(lib->themes(2)), (QStringList { "Past", "Last" }));
    // The column asked for is not brought into range, unlike the stored ones: past the end there
    // are simply no themes.
    QVERIFY(lib->themes(3).isEmpty());
    QVERIFY(lib->themes(-1).isEmpty());

    lib->setColumnCount(1);
    // All stored columns now read as column 0, the one that is left.
    QCOMPARE(lib->themes(0).size(), 6);
    QCOMPARE(lib->theme(past.id)->column, std::optional<qint64>(5)); // read lower, never rewritten
    QCOMPARE(lib->theme(negative.id)->column, std::optional<qint64>(-4));
}

void tst_ThemeOperations::emptiestColumn_data()
{
    // Themes are given as (column, folder count); unsorted is the number of inbox folders.
    QTest::addColumn<qint64>("columnCount");
    QTest::addColumn<QList<QPair<qint64, int>>>("cards");
    QTest::addColumn<int>("unsorted");
    QTest::addColumn<qint64>("withoutInbox");
    QTest::addColumn<qint64>("withInbox");

    using Cards = QList<QPair<qint64, int>>;
    QTest::newRow("empty board") << qint64(3) << Cards {} << 0 << qint64(0) << qint64(0);
    // One, two and three folders all fill one row, so the columns tie and the first one wins.
    QTest::newRow("equal heights") << qint64(3) << Cards { { 0, 2 }, { 1, 1 }, { 2, 3 } } << 0 << qint64(0)
                                   << qint64(0);
    // With a single column the answer is 0, even when the inbox adds to it.
    QTest::newRow("one column") << qint64(1) << Cards { { 0, 9 } } << 9 << qint64(0) << qint64(0);
    // Columns 0 and 2 each hold a card of one row, while column 1 is empty.
    QTest::newRow("lowest wins") << qint64(3) << Cards { { 0, 1 }, { 2, 1 } } << 0 << qint64(1) << qint64(1);
    // A card counts as 1.5 plus 1 for each started row of three folders. Four folders make 3.5.
    // The cards with three and none make 2.5 + 1.5 = 4, so column 0 is lower.
    QTest::newRow("rows of three") << qint64(2) << Cards { { 0, 4 }, { 1, 3 }, { 1, 0 } } << 0 << qint64(0)
                                   << qint64(0);
    // Column 0 holds 3.5; three inbox folders charge 2.5 to the last column, four 3.5.
    QTest::newRow("inbox of three") << qint64(2) << Cards { { 0, 4 } } << 3 << qint64(1) << qint64(1);
    // The fourth inbox folder starts a second row. Both columns then stand at 3.5, and the tie
    // goes to column 0.
    QTest::newRow("inbox of four") << qint64(2) << Cards { { 0, 4 } } << 4 << qint64(1) << qint64(0);
    QTest::newRow("inbox of five") << qint64(2) << Cards { { 0, 4 } } << 5 << qint64(1) << qint64(0);
    // Six folders make 3.5, and read as column 0 they leave column 1 empty.
    QTest::newRow("negative column counts in the first")
        << qint64(2) << Cards { { -1, 6 } } << 0 << qint64(1) << qint64(1);
    QTest::newRow("column past the last counts in the last")
        << qint64(2) << Cards { { 7, 6 } } << 0 << qint64(0) << qint64(0);
    // The extremes land in columns 0 and 2, which leaves the middle one empty.
    QTest::newRow("far out of range both ways")
        << qint64(3) << Cards { { std::numeric_limits<qint64>::min(), 1 }, { std::numeric_limits<qint64>::max(), 1 } }
        << 0 << qint64(1) << qint64(1);
}

void tst_ThemeOperations::emptiestColumn()
{
    using Cards = QList<QPair<qint64, int>>;
    QFETCH(qint64, columnCount);
    // The alias keeps the comma in the pair's template arguments away from the macro, which would
    // take it as a separator.
    QFETCH(Cards, cards);
    QFETCH(int, unsorted);
    QFETCH(qint64, withoutInbox);
    QFETCH(qint64, withInbox);

    QList<Theme> themes;
    QList<FolderItem> folders;
    for (const auto& [column, count] : cards) {
        const Theme t = theme(QStringLiteral("T%1").arg(themes.size()), themes.size(), column);
        themes.append(t);
        folders.append(foldersIn(t, count));
    }
    // The leading colons reach the helper function, because the fetched number of the same name
    // hides it here.
    folders.append(::unsorted(unsorted));
    Library lib(folders, themes);
    // All themes already have a column, so changing the count moves none of them.
    lib->setColumnCount(columnCount);
    QCOMPARE(lib->emptiestColumn(false), withoutInbox);
    QCOMPARE(lib->emptiestColumn(true), withInbox);
}

void tst_ThemeOperations::placeThemesDealsWhenNoneIsPlaced()
{
    QList<Theme> themes;
    // No column is passed, so all five start unplaced, and the array is not sorted by order.
    for (qint64 order : { 40, 10, 30, 0, 20 })
        themes.append(theme(QStringLiteral("T%1").arg(order), order));
    Library lib({}, themes);
    lib->placeThemesInColumns();
    // By ascending order: T0 T10 T20 T30 T40 → columns 0 1 2 0 1.
    QCOMPARE(columns(lib->themes()), (QList<qint64> { 1, 1, 0, 0, 2 }));
    QCOMPARE(names(lib->themes()), names(themes)); // the array keeps its order
    QCOMPARE(lib.savesScheduled(), 1);
    // Giving out columns is saved but not counted as a change of arrangement.
    QCOMPARE(lib.versionSteps(), 0);
}

void tst_ThemeOperations::placeThemesFillsTheEmptiestColumns()
{
    // Column 0 carries a tall card; each newcomer sees the ones placed before it.
    const Theme tall = theme(QStringLiteral("Tall"), 0, 0);
    const Theme placed = theme(QStringLiteral("Placed"), 1, 1);
    // X comes before Y in the array but after it by order, so Y must be placed first.
    const Theme x = theme(QStringLiteral("X"), 3);
    const Theme y = theme(QStringLiteral("Y"), 2);
    const Theme z = theme(QStringLiteral("Z"), 4);
    // Nine folders make three rows, which puts this card at 1.5 + 3 = 4.5. The single folder below
    // gives 2.5.
    QList<FolderItem> folders = foldersIn(tall, 9);
    folders.append(foldersIn(placed, 1));
    Library lib(folders, { tall, placed, x, y, z });
    lib->placeThemesInColumns();
    // Heights: 4.5, 2.5, 0 → Y to 2 (1.5), X to 2 (3.0), Z to 1 (2.5 < 3.0).
    QCOMPARE(lib->theme(y.id)->column, std::optional<qint64>(2));
    QCOMPARE(lib->theme(x.id)->column, std::optional<qint64>(2));
    QCOMPARE(lib->theme(z.id)->column, std::optional<qint64>(1));
    // Themes that already had a column stay where they were, even in the tallest one.
    QCOMPARE(lib->theme(tall.id)->column, std::optional<qint64>(0));
    QCOMPARE(lib.savesScheduled(), 1);
    QCOMPARE(lib.versionSteps(), 0);
}

void tst_ThemeOperations::placeThemesWithNothingToPlace()
{
    Library empty;
    empty->placeThemesInColumns();
    // An empty library must not schedule a save for having done nothing.
    QCOMPARE(empty.savesScheduled(), 0);

    // Both themes are placed but column 1 is empty; placing fills in missing columns and doesn't
    // level the board.
    const QList<Theme> themes = { theme(QStringLiteral("A"), 0, 2), theme(QStringLiteral("B"), 1, 0) };
    Library lib({}, themes);
    lib->placeThemesInColumns();
    QCOMPARE(lib->themes(), themes);
    QCOMPARE(lib.savesScheduled(), 0);
    QCOMPARE(lib.versionSteps(), 0);
}

void tst_ThemeOperations::columnCountChanges()
{
    QList<Theme> themes;
    for (qint64 order = 0; order < 4; ++order)
        themes.append(theme(QStringLiteral("T%1").arg(order), order));
    Library lib({}, themes);

    // The same count again re-places nothing.
    lib->setColumnCount(3);
    // The themes were built without columns and still have none. Neither loading them nor setting
    // an unchanged count places them.
    QCOMPARE(columns(lib->themes()), (QList<qint64> { -100, -100, -100, -100 }));
    QCOMPARE(lib.savesScheduled(), 0);

    // A count below one is one: every card in the single column, no division by zero.
    lib->setColumnCount(0);
    QCOMPARE(lib->columnCount(), 1);
    QCOMPARE(columns(lib->themes()), (QList<qint64> { 0, 0, 0, 0 }));
    QCOMPARE(lib.savesScheduled(), 1);

    // Once all are placed, changing the count re-places nothing and saves nothing.
    lib.resetCounts();
    lib->setColumnCount(4);
    lib->setColumnCount(2);
    // Raising the count to 4 leaves the cards in column 0; they are not spread over the new
    // columns.
    QCOMPARE(columns(lib->themes()), (QList<qint64> { 0, 0, 0, 0 }));
    QCOMPARE(lib.savesScheduled(), 0);
    QCOMPARE(lib.versionSteps(), 0);
}

QTEST_GUILESS_MAIN(tst_ThemeOperations)
#include "tst_ThemeOperations.moc"
