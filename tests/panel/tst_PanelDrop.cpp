// The panel's drops through PanelDropDelegate, with real drag data: theme cards and folder tiles
// let go at a column's end or elsewhere, folders and files from other programs, drags from the
// spread, a folder found on disk, and the theme editor open.
#include "model/DragSupport.h"
#include "support/ModelFixture.h"
#include "model/DropTarget.h"
#include "panel/ColumnEndZones.h"
#include "panel/PanelDropDelegate.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <memory>

namespace {

// Column 1's end is at (300, 400, 200, 100); the scroll view covers (0, 0, 800, 600).
const QPointF overColumnEnd(350, 450);
// Inside the viewport but in neither zone: column 0's zone starts at y 500 and column 1's at (300,
// 400).
const QPointF elsewhere(100, 100);

// A model with two themes and two column ends, and a delegate wired to both, so that a test can
// play a drag step by step. Tests either call the delegate themselves, and then settle() before
// looking at the store, or use drag(), which does the whole sequence.
struct DropFixture : ModelFixture {
    // Declared before the delegate, which keeps working with its address: members are destroyed in
    // reverse order, so the zones outlive the delegate.
    ColumnEndZones columnEnds;
    PanelDropDelegate delegate { model.get(), &columnEnds };
    // The values reported through targetedChanged, oldest first, so a test sees repeated reports
    // as well as the final state.
    QList<bool> targeted;
    // Both themes as they were when added. After a drop the tests ask the store again by ID, since
    // these do not follow its changes.
    Theme work;
    Theme home;

    DropFixture()
    {
        store->setHasCompletedOnboarding(true);
        // More columns than zones, so both zones count at first. A zone whose column index is not
        // below this number is ignored, which aColumnEndOutOfSightIsNoTarget brings about by
        // lowering it to 1.
        store->setColumnCount(3);
        // Work starts in column 0, so that a drop at column 1's end shows as a change and a
        // refused one as none.
        work = store->addTheme(QStringLiteral("Work"), QStringLiteral("folder.fill"), ThemeTint::Blue, false, 0);
        home = store->addTheme(QStringLiteral("Home"), QStringLiteral("folder.fill"), ThemeTint::Green, false, 0);
        columnEnds.setViewport(QRectF(0, 0, 800, 600));
        // The key only tells zones apart. A fresh one for each call adds a zone instead of
        // replacing the one before.
        columnEnds.setZone(QUuid::createUuid(), { 1, QRectF(300, 400, 200, 100) });
        columnEnds.setZone(QUuid::createUuid(), { 0, QRectF(0, 500, 200, 100) });
        // The lambda holds this fixture's address, so a DropFixture must stay where it was built
        // and not be copied or moved.
        delegate.targetedChanged = [this](bool on) { targeted.append(on); };
    }

    // Writes a one-byte file and returns its path. The QFile closes when it goes out of scope, so
    // the file is complete before a drag reads it.
    QString makeFile(const QString& name)
    {
        const QString path = foldersRoot() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }

    // Drag data as a file manager would offer it: local file URLs in the order given, which
    // foldersFromOutsideJoinTheInbox relies on. The caller owns the data and keeps it alive
    // through the drag.
    static std::unique_ptr<QMimeData> urls(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& path : paths)
            list.append(QUrl::fromLocalFile(path));
        data->setUrls(list);
        return data;
    }
    // Drag data with text and no URLs, the shape of a theme card's name as well as of a text drag
    // from another program.
    static std::unique_ptr<QMimeData> text(const QString& text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    }

    // Reads the data anew on each call, so a change on disk between two steps would show here.
    // DropTarget instead keeps one reading per drag, as aDragIsReadOnceWhenItEnters checks.
    static DropInfo info(const QMimeData* data, const QPointF& at)
    {
        return DropInfo { DragReading::of(data), at, Qt::NoModifier };
    }
    // What the drops did to the library, once their events are over.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // Enter, move to `at`, let go: whether the drop was taken.
    bool drag(const QMimeData* data, const QPointF& at)
    {
        // The drag enters away from both column ends, so a column found later comes from the move
        // or the drop and not from the entry.
        delegate.entered(info(data, elsewhere));
        delegate.updated(info(data, at));
        // The answer comes at once, but the library may change only in calls queued by the drop.
        // settle() delivers those, so the store must be looked at after it.
        const bool taken = delegate.dropped(info(data, at));
        settle();
        return taken;
    }
};

} // namespace

// Each test of a drop builds its own DropFixture, because a test may leave a drag recorded or a
// theme open for editing, and either would change what the next drop does.
class TestPanelDrop : public QObject {
    Q_OBJECT

private slots:
    // ---- Which column's end is under a point ----

    void columnUnderAPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("in the first zone") << QPointF(10, 410) << 0;
        QTest::newRow("in the second zone") << QPointF(250, 410) << 1;
        // The point is inside the zone of column 2, but with a count of 2 only columns 0 and 1
        // exist.
        QTest::newRow("zone of a column that is gone") << QPointF(490, 410) << -1;
        // The fourth zone covers y 600 to 640 and so holds this point, but the viewport ends at
        // 600.
        QTest::newRow("over a zone scrolled out of sight") << QPointF(10, 610) << -1;
        QTest::newRow("between zones") << QPointF(150, 410) << -1;
        // A zone runs from its left edge up to but not including its right one: for x from 0 with
        // width 100, 0 is in and 100 is out. QRectF::contains counts both edges, so it would fail
        // the next row.
        QTest::newRow("left edge counts") << QPointF(0, 400) << 0;
        QTest::newRow("right edge does not") << QPointF(100, 410) << -1;
    }
    void columnUnderAPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        ColumnEndZones zones;
        zones.setViewport(QRectF(0, 0, 720, 600));
        zones.setZone(QUuid::createUuid(), { 0, QRectF(0, 400, 100, 40) });
        zones.setZone(QUuid::createUuid(), { 1, QRectF(240, 400, 100, 40) });
        zones.setZone(QUuid::createUuid(), { 2, QRectF(480, 400, 100, 40) });
        // A second zone for column 0 under another key: one column may have several zones at the
        // same time, and each is tested by itself.
        zones.setZone(QUuid::createUuid(), { 0, QRectF(0, 600, 100, 40) });
        // Two columns: the third's zone lingers until its view goes.
        const std::optional<qint64> column = zones.column(point, 2);
        // No column becomes -1, which no real column index can be.
        QCOMPARE(column.value_or(-1), expected);
    }

    // ---- The drops ----

    void whichDragsAreThePanelsOwn_data()
    {
        QTest::addColumn<bool>("themeDragged");
        QTest::addColumn<bool>("folderDragged");
        QTest::addColumn<bool>("offersFile");
        QTest::addColumn<bool>("internal");
        // A drag is the panel's own only when a record and the matching kind of data come
        // together: a theme with text, a folder with its URL. A record alone may be left over from
        // an earlier drag, and data alone may come from another program.
        QTest::newRow("theme card, its name") << true << false << false << true;
        QTest::newRow("theme recorded, files dropped") << true << false << true << false;
        QTest::newRow("folder tile, its URL") << false << true << true << true;
        QTest::newRow("folder recorded, text dropped") << false << true << false << false;
        QTest::newRow("nothing recorded, files") << false << false << true << false;
        QTest::newRow("nothing recorded, text") << false << false << false << false;
    }
    void whichDragsAreThePanelsOwn()
    {
        QFETCH(bool, themeDragged);
        QFETCH(bool, folderDragged);
        QFETCH(bool, offersFile);
        QFETCH(bool, internal);
        DropFixture f;
        // Kept in every row, also where no folder is dragged, so that the file rows offer a folder
        // the library already knows. Even then it is not an internal drag without a record.
        const FolderItem kept = f.keep(QStringLiteral("Plans"), f.work.id);
        if (themeDragged)
            f.model->dropController().startThemeDrag(f.work.id);
        if (folderDragged)
            f.model->dropController().startFolderDrag(kept.id);
        const auto data = offersFile ? DropFixture::urls({ kept.path }) : DropFixture::text(f.work.name);
        QCOMPARE(f.model->dropController().isInternalDrag(DragReading::of(data.get())), internal);
    }

    void whatThePanelTakes_data()
    {
        QTest::addColumn<QString>("drag");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("valid");
        QTest::newRow("folders from outside") << "folders" << false << true;
        // One folder among the dropped items is enough; the file beside it does not spoil the
        // drag.
        QTest::newRow("a folder and a file") << "mixed" << false << true;
        QTest::newRow("only files") << "files" << false << false;
        QTest::newRow("text from another program") << "text" << false << false;
        QTest::newRow("a URL that is no file") << "web" << false << false;
        // Taken here although the point is at no column's end: validate() does not ask where a
        // card is. The refusal for a bad place comes later, from the drop.
        QTest::newRow("our theme card") << "card" << false << true;
        // An open theme editor shuts out drags that are otherwise taken, from outside and from the
        // panel alike.
        QTest::newRow("folders while editing") << "folders" << true << false;
        QTest::newRow("our theme card while editing") << "card" << true << false;
    }
    void whatThePanelTakes()
    {
        QFETCH(QString, drag);
        QFETCH(bool, editing);
        QFETCH(bool, valid);
        DropFixture f;
        std::unique_ptr<QMimeData> data;
        if (drag == QLatin1String("folders"))
            data = DropFixture::urls({ f.makeFolder(QStringLiteral("A")), f.makeFolder(QStringLiteral("B")) });
        else if (drag == QLatin1String("mixed"))
            data = DropFixture::urls({ f.makeFile(QStringLiteral("note.txt")), f.makeFolder(QStringLiteral("A")) });
        else if (drag == QLatin1String("files"))
            data = DropFixture::urls({ f.makeFile(QStringLiteral("note.txt")) });
        else if (drag == QLatin1String("web")) {
            data = std::make_unique<QMimeData>();
            data->setUrls({ QUrl(QStringLiteral("https://example.com/folder/")) });
        } else if (drag == QLatin1String("card")) {
            // Without this record the card would be plain text, which the "text from another
            // program" row shows to be refused.
            f.model->dropController().startThemeDrag(f.work.id);
            // The payload comes as a bare pointer, and the unique_ptr takes it over.
            data.reset(DragSupport::themePayload(f.work));
        } else {
            data = DropFixture::text(QStringLiteral("hello"));
        }
        if (editing)
            f.model->setEditingThemeID(f.work.id);
        QCOMPARE(f.delegate.validate(DropFixture::info(data.get(), elsewhere)), valid);
    }

    void foldersFromOutsideLightUpThePanel()
    {
        DropFixture f;
        f.input->leftButtonDown = true;
        const auto data = DropFixture::urls({ f.makeFolder(QStringLiteral("A")) });
        f.delegate.entered(DropFixture::info(data.get(), elsewhere));
        QVERIFY(f.delegate.isTargeted());
        // Entering reports once, not once per check.
        QCOMPARE(f.targeted, QList<bool> { true });
        QVERIFY(f.model->drag().isReceivingFolders());
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
        // updated() does two things: it returns the action to offer and records the column under
        // the point, which the next line reads.
        QCOMPARE(f.delegate.updated(DropFixture::info(data.get(), overColumnEnd)), Qt::CopyAction);
        QCOMPARE(f.model->drag().columnDropTarget(), std::optional<qint64>(1));
        // Leaving clears both marks, the panel's and the column's, although the last move was over
        // a column's end.
        f.delegate.left();
        QVERIFY(!f.delegate.isTargeted());
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
    }

    void ownDragsDoNotLightUpThePanel()
    {
        DropFixture f;
        const FolderItem kept = f.keep(QStringLiteral("Plans"), f.work.id);
        // The record must exist before the drag enters, or the tile's URL would pass for a folder
        // from outside and light up the panel.
        f.model->dropController().startFolderDrag(kept.id);
        std::unique_ptr<QMimeData> data(DragSupport::folderPayload(kept));
        f.delegate.entered(DropFixture::info(data.get(), elsewhere));
        QVERIFY(!f.delegate.isTargeted());
        QVERIFY(!f.model->drag().isReceivingFolders());
        // Over a column's end it would land; anywhere else it is refused.
        QCOMPARE(f.delegate.updated(DropFixture::info(data.get(), overColumnEnd)), Qt::MoveAction);
        QCOMPARE(f.delegate.updated(DropFixture::info(data.get(), elsewhere)), Qt::IgnoreAction);
    }

    void aDragFromTheSpreadNeverTargetsAColumn()
    {
        DropFixture f;
        // The same data at the same point would otherwise target column 1. This flag alone turns
        // that off, while the panel as a whole still lights up.
        f.model->spreading().setIsDraggingFromSpread(true);
        const auto data = DropFixture::urls({ f.makeFolder(QStringLiteral("Inner")) });
        f.delegate.entered(DropFixture::info(data.get(), overColumnEnd));
        QVERIFY(f.delegate.isTargeted());
        QVERIFY(!f.model->drag().isReceivingFolders());
        QCOMPARE(f.delegate.updateDropTarget(overColumnEnd), std::nullopt);
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
        // Let go over the column's end, it joins the library without a theme.
        QVERIFY(f.delegate.dropped(DropFixture::info(data.get(), overColumnEnd)));
        DropFixture::settle();
        // Still only Work and Home. Without the flag, this drop would have made a third theme, as
        // foldersFromOutsideAtAColumnEndMakeANewTheme shows.
        QCOMPARE(f.store->themes().size(), 2);
        QCOMPARE(f.store->folders().size(), 1);
        QCOMPARE(f.store->folders().first().themeID, std::nullopt);
    }

    void aColumnEndOutOfSightIsNoTarget()
    {
        DropFixture f;
        // Scrolled away: the end lies outside the visible scroll view.
        f.columnEnds.setViewport(QRectF(0, 0, 800, 300));
        QCOMPARE(f.delegate.updateDropTarget(overColumnEnd), std::nullopt);
        // A zone of a column that no longer exists.
        f.columnEnds.setViewport(QRectF(0, 0, 800, 600));
        // Column 1's zone is still registered and in sight, so only the count rules it out. Column
        // 0's zone, at (0, 500, 200, 100), goes on working.
        f.store->setColumnCount(1);
        QCOMPARE(f.delegate.updateDropTarget(overColumnEnd), std::nullopt);
        QCOMPARE(f.delegate.updateDropTarget(QPointF(50, 550)), std::optional<qint64>(0));
    }

    void aThemeCardMovesToTheColumnItIsDroppedAt()
    {
        DropFixture f;
        // Starting the drag records the theme's ID. The payload has only its name, so the record
        // is what tells the drop which theme to move.
        f.model->dropController().startThemeDrag(f.work.id);
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(f.work));
        QVERIFY(f.drag(data.get(), overColumnEnd));
        QCOMPARE(f.store->theme(f.work.id)->column, std::optional<qint64>(1));
        QCOMPARE(f.store->themes(1).last().id, f.work.id);
        // A finished drop clears the record and the column mark, so that neither reaches the next
        // drag.
        QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt);
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
        QCOMPARE(f.feedback->haptics, QList<Feedback::HapticPattern> { Feedback::HapticPattern::generic });
    }

    void aThemeCardDroppedElsewhereIsRefused()
    {
        DropFixture f;
        f.model->dropController().startThemeDrag(f.work.id);
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(f.work));
        QVERIFY(!f.drag(data.get(), elsewhere));
        QCOMPARE(f.store->theme(f.work.id)->column, std::optional<qint64>(0));
        QVERIFY(f.feedback->haptics.isEmpty());
    }

    void aRenamedOrDeletedThemeStaysPut()
    {
        DropFixture f;
        f.model->dropController().startThemeDrag(f.work.id);
        // The card carries the name it had when the drag began.
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(f.work));
        // Renamed after the payload was made: the card says "Work" while the store says "Office",
        // so the names no longer match and the theme stays in column 0.
        f.store->renameTheme(f.work.id, QStringLiteral("Office"));
        // The drop is taken all the same. True means that the panel accepted the drop, not that
        // something moved.
        QVERIFY(f.drag(data.get(), overColumnEnd));
        QCOMPARE(f.store->theme(f.work.id)->column, std::optional<qint64>(0));

        f.model->dropController().startThemeDrag(f.home.id);
        std::unique_ptr<QMimeData> gone(DragSupport::themePayload(f.home));
        // The record now points to a theme that is gone. The drop must neither fail on it nor
        // bring it back, so only the renamed theme is left.
        f.store->deleteTheme(f.home.id);
        QVERIFY(f.drag(gone.get(), overColumnEnd));
        QCOMPARE(f.store->themes().size(), 1);
    }

    void aFolderTileAtAColumnEndBecomesANewTheme()
    {
        DropFixture f;
        const FolderItem kept = f.keep(QStringLiteral("Plans"), f.work.id);
        f.model->dropController().startFolderDrag(kept.id);
        std::unique_ptr<QMimeData> data(DragSupport::folderPayload(kept));
        QVERIFY(f.drag(data.get(), overColumnEnd));
        QCOMPARE(f.store->themes().size(), 3);
        const std::optional<QUuid> made = f.store->folder(kept.id)->themeID;
        // Tested for a value before it is dereferenced. The ID must also differ from Work's, since
        // the folder already had a theme before the drop.
        QVERIFY(made && *made != f.work.id);
        QCOMPARE(f.store->theme(made)->column, std::optional<qint64>(1));
        // The new theme opens for editing. From then on the panel refuses drags, so a second drop
        // in the same test would need the editor closed first.
        QCOMPARE(f.model->editingThemeID(), made);
        QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
    }

    void aFolderTileOnEmptySpaceIsRefused()
    {
        DropFixture f;
        const FolderItem kept = f.keep(QStringLiteral("Plans"), f.work.id);
        f.model->dropController().startFolderDrag(kept.id);
        std::unique_ptr<QMimeData> data(DragSupport::folderPayload(kept));
        // Unlike folders from outside, which join the library anywhere on the panel, a tile is
        // already in it, so a drop on empty space has nothing to do and leaves its theme as it
        // was.
        QVERIFY(!f.drag(data.get(), elsewhere));
        QCOMPARE(f.store->themes().size(), 2);
        QCOMPARE(f.store->folder(kept.id)->themeID, std::optional<QUuid>(f.work.id));
        QCOMPARE(f.model->editingThemeID(), std::nullopt);
    }

    void foldersFromOutsideJoinTheInbox()
    {
        DropFixture f;
        const QString a = f.makeFolder(QStringLiteral("Alpha"));
        const QString b = f.makeFolder(QStringLiteral("Beta"));
        const QString file = f.makeFile(QStringLiteral("note.txt"));
        // The file sits between the two folders, so the test also shows that leaving it out keeps
        // the order of the rest.
        const auto data = DropFixture::urls({ a, file, b });
        QVERIFY(f.drag(data.get(), elsewhere));
        QStringList paths;
        for (const FolderItem& folder : f.store->folders()) {
            paths.append(folder.path);
            QCOMPARE(folder.themeID, std::nullopt);
        }
        QCOMPARE(paths, (QStringList { a, b }));
        QCOMPARE(f.store->themes().size(), 2);
    }

    void foldersFromOutsideAtAColumnEndMakeANewTheme()
    {
        DropFixture f;
        const QString a = f.makeFolder(QStringLiteral("Alpha"));
        const QString b = f.makeFolder(QStringLiteral("Beta"));
        const auto data = DropFixture::urls({ a, b });
        QVERIFY(f.drag(data.get(), overColumnEnd));
        QCOMPARE(f.store->themes().size(), 3);
        const std::optional<QUuid> made = f.model->editingThemeID();
        QVERIFY(made);
        QCOMPARE(f.store->theme(made)->column, std::optional<qint64>(1));
        // Both folders go into one new theme, not one theme each: two themes before, three after.
        QCOMPARE(f.store->folders(*made).size(), 2);
    }

    void onlyFilesAtAColumnEndMakeNothing()
    {
        DropFixture f;
        const auto data = DropFixture::urls({ f.makeFile(QStringLiteral("note.txt")) });
        // The panel refuses such a drag, also when it is let go without coming over first.
        QVERIFY(!f.delegate.validate(DropFixture::info(data.get(), overColumnEnd)));
        QVERIFY(!f.delegate.dropped(DropFixture::info(data.get(), overColumnEnd)));
        // Queued calls are delivered after a refusal too; otherwise a change still waiting would
        // go unseen and the checks below would pass for nothing.
        DropFixture::settle();
        QCOMPARE(f.store->themes().size(), 2);
        QVERIFY(f.store->folders().isEmpty());
    }

    void aStaleThemeRecordDoesNotHijackAFileDrop()
    {
        DropFixture f;
        // A theme drag whose end was never seen, then folders from outside.
        f.model->dropController().startThemeDrag(f.work.id);
        const auto data = DropFixture::urls({ f.makeFolder(QStringLiteral("Alpha")) });
        QVERIFY(f.drag(data.get(), elsewhere));
        // The drop of the folder also clears the leftover record, although that record had no part
        // in it.
        QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt);
        QCOMPARE(f.store->folders().size(), 1);
        QCOMPARE(f.store->theme(f.work.id)->column, std::optional<qint64>(0));
    }

    void aFolderFoundOnDiskJoinsTheLibrary()
    {
        DropFixture f;
        const QString found = f.makeFolder(QStringLiteral("Elsewhere/Proposals"));
        // Records a disk URL and not a folder ID, as the library does not have this folder yet.
        // That is why it is treated like a folder from outside.
        f.model->dropController().startFoundFolderDrag(QUrl::fromLocalFile(found));
        std::unique_ptr<QMimeData> data(DragSupport::filePayload(found));
        f.delegate.entered(DropFixture::info(data.get(), elsewhere));
        // It is not one of the panel's own drags: the panel lights up for it.
        QVERIFY(f.delegate.isTargeted());
        QVERIFY(f.delegate.dropped(DropFixture::info(data.get(), elsewhere)));
        DropFixture::settle();
        QCOMPARE(f.store->folders().size(), 1);
        QCOMPARE(f.store->folders().first().path, found);
        QCOMPARE(f.store->folders().first().themeID, std::nullopt);
        QCOMPARE(f.model->drag().draggingDiskURL(), std::nullopt);
        // A drop ends the lighting by itself; no left() follows it here.
        QVERIFY(!f.delegate.isTargeted());
    }

    // A drag is read once, when it enters the panel, and that reading serves its moves and its
    // drop; a new drag is read afresh.
    void aDragIsReadOnceWhenItEnters()
    {
        DropFixture f;
        // This test goes through DropTarget with Qt's own events, since the delegate is handed a
        // finished reading and cannot show when it was made.
        DropTarget target(f.model.get(), &f.delegate);
        const QString folder = f.makeFolder(QStringLiteral("Alpha"));
        const auto data = DropFixture::urls({ folder });
        // The event only points to the data, so the unique_ptr must outlive the events built on
        // it.
        QDragEnterEvent enter(elsewhere.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        target.dragEnter(&enter);
        QVERIFY(enter.isAccepted());
        // The folder goes while the drag is over the panel: the reading made on entry holds.
        QVERIFY(QDir(folder).removeRecursively());
        QDragMoveEvent move(elsewhere.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        target.dragMove(&move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        // The folder is no longer on disk, so this can only be the reading from entry.
        QVERIFY(target.reading() && target.reading()->hasFolder());
        target.dragLeave();
        QCOMPARE(target.reading(), std::nullopt);
        // A new drag reads afresh: no folder in it any more.
        QDragEnterEvent again(elsewhere.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The same data object as before, so this also shows that a reading is not kept by the
        // object it came from: the folder is looked for again and not found.
        target.dragEnter(&again);
        QVERIFY(!again.isAccepted());
    }
};

// Makes the application object that the event delivery in settle() needs, then runs the slots. The
// generated file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestPanelDrop)
#include "tst_PanelDrop.moc"
