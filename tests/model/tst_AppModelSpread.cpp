/*
 * Checks when a folder's spread may appear, what keeps it out, how the focus moves over its items
 * and what opening one does. Each test builds its own ModelFixture, most put a spread out through
 * spreadOut(), then drive the model or its spreadController() and read the outcome from
 * spreading(). The closing delays run on the fixture's scheduler, which the tests advance by hand;
 * only a finished load and a disk check are waited for in real time. Openings, beeps and panel
 * hiding are recorded by the fixture and counted.
 */
#include "support/ModelFixture.h"

#include "insights/SpreadContents.h"
#include "support/ModelStaging.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>


using Call = RecordingWorkspace::Call;
using Move = AppModel::SpreadMove;
using Target = AppModel::SpreadTarget;

namespace {

// Only the file count matters to these tests: loaded(0) stands for an empty folder, which
// showSpread() refuses.
std::shared_ptr<const SpreadContents> loaded(int files = 1)
{
    auto contents = std::make_shared<SpreadContents>();
    contents->fileCount = files;
    return contents;
}

// Every target is a 40 by 40 square with its top left corner at (x, y). As all have the same size,
// corners are as far apart as centres, so the coordinates in the tables can be compared directly.
Target target(const QString& name, double x, double y, bool isFolder = false)
{
    return { QUrl::fromLocalFile(QStringLiteral("/spread/") + name), isFolder, QRectF(x, y, 40, 40) };
}

// Has to build the same URL as target(), because the focus is compared by URL.
QUrl urlOf(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/spread/") + name);
}

} // namespace

class TestAppModelSpread : public QObject {
    Q_OBJECT

    // A kept folder under the pointer with its spread out.
    static FolderItem spreadOut(
        ModelFixture& f, bool held = false, const std::optional<QUuid>& tile = QUuid::createUuid())
    {
        f.onboard();
        const FolderItem folder = f.store->folders().first();
        // The hover is set first so that a spread that is not held has a reason to stay. Tests
        // start the closing grace by taking it away again.
        f.model->setHoveredFolderID(folder.id);
        // The default tile is a new UUID on every call, so a test that shows the same spread again
        // must pass a tile of its own and keep it.
        f.model->showSpread(folder.id, tile, loaded(), held);
        return folder;
    }

private slots:
    void showingASpread()
    {
        ModelFixture f;
        const FolderItem folder = spreadOut(f);
        QVERIFY(f.model->spreading().spread());
        QCOMPARE(f.model->spreading().spread()->folderID, folder.id);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
        QVERIFY(f.settings->tourDone().contains(QStringLiteral("peek")));
    }

    void noSpreadWhenItMayNotShow_data()
    {
        // The test body turns each name into model state, so a new row needs a branch there too;
        // without one its condition would never be set up.
        QTest::addColumn<QString>("reason");
        QTest::newRow("contents off") << "contents off";
        QTest::newRow("editing a theme") << "editing";
        QTest::newRow("renaming") << "renaming";
        QTest::newRow("dragging") << "dragging";
        QTest::newRow("sorting") << "sorting";
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("nothing loaded") << "nothing";
        QTest::newRow("empty folder") << "empty";
    }
    void noSpreadWhenItMayNotShow()
    {
        QFETCH(QString, reason);
        ModelFixture f;
        f.onboard();
        FolderItem folder = f.store->folders().first();
        std::shared_ptr<const SpreadContents> contents = loaded();
        if (reason == "contents off")
            f.settings->setShowsFolderContents(false);
        else if (reason == "editing")
            f.model->setEditingThemeID(QUuid::createUuid());
        else if (reason == "renaming")
            f.model->setRenamingFolderID(folder.id);
        else if (reason == "dragging")
            f.model->dropController().startFoundFolderDrag(QUrl::fromLocalFile(QStringLiteral("/tmp")));
        else if (reason == "sorting")
            ModelStaging::setIsSorting(*f.model, true);
        else if (reason == "missing") {
            // Removing the folder is not enough: the store has to look at the disk again, and its
            // answer comes later, hence the wait.
            QVERIFY(QDir(folder.path).removeRecursively());
            f.store->refreshDiskStatus();
            QTRY_VERIFY(f.store->missingFolderIDs().contains(folder.id));
        } else if (reason == "nothing")
            contents = nullptr;
        else if (reason == "empty")
            contents = loaded(0);
        f.model->showSpread(folder.id, QUuid::createUuid(), contents, false);
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        // A refused spread must not tick the peek step that a shown one does.
        QVERIFY(f.settings->tourDone().isEmpty());
    }

    void anUnheldSpreadClosesAfterAGrace()
    {
        ModelFixture f;
        spreadOut(f);
        // Leaving the folder starts a grace of 0.180 s. At 0.17 it is still running, so reaching
        // the spread calls the close off, and the second that follows shows it was not merely put
        // off.
        f.model->setHoveredFolderID(std::nullopt);
        f.scheduler->advance(0.17);
        // Onto the spread within the grace: it stays.
        f.model->spreadController().setIsPointerOnSpread(true);
        f.scheduler->advance(1.0);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);

        f.model->spreadController().setIsPointerOnSpread(false);
        // Leaving the spread starts a full new grace, not the 0.01 s left of the first one: still
        // out at 0.179, closed at 0.181.
        f.scheduler->advance(0.179);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
        f.scheduler->advance(0.002);
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        // Kept while the items fly back (closed at 0.180), then cleared at 0.500.
        QVERIFY(f.model->spreading().spread());
        // Counted from leaving the spread, 0.181 + 0.318 = 0.499 and the spread is still kept;
        // 0.002 later, at 0.501, it is gone. The put-back thus takes 0.320 s, and other tests
        // advance by 0.33 to get past it.
        f.scheduler->advance(0.318);
        QVERIFY(f.model->spreading().spread());
        f.scheduler->advance(0.002);
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
    }

    void dragsOutOfTheSpreadKeepItOut()
    {
        ModelFixture f;
        spreadOut(f);
        f.model->spreading().setIsDraggingFromSpread(true);
        f.model->setHoveredFolderID(std::nullopt);
        f.scheduler->advance(1.0);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
    }

    void aHeldSpreadStaysUntilAnotherFolderIsHovered()
    {
        ModelFixture f;
        spreadOut(f, true);
        f.model->setHoveredFolderID(std::nullopt);
        f.scheduler->advance(5.0);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
        // For a held spread, hovering nothing is harmless, but another folder closes it without
        // any grace. The ID need not belong to a kept folder.
        f.model->setHoveredFolderID(QUuid::createUuid());
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        f.scheduler->advance(0.33);
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
    }

    void showingAgainWithinThePutBackKeepsIt()
    {
        ModelFixture f;
        const QUuid tile = QUuid::createUuid();
        const FolderItem folder = spreadOut(f, false, tile);
        f.model->spreadController().close(SpreadController::Close::afterItemsReturn);
        f.scheduler->advance(0.2);
        // The put-back is 0.2 s into its 0.320 s here. Showing the same folder and tile must
        // cancel the pending clearing, or it would wipe the spread during the second that follows.
        f.model->showSpread(folder.id, tile, loaded(), false);
        f.scheduler->advance(1.0);
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
        QVERIFY(f.model->spreading().spread());
    }

    void anotherSpreadStartsAfresh()
    {
        ModelFixture f;
        const QUuid tile = QUuid::createUuid();
        const FolderItem folder = spreadOut(f, false, tile);
        f.model->spreading().setSpreadTargets({ target("a", 0, 0), target("b", 50, 0) });
        f.model->spreadController().setIsPointerOnSpread(true);
        f.model->spreadController().moveFocus(Move::next);
        QCOMPARE(f.model->spreading().spreadFocus(), std::optional<QUrl>(urlOf("a")));

        // New contents for the same tile: focus, pointer and targets stay.
        f.model->showSpread(folder.id, tile, loaded(2), true);
        // Folder and tile together tell whether it is the same spread; other contents and another
        // held flag do not make it a new one.
        QCOMPARE(f.model->spreading().spreadFocus(), std::optional<QUrl>(urlOf("a")));
        QCOMPARE(f.model->spreading().isPointerOnSpread(), true);
        QCOMPARE(f.model->spreading().spreadTargets().size(), 2);

        // Another tile: nothing of the old spread's keyboard state is left to open.
        f.model->showSpread(folder.id, QUuid::createUuid(), loaded(), false);
        QCOMPARE(f.model->spreading().spreadFocus(), std::nullopt);
        QCOMPARE(f.model->spreading().isPointerOnSpread(), false);
        QVERIFY(f.model->spreading().spreadTargets().isEmpty());
        // With the focus gone there is nothing to open, and false tells the caller so.
        QCOMPARE(f.model->openSpreadFocus(Qt::NoModifier), false);
    }

    void closingClearsTheTargets()
    {
        ModelFixture f;
        spreadOut(f);
        f.model->spreading().setSpreadTargets({ target("a", 0, 0) });
        // Closing at once skips the put-back, so everything is gone without advancing the
        // scheduler.
        f.model->spreadController().close(SpreadController::Close::atOnce);
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
        QVERIFY(f.model->spreading().spreadTargets().isEmpty());
    }

    void focusMoves_data()
    {
        // An empty "from" means no focus yet. The arrows look only at targets more than 4 points
        // ahead and take the lowest score, the distance ahead plus twice the sideways offset.
        QTest::addColumn<QList<Target>>("targets");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("to");
        // a b c
        // d e f
        const QList<Target> grid { target("a", 0, 0), target("b", 50, 0), target("c", 100, 0), target("d", 0, 50),
            target("e", 50, 50), target("f", 100, 50) };
        // Without a focus the move only picks an end of the list: next and down enter at the first
        // target, previous and left at the last.
        QTest::newRow("first on next") << grid << QString() << int(Move::next) << "a";
        QTest::newRow("first on down") << grid << QString() << int(Move::down) << "a";
        QTest::newRow("last on previous") << grid << QString() << int(Move::previous) << "f";
        QTest::newRow("last on left") << grid << QString() << int(Move::left) << "f";
        // next and previous follow the order of the list and wrap at its ends; the arrows go by
        // position and stay put when nothing lies ahead.
        QTest::newRow("next wraps") << grid << "f" << int(Move::next) << "a";
        QTest::newRow("previous wraps") << grid << "a" << int(Move::previous) << "f";
        QTest::newRow("right") << grid << "a" << int(Move::right) << "b";
        // From b, e is 50 straight down and scores 50, while d and f are also 50 aside and score
        // 50 + 2 × 50 = 150.
        QTest::newRow("down") << grid << "b" << int(Move::down) << "e";
        QTest::newRow("up") << grid << "f" << int(Move::up) << "c";
        QTest::newRow("left") << grid << "e" << int(Move::left) << "d";
        QTest::newRow("nothing to the right stays") << grid << "c" << int(Move::right) << "c";
        QTest::newRow("nothing above stays") << grid << "b" << int(Move::up) << "b";
        // Exactly 4 points ahead is not ahead.
        const QList<Target> close { target("a", 0, 0), target("b", 4, 0), target("c", 4.5, 30) };
        // b is ruled out, so c wins in spite of its score of 4.5 + 2 × 30 = 64.5. Were b let in,
        // its score of 4 would win.
        QTest::newRow("four points is not enough") << close << "a" << int(Move::right) << "c";
        // A sideways offset counts double: 10 ahead and 20 aside loses to 45 ahead.
        const QList<Target> aside { target("a", 0, 0), target("b", 10, 20), target("c", 45, 0) };
        // b scores 10 + 2 × 20 = 50 against 45 for c. Counted once, the offset would give b 30 and
        // the win.
        QTest::newRow("side counts double") << aside << "a" << int(Move::right) << "c";
        // 16 straight ahead beats 10 ahead and 5 aside (10 + 2 × 5 = 20).
        const QList<Target> score { target("a", 0, 0), target("b", 10, 5), target("c", 16, 0) };
        QTest::newRow("score 16 beats 20") << score << "a" << int(Move::right) << "c";
        // Equal scores: the earlier target.
        const QList<Target> tie { target("a", 50, 50), target("b", 100, 40), target("c", 100, 60) };
        // Both score 50 + 2 × 10 = 70. Replacing the best target on an equal score would pick c
        // instead.
        QTest::newRow("ties go to the earlier") << tie << "a" << int(Move::right) << "b";
    }
    void focusMoves()
    {
        QFETCH(QList<Target>, targets);
        QFETCH(QString, from);
        QFETCH(int, move);
        QFETCH(QString, to);
        ModelFixture f;
        spreadOut(f);
        // The targets go in after the spread is out, because a new spread starts with none.
        f.model->spreading().setSpreadTargets(targets);
        // The starting focus is staged, not reached by moves: a move would already hold the
        // spread, and the check of isHeld below would prove nothing.
        if (!from.isEmpty())
            ModelStaging::setSpreadFocus(*f.model, urlOf(from));
        f.model->spreadController().moveFocus(Move(move));
        QCOMPARE(f.model->spreading().spreadFocus(), std::optional<QUrl>(urlOf(to)));
        // Any move holds the spread.
        QCOMPARE(f.model->spreading().spread()->isHeld, true);
    }

    void noFocusWithoutTargets()
    {
        ModelFixture f;
        spreadOut(f);
        // A move without targets changes nothing, so it does not hold the spread either.
        f.model->spreadController().moveFocus(Move::next);
        QCOMPARE(f.model->spreading().spreadFocus(), std::nullopt);
        QCOMPARE(f.model->spreading().spread()->isHeld, false);
    }

    void openingSpreadItems_data()
    {
        // Control wins over Alt, and Alt makes a difference only for a folder, which then opens
        // with an application instead of the usual way.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<int>("kind");
        QTest::newRow("file") << int(Qt::NoModifier) << false << int(Call::Kind::open);
        QTest::newRow("ctrl reveals") << int(Qt::ControlModifier) << false << int(Call::Kind::reveal);
        QTest::newRow("ctrl+alt reveals")
            << int(Qt::ControlModifier | Qt::AltModifier) << true << int(Call::Kind::reveal);
        QTest::newRow("alt on a subfolder") << int(Qt::AltModifier) << true << int(Call::Kind::openWithApplication);
        QTest::newRow("alt on a file") << int(Qt::AltModifier) << false << int(Call::Kind::open);
    }
    void openingSpreadItems()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, isFolder);
        QFETCH(int, kind);
        ModelFixture f;
        const FolderItem folder = spreadOut(f);
        f.workspace->installedApplications.insert(f.settings->terminalBundleID());
        // The item is a real folder on disk in the file rows too. How it is opened depends on the
        // isFolder argument alone, but it has to exist, or the model would only beep.
        const QString item = f.makeFolder(QStringLiteral("Projects/Inside"));
        // Taken once the spread is out, since showing it already ticked a step; the comparison at
        // the end then covers the opening alone.
        const QSet<QString> stepsBefore = f.settings->tourDone();
        f.model->openSpreadItem(QUrl::fromLocalFile(item), isFolder, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.workspace->calls.size(), 1);
        QCOMPARE(int(f.workspace->calls[0].kind), kind);
        QCOMPARE(f.workspace->calls[0].paths, QStringList { item });
        // Closed at once, the panel hides; no visit, no tour step.
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
        QCOMPARE(f.hidePanelCalls, 1);
        QVERIFY(f.store->folder(folder.id)->visits.isEmpty());
        QCOMPARE(f.settings->tourDone(), stepsBefore);
    }

    void openingWhilePinnedPutsTheSpreadBack()
    {
        ModelFixture f;
        spreadOut(f);
        f.model->setIsPinnedOpen(true);
        const QString item = f.makeFolder(QStringLiteral("Projects/Inside"));
        // A pinned panel stays open, so the spread is not dropped at once: it stops being out, and
        // its data lasts until the put-back ends.
        f.model->openSpreadItem(QUrl::fromLocalFile(item), true, Qt::NoModifier);
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        QVERIFY(f.model->spreading().spread());
        QCOMPARE(f.hidePanelCalls, 0);
        f.scheduler->advance(0.33);
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
    }

    void aVanishedItemBeeps()
    {
        ModelFixture f;
        spreadOut(f);
        // Nothing was ever created at this path. The failure is noticed before the workspace is
        // asked, and the spread stays out, unlike after a successful opening.
        f.model->openSpreadItem(
            QUrl::fromLocalFile(f.foldersRoot() + QStringLiteral("/nothing")), false, Qt::NoModifier);
        QCOMPARE(f.feedback->beeps, 1);
        QVERIFY(f.workspace->calls.isEmpty());
        QCOMPARE(f.model->spreading().isSpreadOut(), true);
    }

    void returnOpensTheFocusOrTheSpreadsFolder()
    {
        ModelFixture f;
        const FolderItem folder = spreadOut(f);
        const QString item = f.makeFolder(QStringLiteral("Projects/Inside"));
        f.model->spreading().setSpreadTargets({ { QUrl::fromLocalFile(item), true, QRectF(0, 0, 10, 10) } });
        // No focus yet: the spread's own folder opens.
        QVERIFY(f.model->openSelection(Qt::NoModifier));
        QCOMPARE(f.workspace->calls.last().paths, QStringList { folder.path });

        // Another tile makes this a new spread without targets, which is why they are set a second
        // time before the focus moves.
        f.model->showSpread(folder.id, std::nullopt, loaded(), true);
        f.model->spreading().setSpreadTargets({ { QUrl::fromLocalFile(item), true, QRectF(0, 0, 10, 10) } });
        f.model->spreadController().moveFocus(Move::next);
        QVERIFY(f.model->openSelection(Qt::NoModifier));
        QCOMPARE(f.workspace->calls.last().paths, QStringList { item });
    }

    void spaceLoadsTheSelectedFolder()
    {
        ModelFixture f;
        f.onboard();
        const FolderItem first = f.store->folders().first();
        const FolderItem second = f.keep(QStringLiteral("Second"));
        // Each load is answered by hand, so the test can change the selection between request and
        // answer. The promise sits behind a shared_ptr because it cannot be copied, which QList
        // asks of its elements.
        QList<std::pair<QString, std::shared_ptr<QPromise<std::shared_ptr<const SpreadContents>>>>> loads;
        ModelEnvironment environment = f.model->environment();
        // loads is captured by reference and declared before the model, so it outlives the model
        // that calls this.
        environment.loadSpread = [&loads](const QString& path) {
            auto promise = std::make_shared<QPromise<std::shared_ptr<const SpreadContents>>>();
            promise->start();
            loads.append({ path, promise });
            return promise->future();
        };
        const auto owned = f.newModel(environment);
        AppModel& model = *owned;

        QCOMPARE(model.spreadSelection(), false);
        model.setSelection(first.id);
        QCOMPARE(model.spreadSelection(), true);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads[0].first, first.path);
        // The selection moves on before the folder is read: dropped.
        model.setSelection(second.id);
        loads[0].second->addResult(loaded());
        loads[0].second->finish();
        // A dropped load leaves no change to wait for, so the event loop gets 20 ms to deliver it
        // before the check that no spread came of it.
        QTest::qWait(20);
        QCOMPARE(model.spreading().spread(), std::nullopt);

        QCOMPARE(model.spreadSelection(), true);
        loads[1].second->addResult(loaded());
        loads[1].second->finish();
        QTRY_VERIFY(model.spreading().spread());
        QCOMPARE(model.spreading().spread()->folderID, second.id);
        // A spread asked for through the selection belongs to no tile and is held from the start.
        QCOMPARE(model.spreading().spread()->tile, std::nullopt);
        QCOMPARE(model.spreading().spread()->isHeld, true);

        model.setEditingThemeID(QUuid::createUuid());
        QCOMPARE(model.spreadSelection(), false);
    }

    // Typing starts a search that takes the folder's tile away: the spread goes with it, and
    // the keys that would have gone to it (Return, the arrows, Space) serve the search.
    void typingPutsTheSpreadAway_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("under the pointer") << false;
        QTest::newRow("held by the keyboard") << true;
    }
    void typingPutsTheSpreadAway()
    {
        QFETCH(bool, held);
        ModelFixture f;
        spreadOut(f, held);
        const FolderItem wanted = f.keep(QStringLiteral("Receipts"));
        f.model->setQuery(QStringLiteral("rec"));
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        // Were the spread still there, Return would open its own folder; opening the match shows
        // that the search gets the key.
        QVERIFY(f.model->openSelection(Qt::NoModifier));
        QCOMPARE(f.workspace->calls.last().paths, QStringList { wanted.path });
    }

    void closingThePanelClosesTheSpreadAtOnce()
    {
        ModelFixture f;
        spreadOut(f);
        f.model->panelDidClose();
        QCOMPARE(f.model->spreading().spread(), std::nullopt);
        QCOMPARE(f.model->spreading().isSpreadOut(), false);
        // A grace or put-back left waiting could fire after the panel is gone and act on a later
        // spread.
        QCOMPARE(f.scheduler->pendingCount(), 0);
    }
};

QTEST_MAIN(TestAppModelSpread)
#include "tst_AppModelSpread.moc"
