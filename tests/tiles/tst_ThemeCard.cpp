// The theme card on the real model and store: its drop rules driven by synthetic drag events
// carrying real QMimeData, renaming in place, the menu, the header drag, and its layout.

#include "PinnedFont.h"
#include "kit/FrameTicker.h"
#include "model/AnimationContext.h"
#include "model/DragSupport.h"
#include "support/HandClock.h"
#include "support/ModelFixture.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/FolderMenu.h"
#include "tiles/FolderTileView.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/ThemeBadge.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QAccessible>
#include <QDrag>
#include <QHash>
#include <QDragEnterEvent>
#include <QFile>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Two themes with one kept folder each, on a real store and model, and a bare widget that parents
// the cards. Members are destroyed before the base class, so the cards go with the widget while
// the model and store they point to are still alive.
struct CardFixture : ModelFixture {
    QWidget space;
    TileGlider glider { &space };
    Theme work;
    Theme play;
    FolderItem report;
    FolderItem film;

    CardFixture()
    {
        // The order of adding matters: Work comes first and Play second, and the tests of theme
        // drops compare against that order.
        work = store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false);
        play = store->addTheme(QStringLiteral("Play"), QStringLiteral("gamecontroller.fill"), ThemeTint::Green, false);
        report = keep(QStringLiteral("Reports"), work.id);
        film = keep(QStringLiteral("Films"), play.id);
    }

    ThemeCardView* card(const Theme& theme, int index = 0)
    {
        // The theme is read from the store again because the copies in this fixture do not follow
        // later changes such as a lock. The theme must still exist; the inbox is not stored and is
        // built instead.
        const Theme current = theme.isInbox() ? Theme::inbox() : *store->theme(theme.id);
        auto* view = new ThemeCardView(model.get(), current, store->folders(theme.id), index, &glider, &space);
        // Fixed at 320 because the layout tests count on three columns of tiles at this width.
        view->setFixedWidth(320);
        return view;
    }

    QString makeFile(const QString& name)
    {
        const QString path = foldersRoot() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
};

// The caller owns the returned data and must keep it alive for as long as events that point to it
// are being sent.
QMimeData* urls(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    data->setUrls(list);
    return data;
}

// Sends a drag entering the card at its centre; returns the event's verdict.
struct DragResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

DragResult enterDrag(QWidget* target, const QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
    Qt::DropAction proposed = Qt::MoveAction)
{
    // The position is the centre of the target. The default arguments describe a drag that offers
    // both copy and move and proposes a move, as a file manager may do.
    QDragEnterEvent event(QPoint(target->width() / 2, target->height() / 2), actions, data, Qt::LeftButton,
        Qt::NoModifier);
    event.setDropAction(proposed);
    // The event starts out ignored, so an accepted result can only come from the widget that
    // handled it.
    event.ignore();
    QCoreApplication::sendEvent(target, &event);
    return { event.isAccepted(), event.dropAction() };
}

DragResult drop(QWidget* target, const QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
    Qt::DropAction proposed = Qt::MoveAction)
{
    // A drop is preceded by an enter, as in a real drag: Qt hands the drop to the widget that
    // accepted the entering drag, and the card judges the drag there. Changes to the library are
    // queued by the card, so the posted calls are run before returning and callers can check the
    // store at once.
    enterDrag(target, data, actions, proposed);
    QDropEvent event(QPointF(target->width() / 2.0, target->height() / 2.0), actions, data, Qt::LeftButton,
        Qt::NoModifier);
    event.setDropAction(proposed);
    event.ignore();
    QCoreApplication::sendEvent(target, &event);
    // What the drop does to the library, once its event is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return { event.isAccepted(), event.dropAction() };
}

void press(QWidget* target, const QPoint& at)
{
    // Sent straight to the widget, but with its true screen position. The event still passes the
    // application's event filters, so code that watches presses by their place on the screen sees
    // it too.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestThemeCard : public QObject {
    Q_OBJECT

private slots:
    // The font is fixed before the first card is built, since text sizes enter into its layout.
    void initTestCase() { pinApplicationFont(); }

    // ---- Drop rules ----

    void dragsFromOutside_data()
    {
        QTest::addColumn<QString>("kind"); // what the drag holds
        QTest::addColumn<bool>("inbox");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("action");
        // The usual offer of another program. The cases below change it one at a time to find
        // which action the card settles on: copy if offered, else link, and a move on its own is
        // turned down.
        const int copyMove = int(Qt::CopyAction | Qt::MoveAction);
        QTest::newRow("plain files refused") << "files" << false << copyMove << false << int(Qt::IgnoreAction);
        // One folder is enough to accept the whole drag. The files beside it are passed over
        // later, when the drop is carried out.
        QTest::newRow("a folder among files accepted as a copy")
            << "folderAndFile" << false << copyMove << true << int(Qt::CopyAction);
        QTest::newRow("a folder on the inbox card") << "folder" << true << copyMove << true << int(Qt::CopyAction);
        QTest::newRow("a source offering only a move is refused")
            << "folder" << false << int(Qt::MoveAction) << false << int(Qt::IgnoreAction);
        QTest::newRow("a link when no copy is offered")
            << "folder" << false << int(Qt::LinkAction | Qt::MoveAction) << true << int(Qt::LinkAction);
        // The text is the name of a stored theme, yet no drag of a theme was started in the model.
        // The name alone must not pass for one.
        QTest::newRow("text alone refused") << "text" << false << copyMove << false << int(Qt::IgnoreAction);
    }
    void dragsFromOutside()
    {
        QFETCH(QString, kind);
        QFETCH(bool, inbox);
        QFETCH(int, actions);
        QFETCH(bool, accepted);
        QFETCH(int, action);
        CardFixture f;
        ThemeCardView* card = f.card(inbox ? Theme::inbox() : f.work);
        std::unique_ptr<QMimeData> data;
        if (kind == "files")
            data.reset(urls({ f.makeFile("a.txt"), f.makeFile("b.txt") }));
        else if (kind == "folderAndFile")
            data.reset(urls({ f.makeFile("a.txt"), f.makeFolder("Incoming") }));
        else if (kind == "folder")
            data.reset(urls({ f.makeFolder("Incoming") }));
        else {
            data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("Work"));
        }
        // A move is proposed each time, so an accepted drag shows that the card replaced the
        // proposal with its own choice.
        const DragResult result = enterDrag(card, data.get(), Qt::DropActions(actions), Qt::MoveAction);
        QCOMPARE(result.accepted, accepted);
        if (accepted) {
            // Compared only when accepted, because the action left on a refused event means
            // nothing.
            QCOMPARE(int(result.action), action);
            QCOMPARE(card->dropKind(), std::optional(CardDropKind::folders));
        } else {
            QCOMPARE(card->dropKind(), std::nullopt);
        }
        // Leaving clears the feedback.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(card, &leave);
        QCOMPARE(card->dropKind(), std::nullopt);
    }

    // Folders over the card grow all of it, header and tiles with it, to 1.015 and back when
    // the drag leaves or drops; the tiles stay where the pointer finds them.
    void theDropScaleComesAndGoes_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("the drag leaves") << false;
        QTest::newRow("the folders are dropped") << true;
    }
    void theDropScaleComesAndGoes()
    {
        QFETCH(bool, dropped);
        CardFixture f;
        f.keep(QStringLiteral("Invoices"), f.work.id);
        f.keep(QStringLiteral("Letters"), f.work.id);
        ThemeCardView* card = f.card(f.work);
        card->move(10, 10);
        f.space.resize(360, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        HandClock clock;
        // Starts the entrance, which runs through a graphics effect. It has to be over before
        // scaling is checked, as the end of this test relies on the card having no effect at all.
        card->reveal()->setPresented(true);
        clock.advance(3); // past the entrance
        // Waited for and not just checked: the effect is removed in a later turn of the event
        // loop, not in the step that ends its motion.
        QTRY_VERIFY(!card->graphicsEffect());
        QCOMPARE(card->dropScale(), 1.0);

        const std::unique_ptr<QMimeData> data(urls({ f.makeFolder("Incoming") }));
        QVERIFY(enterDrag(card, data.get()).accepted);
        clock.advance(0.05);
        QVERIFY(card->isDrawnScaled());
        // After 0.05 s the scale lies strictly between its two ends, so it is animated and does
        // not jump to the final value.
        QVERIFY(card->dropScale() > 1 && card->dropScale() < ThemeCardView::kDropScale);
        clock.advance(3);
        QCOMPARE(card->dropScale(), ThemeCardView::kDropScale);
        // The card stays drawn scaled while the drag rests over it, not only during the motion.
        QVERIFY(card->isDrawnScaled());
        // Scaled, the face is the card's own rectangle, drawn larger with everything on it.
        QCOMPARE(card->faceRect(), QRectF(card->rect()).adjusted(2, 2, -2, -2));

        // The pointer where a tile is drawn finds that tile, at its centre and near its edges.
        const QPointF centre = QRectF(card->rect()).center();
        for (FolderTileView* tile : card->tiles()) {
            const QRectF inCard(tile->mapTo(card, QPoint(0, 0)), QSizeF(tile->size()));
            // Points 8 inside two opposite corners are tried besides the centre, since the shift
            // grows with the distance from the card's centre and a mapping that is slightly off
            // shows up there first.
            for (const QPointF& at : { inCard.center(), inCard.topLeft() + QPointF(8, 8),
                     inCard.bottomRight() - QPointF(8, 8) }) {
                // The same enlargement the card draws with: a point 100 right of the centre
                // appears at 101.5. Looking there must find the tile under the original point, so
                // the card has to undo the scale when it hit-tests.
                const QPointF drawn = centre + (at - centre) * card->dropScale();
                QWidget* hit = card->childAt(drawn.toPoint());
                QVERIFY(hit);
                // The hit may be a child of the tile, which counts as the tile too.
                QVERIFY2(hit == tile || tile->isAncestorOf(hit), qPrintable(tile->folder().displayName()));
            }
        }

        if (dropped) {
            // Sent directly instead of through drop(), which would enter the card a second time
            // while this drag is already over it.
            QDropEvent event(QPointF(card->width() / 2.0, card->height() / 2.0), Qt::CopyAction | Qt::MoveAction,
                data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(card, &event);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(card, &leave);
        }
        QCOMPARE(card->dropKind(), std::nullopt);
        clock.advance(0.05);
        // The way back is animated as well: the kind of drop is cleared at once, while the scale
        // is still above 1 after 0.05 s.
        QVERIFY(card->dropScale() > 1);
        clock.advance(3);
        QCOMPARE(card->dropScale(), 1.0);
        // At rest the card is drawn plainly again.
        QVERIFY(!card->isDrawnScaled());
        QVERIFY(!card->graphicsEffect());
    }

    // Folders held over a card still entering: the scale waits for the entrance and comes in
    // the turn its effect leaves, without polling meanwhile.
    void theDropScaleFollowsTheEntrance()
    {
        CardFixture f;
        f.keep(QStringLiteral("Invoices"), f.work.id);
        // The last of a long column: its entrance waits longest and ends well after the drop's
        // own motion.
        ThemeCardView* card = f.card(f.work, 20);
        card->move(10, 10);
        f.space.resize(360, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        HandClock clock;
        card->reveal()->setPresented(true);
        // Held weakly, so the test can see when the card deletes the effect without keeping it
        // alive.
        const QPointer<QGraphicsEffect> entrance = card->graphicsEffect();
        QVERIFY(entrance);
        const std::unique_ptr<QMimeData> data(urls({ f.makeFolder("Incoming") }));
        QVERIFY(enterDrag(card, data.get()).accepted);
        // At most 40 steps of 0.05 s, two seconds of the hand-driven clock. The loop ends as soon
        // as the scale is reached, because running on could take the card past its entrance.
        for (int step = 0; step < 40 && !qFuzzyCompare(card->dropScale(), ThemeCardView::kDropScale); ++step)
            clock.advance(0.05);
        QCOMPARE(card->dropScale(), ThemeCardView::kDropScale);
        QCOMPARE(card->graphicsEffect(), entrance.data());
        // A widget can hold only one graphics effect, and setting another deletes the first. The
        // scale has therefore reached its final value while the drawing still waits, and the
        // entrance is not cut short.
        QVERIFY(!card->isDrawnScaled());

        // What the card draws with, seen in the first turn after the entrance's effect is gone.
        std::optional<bool> scaledJustAfter;
        // Queued from the moment the effect is destroyed, so the check runs one turn later. A card
        // that looked for the chance on a timer would still be unscaled at that point, and the
        // user would see it jump.
        connect(entrance, &QObject::destroyed, card, [&] {
            QMetaObject::invokeMethod(
                card, [&] { scaledJustAfter = card->isDrawnScaled(); }, Qt::QueuedConnection);
        });
        // Up to three more seconds, stopping when the weak pointer shows the effect gone.
        for (int step = 0; step < 60 && entrance; ++step)
            clock.advance(0.05);
        QVERIFY(!entrance);
        QTRY_VERIFY(scaledJustAfter.has_value());
        QVERIFY(*scaledJustAfter);
        QVERIFY(card->isDrawnScaled());
    }

    // Drawn scaled, the card's children are drawn scaled too: a tile's glyph moves outwards.
    void theWholeCardIsDrawnScaled()
    {
        CardFixture f;
        // Together with Reports this makes seven tiles, so the first row is full and its third
        // tile lies right of the card's centre.
        for (const char* name : { "A", "B", "C", "D", "E", "F" })
            f.keep(QString::fromLatin1(name), f.work.id);
        ThemeCardView* card = f.card(f.work);
        card->move(20, 20);
        f.space.resize(380, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        HandClock clock;
        card->reveal()->setPresented(true);
        clock.advance(3);
        QTRY_VERIFY(!card->graphicsEffect());
        // The whole space is rendered and not the card alone, so that a card drawn larger than its
        // own rectangle is not cut off at the edge.
        const auto picture = [&] {
            QImage image(f.space.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            f.space.render(&image);
            return image;
        };
        const QImage before = picture();
        const std::unique_ptr<QMimeData> data(urls({ f.makeFolder("Incoming") }));
        QVERIFY(enterDrag(card, data.get()).accepted);
        clock.advance(3);
        QVERIFY(card->isDrawnScaled());
        const QImage after = picture();
        // The last tile of the first row, right of the card's centre: its glyph is drawn
        // further right.
        FolderTileView* tile = card->tiles().at(2);
        // The frame is given in the tile's coordinates and is moved into those of the rendered
        // picture.
        const QRect glyph = tile->glyphFrame().toRect().translated(tile->mapTo(&f.space, QPoint(0, 0)));
        // Walks from left to right along the glyph's middle row and returns the first clearly blue
        // pixel, or (-1, -1) if there is none. It starts 8 before the glyph, so the edge is found
        // in both pictures.
        const auto firstInk = [&](const QImage& image) {
            const int y = glyph.center().y();
            for (int x = glyph.left() - 8; x < glyph.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() - c.red() > 60)
                    return QPoint(x, y);
            }
            return QPoint(-1, -1);
        };
        const QPoint was = firstInk(before);
        const QPoint now = firstInk(after);
        QVERIFY(was.x() >= 0 && now.x() >= 0);
        // The shift is small: at a scale of 1.015 an edge 80 right of the centre moves by 1.2
        // pixels. Only the direction is checked, as rounding and smoothing decide the exact pixel.
        QVERIFY2(now.x() > was.x(), qPrintable(QStringLiteral("%1 → %2").arg(was.x()).arg(now.x())));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(card, &leave);
    }

    // The name and its field cross-fade on the rename spring as renaming starts and ends, with
    // motion reduced too (a fade); the header's hover look fades in 0.15 s.
    void theNameAndItsFieldCrossFade_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("moving") << false;
        QTest::newRow("motion reduced") << true;
    }
    void theNameAndItsFieldCrossFade()
    {
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        // The preference is shared by the whole process. The guard restores it even when a failed
        // check leaves the function early, so later tests do not run with reduced motion.
        const auto restore = qScopeGuard([] { MotionPreference::instance()->setOverride(std::nullopt); });
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        f.space.resize(360, 300);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        HandClock clock;
        card->reveal()->setPresented(true);
        clock.advance(3);

        card->setHoveringHeader(true);
        clock.advance(0.05);
        // A third of the 0.15 s has passed. The bounds are wide so that the shape of the curve
        // does not matter, only that the value is on its way.
        QVERIFY(card->headerHoverAmount() > 0.1 && card->headerHoverAmount() < 0.99);
        clock.advance(0.2);
        QCOMPARE(card->headerHoverAmount(), 1.0);

        card->startRename();
        QVERIFY(card->isRenaming());
        clock.advance(0.03);
        // Holds in both rows, since reduced motion does not cut the fade out. The value runs from
        // 0 for the plain name to 1 for the field.
        QVERIFY2(card->renameAmount() > 0.02 && card->renameAmount() < 0.98, qPrintable(QString::number(card->renameAmount())));
        // The field fades in through an effect, gone once it is fully shown.
        QVERIFY(card->nameField()->graphicsEffect());
        clock.advance(2);
        QCOMPARE(card->renameAmount(), 1.0);
        // An effect left on a fully shown field would make each repaint go through an extra
        // picture for no visible gain.
        QVERIFY(!card->nameField()->graphicsEffect());

        card->endRename();
        clock.advance(0.03);
        QVERIFY(card->renameAmount() > 0.02 && card->renameAmount() < 0.98);
        clock.advance(2);
        QCOMPARE(card->renameAmount(), 0.0);
        // Nobody asks for frames any more. A subscriber left behind would keep waking the program
        // while the card is at rest.
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 0);
    }

    void droppedFoldersAreAddedOnlyTheirDirectories()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        const QString incoming = f.makeFolder("Incoming");
        // The plain file comes first in the list, so the folder has to be found behind it.
        std::unique_ptr<QMimeData> data(urls({ f.makeFile("notes.txt"), incoming }));
        const DragResult result = drop(card, data.get());
        QVERIFY(result.accepted);
        QCOMPARE(result.action, Qt::CopyAction); // never a move for another program's drag
        const std::optional<FolderItem> added = f.store->folder(incoming);
        QVERIFY(added);
        QCOMPARE(added->themeID, std::optional(f.work.id));
        // Reports and Films were there before, so three means that exactly one folder was added
        // and the text file was not.
        QCOMPARE(f.store->folders().size(), 3);
        QCOMPARE(card->dropKind(), std::nullopt);
    }

    void foldersDroppedOnTheInboxHaveNoTheme()
    {
        CardFixture f;
        ThemeCardView* card = f.card(Theme::inbox());
        const QString incoming = f.makeFolder("Incoming");
        std::unique_ptr<QMimeData> data(urls({ incoming }));
        QVERIFY(drop(card, data.get()).accepted);
        const std::optional<FolderItem> added = f.store->folder(incoming);
        QVERIFY(added);
        // The inbox stands for the folders without a theme, so nothing is stored as the folder's
        // theme, not the inbox's own id.
        QCOMPARE(added->themeID, std::nullopt);
    }

    void aKeptFolderFromAnotherCardMovesIn()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        // The drag is announced to the model before the payload is built, as a tile does it. The
        // card tells its own program's drag from a foreign one with this state, and so moves the
        // folder instead of adding it.
        f.model->dropController().startFolderDrag(f.film.id);
        std::unique_ptr<QMimeData> data(DragSupport::folderPayload(f.film));
        QVERIFY(drop(card, data.get()).accepted);
        const std::optional<FolderItem> moved = f.store->folder(f.film.id);
        QCOMPARE(moved->themeID, std::optional(f.work.id));
        // Placing a folder by hand also locks it to the theme.
        QVERIFY(moved->isThemeLockedByUser);
        QCOMPARE(f.store->folders().size(), 2); // moved, not added again
        // The drop itself clears the drag state here, since no real drag runs whose end could do
        // it.
        QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
        QCOMPARE(f.feedback->haptics, QList { Feedback::HapticPattern::generic });
    }

    void themeCards_data()
    {
        QTest::addColumn<QString>("target");
        // Only another stored theme may take the drop: a card cannot land before itself, and the
        // inbox has no place in the order of themes.
        QTest::addColumn<bool>("accepted");
        QTest::newRow("another card") << "work" << true;
        QTest::newRow("itself") << "play" << false;
        QTest::newRow("the inbox") << "inbox" << false;
    }
    void themeCards()
    {
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        CardFixture f;
        // A folder without a theme, so the inbox card has something to show.
        f.keep(QStringLiteral("Loose"));
        const Theme theme = target == "play" ? f.play : target == "work" ? f.work : Theme::inbox();
        ThemeCardView* card = f.card(theme);
        f.model->dropController().startThemeDrag(f.play.id);
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(*f.store->theme(f.play.id)));
        QCOMPARE(enterDrag(card, data.get()).accepted, accepted);
        QCOMPARE(card->dropKind(), accepted ? std::optional(CardDropKind::card) : std::nullopt);
        // Carried out in the refused cases too. A drop that slips through after a refused enter
        // must leave the order as it was.
        drop(card, data.get());
        QList<QUuid> order;
        for (const Theme& t : f.store->themes())
            order.append(t.id);
        if (accepted) {
            // Play was second and now stands first, because the dragged theme is placed before the
            // card it is dropped on.
            QCOMPARE(order, (QList { f.play.id, f.work.id }));
            QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt);
        } else {
            QCOMPARE(order, (QList { f.work.id, f.play.id }));
        }
    }

    void aThemeDropLandsBeforeTheCard()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        f.model->dropController().startThemeDrag(f.play.id);
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(*f.store->theme(f.play.id)));
        QVERIFY(drop(card, data.get()).accepted);
        QCOMPARE(f.store->themes().first().id, f.play.id);
        QCOMPARE(f.feedback->haptics, QList { Feedback::HapticPattern::generic });
    }

    void aThemeDropWhoseNameChangedMeanwhileMovesNothing()
    {
        CardFixture f;
        // The drop rules are driven directly, without a card. That way the theme can be renamed
        // between reading the drag and dropping it.
        CardDropDelegate delegate(f.model.get(), *f.store->theme(f.work.id), {});
        f.model->dropController().startThemeDrag(f.play.id);
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(*f.store->theme(f.play.id)));
        // Read before the renaming, so this reading still carries the old name, Play, while the
        // store goes on to know the theme as Games.
        const DropInfo info { DragReading::of(data.get()), {}, {} };
        f.store->renameTheme(f.play.id, QStringLiteral("Games"));
        QVERIFY(delegate.entered(info));
        // The drop is still taken, as its effect is decided only in the queued call. That call
        // finds the name no longer matching and leaves Work in first place.
        QVERIFY(delegate.dropped(info));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(f.store->themes().first().id, f.work.id);
    }

    // ---- Renaming ----

    void aClickOutsideTheFieldSaves()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        f.space.resize(400, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        card->startRename();
        QVERIFY(card->isRenaming());
        // While renaming, the card watches presses in the whole application, since a press on a
        // widget that takes no focus would not end the editing by itself.
        QVERIFY(card->hasClickMonitor());
        card->nameField()->setText(QStringLiteral("Office"));
        // A press just beside the field (within the slack) keeps editing.
        QLineEdit* field = card->nameField();
        // Sent to the field but placed 6 to its left. The decision rests on the screen position,
        // not on which widget receives the press.
        press(field, QPoint(-6, field->height() / 2));
        QVERIFY(card->isRenaming());
        // A counter that only goes up. It is compared before and after, as other steps may have
        // raised it already.
        const qint64 focusRequests = f.model->search().searchFocusRequest();
        // A press on a tile, elsewhere in the window, saves and still reaches the tile.
        FolderTileView* tile = card->tiles().first();
        press(tile, QPoint(10, 10));
        QVERIFY(!card->isRenaming());
        QVERIFY(!card->hasClickMonitor());
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Office"));
        QCOMPARE(f.model->search().searchFocusRequest(), focusRequests + 1);
        // The press that ends the renaming is not swallowed, so one click both saves the name and
        // acts on the tile.
        QVERIFY(tile->isPressed());
    }

    // Presses as the person makes them: through the window at a place on the screen, with the
    // event loop turning afterwards, then the next key typed. A press on the field, or within
    // 8 px beside it or 5 px above or below it, keeps the name being typed and the keyboard in
    // the field; one further off saves the name and sends the keyboard back to the search.
    void aPressNearTheFieldKeepsEditing_data()
    {
        // The distances lie on both sides of each limit: 7 and 9 around the slack of 8 at the
        // sides, 4 and 6 around the slack of 5 above and below.
        QTest::addColumn<QString>("side"); // from which edge of the field the press lies
        QTest::addColumn<int>("distance"); // how far beyond that edge
        QTest::addColumn<bool>("keeps");
        QTest::newRow("on the field") << "inside" << 0 << true;
        QTest::newRow("1 px right") << "right" << 1 << true;
        QTest::newRow("5 px right") << "right" << 5 << true;
        QTest::newRow("7 px right") << "right" << 7 << true;
        QTest::newRow("9 px right") << "right" << 9 << false;
        QTest::newRow("7 px left") << "left" << 7 << true;
        QTest::newRow("9 px left") << "left" << 9 << false;
        QTest::newRow("4 px above") << "above" << 4 << true;
        QTest::newRow("6 px above") << "above" << 6 << false;
        QTest::newRow("4 px below") << "below" << 4 << true;
        QTest::newRow("6 px below") << "below" << 6 << false;
    }
    void aPressNearTheFieldKeepsEditing()
    {
        QFETCH(QString, side);
        QFETCH(int, distance);
        QFETCH(bool, keeps);
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        card->move(20, 20);
        f.space.resize(400, 400);
        f.space.show();
        // Keyboard focus exists only in an active window, and without it the typed key further
        // down would reach nothing.
        QApplication::setActiveWindow(&f.space);
        QVERIFY(QTest::qWaitForWindowActive(&f.space));
        QWindow* window = f.space.windowHandle();
        card->startRename();
        // Focus may arrive a turn after the renaming starts, so it is waited for before anything
        // is typed.
        QTRY_VERIFY(card->nameField() && card->nameField()->hasFocus());
        card->nameField()->setText(QStringLiteral("Office"));
        const qint64 focusRequests = f.model->search().searchFocusRequest();

        // The field's edges in the window; a pixel's position is its top-left corner.
        const QRect field(card->nameField()->mapTo(&f.space, QPoint(0, 0)), card->nameField()->size());
        const int middleX = field.center().x();
        const int middleY = field.center().y();
        QPoint at;
        if (side == "inside")
            at = field.center();
        else if (side == "right")
            at = QPoint(field.x() + field.width() + distance, middleY);
        else if (side == "left")
            at = QPoint(field.x() - distance, middleY);
        else if (side == "above")
            at = QPoint(middleX, field.y() - distance);
        else
            at = QPoint(middleX, field.y() + field.height() + distance);
        // Goes through the window and not to a widget, so Qt itself picks the receiver and moves
        // the focus as it would for a real press.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        // Whatever the press set going a turn later has happened.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // Typed after the turns above, so a focus change that was only queued by the press shows
        // itself: the letter would then miss the field.
        QTest::keyClick(window, Qt::Key_X);

        QCOMPARE(card->isRenaming(), keeps);
        if (keeps) {
            QVERIFY(card->nameField()->hasFocus());
            // Six letters of Office and the typed one make seven. Where it lands depends on the
            // place of the press, so only the length and the presence of the letter are checked.
            QCOMPARE(card->nameDraft().size(), 7);
            QVERIFY(card->nameDraft().contains(QLatin1Char('x')));
            QCOMPARE(f.model->search().searchFocusRequest(), focusRequests);
            // Ends the editing in the usual way and shows that the draft with the added letter is
            // what gets stored.
            QTest::keyClick(window, Qt::Key_Return);
            QVERIFY(!card->isRenaming());
            QCOMPARE(f.store->theme(f.work.id)->name.size(), 7);
        } else {
            // The letter typed after the press is not part of the name, which was saved when the
            // press arrived.
            QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Office"));
            QCOMPARE(f.model->search().searchFocusRequest(), focusRequests + 1);
        }
    }

    void escapeRestoresTheName()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        card->startRename();
        card->nameField()->setText(QStringLiteral("Office"));
        // Escape drops the draft but still hands the keyboard back to the search, just as saving
        // does. The request count starts at 0 in a fresh fixture, hence the 1 below.
        QTest::keyClick(card->nameField(), Qt::Key_Escape);
        QVERIFY(!card->isRenaming());
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Work"));
        QCOMPARE(f.model->search().searchFocusRequest(), 1);
        // Clicks after the rename ended do nothing.
        press(&f.space, QPoint(1, 1));
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Work"));
    }

    void returnSaves()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        card->startRename();
        QCOMPARE(card->nameDraft(), QStringLiteral("Work"));
        card->nameField()->setText(QStringLiteral("  Office  "));
        QTest::keyClick(card->nameField(), Qt::Key_Return);
        QVERIFY(!card->isRenaming());
        // Blanks around the name are removed before it is stored.
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Office"));
        // A name given by hand locks the theme, which was added unlocked.
        QVERIFY(f.store->theme(f.work.id)->isLocked);
    }

    void hidingThePanelSaves()
    {
        CardFixture f;
        // The panel has to be open first, so that closing it is a real change the card is told
        // about.
        f.model->panelDidOpen();
        ThemeCardView* card = f.card(f.work);
        card->startRename();
        card->nameField()->setText(QStringLiteral("Office"));
        // The name is stored within this call. The check follows directly, without a turn of the
        // event loop.
        f.model->panelDidClose();
        QVERIFY(!card->isRenaming());
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Office"));
    }

    // While the panel is hidden, the tiles scrolled out of sight keep no pictures (a library of
    // hundreds of folders scrolled through would otherwise keep them all); the tiles in sight
    // keep theirs for the next opening. A tile that let go paints the same picture again.
    void tilesOutOfSightLetGoOfTheirPicturesWhileHidden()
    {
        CardFixture f;
        // With Reports this makes 41 folders, or 14 rows of three tiles.
        for (int i = 0; i < 40; ++i)
            f.keep(QStringLiteral("Folder %1").arg(i), f.work.id);
        auto* area = new QScrollArea(&f.space);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setGeometry(0, 0, 320, 240);
        ThemeCardView* card = f.card(f.work);
        // The scroll area takes the card's size as it is, so the full height is set by hand before
        // it is handed over.
        card->resize(320, card->heightForWidth(320));
        area->setWidget(card);
        f.space.resize(320, 240);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        f.model->panelDidOpen();
        QTRY_VERIFY_WITH_TIMEOUT(!card->graphicsEffect(), 5000);
        // Makes sure that the first and the last tile can never be in sight together, on which the
        // checks after closing depend.
        QVERIFY(card->height() > 3 * area->height());

        // Scrolled through once, every tile has been painted.
        for (int y = 0; y <= area->verticalScrollBar()->maximum(); y += 100) {
            area->verticalScrollBar()->setValue(y);
            area->viewport()->grab();
        }
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // Leaves the card at its end: the last tile is in sight when the panel closes, and the
        // first is far above.
        area->viewport()->grab();
        const QList<FolderTileView*> tiles = card->tiles();
        QCOMPARE(tiles.size(), 41);
        FolderTileView* top = nullptr;
        FolderTileView* bottom = nullptr;
        for (FolderTileView* tile : tiles) {
            QVERIFY(tile->holdsPictures());
            // Topmost and bottommost are found by position, so the test does not rely on the order
            // of the list.
            if (!top || tile->y() < top->y())
                top = tile;
            if (!bottom || tile->y() > bottom->y())
                bottom = tile;
        }
        // Taken while the tile still has its pictures, for comparison with what it paints after
        // letting go and making them again.
        const QImage topBefore = top->grab().toImage();

        f.model->panelDidClose();
        // Checked right after closing, so the tiles must let go as part of closing and not at some
        // later moment.
        QVERIFY(!top->holdsPictures());
        QVERIFY(bottom->holdsPictures());

        f.model->panelDidOpen();
        // Opening plays the entrance again. Its effect has to be gone before pictures are
        // compared.
        QTRY_VERIFY_WITH_TIMEOUT(!card->graphicsEffect(), 5000);
        area->verticalScrollBar()->setValue(0);
        area->viewport()->grab();
        QVERIFY(top->holdsPictures());
        QCOMPARE(top->grab().toImage(), topBefore);
        f.model->panelDidClose();
        // The same rule with the roles exchanged: what counts is the scroll position at the moment
        // of closing, not which tile was kept the last time.
        QVERIFY(top->holdsPictures());
        QVERIFY(!bottom->holdsPictures());
    }

    void losingTheFocusSaves()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        // A second field that can take the focus, placed below the card so that it does not cover
        // it.
        auto* other = new QLineEdit(&f.space);
        other->move(0, 300);
        f.space.resize(400, 400);
        f.space.show();
        QApplication::setActiveWindow(&f.space);
        QVERIFY(QTest::qWaitForWindowActive(&f.space));
        card->startRename();
        QTRY_VERIFY(card->nameField()->hasFocus());
        card->nameField()->setText(QStringLiteral("Office"));
        // Focus moves here without any press, so the watch on clicks plays no part and the field's
        // own loss of focus must do the saving.
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!card->isRenaming());
        QCOMPARE(f.store->theme(f.work.id)->name, QStringLiteral("Office"));
    }

    void theInboxIsNotRenamed()
    {
        CardFixture f;
        f.keep(QStringLiteral("Loose"));
        ThemeCardView* card = f.card(Theme::inbox());
        card->startRename();
        // Starting a rename on the inbox is a call without effect: no field, no watch on presses,
        // and also no menu and no edit button, since the inbox is not a theme one could change.
        QVERIFY(!card->isRenaming());
        QVERIFY(!card->hasClickMonitor());
        QCOMPARE(card->makeMenu(), nullptr);
        QVERIFY(card->editButtonRect().isEmpty());
    }

    void aClickOnTheNameStartsRenaming()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        f.space.resize(400, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        // The name's rectangle is in the card's coordinates, while the click is sent to the
        // header, so the header's position is taken off.
        const QPoint name = card->nameRect().center().toPoint() - card->header()->pos();
        QTest::mouseClick(card->header(), Qt::LeftButton, Qt::NoModifier, name);
        QVERIFY(card->isRenaming());
        QTRY_VERIFY(card->nameField()->hasFocus());
        // The edit button opens the editor instead.
        card->endRename();
        const QPoint edit = card->editButtonRect().center().toPoint() - card->header()->pos();
        QTest::mouseClick(card->header(), Qt::LeftButton, Qt::NoModifier, edit);
        QVERIFY(!card->isRenaming());
        QCOMPARE(f.model->editingThemeID(), std::optional(f.work.id));
    }

    // ---- Menu ----

    // A card of hundreds of folders paints its face where exposed instead of keeping a picture
    // of it (tens of megabytes, and none at all past 32767 pixels): it looks the same.
    void aVeryTallCardLooksTheSameWithoutAPicture()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        f.space.resize(400, 2000);
        f.space.show();
        card->reveal()->setPresented(true);
        QTRY_VERIFY_WITH_TIMEOUT(!card->graphicsEffect(), 5000);
        card->resize(320, 400);
        QImage cached(card->size(), QImage::Format_ARGB32_Premultiplied);
        cached.fill(Qt::transparent);
        // Only the widget and its children are drawn, without the window's background. The
        // transparent fill stays where the card paints nothing, so a face that failed to draw can
        // be told by its alpha.
        card->render(&cached, QPoint(), QRegion(), QWidget::DrawChildren);
        // Beyond the limit for a cached face, so this second rendering takes the other way of
        // painting.
        card->resize(320, ThemeCardView::kLargestCachedFace + 400);
        QImage tall(card->size(), QImage::Format_ARGB32_Premultiplied);
        tall.fill(Qt::transparent);
        card->render(&tall, QPoint(), QRegion(), QWidget::DrawChildren);
        // The top of the rim and the header match (the wash and the rim's shading follow the
        // card's height, so lower down they differ), and the tall card's face is there half-way.
        for (const QPoint at : { QPoint(6, 6), QPoint(4, 20), QPoint(2 + 12 + 13, 2 + 12 + 13) }) {
            const QColor a = cached.pixelColor(at);
            const QColor b = tall.pixelColor(at);
            // A difference of 12 in alpha and red is allowed, because even near the top the
            // shading that follows the card's height is not exactly equal.
            QVERIFY2(std::abs(a.alpha() - b.alpha()) <= 12 && std::abs(a.red() - b.red()) <= 12,
                qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        }
        QCOMPARE(card->height(), ThemeCardView::kLargestCachedFace + 400);
        // Half-way down a card this tall, a face cut off at the size limit of a picture would be
        // missing.
        QVERIFY(tall.pixelColor(QPoint(160, tall.height() / 2)).alpha() > 0);
        QVERIFY(cached.pixelColor(QPoint(160, 60)).alpha() > 0);
    }

    void theMenu()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        // The caller owns the menu. Separators count as actions too, which gives the positions
        // used below: 4 is the lock, 6 the deletion.
        std::unique_ptr<QMenu> menu(card->makeMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
            (QStringList { "Add Folders…", "-", "Rename", "Edit Theme…", "Lock Theme", "-", "Delete Theme" }));
        // "Delete Theme" is drawn as destructive, in red.
        struct Probe : DestructiveAwareMenu {
            static QColor textOf(const QMenu* m, const QAction* action)
            {
                auto* menu = qobject_cast<const DestructiveAwareMenu*>(m);
                if (!menu)
                    return {};
                // The palette is read from the style option that the menu fills in for an item.
                // That function is protected, so the pointer to it is taken through a derived
                // type, which C++ permits.
                QStyleOptionMenuItem option;
                (menu->*(&Probe::initStyleOption))(&option, action);
                return option.palette.color(QPalette::Text);
            }
        };
        const QColor deleteText = Probe::textOf(menu.get(), menu->actions().at(6));
        QVERIFY(deleteText.red() > 200 && deleteText.green() < 100);
        QVERIFY(Probe::textOf(menu.get(), menu->actions().at(2)) != deleteText);
        menu->actions().at(4)->trigger();
        QVERIFY(f.store->theme(f.work.id)->isLocked);
        // The card does not read the store by itself. It needs the changed theme handed to it
        // before a new menu can offer to unlock.
        card->setContent(*f.store->theme(f.work.id), f.store->folders(f.work.id), 0);
        menu.reset(card->makeMenu());
        QCOMPARE(menu->actions().at(4)->text(), QStringLiteral("Unlock Theme"));
        menu->actions().at(0)->trigger();
        QCOMPARE(f.choosers->folderRequests.size(), 1);
        menu->actions().at(6)->trigger();
        // Deleting a theme keeps its folders: Reports stays in the store and only loses its theme,
        // which puts it in the inbox.
        QVERIFY(!f.store->theme(f.work.id));
        QCOMPARE(f.store->folder(f.report.id)->themeID, std::nullopt);
    }

    // ---- Accessibility ----

    // The drawn edit button and lock mark have names for assistive technology: the button is
    // pressed as a click on it would be, the mark is there only while the theme is locked, and
    // the inbox card has no edit button.
    void theHeadersMarksHaveNames_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("locked");
        QTest::newRow("a theme") << "work" << false;
        QTest::newRow("a locked theme") << "work" << true;
        QTest::newRow("the inbox") << "inbox" << false;
    }
    void theHeadersMarksHaveNames()
    {
        QFETCH(QString, card);
        QFETCH(bool, locked);
        CardFixture f;
        const bool inbox = card == QLatin1String("inbox");
        if (inbox)
            f.keep(QStringLiteral("Loose"));
        if (locked)
            f.store->setThemeLocked(f.work.id, true);
        ThemeCardView* view = f.card(inbox ? Theme::inbox() : f.work);
        f.space.resize(400, 400);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));

        // Every accessible object under the card, by name.
        QHash<QString, QAccessibleInterface*> named;
        // Kept in a std::function because it calls itself. Invisible objects are skipped together
        // with everything below them, so a lock mark that is present but hidden does not count as
        // found.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; node && i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child || child->state().invisible)
                    continue;
                named.insert(child->text(QAccessible::Name), child);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(view));

        // The last character is the single ellipsis sign and not three dots; the name must match
        // exactly.
        QAccessibleInterface* edit = named.value(QStringLiteral("Edit Theme\u2026"));
        QCOMPARE(edit != nullptr, !inbox);
        QAccessibleInterface* lock = named.value(QStringLiteral("Locked"));
        QCOMPARE(lock != nullptr, locked);
        if (lock) {
            // Accessible rectangles are in screen coordinates, so the card's own rectangle is
            // moved to the screen before the two are compared.
            const QRect mark = lock->rect();
            QVERIFY(!mark.isEmpty());
            QVERIFY(QRect(view->mapToGlobal(QPoint()), view->size()).contains(mark));
        }
        if (edit) {
            QCOMPARE(edit->role(), QAccessible::Button);
            const QRectF button = view->editButtonRect();
            QCOMPARE(edit->rect().size(), button.size().toSize());
            QVERIFY(edit->rect().contains(view->mapToGlobal(button.center().toPoint())));
            QAccessibleActionInterface* actions = edit->actionInterface();
            QVERIFY(actions);
            // Pressed through the accessibility interface alone, without a mouse event. The result
            // is waited for, as the action need not take effect within the call.
            actions->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(f.model->editingThemeID(), std::optional(f.work.id));
        }
    }

    // ---- Dragging the card ----

    void theHeaderDragsTheTheme()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        // A folder drag left unfinished in the model. Starting to drag the theme has to clear it,
        // or a card would see two kinds of drag at once.
        f.model->dropController().startFolderDrag(f.report.id);
        std::optional<QUuid> during;
        QString text;
        std::optional<QUuid> id;
        // Starts with a value, so the check for an empty one below also fails if the drag function
        // never runs.
        std::optional<QUuid> folderDuring = f.report.id;
        *f.drags = [&](QDrag* drag, Qt::DropActions) -> Qt::DropAction {
            during = f.model->drag().draggingThemeID();
            folderDuring = f.model->drag().draggingFolderID();
            text = drag->mimeData()->text();
            id = DragSupport::themeID(drag->mimeData());
            return Qt::IgnoreAction;
        };
        // The function set above runs in place of the system's drag loop and returns before
        // startDrag() does. What it noted is therefore the state during the drag, and the last
        // check sees the state after it.
        card->startDrag();
        QCOMPARE(folderDuring, std::nullopt);
        QCOMPARE(during, std::optional(f.work.id));
        QCOMPARE(text, QStringLiteral("Work"));
        QCOMPARE(id, std::optional(f.work.id));
        QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt); // the drag's end clears it
    }

    // ---- Content and layout ----

    void tilesAndTheEmptyState()
    {
        CardFixture f;
        f.keep(QStringLiteral("Slides"), f.work.id);
        ThemeCardView* card = f.card(f.work, 3);
        QCOMPARE(card->tiles().size(), 2);
        // For a card at index 3 the tiles' numbers begin at 21 and go on by one; a tile's number
        // thus depends on its card's place as well as its own.
        QCOMPARE(card->tiles().at(0)->index(), 21);
        QCOMPARE(card->tiles().at(1)->index(), 22);
        const int twoTiles = card->heightForWidth(320);
        // Compared by address later. A tile built anew for the same folder would lose whatever it
        // holds, such as pictures or a rename in progress.
        FolderTileView* kept = card->tile(f.report.id);
        // Refreshing keeps the tiles of folders that stay.
        for (int i = 0; i < 5; ++i)
            f.keep(QStringLiteral("More %1").arg(i), f.work.id);
        card->setContent(*f.store->theme(f.work.id), f.store->folders(f.work.id), 3);
        QCOMPARE(card->tiles().size(), 7);
        QCOMPARE(card->tile(f.report.id), kept);
        QVERIFY(card->heightForWidth(320) > twoTiles);
        QVERIFY(card->hasHeightForWidth());

        const Theme empty = f.store->addTheme(QStringLiteral("Empty"), QStringLiteral("star.fill"), ThemeTint::Red, false);
        ThemeCardView* emptyCard = f.card(empty);
        QVERIFY(emptyCard->tiles().isEmpty());
        // Header, spacing and an empty state at least 50 high inside the padding.
        const int emptyHeight = 2 * (ThemeCardView::kPadding + ThemeCardView::kBleed) + int(ThemeCardView::kBadgeSize)
            + ThemeCardView::kStackSpacing + int(ThemeCardView::kEmptyStateHeight);
        QVERIFY(emptyCard->heightForWidth(320) >= emptyHeight);
        // A column's layout asks the card's own stack: it gets the same height.
        QWidget column;
        auto* stack = new QVBoxLayout(&column);
        // Adding the card to this layout makes the column its parent. The column is a local
        // declared after the fixture, so it takes the card down while the model is still there.
        stack->addWidget(emptyCard, 0, Qt::AlignTop);
        column.resize(320, 400);
        stack->activate();
        QVERIFY(emptyCard->height() >= emptyHeight);
    }

    // A card of hundreds of folders with a sight builds the tiles of the rows in it, each where
    // the card that builds every tile has it, keeps its height whatever it holds, builds more as
    // the sight moves, lets go of tiles far out of it, and keeps the one being renamed.
    void aCardBuildsTheTilesInItsSight()
    {
        CardFixture f;
        // Starts from the stored folders because setFolders() replaces the whole list. Reports and
        // the 400 new ones make 401 in this theme.
        QList<FolderItem> library = f.store->folders();
        for (int i = 0; i < 400; ++i) {
            FolderItem item = FolderItem::make(QStringLiteral("/nowhere/Folder %1").arg(i));
            item.themeID = f.work.id;
            library.append(item);
        }
        f.store->setFolders(library);
        const Theme work = *f.store->theme(f.work.id);
        const QList<FolderItem> folders = f.store->folders(f.work.id);
        auto* eager = new ThemeCardView(f.model.get(), work, folders, 0, nullptr, &f.space);
        // The last argument is the sight in the card's own coordinates. The card before it gets
        // none and builds every tile, which makes it the reference for all positions here.
        auto* lazy = new ThemeCardView(f.model.get(), work, folders, 0, nullptr, &f.space, QRect(0, 0, 320, 300));
        for (ThemeCardView* card : { eager, lazy }) {
            card->setFixedWidth(320);
            card->resize(320, card->heightForWidth(320));
        }
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        // Pending layout requests are carried out now, so that the positions compared below are
        // final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The height must not depend on the tiles that exist. Otherwise the scroll range would
        // change while scrolling and the content would jump.
        QCOMPARE(lazy->heightForWidth(320), eager->heightForWidth(320));
        QCOMPARE(lazy->height(), eager->height());
        QCOMPARE(eager->tiles().size(), 401);

        // A built tile has to agree with three things: its place in the full card, the place
        // calculated for it without a tile, and the common tile size.
        const auto placedLikeTheEagerCard = [&](ThemeCardView* card) {
            for (FolderTileView* tile : card->tiles()) {
                const QRect where(tile->mapTo(card, QPoint(0, 0)), tile->size());
                if (where != QRect(eager->tile(tile->folder().id)->mapTo(eager, QPoint(0, 0)), tile->size())
                    || where != card->tileRect(tile->folder().id) || tile->size() != eager->tiles().first()->size())
                    return false;
            }
            return true;
        };
        // 320 wide: three columns of 104-high rows under the header; the first 300 pixels
        // reach into the third row.
        QCOMPARE(lazy->tiles().size(), 9);
        QCOMPARE(lazy->tiles().first()->folder().id, folders.first().id);
        QVERIFY(placedLikeTheEagerCard(lazy));
        // The place of a folder is known even while no tile exists for it, so that the view can
        // scroll to it.
        const QRect last = *lazy->tileRect(folders.last().id);
        QCOMPARE(last, QRect(eager->tile(folders.last().id)->mapTo(eager, QPoint(0, 0)), last.size()));
        QVERIFY(!lazy->tile(folders.last().id));

        // Further down: the rows there come, those far above go.
        FolderTileView* renamed = lazy->tile(folders.at(1).id);
        f.model->setRenamingFolderID(folders.at(1).id);
        lazy->setSight(QRect(0, last.top() - 200, 320, 300));
        QVERIFY(lazy->tile(folders.last().id));
        QVERIFY(!lazy->tile(folders.first().id));
        QCOMPARE(lazy->tile(folders.at(1).id), renamed);
        // The bound allows five rows of three and the renamed tile, 16 in all, so a row kept or
        // built in advance at the edge is accepted but a growing collection is not.
        QVERIFY(lazy->tiles().size() <= 5 * 3 + 1);
        QVERIFY(placedLikeTheEagerCard(lazy));
        QCOMPARE(lazy->height(), eager->height());

        // None in sight: none but the renamed one; no sight: every tile.
        lazy->setSight(QRect());
        QCOMPARE(lazy->tiles(), QList<FolderTileView*> { renamed });
        f.model->setRenamingFolderID(std::nullopt);
        lazy->setSight(std::nullopt);
        QCOMPARE(lazy->tiles().size(), 401);
        QVERIFY(placedLikeTheEagerCard(lazy));
    }

    void theNewBadgeFollowsTheUndoableSort()
    {
        CardFixture f;
        ThemeCardView* card = f.card(f.work);
        QVERIFY(!card->isNew());
        SortReport report;
        // The report is tied to the arrangement as it is now. The badge shows only while the
        // store's version is still this one.
        report.version = f.store->arrangementVersion();
        report.newThemeIDs = { f.work.id };
        ModelStaging::setLastSort(*f.model, report);
        QVERIFY(card->isNew());
        // Any arrangement change ends it.
        f.store->setThemeLocked(f.play.id, true);
        QVERIFY(!card->isNew());
    }

    // Inside a change's animation the lock mark grows in from nothing and the new count rolls
    // in over the old one; outside an animation both change at once.
    void theHeaderFollowsAChangeInItsAnimation()
    {
        CardFixture f;
        constexpr double kStart = 100;
        // Animations read this fixed time, so each picture shows an exact moment of the motion
        // whatever the speed of the machine. The guard lets the clock run again even after a
        // failed check.
        MotionClock::pin(kStart);
        auto unpin = qScopeGuard([] { MotionClock::pin(std::nullopt); });
        ThemeCardView* card = f.card(f.work);
        f.space.resize(400, 300);
        f.space.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.space));
        QWidget* header = card->header();
        auto picture = [&] {
            QImage image(header->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            header->render(&image);
            return image;
        };
        // The card takes over the store's state only through this call, so it decides whether a
        // change falls inside an animation or outside.
        auto refresh = [&] { card->setContent(*f.store->theme(f.work.id), f.store->folders(f.work.id), 0); };
        // Real time, about four frames at 60 a second, so that the frame ticker can deliver the
        // pinned time to the header.
        auto waitForFrame = [&] { QTest::qWait(60); };

        const QImage unlocked = picture();
        f.keep(QStringLiteral("Memos"), f.work.id);
        f.store->setThemeLocked(f.work.id, true);
        refresh();
        // Taken straight after the refresh, without waiting for a frame: outside an animation the
        // header must already show the change.
        const QImage changedAtOnce = picture();
        QVERIFY(changedAtOnce != unlocked);

        f.store->setThemeLocked(f.work.id, false);
        f.keep(QStringLiteral("Notes"), f.work.id);
        refresh();
        // The state the animation sets out from: unlocked with three folders, Reports, Memos and
        // Notes. Plans makes it four.
        const QImage start = picture();
        f.store->setThemeLocked(f.work.id, true);
        f.keep(QStringLiteral("Plans"), f.work.id);
        const Spring spring { 0.5, 0.8 };
        {
            // In force only within these braces. The refresh has to happen while this object
            // exists, or the change would be shown at once.
            AnimationContext animation(spring);
            refresh();
        }
        // At the change's first instant nothing has moved yet: the old count, no lock.
        waitForFrame();
        QCOMPARE(picture(), start);
        // A tenth of a second into a spring with a response of half a second, so the lock and the
        // count are both still moving.
        MotionClock::pin(kStart + 0.1);
        waitForFrame();
        const QImage early = picture();
        QVERIFY(early != start);
        // A little past the settling time, so that no trace of the motion is left in the picture.
        MotionClock::pin(kStart + spring.settlingDuration() + 0.1);
        waitForFrame();
        const QImage settled = picture();
        QVERIFY(settled != early);
        // At rest it is the header drawn without any animation.
        f.store->setThemeLocked(f.work.id, false);
        refresh();
        f.store->setThemeLocked(f.work.id, true);
        refresh();
        QCOMPARE(picture(), settled);
    }

    void badgeSymbols()
    {
        QCOMPARE(ThemeBadge::displayedSymbol(QStringLiteral("briefcase.fill")), QStringLiteral("briefcase.fill"));
        // An unknown name and an empty one both fall back to the folder symbol, so a badge is
        // never left blank.
        QCOMPARE(ThemeBadge::displayedSymbol(QStringLiteral("no.such.symbol")), QStringLiteral("folder.fill"));
        QCOMPARE(ThemeBadge::displayedSymbol(QString()), QStringLiteral("folder.fill"));
        // Cached at the device pixel ratio, shadow included.
        const QPixmap two = ThemeBadge::pixmap(QStringLiteral("tray.fill"), ThemeTint::Graphite, 26, 2, false);
        QCOMPARE(two.devicePixelRatio(), 2.0);
        const QMarginsF m = ThemeBadge::shadowMargins(26);
        // The margins for the shadow are added to the disc's 26 first and the sum is doubled for
        // the pixel ratio of 2. Rounding before doubling could give a size one pixel off.
        QCOMPARE(two.size(), (QSizeF(26 + m.left() + m.right(), 26 + m.top() + m.bottom()) * 2).toSize());
        // The disc's centre is white-ish symbol or tint, never transparent.
        const QImage image = two.toImage();
        // A point 4 inside the disc's left edge at half of its height of 26. Margins and offsets
        // are doubled, since the image is addressed in device pixels.
        QVERIFY(qAlpha(image.pixel(int((m.left() + 4) * 2), int((m.top() + 13) * 2))) > 200);
    }
};

// Cards are widgets, so the tests need a full application with its event loop.
QTEST_MAIN(TestThemeCard)
#include "tst_ThemeCard.moc"
