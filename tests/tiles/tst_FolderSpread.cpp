// The spread view on a real model: what it publishes, what a click, a drag, a key or the
// footer does, and that its motion ends (and stops costing frames) when it should.

#include "support/ModelFixture.h"
#include "kit/FrameTicker.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/FolderSpread.h"
#include "tiles/SpreadItems.h"

#include <QAccessible>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

namespace {

// Every moment in these tests is an offset from this one: at(2) pins the clock to 800000002.
constexpr double kStart = 800000000.0; // a moment on the motion clock

// A model, a window and the spread inside it, with the motion clock under the test's control. The
// panel is declared after the model, so it is destroyed first and takes the spread with it while
// the model still exists.
struct SpreadFixture {
    ModelFixture f;
    QWidget panel;
    // Owned by the panel, its parent widget, so nothing here deletes it.
    FolderSpread* spread = nullptr;
    FolderItem folder;
    std::shared_ptr<const SpreadContents> contents;

    // A kept folder with `subfolders` subfolders and `files` files on disk, its spread
    // loaded; `extra` more entries beyond what the spread holds.
    explicit SpreadFixture(int subfolders = 3, int files = 5, int extra = 0)
    {
        // Pinned before the spread is created, so no motion can start from the real time.
        MotionClock::pin(kStart);
        folder = f.keep(QStringLiteral("Projects"));
        SpreadContents loaded;
        for (int i = 0; i < subfolders; ++i) {
            const QString path = folder.path + QStringLiteral("/Sub %1").arg(i);
            QDir().mkpath(path);
            // "Sub 0" comes first in the list, and the tests rely on this entry being the front
            // drawer, which the keyboard order puts last among the drawers.
            loaded.subfolders.append({ QUrl::fromLocalFile(path), QStringLiteral("Sub %1").arg(i), i });
        }
        for (int i = 0; i < files; ++i) {
            const QString path = folder.path + QStringLiteral("/File %1.txt").arg(i);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
            loaded.files.append({ QUrl::fromLocalFile(path), QStringLiteral("File %1.txt").arg(i), 0, false, false });
        }
        // The extra entries raise the count without being listed: 3 subfolders with 6 extra give a
        // count of 9 and a list of 3, the case in which the spread has more to offer than it
        // shows.
        loaded.folderCount = subfolders + extra;
        loaded.fileCount = files;
        // Constant and shared, so each show() hands over the same contents and a test can compare
        // against them at any time.
        contents = std::make_shared<const SpreadContents>(loaded);

        panel.resize(960, 640);
        spread = new FolderSpread(f.model.get(), &panel);
        spread->setGeometry(panel.rect());
        // The tile the spread comes out of covers x 400 to 496 and y 480 to 584 in the panel. The
        // pointer tests use x 448, its middle.
        spread->setSource(FolderSpread::Source { QRectF(400, 480, 96, 104), ThemeTint::Green, std::nullopt });
        panel.show();
    }

    // Both settings are shared by the whole process, so they are undone here. A failed check
    // returns from the test early, and the destructor still runs then.
    ~SpreadFixture()
    {
        MotionClock::pin(std::nullopt);
        MotionPreference::instance()->setOverride(std::nullopt);
    }

    // The default id is made anew on each call, so calling show() twice without arguments counts
    // as two different tiles; pass an id to stay with one.
    void show(std::optional<QUuid> tile = QUuid::createUuid(), bool held = false)
    {
        f.model->showSpread(folder.id, tile, contents, held);
        QCoreApplication::processEvents();
    }

    // The moment `seconds` after the start, with one frame drawn at it.
    void at(double seconds)
    {
        // The offset counts from the start of the test and not from the last call, so later
        // moments need larger numbers. Motion time stands still during the real wait, which just
        // gives the frame timer the chance to fire.
        MotionClock::pin(kStart + seconds);
        QTest::qWait(40);
    }

    // The child widget under a point of the panel, or null where the panel itself would get the
    // pointer.
    QWidget* pointerTarget(const QPointF& at) const { return panel.childAt(at.toPoint()); }

    QPointF toInput(const QPointF& at) const
    {
        QWidget* target = pointerTarget(at);
        return target ? QPointF(target->mapFrom(&panel, at.toPoint())) : at;
    }

    // Sends the click to whichever widget lies at that point, as a real pointer would, instead of
    // to the spread directly. A spot without a widget fails the check, which leaves this helper
    // but not the calling test.
    void click(const QPointF& at, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = pointerTarget(at);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, modifiers, target->mapFrom(&panel, at.toPoint()));
    }
};

} // namespace

// Apart from the text rows, each test makes its own SpreadFixture, shows the spread, moves the
// clock with at() and then looks at the view, the model and the calls the recording workspace has
// noted down.
class TestFolderSpread : public QObject {
    Q_OBJECT

private slots:
    // The texts under the items: English never reads "1 items" or "1 seconds ago".
    void itemTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The texts take both moments as plain seconds, so the results do not depend on the day
        // the test runs.
        const double now = 800000000;
        QTest::newRow("empty") << SpreadTexts::itemCount(0) << "Empty";
        QTest::newRow("one item") << SpreadTexts::itemCount(1) << "1 item";
        QTest::newRow("items") << SpreadTexts::itemCount(12) << "12 items";
        QTest::newRow("now") << SpreadTexts::relativeDate(now - 0.5, now) << "now";
        QTest::newRow("one second") << SpreadTexts::relativeDate(now - 1, now) << "1 second ago";
        QTest::newRow("seconds") << SpreadTexts::relativeDate(now - 42, now) << "42 seconds ago";
        // 90 seconds are a minute and a half, and the text gives whole units passed, so it stays
        // at 1 minute.
        QTest::newRow("one minute") << SpreadTexts::relativeDate(now - 90, now) << "1 minute ago";
        // A moment in the future turns the wording round: 3700 seconds are 1 hour and 100 seconds,
        // shown as "in 1 hour".
        QTest::newRow("one hour ahead") << SpreadTexts::relativeDate(now + 3700, now) << "in 1 hour";
        QTest::newRow("hours") << SpreadTexts::relativeDate(now - 5 * 3600, now) << "5 hours ago";
        // One and a half days, 36 hours, already read as "yesterday" and not as a number of hours.
        QTest::newRow("yesterday") << SpreadTexts::relativeDate(now - 86400 * 1.5, now) << "yesterday";
        QTest::newRow("days") << SpreadTexts::relativeDate(now - 86400 * 3, now) << "3 days ago";
        QTest::newRow("last year") << SpreadTexts::relativeDate(now - 86400 * 400, now) << "last year";
    }

    void itemTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // Runs before every test and row. The fixture's destructor drops the override, so full motion
    // has to be chosen again each time, whatever the desktop's own setting is.
    void init() { MotionPreference::instance()->setOverride(false); }

    // The targets handed to the model are where the view draws the items, drawers top to
    // bottom and then the cards row by row, also after another tile's spread replaced them.
    void publishesTheTargetsItDraws()
    {
        SpreadFixture s(3, 5);
        s.show();
        s.at(2);
        const QList<SpreadTarget> targets = s.f.model->spreading().spreadTargets();
        QCOMPARE(targets, s.spread->targets());
        // Three drawers and five cards.
        QCOMPARE(targets.size(), 8);
        // The target frames are measured from the layout's origin, while itemRect() is in the
        // view's coordinates; adding the origin makes them comparable.
        const QPointF origin = s.spread->layout().origin;
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const QRectF drawn = s.spread->itemRect(targets[i].url);
            QCOMPARE(targets[i].frame.topLeft() + origin, drawn.topLeft());
            QCOMPARE(targets[i].frame.width(), drawn.width());
            // The heights are not compared, because a target can be shorter than its item: a
            // drawer partly covered by the next one counts with its uncovered strip.
            QVERIFY(drawn.contains(targets[i].frame.translated(origin)));
        }
        // The newest subfolder is the front drawer, at the bottom and full height.
        QCOMPARE(targets[2].url, s.contents->subfolders[0].url);
        QCOMPARE(targets[2].frame.height(), 54.0);
        // The top drawer: 31 of the 54 that the front one has.
        QCOMPARE(targets[0].frame.height(), 31.0);

        // Another tile's spread: the model drops the old targets, the view hands in new ones.
        s.show(QUuid::createUuid());
        QCoreApplication::processEvents();
        QCOMPARE(s.f.model->spreading().spreadTargets(), s.spread->targets());
    }

    void arrowsMoveTheFocusAndReturnOpens()
    {
        SpreadFixture s(2, 6); // two rows of three cards
        s.show();
        s.at(2);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QVERIFY(s.spread->handleKey(&right));
        const QList<SpreadTarget> targets = s.spread->targets();
        // With no focus yet, the first arrow lands on the first target, the top drawer.
        QCOMPARE(s.f.model->spreading().spreadFocus(), std::optional<QUrl>(targets.first().url));
        QVERIFY(s.spread->handleKey(&right)); // from the top drawer to the first card
        QCOMPARE(s.f.model->spreading().spreadFocus(), std::optional<QUrl>(s.contents->files[0].url));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QVERIFY(s.spread->handleKey(&down));
        // Three cards make a row, so one step down goes from index 0 to index 3.
        QCOMPARE(s.f.model->spreading().spreadFocus(), std::optional<QUrl>(s.contents->files[3].url));
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // False tells the caller that the key was not used; the focus stays where it was, as
        // Return shows next.
        QVERIFY(!s.spread->handleKey(&letter));

        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(s.spread->handleKey(&enter));
        QCOMPARE(s.f.workspace->calls.size(), 1);
        QCOMPARE(s.f.workspace->calls[0].kind, RecordingWorkspace::Call::Kind::open);
        QCOMPARE(s.f.workspace->calls[0].paths, QStringList { s.contents->files[3].url.toLocalFile() });
        // Opening an item also hides the panel, once.
        QCOMPARE(s.f.hidePanelCalls, 1);
    }

    void clickOpensTheItem_data()
    {
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<RecordingWorkspace::Call::Kind>("kind");
        QTest::newRow("card") << false << Qt::KeyboardModifiers() << RecordingWorkspace::Call::Kind::open;
        // Qt::ControlModifier alone has the type of a single flag, so it is wrapped to match the
        // column's type.
        QTest::newRow("card with Ctrl reveals") << false << Qt::KeyboardModifiers(Qt::ControlModifier)
                                                << RecordingWorkspace::Call::Kind::reveal;
        QTest::newRow("drawer") << true << Qt::KeyboardModifiers() << RecordingWorkspace::Call::Kind::open;
    }

    void clickOpensTheItem()
    {
        QFETCH(bool, drawer);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(RecordingWorkspace::Call::Kind, kind);
        SpreadFixture s(2, 3);
        s.show();
        // The first subfolder is the front drawer, so no other drawer covers its middle.
        const QUrl url = drawer ? s.contents->subfolders[0].url : s.contents->files[1].url;
        // Read before the item has moved, yet used for the click at the end: itemRect() gives the
        // place an item will rest in, not where it is in flight.
        const QRectF rect = s.spread->itemRect(url);
        // Still on its way out: a click does nothing.
        s.at(0.05);
        QVERIFY(s.spread->stage(url) != FolderSpread::Stage::placed);
        s.click(rect.center());
        // The click did reach a widget, since click() checks that, so it was ignored and not lost.
        QVERIFY(s.f.workspace->calls.isEmpty());

        s.at(2);
        s.click(rect.center(), modifiers);
        // One call in total, which also rules out that the early click was merely carried out
        // late.
        QCOMPARE(s.f.workspace->calls.size(), 1);
        QCOMPARE(s.f.workspace->calls[0].kind, kind);
        QCOMPARE(s.f.workspace->calls[0].paths, QStringList { url.toLocalFile() });
    }

    // The plate between items takes the pointer but opens nothing; the footer opens the folder.
    void footerOpensTheFolder()
    {
        // Nine subfolders are counted and three are listed, so the footer appears.
        SpreadFixture s(3, 10, 6);
        s.show();
        s.at(2);
        QVERIFY(s.spread->layout().hasMore);
        const QRectF footer = s.spread->footerRect();
        QVERIFY(footer.isValid());
        const QRectF plate = s.spread->layout().plateRect();
        // Eight pixels in from the corner lies on the plate but on no item.
        s.click(QPointF(plate.left() + 8, plate.top() + 8));
        QVERIFY(s.f.workspace->calls.isEmpty());
        s.click(footer.center());
        QCOMPARE(s.f.workspace->calls.size(), 1);
        QCOMPARE(s.f.workspace->calls[0].kind, RecordingWorkspace::Call::Kind::open);
        // The path is the folder itself, not one of the entries left out.
        QCOMPARE(s.f.workspace->calls[0].paths, QStringList { s.folder.path });
    }

    // The overlay lets the pointer through outside the plate, so the tile keeps its hover.
    void pointerPassesOutsideThePlate()
    {
        SpreadFixture s(2, 3);
        s.show();
        // Early in the opening on purpose: the pointer must be let through while things still
        // move, not just once they rest.
        s.at(0.1);
        const QRectF plate = s.spread->layout().plateRect();
        QVERIFY(s.pointerTarget(plate.center()));
        // Another widget than the overlay answers for the plate; the overlay covers the whole
        // panel and would take every point.
        QVERIFY(s.pointerTarget(plate.center()) != s.spread);
        // This point is 16 pixels below the tile, whose lower edge is at 584.
        QCOMPARE(s.pointerTarget(QPointF(448, 600)), nullptr);
    }

    void dragCarriesTheFileForCopyOrLink()
    {
        SpreadFixture s(1, 3);
        s.show();
        s.at(2);
        bool markedFirst = false;
        Qt::DropActions offered;
        QList<QUrl> urls;
        *s.f.drags = [&](QDrag* drag, Qt::DropActions actions) {
            // Read inside the callback, while the drag is under way, so it proves the model was
            // told before the drag began and not after it ended.
            markedFirst = s.f.model->spreading().isDraggingFromSpread();
            offered = actions;
            urls = drag->mimeData()->urls();
            // Answers as if some other program had accepted a copy; the callback stands in for the
            // real drag, which would block until a drop.
            return Qt::CopyAction;
        };
        const QUrl url = s.contents->files[0].url;
        const QPointF at = s.spread->itemRect(url).center();
        QWidget* target = s.pointerTarget(at);
        QVERIFY(target);
        const QPointF local = target->mapFrom(&s.panel, at.toPoint());
        QTest::mousePress(target, Qt::LeftButton, {}, local.toPoint());
        // A move has no button that caused it, hence NoButton, but the left one is still held. The
        // distance of 30 and 5 pixels is well past the platform's usual threshold for starting a
        // drag.
        QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 5), target->mapToGlobal(local + QPointF(30, 5)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QVERIFY(markedFirst);
        // Moving is not among the offered actions, so a drop target is never invited to take the
        // file out of its folder.
        QCOMPARE(offered, Qt::DropActions(Qt::CopyAction | Qt::LinkAction));
        QCOMPARE(urls, QList<QUrl> { url });
        QTest::mouseRelease(target, Qt::LeftButton, {}, (local + QPointF(30, 5)).toPoint());
        // The release that follows a drag must not count as a click on the card.
        QVERIFY(s.f.workspace->calls.isEmpty());
    }

    // Once everything lies in place no frame timer runs; the put-back is over before the model
    // lets the spread go.
    void motionEndsAndStopsTheTimer()
    {
        SpreadFixture s(12, 10);
        s.show();
        QVERIFY(s.spread->isAnimating());
        QVERIFY(s.spread->isFrameDriverRunning());
        s.at(0.2);
        QVERIFY(s.spread->isFrameDriverRunning());
        s.at(1.6);
        // The motion is over at this pinned moment, but the timer stops on a frame drawn in real
        // time, so the check is repeated until it holds.
        QTRY_VERIFY(!s.spread->isFrameDriverRunning());
        QVERIFY(!s.spread->isAnimating());
        // Stopping also means leaving the shared ticker; a view still subscribed there would go on
        // being woken.
        QVERIFY(!FrameTicker::shared(60)->isSubscribed(s.spread));
        for (const SpreadTarget& target : s.spread->targets())
            QCOMPARE(s.spread->stage(target.url), FolderSpread::Stage::placed);

        // Starts the way back at the pinned 1.6 seconds, so the check at 1.9 allows it 0.3
        // seconds.
        s.f.model->spreadController().close(SpreadController::Close::afterItemsReturn);
        QVERIFY(s.spread->isAnimating());
        s.at(1.6 + 0.3);
        QVERIFY(!s.spread->isAnimating());
        // The targets are still listed after the items have gone back, because the model has not
        // let go of the spread yet.
        for (const SpreadTarget& target : s.spread->targets())
            QCOMPARE(s.spread->stage(target.url), FolderSpread::Stage::inside);
        QTRY_VERIFY(!s.spread->isFrameDriverRunning());
    }

    void itemsOnlyFadeWithReducedMotion()
    {
        // Replaces the value from init(), and does so before the fixture is made, so the spread
        // never starts with full motion.
        MotionPreference::instance()->setOverride(true);
        SpreadFixture s(2, 3);
        s.show();
        const QUrl url = s.contents->files[0].url;
        // Placed at once (fading in over 0.2 s), so it takes a click right away.
        QCOMPARE(s.spread->stage(url), FolderSpread::Stage::placed);
        // Half of the fade is still to come, and the click counts all the same.
        s.at(0.1);
        s.click(s.spread->itemRect(url).center());
        QCOMPARE(s.f.workspace->calls.size(), 1);
    }

    void reducedPutBackIsAFade()
    {
        MotionPreference::instance()->setOverride(true);
        SpreadFixture s(2, 3);
        s.show(QUuid::createUuid(), true);
        s.at(2);
        s.f.model->spreadController().close(SpreadController::Close::afterItemsReturn);
        const QUrl url = s.contents->files[0].url;
        // The clock has not moved since the close, so the items are inside at once; what remains
        // is the plate's fade.
        QCOMPARE(s.spread->stage(url), FolderSpread::Stage::inside);
        // A hundredth of a second beyond the fade, so the result does not hang on whether its last
        // instant still counts.
        s.at(2 + FolderSpread::kPlateIn + 0.01);
        QVERIFY(!s.spread->isAnimating());
    }

    // Another tile's token starts the flight afresh; the same token goes on where it is.
    void newTileTokenStartsAfresh()
    {
        SpreadFixture s(1, 2);
        const QUuid tile = QUuid::createUuid();
        s.show(tile);
        s.at(2);
        const QUrl url = s.contents->files[0].url;
        QCOMPARE(s.spread->stage(url), FolderSpread::Stage::placed);
        // The clock stays at 2 seconds for the rest of the test, so the different outcomes come
        // from the token alone.
        s.show(tile);
        QCOMPARE(s.spread->stage(url), FolderSpread::Stage::placed);
        s.show(QUuid::createUuid());
        // A new token makes this moment the start of a flight, and the item is back in its first
        // stage though the contents are the same.
        QCOMPARE(s.spread->stage(url), FolderSpread::Stage::popped);
        QVERIFY(s.spread->isAnimating());
    }

    // Each shown item is an accessible button named after its file or subfolder, in the order
    // the keyboard walks them, where it is drawn; pressing it opens it. The interfaces follow the
    // spread: another folder's items replace them, and none are left once it goes.
    void itemsAreAccessibleButtons()
    {
        SpreadFixture s(2, 3);
        s.show();
        s.at(2);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.spread);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), s.folder.displayName());
        const QList<SpreadTarget> targets = s.spread->targets();
        // Two drawers and three cards; child i belongs to target i, which the checks below build
        // on.
        QCOMPARE(list->childCount(), int(targets.size()));
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            QVERIFY(item && item->isValid());
            QCOMPARE(item->role(), QAccessible::Button);
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), i);
            QCOMPARE(list->child(i), item); // the same interface every time
            QVERIFY(!item->state().invisible);
            const QRectF drawn = s.spread->itemRect(targets[i].url);
            // Accessible rectangles are in screen coordinates, so the drawn place is mapped there,
            // with position and size rounded separately.
            QCOMPARE(item->rect(), QRect(s.spread->mapToGlobal(drawn.topLeft().toPoint()), drawn.size().toSize()));
            QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()) != nullptr, true);
            names.append(item->text(QAccessible::Name));
        }
        // "Sub 1" precedes "Sub 0" because the drawers run from the top one down to the front one.
        QCOMPARE(names,
            QStringList({ QStringLiteral("Sub 1"), QStringLiteral("Sub 0"), QStringLiteral("File 0.txt"),
                QStringLiteral("File 1.txt"), QStringLiteral("File 2.txt") }));

        // Focus follows the keyboard's ring.
        QAccessibleInterface* card = list->child(3);
        // Target 3 is "File 1.txt", after two drawers and the first card; the focus is set in the
        // model, and the interface has to pick it up from there.
        ModelStaging::setSpreadFocus(*s.f.model, targets[3].url);
        QVERIFY(card->state().focused);
        QVERIFY(!list->child(0)->state().focused);

        QAccessibleActionInterface* actions = card->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
        // Kept because the card's interface is gone after the close and its pointer must not be
        // used then; an id can still be looked up.
        const QAccessible::Id id = QAccessible::uniqueId(card);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(s.f.workspace->calls.size(), 1);
        QCOMPARE(s.f.workspace->calls[0].kind, RecordingWorkspace::Call::Kind::open);
        QCOMPARE(s.f.workspace->calls[0].paths, QStringList { s.contents->files[1].url.toLocalFile() });

        s.f.model->spreadController().close(SpreadController::Close::atOnce);
        // The list belongs to the spread widget, which outlives the spread's contents, so it may
        // still be asked and reports no children.
        QCOMPARE(list->childCount(), 0);
        QCOMPARE(QAccessible::accessibleInterface(id), nullptr);
    }

    // While an item is still in flight it is there but not yet shown.
    void flyingItemsAreInvisible()
    {
        SpreadFixture s(0, 2);
        s.show();
        // Barely started, so the items are already counted but not in place.
        s.at(0.02);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.spread);
        QCOMPARE(list->childCount(), 2);
        QVERIFY(list->child(0)->state().invisible);
        s.at(2);
        // The same child changes its state with time; no new interface is needed for it.
        QVERIFY(!list->child(0)->state().invisible);
    }

    void hidesWhenTheSpreadGoes()
    {
        SpreadFixture s(1, 2);
        s.show();
        QVERIFY(s.spread->isShowing());
        QVERIFY(s.spread->isVisible());
        // This way of closing skips the put-back, so the view has to be gone right after the call,
        // with no frame drawn in between.
        s.f.model->spreadController().close(SpreadController::Close::atOnce);
        QVERIFY(!s.spread->isShowing());
        QVERIFY(!s.spread->isVisible());
        QVERIFY(!s.spread->isFrameDriverRunning());
        // The overlay is a child spanning the panel, so leaving it visible could swallow clicks
        // meant for the tiles; null means the panel is free again.
        QCOMPARE(s.pointerTarget(QPointF(448, 300)), nullptr);
    }
};

// Creates the application object that widgets, events and accessibility need before the first test
// runs.
QTEST_MAIN(TestFolderSpread)
#include "tst_FolderSpread.moc"
