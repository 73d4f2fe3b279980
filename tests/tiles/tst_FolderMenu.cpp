// The folder's context menu on the real model and library: which entries are there, what
// they do, and the menu the tile shows.

#include "PinnedFont.h"
#include "support/InstalledApps.h"
#include "support/ModelFixture.h"
#include "tiles/FolderMenu.h"
#include "tiles/FolderTileView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTest>

namespace {

using Entry = FolderMenu::Entry;

// The keys of the entries, submenus as "key[child child …]", separators as "-".
QString outline(const QList<Entry>& entries)
{
    // Submenus go through the same function again, so nesting shows as brackets: a cover submenu
    // with two children becomes "cover[chooseCover noCover]", and a submenu without children would
    // end in "[]".
    QStringList parts;
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::separator:
            parts.append(QStringLiteral("-"));
            break;
        case Entry::Kind::submenu:
            parts.append(entry.key + QLatin1Char('[') + outline(entry.children) + QLatin1Char(']'));
            break;
        case Entry::Kind::action:
            parts.append(entry.key);
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Searches depth first and looks at an entry before its children, so of two equal keys the earlier
// one in menu order wins. The result points into the list passed in, which must outlive it; null
// means no entry has the key.
const Entry* find(const QList<Entry>& entries, const QString& key)
{
    // The loop variable has to be a reference: the address of a copy would dangle once the loop
    // moves on.
    for (const Entry& entry : entries) {
        if (entry.key == key)
            return &entry;
        if (const Entry* inner = find(entry.children, key))
            return inner;
    }
    return nullptr;
}

// A tile whose menu is kept instead of shown.
class MenuTile : public FolderTileView {
public:
    using FolderTileView::FolderTileView;
    std::unique_ptr<QMenu> shown;
    QPoint at;

protected:
    // Takes ownership of the menu and frees one kept earlier. As nothing pops up, a test can read
    // and trigger the actions without a popup on the screen.
    void popUpMenu(QMenu* menu, const QPoint& globalPos) override
    {
        shown.reset(menu);
        at = globalPos;
    }
};

// The scene's applications: one terminal, the alternate app.
struct StandInTerminal {
    InstalledApps apps;
    StandInTerminal()
    {
        apps.addEntry(QStringLiteral("standin-terminal.desktop"), QStringLiteral("Stand-in Terminal"), true,
            QStringLiteral("standin-terminal"));
    }
};

// The data shared by the menu tests: a model, two themes and one kept folder. Members are built in
// the order they are declared, so the terminal is installed before the model fixture starts and
// goes away after it.
struct MenuScene {
    StandInTerminal terminal;
    ModelFixture f { { .modelServer = true } };
    Theme work { QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, 1,
        false, 0, false };
    // The symbol name is one the program does not know, which lets textsAndSymbols check the
    // fallback to "folder.fill".
    Theme home { QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("no.such.symbol"), ThemeTint::Green, 0,
        false, 0, false };
    // A copy, not a live view: after the store changes it has to be read again, or the next menu
    // would be built from old values.
    FolderItem folder;

    MenuScene()
    {
        // Work is handed over before Home, yet the tests expect Home first in the menu, so the
        // menu does not simply keep the order of this list.
        f.store->setThemes({ work, home });
        // The folder starts out in Work, which is why that theme carries the check mark.
        folder = f.keep(QStringLiteral("Projects"), work.id);
    }
    // Edits the folder in the store and then refreshes the copy, so entries built next see the
    // edit. The folder must still be in the store, as the lookup is dereferenced directly.
    void change(const std::function<void(FolderItem&)>& edit)
    {
        f.store->updateFolder(folder.id, edit);
        folder = *f.store->folder(folder.id);
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own MenuScene, so none depends on what another did to the store.
class TestFolderMenu : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the font is settled before a tile asks for its size.
    void initTestCase() { pinApplicationFont(); }

    // Which entries the menu has, by the folder's alias, cover and emoji and by whether the
    // language model is ready.
    void entriesShown_data()
    {
        QTest::addColumn<bool>("alias");
        QTest::addColumn<bool>("modelReady");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("emoji");
        QTest::addColumn<QString>("expected");

        // The theme ids are new in every scene, so the expected text says HOME and WORK;
        // entriesShown swaps the real ids for these words before comparing.
        const QString themes = QStringLiteral("theme[theme:HOME theme:WORK - newTheme]");
        const QString emoji = QStringLiteral("emoji[%1]");
        const QString allEmoji = QStringLiteral("emoji:E emoji:E emoji:E emoji:E emoji:E emoji:E emoji:E emoji:E "
                                                "emoji:E emoji:E emoji:E emoji:E emoji:E emoji:E emoji:E");
        // Builds the whole expected outline; only the name entries, the cover entries and the
        // trailing noEmoji differ between rows. Without name entries two spaces meet after
        // "rename", which simplified() in the row helper reduces to one.
        auto menu = [&](const QString& names, const QString& cover, bool hasEmoji) {
            return QStringLiteral("open reveal alternate - rename ") + names + QLatin1Char(' ') + themes
                + QStringLiteral(" cover[") + cover + QStringLiteral("] ")
                + emoji.arg(hasEmoji ? allEmoji + QStringLiteral(" - noEmoji") : allEmoji)
                + QStringLiteral(" - remove");
        };
        // The row's name is put together from its values, for example "alias set, model off, cover
        // automatic, emoji none", so a failure tells which combination broke.
        auto row = [&](bool alias, bool ready, const char* cover, bool hasEmoji, const QString& names,
                       const QString& coverItems) {
            const QString name = QStringLiteral("alias %1, model %2, cover %3, emoji %4")
                                     .arg(alias ? "set" : "none", ready ? "ready" : "off", cover,
                                         hasEmoji ? "set" : "none");
            QTest::newRow(qPrintable(name)) << alias << ready << QString::fromLatin1(cover) << hasEmoji
                                            << menu(names, coverItems, hasEmoji).simplified();
        };
        const QString chooseAndNone = QStringLiteral("chooseCover noCover");
        // Automatic is the choice already in force here, so automaticCover is missing. The hidden
        // row lacks noCover for the same reason, and the custom row has all three.
        row(false, false, "automatic", false, {}, chooseAndNone);
        row(true, false, "automatic", false, QStringLiteral("restore"), chooseAndNone);
        row(false, true, "automatic", false, QStringLiteral("suggest"), chooseAndNone);
        // With both name entries present their order counts too: suggest stands before restore.
        row(true, true, "automatic", true, QStringLiteral("suggest restore"), chooseAndNone);
        row(false, false, "custom", false, {}, QStringLiteral("chooseCover automaticCover noCover"));
        row(false, false, "hidden", true, {}, QStringLiteral("chooseCover automaticCover"));
    }

    void entriesShown()
    {
        QFETCH(bool, alias);
        QFETCH(bool, modelReady);
        QFETCH(QString, cover);
        QFETCH(bool, emoji);
        QFETCH(QString, expected);

        MenuScene s;
        // The model is switched on or off before the entries are built, and a row that wants it
        // ready waits first; otherwise suggest could be missing merely because the model was still
        // starting.
        s.f.intelligence->setIsEnabled(modelReady);
        if (modelReady)
            QVERIFY(s.f.waitUntilModelIsReady());
        s.change([&](FolderItem& item) {
            item.alias = alias ? std::optional<QString>(QStringLiteral("Code")) : std::nullopt;
            // Any text other than "custom" or "hidden" gives no value, which is how a folder says
            // its cover is automatic.
            item.cover = cover == QLatin1String("custom") ? std::optional(CoverChoice::Custom)
                : cover == QLatin1String("hidden")        ? std::optional(CoverChoice::Hidden)
                                                          : std::nullopt;
            item.emoji = emoji ? std::optional<QString>(QString::fromUtf8("🔥")) : std::nullopt;
        });

        QString shown = outline(FolderMenu::entries(*s.f.model, s.folder));
        shown.replace(QLatin1String("theme:") + s.home.id.toString(QUuid::WithoutBraces), QLatin1String("theme:HOME"));
        shown.replace(QLatin1String("theme:") + s.work.id.toString(QUuid::WithoutBraces), QLatin1String("theme:WORK"));
        // Each emoji becomes the letter E, so this comparison covers how many there are and where
        // they stand; textsAndSymbols looks at the characters themselves.
        for (const QString& e : FolderMenu::emoji())
            shown.replace(QLatin1String("emoji:") + e, QLatin1String("emoji:E"));
        QCOMPARE(shown, expected);
    }

    // The texts and symbols: the themes in their order with a check on the folder's own, a
    // symbol the program does not know drawn as a folder, and the fifteen emoji.
    void textsAndSymbols()
    {
        MenuScene s;
        // The list is kept in a variable because the pointers from find() lead into it.
        const QList<Entry> entries = FolderMenu::entries(*s.f.model, s.folder);
        // The alternate app's name is set apart from the sentence's direction.
        QCOMPARE(s.f.settings->terminalBundleID(), QStringLiteral("standin-terminal.desktop"));
        // The two escapes are invisible Unicode characters, first strong isolate and pop
        // directional isolate. They are part of the text, so a comparison without them fails.
        QCOMPARE(find(entries, QStringLiteral("alternate"))->text, QStringLiteral("Open in \u2068Stand-in Terminal\u2069"));
        QCOMPARE(find(entries, QStringLiteral("reveal"))->text, QStringLiteral("Show in Enclosing Folder"));
        const Entry* theme = find(entries, QStringLiteral("theme"));
        QCOMPARE(theme->children.at(0).text, QStringLiteral("Home"));
        QCOMPARE(theme->children.at(0).symbol, QStringLiteral("folder.fill"));
        QCOMPARE(theme->children.at(1).text, QStringLiteral("Work"));
        // The check takes the place of the theme's own "briefcase.fill" rather than standing next
        // to it.
        QCOMPARE(theme->children.at(1).symbol, QStringLiteral("checkmark"));
        QCOMPARE(theme->children.last().text, QStringLiteral("New Theme…"));
        const Entry* remove = find(entries, QStringLiteral("remove"));
        QCOMPARE(remove->text, QStringLiteral("Remove from Cubbyhold"));
        QVERIFY(remove->destructive);

        const QStringList emoji = FolderMenu::emoji();
        QCOMPARE(emoji.size(), 15);
        // The second character is variation selector 16, which asks for the coloured form of a
        // sign that also exists as plain text. It belongs to the string, so it is part of the
        // entry's key as well.
        QCOMPARE(emoji.first(), QString::fromUtf8("\u2B50\uFE0F"));
        QCOMPARE(emoji.at(10), QString::fromUtf8("\u2708\uFE0F"));
        QCOMPARE(emoji.last(), QString::fromUtf8("\u2764\uFE0F"));
        QCOMPARE(emoji.at(1), QString::fromUtf8("🔥"));
    }

    // Where the alternate app is not installed, "Open in …" would open the folder as "Open"
    // does: the menu leaves it out.
    void theAlternateAppOnlyWhereInstalled_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("offered");
        QTest::newRow("installed") << "standin-terminal.desktop" << true;
        QTest::newRow("not installed") << "no-such-terminal.desktop" << false;
        QTest::newRow("a known terminal, not installed") << "org.gnome.Terminal.desktop" << false;
    }
    void theAlternateAppOnlyWhereInstalled()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, offered);
        MenuScene s;
        s.f.settings->setTerminalBundleID(chosen);
        const QString shown = outline(FolderMenu::entries(*s.f.model, s.folder));
        // Comparing the start of the outline checks both that the entry is there and that it sits
        // between reveal and the first separator.
        QVERIFY2(shown.startsWith(offered ? "open reveal alternate - rename" : "open reveal - rename"),
            qPrintable(shown));
        MenuTile tile(s.f.model.get(), s.folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        // The first point is in the tile's coordinates, the second in the screen's.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), QPoint(130, 230));
        QCoreApplication::sendEvent(&tile, &event);
        QVERIFY(tile.shown);
        // With the alternate app the third action is "Open in …"; without it the separator moves
        // up from index 3 to index 2.
        QCOMPARE(tile.shown->actions().at(2)->isSeparator(), !offered);
    }

    // What the entries do, on the library and the model.
    void actions()
    {
        MenuScene s;
        // Builds the entries afresh for every key, since which ones exist depends on the folder:
        // restore needs an alias, noEmoji an emoji.
        auto run = [&](const QString& key) {
            const QList<Entry> entries = FolderMenu::entries(*s.f.model, s.folder);
            const Entry* entry = find(entries, key);
            // On failure this macro returns from the lambda alone, so the test is marked as failed
            // but goes on with the next key.
            QVERIFY2(entry, qPrintable(key));
            entry->run();
            // After the removal the store has no such folder; value_or then keeps the last copy,
            // whose id the final check still needs.
            s.folder = s.f.store->folder(s.folder.id).value_or(s.folder);
        };
        run(QStringLiteral("rename"));
        QCOMPARE(s.f.model->renamingFolderID(), std::optional<QUuid>(s.folder.id));

        // The emoji has to be set first, because noEmoji is listed only while there is one.
        run(QStringLiteral("emoji:") + FolderMenu::emoji().at(4));
        QCOMPARE(s.folder.emoji, std::optional<QString>(FolderMenu::emoji().at(4)));
        run(QStringLiteral("noEmoji"));
        QCOMPARE(s.folder.emoji, std::nullopt);

        s.change([](FolderItem& item) { item.alias = QStringLiteral("Code"); });
        // Read after the alias was set, so that edit cannot be mistaken for an effect of restore.
        const qint64 version = s.f.store->arrangementVersion();
        run(QStringLiteral("restore"));
        QCOMPARE(s.folder.alias, std::nullopt);
        // A name is the folder's own: an undoable sort stays undoable.
        QCOMPARE(s.f.store->arrangementVersion(), version);

        run(QStringLiteral("noCover"));
        QCOMPARE(s.folder.cover, std::optional(CoverChoice::Hidden));
        // This entry exists now because the step before hid the cover; with an automatic cover it
        // would be left out.
        run(QStringLiteral("automaticCover"));
        QCOMPARE(s.folder.cover, std::nullopt);

        run(QStringLiteral("theme:") + s.home.id.toString(QUuid::WithoutBraces));
        QCOMPARE(s.folder.themeID, std::optional<QUuid>(s.home.id));
        // A theme picked by hand is also locked, besides being stored on the folder.
        QVERIFY(s.folder.isThemeLockedByUser);

        run(QStringLiteral("newTheme"));
        // Two themes came with the scene, so three means exactly one was added. The next check
        // wants the theme being edited to be the one the folder now has.
        QCOMPARE(s.f.store->themes().size(), 3);
        QCOMPARE(s.f.model->editingThemeID(), s.folder.themeID);
        // Counted since the scene was made, so the entries run earlier may not have added this
        // pattern either.
        QCOMPARE(s.f.feedback->haptics.count(Feedback::HapticPattern::generic), 1);

        run(QStringLiteral("alternate"));
        run(QStringLiteral("reveal"));
        QCOMPARE(s.f.workspace->calls.last().kind, RecordingWorkspace::Call::Kind::reveal);

        run(QStringLiteral("remove"));
        QCOMPARE(s.f.store->folder(s.folder.id), std::nullopt);
    }

    // Entries of a menu opened before the folder was removed change nothing afterwards.
    void aRemovedFolderIsLeftAlone()
    {
        MenuScene s;
        // Built while the folder still exists; the entries keep working as objects after it is
        // gone, like a menu left open.
        const QList<Entry> entries = FolderMenu::entries(*s.f.model, s.folder);
        s.f.store->removeFolder(s.folder.id);
        // Taken after the removal, so the comparison at the end catches an entry that brings the
        // folder back as well as one that alters another.
        const QList<FolderItem> before = s.f.store->folders();
        for (const QString& key : { QStringLiteral("restore"), QStringLiteral("noEmoji"), QStringLiteral("noCover"),
                 QStringLiteral("emoji:") + FolderMenu::emoji().first(), QStringLiteral("remove") }) {
            // Keys the menu does not list for this folder give null and are skipped.
            if (const Entry* entry = find(entries, key))
                entry->run();
        }
        QCOMPARE(s.f.store->folders(), before);
    }

    // A right click on the tile shows the menu of those entries, in their order; the removal
    // in red.
    void theTileShowsTheMenu()
    {
        MenuScene s;
        MenuTile tile(s.f.model.get(), s.folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        // The spy has to be connected before the event is sent, or it would miss the signal.
        QSignalSpy requested(&tile, &FolderTileView::contextMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), QPoint(130, 230));
        QCoreApplication::sendEvent(&tile, &event);
        QVERIFY(tile.shown);
        QCOMPARE(tile.at, QPoint(130, 230));
        QCOMPARE(requested.count(), 1);

        QStringList texts;
        for (QAction* action : tile.shown->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The third text is filled in from the menu itself, because it holds the app's name and
        // the invisible isolates; its beginning is checked separately below.
        QCOMPARE(texts,
            QStringList({ "Open", "Show in Enclosing Folder", tile.shown->actions().at(2)->text(), "-", "Rename…",
                "Theme", "Cover", "Emoji", "-", "Remove from Cubbyhold" }));
        QVERIFY(texts.at(2).startsWith(QStringLiteral("Open in ")));

        QMenu* themes = tile.shown->actions().at(5)->menu();
        QVERIFY(themes);
        // Home, Work, the separator and "New Theme…" make four; index 1 is Work, whose check mark
        // must come with an icon.
        QCOMPARE(themes->actions().size(), 4);
        QVERIFY(!themes->actions().at(1)->icon().isNull());

        // The cast is not checked at run time, so it relies on the tile building its menu as a
        // DestructiveAwareMenu.
        auto* menu = static_cast<DestructiveAwareMenu*>(tile.shown.get());
        // initStyleOption is protected. A derived struct may name it through its own type and then
        // call it on a menu that is no Probe, which gives the very colours the menu hands to the
        // style when painting.
        struct Probe : DestructiveAwareMenu {
            static QColor textOf(const DestructiveAwareMenu* m, const QAction* action)
            {
                QStyleOptionMenuItem option;
                (m->*(&Probe::initStyleOption))(&option, action);
                return option.palette.color(QPalette::Text);
            }
        };
        const QColor removeText = Probe::textOf(menu, menu->actions().last());
        const QColor openText = Probe::textOf(menu, menu->actions().first());
        QVERIFY(removeText != openText);
        // A range instead of one exact colour: clearly red, whatever shade is used.
        QVERIFY(removeText.red() > 200 && removeText.green() < 100);

        // The menu's actions run on the model.
        menu->actions().at(4)->trigger();
        // Index 4 is "Rename…", after three actions and a separator.
        QCOMPARE(s.f.model->renamingFolderID(), std::optional<QUuid>(s.folder.id));
    }
};

// The class with Q_OBJECT is defined in this source file, so the code moc makes for it has to be
// included here, below the class.
QTEST_MAIN(TestFolderMenu)
#include "tst_FolderMenu.moc"
