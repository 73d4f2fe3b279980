// The drop rules of the tiles, the cards and the panel, without a display: the model's
// DropController told where a drag is and what it carries, on the real library, with real
// folders and files in a temporary folder.

#include "model/DragSupport.h"
#include "support/ModelFixture.h"
#include "support/TestFiles.h"

#include <QMimeData>
#include <QTest>

using Haptic = Feedback::HapticPattern;

namespace {

enum class Drag { filesFromOutside, folderFromOutside, text, remoteURL, keptFolder, foundFolder, themeCard, inboxCard };
enum class Place { tile, inboxTile, ownTile, missingTile, card, ownCard, inboxCard, panel, columnEnd };

// Two themes, "Work" in the first column and "Home" in the second, with a folder each; a
// folder in the inbox; a folder and a file outside the library.
struct RulesScene {
    ModelFixture f;
    Theme work;
    Theme home;
    FolderItem projects; // in "Work"
    FolderItem recipes; // in "Home"
    FolderItem downloads; // no theme
    QString outsideFolder;
    QString outsideFile;

    RulesScene()
    {
        work = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false, 0);
        home = f.store->addTheme(QStringLiteral("Home"), QStringLiteral("house.fill"), ThemeTint::Green, false, 1);
        projects = f.keep(QStringLiteral("Projects"), work.id);
        recipes = f.keep(QStringLiteral("Recipes"), home.id);
        downloads = f.keep(QStringLiteral("Downloads"));
        outsideFolder = f.makeFolder(QStringLiteral("Outside/Holiday"));
        outsideFile = f.foldersRoot() + QStringLiteral("/Outside/note.txt");
        writeFile(outsideFile, "note");
    }

    DropController& drops() { return f.model->dropController(); }

    // Starts the drag as its source would and gives what it carries.
    DragReading start(Drag drag)
    {
        std::unique_ptr<QMimeData> data = std::make_unique<QMimeData>();
        switch (drag) {
        case Drag::filesFromOutside: data->setUrls({ QUrl::fromLocalFile(outsideFile) }); break;
        case Drag::folderFromOutside: data->setUrls({ QUrl::fromLocalFile(outsideFolder) }); break;
        case Drag::text: data->setText(QStringLiteral("Hello")); break;
        case Drag::remoteURL: data->setUrls({ QUrl(QStringLiteral("https://example.org/Holiday/")) }); break;
        case Drag::keptFolder:
            drops().startFolderDrag(recipes.id);
            data.reset(DragSupport::folderPayload(recipes));
            break;
        case Drag::foundFolder:
            drops().startFoundFolderDrag(QUrl::fromLocalFile(outsideFolder));
            data.reset(DragSupport::filePayload(outsideFolder));
            break;
        case Drag::themeCard:
            drops().startThemeDrag(home.id);
            data.reset(DragSupport::themePayload(home));
            break;
        case Drag::inboxCard:
            drops().startThemeDrag(Theme::inboxID());
            data.reset(DragSupport::themePayload(Theme::inbox()));
            break;
        }
        return DragReading::of(data.get());
    }

    DropPlace place(Place place)
    {
        switch (place) {
        case Place::tile: return DropPlace::tile(projects);
        case Place::inboxTile: return DropPlace::tile(downloads);
        case Place::ownTile: return DropPlace::tile(recipes);
        case Place::missingTile:
            f.store->setMissingFolderIDs({ projects.id });
            return DropPlace::tile(projects);
        case Place::card: return DropPlace::card(work.id);
        case Place::ownCard: return DropPlace::card(home.id);
        case Place::inboxCard: return DropPlace::card(Theme::inboxID());
        case Place::panel: return DropPlace::panel(std::nullopt);
        case Place::columnEnd: return DropPlace::panel(0);
        }
        return DropPlace::panel(std::nullopt);
    }

    QStringList themeOrder() const
    {
        QStringList names;
        for (const Theme& theme : f.store->sortedThemes())
            names.append(theme.name + QLatin1Char('@') + QString::number(theme.column.value_or(-1)));
        return names;
    }
};

QString lookName(const DropLook& look)
{
    if (look.tile)
        return *look.tile == TileDropKind::files ? QStringLiteral("files") : QStringLiteral("reorder");
    if (look.card)
        return *look.card == CardDropKind::card ? QStringLiteral("card") : QStringLiteral("folders");
    return look.panelTargeted ? QStringLiteral("panel") : QStringLiteral("none");
}

} // namespace

class TestDropRules : public QObject {
    Q_OBJECT

private slots:
    // Every kind of drag over every kind of place: whether it may land, what the place shows
    // and the operation the drag shows with no key held.
    void whatADragDoesWhere_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QString>("look");
        // Only where it is accepted.
        QTest::addColumn<int>("operation");

        const int move = Qt::MoveAction, copy = Qt::CopyAction, ignore = Qt::IgnoreAction, none = -1;
        auto row = [](const char* name, Drag drag, Place place, bool accepts, const char* look, int operation) {
            QTest::newRow(name) << int(drag) << int(place) << accepts << QString::fromLatin1(look) << operation;
        };
        row("files from outside, a tile", Drag::filesFromOutside, Place::tile, true, "files", move);
        row("files from outside, a missing folder's tile", Drag::filesFromOutside, Place::missingTile, false, "none",
            none);
        row("files from outside, a card", Drag::filesFromOutside, Place::card, false, "none", none);
        row("files from outside, the panel", Drag::filesFromOutside, Place::panel, false, "none", none);
        row("a folder from outside, a tile", Drag::folderFromOutside, Place::tile, true, "files", move);
        row("a folder from outside, a card", Drag::folderFromOutside, Place::card, true, "folders", copy);
        row("a folder from outside, the inbox card", Drag::folderFromOutside, Place::inboxCard, true, "folders", copy);
        row("a folder from outside, the panel", Drag::folderFromOutside, Place::panel, true, "panel", copy);
        row("a folder from outside, a column's end", Drag::folderFromOutside, Place::columnEnd, true, "panel", copy);
        row("text, a tile", Drag::text, Place::tile, false, "none", none);
        row("text, a card", Drag::text, Place::card, false, "none", none);
        row("text, the panel", Drag::text, Place::panel, false, "none", none);
        row("a web address, a tile", Drag::remoteURL, Place::tile, false, "none", none);
        row("a web address, a card", Drag::remoteURL, Place::card, false, "none", none);
        row("a web address, the panel", Drag::remoteURL, Place::panel, false, "none", none);
        row("a kept folder, another tile", Drag::keptFolder, Place::tile, true, "reorder", move);
        row("a kept folder, its own tile", Drag::keptFolder, Place::ownTile, false, "none", none);
        row("a kept folder, a missing folder's tile", Drag::keptFolder, Place::missingTile, true, "reorder", move);
        row("a kept folder, a card", Drag::keptFolder, Place::card, true, "folders", copy);
        row("a kept folder, the panel", Drag::keptFolder, Place::panel, true, "none", ignore);
        row("a kept folder, a column's end", Drag::keptFolder, Place::columnEnd, true, "none", move);
        row("a found folder, a tile", Drag::foundFolder, Place::tile, true, "files", move);
        row("a found folder, a missing folder's tile", Drag::foundFolder, Place::missingTile, true, "none", move);
        row("a found folder, a card", Drag::foundFolder, Place::card, true, "folders", copy);
        row("a found folder, the panel", Drag::foundFolder, Place::panel, true, "panel", copy);
        row("a theme card, a themed folder's tile", Drag::themeCard, Place::tile, true, "none", move);
        row("a theme card, an inbox folder's tile", Drag::themeCard, Place::inboxTile, false, "none", none);
        row("a theme card, another card", Drag::themeCard, Place::card, true, "card", copy);
        row("a theme card, its own card", Drag::themeCard, Place::ownCard, false, "none", none);
        row("a theme card, the inbox card", Drag::themeCard, Place::inboxCard, false, "none", none);
        row("a theme card, the panel", Drag::themeCard, Place::panel, true, "none", ignore);
        row("a theme card, a column's end", Drag::themeCard, Place::columnEnd, true, "none", move);
    }
    void whatADragDoesWhere()
    {
        QFETCH(int, drag);
        QFETCH(int, place);
        QFETCH(bool, accepts);
        QFETCH(QString, look);
        QFETCH(int, operation);
        RulesScene s;
        const DragReading reading = s.start(Drag(drag));
        const DropPlace at = s.place(Place(place));
        QCOMPARE(s.drops().accepts(at, reading), accepts);
        QCOMPARE(s.drops().dragEntered(at, reading), accepts);
        QCOMPARE(lookName(s.drops().look(at, reading)), look);
        if (accepts)
            QCOMPARE(s.drops().operation(at, reading, Qt::NoModifier), Qt::DropAction(operation));
        // Folders from outside light the panel up; nothing else does.
        QCOMPARE(s.f.model->drag().isReceivingFolders(), accepts && look == QLatin1String("panel"));
        // The column's end under an accepted drag is noted.
        QCOMPARE(s.f.model->drag().columnDropTarget(),
            accepts && Place(place) == Place::columnEnd ? std::optional<qint64>(0) : std::nullopt);
    }

    // Over a tile, files show the copy while Alt is held; a reorder stays a move.
    void theKeysChooseTheOperationOverATile()
    {
        RulesScene s;
        const DragReading files = s.start(Drag::filesFromOutside);
        const DropPlace tile = s.place(Place::tile);
        QCOMPARE(s.drops().operation(tile, files, Qt::AltModifier), Qt::CopyAction);
        QCOMPARE(s.drops().operation(tile, files, Qt::ControlModifier), Qt::MoveAction);
        const DragReading folder = s.start(Drag::keptFolder);
        QCOMPARE(s.drops().operation(tile, folder, Qt::AltModifier), Qt::MoveAction);
    }

    // Nothing lands on the panel while a theme is open in the editor; a drag out of the spread
    // lands on no column's end.
    void thePanelRefusesWhileEditingAndSpreadDragsTargetNoColumn()
    {
        RulesScene s;
        const DragReading reading = s.start(Drag::folderFromOutside);
        s.f.model->setEditingThemeID(s.work.id);
        QVERIFY(!s.drops().accepts(s.place(Place::columnEnd), reading));
        s.f.model->setEditingThemeID(std::nullopt);
        s.f.model->spreading().setIsDraggingFromSpread(true);
        QVERIFY(s.drops().dragEntered(s.place(Place::columnEnd), reading));
        QCOMPARE(s.f.model->drag().columnDropTarget(), std::nullopt);
        // Nor does it light the panel up: it comes from the panel itself.
        QVERIFY(!s.f.model->drag().isReceivingFolders());
    }

    // A theme card let go moves once the drop event is over: before the card or the folder's
    // theme it was let go on, or to the end of a column. It moves only while its name is the
    // text it carries and its target exists; the inbox stays last of all. A move ends the
    // theme's drag record and gives a tap (but on a tile); otherwise the drag's end clears it.
    void aThemeCardLetGo_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("carried");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("recordCleared");
        QTest::addColumn<bool>("tapped");

        const QStringList unchanged { "Work@0", "Home@1" };
        const QStringList homeFirst { "Home@0", "Work@0" };
        auto row = [](const char* name, Drag drag, Place place, const char* carried, bool taken,
                       const QStringList& order, bool cleared, bool tapped) {
            QTest::newRow(name) << int(drag) << int(place) << QString::fromUtf8(carried) << taken << order << cleared
                                << tapped;
        };
        row("on another card", Drag::themeCard, Place::card, "Home", true, homeFirst, true, true);
        row("on a folder's tile", Drag::themeCard, Place::tile, "Home", true, homeFirst, true, false);
        row("at a column's end", Drag::themeCard, Place::columnEnd, "Home", true, { "Work@0", "Home@0" }, true, true);
        row("on the panel away from a column's end", Drag::themeCard, Place::panel, "Home", false, unchanged, false,
            false);
        row("renamed meanwhile", Drag::themeCard, Place::card, "Old name", true, unchanged, false, false);
        row("without its name", Drag::themeCard, Place::card, "", true, unchanged, false, false);
        // The library never moves the inbox: the drop is taken and ends as a move would.
        row("the inbox card on another card", Drag::inboxCard, Place::card, "To sort", true, unchanged, true, true);
    }
    void aThemeCardLetGo()
    {
        QFETCH(int, drag);
        QFETCH(int, place);
        QFETCH(QString, carried);
        QFETCH(bool, taken);
        QFETCH(QStringList, order);
        QFETCH(bool, recordCleared);
        QFETCH(bool, tapped);
        RulesScene s;
        DragReading reading = s.start(Drag(drag));
        reading.text = carried.isEmpty() ? std::nullopt : std::optional(carried);
        const DropPlace at = s.place(Place(place));
        QCOMPARE(s.drops().drop(at, reading), taken);
        // Nothing changes during the drop event itself.
        QCOMPARE(s.themeOrder(), QStringList({ "Work@0", "Home@1" }));
        QCoreApplication::processEvents();
        QCOMPARE(s.themeOrder(), order);
        QCOMPARE(!s.f.model->drag().draggingThemeID().has_value(), recordCleared);
        QCOMPARE(s.f.feedback->haptics.contains(Haptic::generic), tapped);
    }

    // A theme card let go on a folder whose theme is gone, or whose theme a card let go on was
    // deleted meanwhile, moves nothing.
    void aThemeCardOnAThemeThatIsGoneMovesNothing_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("a folder's tile") << int(Place::tile);
        QTest::newRow("a card") << int(Place::card);
    }
    void aThemeCardOnAThemeThatIsGoneMovesNothing()
    {
        QFETCH(int, place);
        RulesScene s;
        const DragReading reading = s.start(Drag::themeCard);
        const DropPlace at = s.place(Place(place));
        QVERIFY(s.drops().drop(at, reading));
        s.f.store->deleteTheme(s.work.id);
        const qint64 version = s.f.store->arrangementVersion();
        QCoreApplication::processEvents();
        QCOMPARE(s.f.store->arrangementVersion(), version);
        QVERIFY(s.f.model->drag().draggingThemeID().has_value());
    }

    // Folders let go: a kept folder goes before the tile's folder, into the card's theme, or
    // into a new theme at a column's end (refused away from one); folders from outside join
    // the card's theme (none on the inbox card), the inbox from the panel, or a new theme at a
    // column's end. Every such drop ends the folder's drag record.
    void foldersLetGo_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("taken");
        // The theme the dragged folder is in afterwards: a name, "" for the inbox, "new" for a
        // theme made for it, "-" when it is not kept.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("tapped");
        QTest::newRow("a kept folder on another tile") << int(Drag::keptFolder) << int(Place::tile) << true << "Work"
                                                      << true;
        QTest::newRow("a kept folder on a card") << int(Drag::keptFolder) << int(Place::card) << true << "Work" << true;
        QTest::newRow("a kept folder at a column's end")
            << int(Drag::keptFolder) << int(Place::columnEnd) << true << "new" << true;
        QTest::newRow("a kept folder on the panel") << int(Drag::keptFolder) << int(Place::panel) << false << "Home"
                                                    << false;
        QTest::newRow("a folder from outside on a card")
            << int(Drag::folderFromOutside) << int(Place::card) << true << "Work" << false;
        QTest::newRow("a folder from outside on the inbox card")
            << int(Drag::folderFromOutside) << int(Place::inboxCard) << true << "" << false;
        QTest::newRow("a folder from outside on the panel")
            << int(Drag::folderFromOutside) << int(Place::panel) << true << "" << false;
        QTest::newRow("a folder from outside at a column's end")
            << int(Drag::folderFromOutside) << int(Place::columnEnd) << true << "new" << false;
        QTest::newRow("a found folder on a tile") << int(Drag::foundFolder) << int(Place::tile) << true << "Work"
                                                  << false;
    }
    void foldersLetGo()
    {
        QFETCH(int, drag);
        QFETCH(int, place);
        QFETCH(bool, taken);
        QFETCH(QString, theme);
        QFETCH(bool, tapped);
        RulesScene s;
        const DragReading reading = s.start(Drag(drag));
        QCOMPARE(s.drops().drop(s.place(Place(place)), reading), taken);
        QCoreApplication::processEvents();
        const QString path = Drag(drag) == Drag::keptFolder ? s.recipes.path : s.outsideFolder;
        const std::optional<FolderItem> folder = s.f.store->folder(path);
        QString landed = QStringLiteral("-");
        if (folder) {
            const std::optional<Theme> in = s.f.store->theme(folder->themeID);
            landed = !in || in->isInbox() ? QString() : in->name;
            if (in && in->id != s.work.id && in->id != s.home.id) {
                landed = QStringLiteral("new");
                // A theme made for it opens in the editor, at the column's end it was let go on.
                QCOMPARE(s.f.model->editingThemeID(), std::optional(in->id));
                QCOMPARE(in->column, std::optional<qint64>(0));
            }
        }
        QCOMPARE(landed, theme);
        QCOMPARE(s.f.feedback->haptics.contains(Haptic::generic), tapped);
        if (taken) {
            QCOMPARE(s.f.model->drag().draggingFolderID(), std::nullopt);
            QCOMPARE(s.f.model->drag().draggingDiskURL(), std::nullopt);
        }
        // Nothing went into a folder on disk.
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(!QFileInfo::exists(s.projects.path + QLatin1Char('/') + QFileInfo(path).fileName()));
    }
};

QTEST_MAIN(TestDropRules)
#include "tst_DropRules.moc"
