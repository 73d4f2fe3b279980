// The folder tile on the real model and store, driven by synthetic pointer events, with the
// model's clock in the test's hand.

#include "PinnedFont.h"
#include "support/ModelFixture.h"
#include "support/ModelStaging.h"
#include "support/HandClock.h"
#include "model/AnimationContext.h"
#include "platform/MotionPreference.h"
#include "kit/Appearance.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/FolderTileView.h"
#include "tiles/SpreadSources.h"
#include "kit/FrameTicker.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QDrag>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QScopeGuard>
#include <QTest>
#include <QtConcurrent>

namespace {

// The fixture most tests here build afresh. It replaces the model that ModelFixture made with one
// whose spread loader is a lambda of this object, so a test can count requests for a folder's
// contents without touching a disk or a thread.
struct TileFixture : ModelFixture {
    // Goes up by one on each request the model makes to the loader. Tests read it to tell asking
    // for the contents from showing them, two steps that come at different times.
    int loads = 0;
    // Built once in the constructor and shared as const, so the loader hands out the same object
    // each time. The keyboard spread test passes it to showSpread directly, past the loader.
    std::shared_ptr<const SpreadContents> contents;

    TileFixture()
    {
        // Filled through a pointer to non-const first, because the member it then moves to allows
        // no more changes. It has to be set before a load runs, since the loader returns whatever
        // the member holds at that time.
        auto loaded = std::make_shared<SpreadContents>();
        loaded->fileCount = 3;
        contents = loaded;
        // The model again, with a loader that answers at once and counts.
        makeModel([this](ModelEnvironment& environment) {
            // The lambda captures this, so the fixture must stay at its address for as long as the
            // model can ask for a spread. The future it returns is already finished; nothing has
            // to wait for another thread.
            environment.loadSpread = [this](const QString&) {
                ++loads;
                return QtFuture::makeReadyFuture(contents);
            };
        });
    }
};

// Takes a point in the widget's own coordinates and works out the global one. sendEvent delivers
// before it returns, so a test can check the outcome on the next line. The real cursor does not
// move.
void enter(QWidget* w, QPointF p)
{
    QEnterEvent event(p, w->mapToGlobal(p), w->mapToGlobal(p));
    QCoreApplication::sendEvent(w, &event);
}

// The first button argument is the one that caused the event, which for a move is none; the
// buttons held down go in the second. A hover passes nothing, while the drag test passes the left
// button to make the move a drag.
void move(QWidget* w, QPointF p, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// A leave carries no position, so a plain QEvent of that type is enough.
void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table for the test of the same name. Scheme, reduced motion and the motion clock
// are process-wide, so a test that overrides one has to put it back, or the tests after it run
// under the wrong setting.
class TestFolderTileView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the font is in place before a tile
    // measures or draws a name.
    void initTestCase() { pinApplicationFont(); }

    // The tint shadow stays a soft halo under the folder at every pixel ratio: nothing is
    // painted far outside the folder's own frame.
    void glyphShadowStaysUnderTheFolder_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }

    void glyphShadowStaysUnderTheFolder()
    {
        QFETCH(qreal, ratio);
        // On a canvas of 140 by 140 this leaves 40 units free on the left, top and right and 50
        // below, room enough for a stray shadow to land inside the image and be counted.
        const QRectF frame(40, 40, 60, 50);
        QImage image((QSizeF(140, 140) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in logical units, so the same frame serves both
        // rows; at ratio 2 the image has 280 by 280 pixels behind it.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&image);
            GlyphInputs inputs;
            inputs.tint = QColor(10, 132, 255);
            GlyphRenderer::render(painter, frame, inputs, GlyphPose(), false, ratio);
        }
        const QRectF glyphBounds = GlyphRenderer::bounds(frame);
        int strayPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Pixels are counted in device units and the frame is in logical ones, hence the
                // division: at ratio 2, pixel 57 lies at 28.5.
                const QPointF logical(x / ratio, y / ratio);
                // The halo may reach 12 units to the sides and above, and 16 below. For this frame
                // that is x from 28 to 112 and y from 28 to 106.
                const bool nearFolder = frame.adjusted(-12, -12, 12, 16).contains(logical);
                // An alpha of up to 8 out of 255 passes as the faint tail of the blur. Pixels
                // outside the glyph's bounds are not counted here.
                if (!nearFolder && glyphBounds.contains(logical) && qAlpha(image.pixel(x, y)) > 8)
                    ++strayPixels;
            }
        }
        QCOMPARE(strayPixels, 0);
    }

    // Peeking contents fan out and rise far beyond the folder; none of them is cut at the edge
    // of the picture the glyph is drawn into: the outermost pixels of its bounds stay clear.
    void peekingContentsFitTheGlyphsPicture_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<qreal>("peek");
        // The rows pair each kind of contents with a pixel ratio. The third takes peek past 1, to
        // 1.08, as a spring does when it swings over its goal, because that is when the contents
        // stand out furthest.
        QTest::newRow("papers, ratio 1") << 1.0 << false << 1.0;
        QTest::newRow("papers, ratio 2") << 2.0 << false << 1.0;
        QTest::newRow("papers, overshooting") << 1.0 << false << 1.08;
        QTest::newRow("subfolders, ratio 2") << 2.0 << true << 1.0;
    }
    void peekingContentsFitTheGlyphsPicture()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, subfolders);
        QFETCH(qreal, peek);
        const QRectF frame(100, 100, 62, 52);
        QImage page(64, 80, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::darkCyan);
        GlyphInputs inputs;
        inputs.tint = QColor(10, 132, 255);
        // The inputs say that the folder is peeking and the pose says how far. Setting the pose by
        // hand gives the fanned-out state at once, with no animation to wait for.
        inputs.isPeeking = true;
        GlyphContents contents;
        contents.fullness = 1;
        if (subfolders)
            contents.subfolders = { "Invoices", "Contracts", "Letters" };
        else
            contents.papers = QList<GlyphContents::Paper>(3, GlyphContents::Paper { page, true, false });
        inputs.contents = contents;
        GlyphPose pose;
        pose.peek = peek;
        pose.papers = 1;
        pose.fromCount = 3;
        // The frame of 62 by 52 at (100, 100) leaves 100 units free to the left, right and top and
        // 110 below, so the canvas itself does not cut what the bounds are being tested for.
        QImage image((QSizeF(262, 262) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            GlyphRenderer::render(painter, frame, inputs, pose, false, ratio);
        }
        // The stack itself (its shadow aside) at the picture's left, right and top edges.
        const QRect bounds = QRectF(GlyphRenderer::bounds(frame, peek).topLeft() * ratio,
            GlyphRenderer::bounds(frame, peek).size() * ratio).toAlignedRect();
        // The bounds are now in device pixels, as image.pixel expects, and toAlignedRect has
        // rounded them outwards to whole pixels. QRect::right() is the last column inside, so both
        // side columns belong to the picture.
        int cut = 0;
        // The side edges are followed from the top for the height of one folder frame: 52 rows at
        // ratio 1, 104 at ratio 2.
        for (int y = bounds.top(); y < bounds.top() + int(frame.height() * ratio); ++y) {
            // Each comparison adds 0 or 1. The threshold of 160 lets a soft shadow touch the edge,
            // but counts solid paper or folder there as cut.
            cut += qAlpha(image.pixel(bounds.left(), y)) > 160;
            cut += qAlpha(image.pixel(bounds.right(), y)) > 160;
        }
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            cut += qAlpha(image.pixel(x, bounds.top())) > 160;
        QCOMPARE(cut, 0);
        // And the contents really rise above the folder.
        int above = 0;
        // Looks along one row 12 units above the folder, y 88 at ratio 1 and 176 at ratio 2.
        // Without this the check above would also pass for a glyph that drew no contents at all.
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            above += qAlpha(image.pixel(x, int((frame.top() - 12) * ratio))) > 160;
        QVERIFY(above > 0);
    }

    // Under the pointer the plate is lit and its shadow falls around it, not under it: the
    // translucent plate is not washed grey where the pointer's glow does not reach.
    void hoveredPlateIsNotWashedGrey()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        // Declared after the fixture, so the tile is destroyed first, while the model it was given
        // a pointer to still exists. The other tests keep the same order.
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        // The tile is in no layout and is not shown, so nothing else would give it its size; the
        // points used below depend on it.
        tile.resize(tile.sizeHint());
        // The clock is pinned at 1000 for the enter and at 1005 for the drawing. The hover
        // animation sees that much time go by without the test waiting for it.
        MotionClock::pin(1000);
        enter(&tile, { 4, 4 });
        MotionClock::pin(1005);
        const QColor backdrop(200, 200, 200);
        QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(backdrop);
        // DrawChildren without DrawWindowBackground keeps the widget's own background out of the
        // image. Otherwise it would cover the backdrop that the expected colour is worked out
        // from.
        tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Unpinned before the checks, because a failing QVERIFY2 returns from the function at once
        // and would leave the clock standing for the tests that follow.
        MotionClock::pin(std::nullopt);
        // Far from the pointer (beyond the glow's 70) and from the labels: the plate alone,
        // white at 45 % in the light scheme over the backdrop.
        const QColor plate = image.pixelColor(tile.width() - 8, tile.height() - 6);
        // 200 × 0.55 + 255 × 0.45 = 224.75, rounded to 225, so red and blue may each lie between
        // 222 and 228. A shadow showing through the plate would pull them below that.
        const int expected = qRound(200 * 0.55 + 255 * 0.45);
        QVERIFY2(qAbs(plate.red() - expected) <= 3 && qAbs(plate.blue() - expected) <= 3, qPrintable(plate.name()));
        leave(&tile);
    }

    // The letters a search matched read as a match in every tint: coloured, never grey as a
    // disabled label is (the graphite tint is grey itself). Seen where the picture of the name
    // with its matches differs from the plain one.
    void matchedLettersAreColoured_data()
    {
        QTest::addColumn<ThemeTint>("tint");
        QTest::addColumn<bool>("dark");
        for (const ThemeTint tint : ThemeTints::allCases()) {
            // Two rows for each tint, one per scheme, taken from the full list of tints, so a tint
            // added there is tested without a change here.
            QTest::addRow("%s light", qPrintable(ThemeTints::toString(tint))) << tint << false;
            QTest::addRow("%s dark", qPrintable(ThemeTints::toString(tint))) << tint << true;
        }
    }
    void matchedLettersAreColoured()
    {
        QFETCH(ThemeTint, tint);
        QFETCH(bool, dark);
        Appearance::instance()->setOverride(dark);
        // Runs on each way out of the test, the early return of a failed check included, so the
        // next row or test gets the system's scheme back.
        const auto restore = qScopeGuard([] { Appearance::instance()->setOverride(std::nullopt); });
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        // Builds a new tile for each picture, alike in all but the matched positions. Where two
        // pictures differ, the matching is the reason.
        const auto shoot = [&](const QList<int>& matched) {
            FolderTileView tile(f.model.get(), folder, tint, matched, 0, true);
            tile.resize(tile.sizeHint());
            // Drawn at twice the size, so the thin strokes of the letters cover more pixels that
            // hold their full colour.
            QImage image(tile.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Appearance::systemColor(SystemColor::WindowBackground, dark));
            tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage plain = shoot({});
        // Positions 0, 1 and 2 are the first three letters of the name, "Pro" in "Projects".
        const QImage matched = shoot({ 0, 1, 2 });
        int changed = 0;
        int coloured = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == matched.pixel(x, y))
                    continue;
                ++changed;
                // Saturation is 0 for any grey, light or dark, so one threshold serves both
                // schemes and tells a coloured letter from a merely dimmed one.
                coloured += matched.pixelColor(x, y).hsvSaturationF() > 0.35f;
            }
        QVERIFY(changed > 0);
        // A quarter is asked for and not all, since the smoothed edges of the letters blend into
        // the background and lose colour. With 400 changed pixels at least 101 must be coloured.
        QVERIFY2(coloured > changed / 4,
            qPrintable(QStringLiteral("%1 of %2 changed pixels coloured").arg(coloured).arg(changed)));
    }

    // The rings come and go on their springs where they can be seen (with motion reduced too:
    // they then only fade): the selection ring (a selection, files over the tile), the dashed
    // ring and "from …" line of a folder the last sort moved, which give way to the selection
    // ring.
    void ringsComeAndGo_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("moving") << false;
        QTest::newRow("motion reduced") << true;
    }
    void ringsComeAndGo()
    {
        QFETCH(bool, reduced);
        MotionPreference::instance()->setOverride(reduced);
        // Puts the system's motion setting back even when a check fails half way and returns
        // early.
        const auto restore = qScopeGuard([] { MotionPreference::instance()->setOverride(std::nullopt); });
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Recipes"));
        QWidget host;
        // The host owns the tile through its parent pointer and deletes it. The host comes after
        // the fixture, so both are gone before the model is.
        auto* tile = new FolderTileView(f.model.get(), folder, ThemeTint::Red, {}, 0, false, &host);
        tile->resize(tile->sizeHint());
        tile->move(20, 20);
        host.resize(140, 160);
        host.show();
        // The springs run for a tile that can be seen, so the test waits until the window is
        // really on screen before it reads how far they have come.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // From here on the animations move when the test calls advance, which makes "after 0.03
        // seconds" the same on a slow machine as on a fast one.
        HandClock clock;
        QCOMPARE(tile->selectionRingAmount(), 0.0);

        // In: part way after a few frames unless reduced, there in the end.
        f.model->setSelection(folder.id);
        clock.advance(0.03);
        // The lower limit shows that the ring has started and the upper one that it has not jumped
        // to its end. Both rows of the table must pass it, so reduced motion still takes time
        // here.
        QVERIFY2(tile->selectionRingAmount() > 0.02 && tile->selectionRingAmount() < 0.95,
            qPrintable(QString::number(tile->selectionRingAmount())));
        clock.advance(3);
        QCOMPARE(tile->selectionRingAmount(), 1.0);
        QVERIFY(tile->drawsBeyondItself()); // its glow reaches past the tile

        // Out, and nothing is left lifted.
        f.model->setSelection(std::nullopt);
        clock.advance(0.03);
        // The same short step on the way out: the ring must still be visible, so it fades and does
        // not vanish at once.
        QVERIFY(tile->selectionRingAmount() > 0.05);
        clock.advance(3);
        QCOMPARE(tile->selectionRingAmount(), 0.0);
        // The tile asks for room beyond its edges just while there is a glow to draw, so this has
        // to fall back together with the ring.
        QVERIFY(!tile->drawsBeyondItself());

        // A sort moved it: the dashed ring and the line come in the sort's spring.
        SortReport report;
        // Stamped with the arrangement version the store has at this moment, as a report of a sort
        // that has just been done would be.
        report.version = f.store->arrangementVersion();
        // Keyed by the folder's id, with the name of the place it came from, which the "from …"
        // line shows.
        report.movedFrom.insert(folder.id, QStringLiteral("Kitchen"));
        {
            // The report is set while this context is alive, so the change runs in its spring. The
            // block then ends the context, and the selection changes further down do not pick that
            // spring up.
            AnimationContext animation(Spring { 0.5, 0.82 });
            ModelStaging::setLastSort(*f.model, report);
        }
        clock.advance(0.03);
        // Ring and line are checked separately because they part ways below: a selection hides the
        // ring but not the line.
        QVERIFY(tile->sortOriginRingAmount() > 0 && tile->sortOriginRingAmount() < 0.95);
        QVERIFY(tile->sortOriginLineAmount() > 0 && tile->sortOriginLineAmount() < 0.95);
        clock.advance(3);
        QCOMPARE(tile->sortOriginRingAmount(), 1.0);
        QCOMPARE(tile->sortOriginLineAmount(), 1.0);
        // Selected, the dashed ring gives way; the line stays.
        f.model->setSelection(folder.id);
        clock.advance(3);
        QCOMPARE(tile->sortOriginRingAmount(), 0.0);
        QCOMPARE(tile->sortOriginLineAmount(), 1.0);
        QCOMPARE(tile->selectionRingAmount(), 1.0);
        // The sort report is still in the model, so the dashed ring comes back by itself once the
        // selection is gone.
        f.model->setSelection(std::nullopt);
        clock.advance(3);
        QCOMPARE(tile->sortOriginRingAmount(), 1.0);
        // The sort undone: both go.
        f.model->sortController().undoSort();
        clock.advance(3);
        QCOMPARE(tile->sortOriginRingAmount(), 0.0);
        QCOMPARE(tile->sortOriginLineAmount(), 0.0);
        // With everything at rest no one may stay subscribed to the shared ticker. A spring that
        // forgot to unsubscribe would keep waking the program at 60 frames a second for nothing.
        QCOMPARE(FrameTicker::shared(60)->subscriberCount(), 0);
    }

    // The selection ring glows in the tint beyond the plate (a shadow of radius 6), in the
    // gap between the tiles, where a plain pen would leave the backdrop.
    void theSelectionRingGlows()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Recipes"));
        QWidget host;
        host.resize(140, 160);
        auto* tile = new FolderTileView(f.model.get(), folder, ThemeTint::Red, {}, 0, false, &host);
        tile->resize(tile->sizeHint());
        tile->move(20, 20);
        // The host is not shown and no clock is moved, so the ring has to be there in full as soon
        // as the selection is set.
        f.model->setSelection(folder.id);
        const QColor backdrop(255, 255, 255);
        QImage image(QSize(140, 160), QImage::Format_ARGB32_Premultiplied);
        image.fill(backdrop);
        QPainter painter(&image);
        painter.translate(tile->pos());
        // paintTile is called directly because QWidget::render clips to the widget's own rectangle
        // and would cut off the very glow this test looks for. The translation above puts the tile
        // at its place in the host, 20 units in from the left and top.
        tile->paintTile(painter);
        painter.end();
        // 4 px outside the plate's edge, half way down: tinted by the glow (red over white).
        const QColor outside = image.pixelColor(20 - 4, 20 + tile->height() / 2);
        // Red over white leaves the red channel high and lowers green, so green below 245 shows
        // that something was painted and red above green that it is the tint, not a grey shadow.
        QVERIFY2(outside.green() < 245 && outside.red() > outside.green(), qPrintable(outside.name()));
        // 14 px out the glow is gone.
        QCOMPARE(image.pixelColor(20 - 14, 20 + tile->height() / 2), backdrop);
    }

    void hoverSetsAndClearsTheHoveredFolder()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        // The enter must reach the model as well as the tile: the hovered folder is kept in the
        // model, the peeking in the inputs of the tile's glyph.
        enter(&tile, { 30, 30 });
        QCOMPARE(f.model->hoveredFolderID(), folder.id);
        QVERIFY(tile.isHovering());
        QVERIFY(tile.glyphInputs().isPeeking);
        leave(&tile);
        QCOMPARE(f.model->hoveredFolderID(), std::nullopt);
        QVERIFY(!tile.glyphInputs().isPeeking);

        // Leaving does not clear another folder's hover.
        enter(&tile, { 30, 30 });
        const QUuid other = QUuid::createUuid();
        // Stands for a pointer that has reached another tile before this one hears of the leave. A
        // random id will do, as it is merely compared. If the leave cleared the hover without
        // looking whose it is, the new tile would lose it.
        f.model->setHoveredFolderID(other);
        leave(&tile);
        QCOMPARE(f.model->hoveredFolderID(), other);
    }

    void restShowsTheSpreadWithTheTilesToken()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        enter(&tile, { 30, 30 });
        // The rest has two steps, and each is checked just before and just after it is due.
        // Counted from the enter, the contents are not asked for at 0.14 but are at 0.16; the
        // spread is not open at 0.44 but is at 0.46.
        f.scheduler->advance(0.14);
        QCOMPARE(f.loads, 0);
        f.scheduler->advance(0.02);
        QCOMPARE(f.loads, 1);
        f.scheduler->advance(0.28);
        QVERIFY(!f.model->spreading().spread());
        f.scheduler->advance(0.02);
        QVERIFY(f.model->spreading().spread());
        QCOMPARE(f.model->spreading().spread()->folderID, folder.id);
        // The spread names the tile as well as the folder, since one folder can be shown by
        // several tiles and just the one under the pointer gives up its contents.
        QCOMPARE(f.model->spreading().spread()->tile, tile.tileID());
        QVERIFY(tile.ownsSpread());
        QVERIFY(tile.glyphInputs().isEmptied);
        QVERIFY(SpreadSources::instance()->current());
        // The tile registers itself as the source of the spread, so the code that draws it can
        // find out where the contents come from.
        QCOMPARE(SpreadSources::instance()->current()->tile.data(), &tile);

        // No new rest while the spread is asked for; leaving resets the hover.
        move(&tile, { 60, 60 });
        // The jump from (30, 30) to (60, 60) is far beyond the jitter allowance and would start a
        // new rest if the tile had not already asked for its spread.
        QVERIFY(!tile.isRestPending());
        leave(&tile);
        QVERIFY(!tile.hasAskedForSpread());
    }

    // "Rename" from a theme's menu leaves the pointer resting on a tile: no spread opens over the
    // name being typed. Once the field lets the keyboard go, resting spreads again.
    void noSpreadWhileANameIsTyped()
    {
        TileFixture f;
        // The theme has to be in the store before the folder is kept in it, and the card below is
        // built from the store's state at that point.
        const Theme work = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, false);
        f.keep(QStringLiteral("Reports"), work.id);
        QWidget window;
        TileGlider glider(&window);
        auto* card = new ThemeCardView(
            f.model.get(), *f.store->theme(work.id), f.store->folders(work.id), 0, &glider, &window);
        card->setFixedWidth(320);
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus just in the active window, and what holds the spread
        // back here is the focus of the name field.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        card->startRename();
        // Focus may arrive through the event loop, so this keeps trying for a while and does not
        // check just once.
        QTRY_VERIFY(card->nameField()->hasFocus());
        FolderTileView* tile = card->tiles().first();
        enter(tile, { 30, 30 });
        // A full second, more than twice the 0.45 or so that a rest takes, so a spread that was
        // merely late would show up too.
        f.scheduler->advance(1.0);
        QVERIFY(!f.model->spreading().spread());

        QTest::keyClick(card->nameField(), Qt::Key_Escape);
        QVERIFY(!card->isRenaming());
        // The pointer has not left the tile, so a move and not a second enter has to be enough to
        // start the rest again.
        move(tile, { 45, 40 });
        f.scheduler->advance(1.0);
        QVERIFY(f.model->spreading().spread());
    }

    void jitterKeepsTheRest_data()
    {
        // The distance is the sum of the steps across and down, not the straight line. (3, 2)
        // gives 5 and keeps the rest; (4, 2) gives 6 and starts it anew, although its straight
        // line is just 4.5 long.
        QTest::addColumn<QPointF>("step");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("3 right 2 down (5 pt)") << QPointF(3, 2) << true;
        QTest::newRow("5 left") << QPointF(-5, 0) << true;
        QTest::newRow("4 right 2 down (6 pt)") << QPointF(4, 2) << false;
        QTest::newRow("6 up") << QPointF(0, -6) << false;
    }

    void jitterKeepsTheRest()
    {
        QFETCH(QPointF, step);
        QFETCH(bool, keeps);
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        enter(&tile, { 30, 30 });
        f.scheduler->advance(0.3);
        move(&tile, QPointF(30, 30) + step);
        // This makes 0.45 since the enter, so a rest that was kept is complete. One that began
        // anew with the step at 0.3 has had 0.15 and needs the further 0.3 below.
        f.scheduler->advance(0.15);
        QCOMPARE(f.model->spreading().spread().has_value(), keeps);
        if (!keeps) {
            f.scheduler->advance(0.3);
            QVERIFY(f.model->spreading().spread());
        }
        // The contents are loaded once per hover.
        QCOMPARE(f.loads, 1);
    }

    void aMissingFolderNeverRests()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Gone"));
        // Marked missing before the tile is built, so the tile has to read the state on its own
        // and cannot rely on being told of a change.
        f.store->setMissingFolderIDs({ folder.id });
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        enter(&tile, { 30, 30 });
        QVERIFY(!tile.glyphInputs().isPeeking);
        QVERIFY(tile.glyphInputs().isMissing);
        // Long enough for both the loading and the spread to fall due. Neither may happen, as
        // there is no folder to read.
        f.scheduler->advance(1.0);
        QVERIFY(!f.model->spreading().spread());
        QCOMPARE(f.loads, 0);
        QCOMPARE(tile.missingText(), QStringLiteral("Not found"));
    }

    void keyboardSpreadEmptiesEveryTileOfTheFolder()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView a(f.model.get(), folder, ThemeTint::Blue);
        FolderTileView b(f.model.get(), folder, ThemeTint::Blue);
        // Without a tile id the spread belongs to the folder as a whole, so both tiles must show
        // themselves emptied. With the id of a, further down, b keeps its contents.
        f.model->showSpread(folder.id, std::nullopt, f.contents, true);
        QVERIFY(a.glyphInputs().isEmptied);
        QVERIFY(b.glyphInputs().isEmptied);
        // Closed without an animation, so that nothing of the first spread is left when the second
        // one is shown.
        f.model->spreadController().close(SpreadController::Close::atOnce);
        f.model->showSpread(folder.id, a.tileID(), f.contents, false);
        QVERIFY(a.glyphInputs().isEmptied);
        QVERIFY(!b.glyphInputs().isEmptied);
    }

    void clickOpensWithTheModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("kind");
        QTest::newRow("none") << Qt::KeyboardModifiers() << int(RecordingWorkspace::Call::Kind::open);
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << int(RecordingWorkspace::Call::Kind::reveal);
        QTest::newRow("alt") << Qt::KeyboardModifiers(Qt::AltModifier)
                             << int(RecordingWorkspace::Call::Kind::openWithApplication);
        // With both keys held, alt wins over ctrl: the folder is opened with an application and
        // not revealed.
        QTest::newRow("alt+ctrl") << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier)
                                  << int(RecordingWorkspace::Call::Kind::openWithApplication);
    }

    void clickOpensWithTheModifiers()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, kind);
        TileFixture f;
        // The terminal is chosen in the settings and also listed as installed in the recording
        // workspace, ready for the alt rows, which expect the folder to be opened with an
        // application.
        f.settings->setTerminalBundleID(QStringLiteral("org.example.Terminal"));
        f.workspace->installedApplications.insert(QStringLiteral("org.example.Terminal"));
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        QTest::mousePress(&tile, Qt::LeftButton, modifiers, QPoint(40, 40));
        QVERIFY(tile.isPressed());
        // The press may change nothing but the pressed look. Opening waits for the release,
        // because until then the gesture can still turn into a drag.
        QVERIFY(f.workspace->calls.isEmpty());
        QTest::mouseRelease(&tile, Qt::LeftButton, modifiers, QPoint(40, 40));
        QVERIFY(!tile.isPressed());
        QCOMPARE(f.model->selection(), folder.id);
        // Exactly one call, so a click does not open the folder twice, say once for the press and
        // once for the release.
        QCOMPARE(f.workspace->calls.size(), 1);
        QCOMPARE(int(f.workspace->calls.first().kind), kind);
        QCOMPARE(f.workspace->calls.first().paths, QStringList { folder.path });
    }

    void renameCommitRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("alias");
        QTest::newRow("new name") << QStringLiteral("Plans") << std::optional<QString>(QStringLiteral("Plans"));
        QTest::newRow("trimmed") << QStringLiteral("  Plans \n") << std::optional<QString>(QStringLiteral("Plans"));
        // Typing the folder's own name takes the alias away and does not store a copy of the name.
        // The comparison minds upper and lower case, so "projects" in the next row is kept as an
        // alias.
        QTest::newRow("own name") << QStringLiteral("Projects") << std::optional<QString>();
        QTest::newRow("own name, other case")
            << QStringLiteral("projects") << std::optional<QString>(QStringLiteral("projects"));
        // White space is trimmed before the check for an empty name, so this row ends like the
        // empty one: no alias.
        QTest::newRow("white space") << QStringLiteral("  \t ") << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
    }

    void renameCommitRules()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, alias);
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        // Starting from an alias is what gives the rows without one their meaning: they show that
        // "Old" was removed, not that nothing was ever set.
        f.store->updateFolder(folder.id, [](FolderItem& item) { item.alias = QStringLiteral("Old"); });
        // Read from the store again, because the local copy was made before the alias was set and
        // does not have it.
        FolderTileView tile(f.model.get(), *f.store->folder(folder.id), ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        f.model->setRenamingFolderID(folder.id);
        // isVisibleTo asks whether the field would be visible if the tile were. isVisible would be
        // false here, as the tile itself is not shown.
        QVERIFY(tile.nameField() && tile.nameField()->isVisibleTo(&tile));
        QCOMPARE(tile.nameField()->text(), QStringLiteral("Old"));
        tile.nameField()->setText(typed);
        QTest::keyClick(tile.nameField(), Qt::Key_Return);
        QCOMPARE(f.store->folder(folder.id)->alias, alias);
        QCOMPARE(f.model->renamingFolderID(), std::nullopt);
        QVERIFY(f.store->hasPendingSave());
    }

    void renameEscapeAndRemovedFolder()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        f.model->setRenamingFolderID(folder.id);
        tile.nameField()->setText(QStringLiteral("Other"));
        QTest::keyClick(tile.nameField(), Qt::Key_Escape);
        // Escape drops what was typed and still has to end the renaming in the model, or the next
        // rename would begin from a stale state.
        QCOMPARE(f.store->folder(folder.id)->alias, std::nullopt);
        QCOMPARE(f.model->renamingFolderID(), std::nullopt);

        // A folder gone from the library: nothing changes, the renaming still ends.
        f.model->setRenamingFolderID(folder.id);
        tile.nameField()->setText(QStringLiteral("Other"));
        // The folder goes while its field is still open. The Return that follows must cope with an
        // id the store no longer knows and must not bring the folder back.
        f.store->removeFolder(folder.id);
        QTest::keyClick(tile.nameField(), Qt::Key_Return);
        QCOMPARE(f.model->renamingFolderID(), std::nullopt);
        QVERIFY(!f.store->folder(folder.id));
    }

    // The name field starts wide enough for the name it holds, shown whole from its first
    // letter: beyond the tile, over its neighbours, when the tile is narrower, centred on the
    // tile but kept inside the card.
    void renameFieldFitsTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tileLeft");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("short") << "Fixes 2025" << 120 << 320;
        QTest::newRow("long") << "Quarterly reports and statements" << 150 << 400;
        // The tile's centre is at 42 here, so a field wider than 84 cannot be centred on it
        // without leaving the card and has to be moved to the right.
        QTest::newRow("at the card's edge") << "Quarterly reports and statements" << 0 << 400;
    }
    void renameFieldFitsTheName()
    {
        QFETCH(QString, name);
        QFETCH(int, tileLeft);
        QFETCH(int, cardWidth);
        TileFixture f;
        const FolderItem folder = f.keep(name);
        QWidget card;
        card.resize(cardWidth, 140);
        auto* tile = new FolderTileView(f.model.get(), folder, ThemeTint::Blue, {}, 0, false, &card);
        // The width is fixed at 84, so the long name does not fit the tile and the field has to
        // grow beyond it.
        tile->setGeometry(tileLeft, 10, 84, tile->sizeHint().height());
        f.model->setRenamingFolderID(folder.id);
        InlineNameField* field = tile->nameField();
        QVERIFY(field && field->isVisibleTo(&card));
        // A line edit scrolls its text as it paints it.
        card.grab();
        const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor stands at the end of the name, so going back by the name's width gives the
        // place of its first letter. A field too narrow scrolls its text to the left and makes
        // this negative: with the cursor at 80 and a name 200 wide it would be -120.
        const qreal start = cursor.left() - QFontMetricsF(field->font()).horizontalAdvance(name);
        QVERIFY2(start >= 0, qPrintable(QStringLiteral("the name starts at %1").arg(start)));
        QVERIFY(cursor.right() <= field->width());
        const QRect inCard(field->mapTo(&card, QPoint()), field->size());
        QVERIFY2(card.rect().contains(inCard),
            qPrintable(QStringLiteral("%1 … %2").arg(inCard.left()).arg(inCard.right())));
        // A field pushed against the card's left edge is exempt from being centred. Elsewhere one
        // pixel of difference is allowed, as centres are rounded to whole pixels.
        if (inCard.left() > 0)
            QVERIFY(std::abs(inCard.center().x() - tile->geometry().center().x()) <= 1);
    }

    void renameFieldShowsItsBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The field sits on a box of the window's background at 0.6 opacity: over a red card the
    // box reads as a blend of the two, not as the bare window colour.
    void renameFieldShowsItsBox()
    {
        QFETCH(bool, dark);
        Appearance::instance()->setOverride(dark);
        const auto restore = qScopeGuard([] { Appearance::instance()->setOverride(std::nullopt); });
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        QWidget card;
        // A plain child QWidget paints no background unless told to, and the red has to be in the
        // picture for the blend to be measured.
        card.setAutoFillBackground(true);
        QPalette red = card.palette();
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        card.setPalette(red);
        auto* tile = new FolderTileView(f.model.get(), folder, ThemeTint::Blue, {}, 0, false, &card);
        tile->resize(tile->sizeHint());
        card.resize(tile->size());
        f.model->setRenamingFolderID(folder.id);
        QVERIFY(tile->nameField() && tile->nameField()->isVisibleTo(&card));
        // A field being renamed can have its text selected, and the highlight would then lie over
        // the box where the colour is read.
        tile->nameField()->deselect();

        const QImage shot = card.grab().toImage();
        const QRect field = tile->nameField()->geometry();
        // The tile lies at (0, 0) of the card, so the field's geometry can be used in the picture
        // as it is. Eight pixels in from its left edge and half way down is a spot inside the box,
        // clear of its border.
        const QColor seen = shot.pixelColor(field.left() + 8, field.center().y());
        const QColor window = Appearance::systemColor(SystemColor::WindowBackground, dark);
        // A channel of 30 in the window colour gives 0.6 × 30 + 0.4 × 255 = 120 over the card's
        // red and 18 over its green or blue. The bare window colour would give 30 in all three.
        const auto blend = [](int over, int under) { return qRound(0.6 * over + 0.4 * under); };
        const QColor expected(blend(window.red(), 255), blend(window.green(), 0), blend(window.blue(), 0));
        QVERIFY2(std::abs(seen.red() - expected.red()) <= 6 && std::abs(seen.green() - expected.green()) <= 6
                && std::abs(seen.blue() - expected.blue()) <= 6,
            qPrintable(QStringLiteral("box %1, expected %2").arg(seen.name(), expected.name())));
    }

    void dragOffersCopyAndLinkOnly()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        int drags = 0;
        Qt::DropActions offered;
        std::optional<QUuid> draggingDuringDrag;
        QStringList urls;
        *f.drags = [&](QDrag* drag, Qt::DropActions actions) {
            // This hook takes the place of the system's drag loop, which would block until a real
            // pointer let go. It notes what the tile offers and returns at once.
            ++drags;
            offered = actions;
            // Read inside the hook, since the model names the dragged folder for the length of the
            // drag and later would be too late to see it.
            draggingDuringDrag = f.model->drag().draggingFolderID();
            for (const QUrl& url : drag->mimeData()->urls())
                urls.append(url.toLocalFile());
            // Answers as a drag that no one accepted.
            return Qt::IgnoreAction;
        };
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(40, 40));
        // The press point plus the platform's drag distance and 2 more, straight down with the
        // button held, so the move counts as a drag whatever that distance is set to.
        move(&tile, QPointF(40, 40 + QApplication::startDragDistance() + 2), Qt::LeftButton);
        QCOMPARE(drags, 1);
        // Moving is not offered, so a program that takes the drop is not invited to remove the
        // folder from where it lies.
        QCOMPARE(offered, Qt::DropActions(Qt::CopyAction | Qt::LinkAction));
        QCOMPARE(draggingDuringDrag, folder.id);
        QCOMPARE(urls, QStringList { folder.path });
        QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(40, 60));
        // A drag is no click.
        QVERIFY(f.workspace->calls.isEmpty());
    }

    void fullness_data()
    {
        QTest::addColumn<qint64>("items");
        QTest::addColumn<double>("fullness");
        QTest::newRow("0") << qint64(0) << 0.0;
        // The expected values fit log10(items + 1) / 3, held at 1: 9 items give 1/3, 99 give 2/3
        // and 999 give 1. For 5000 the formula alone would give 1.23, so that row checks the
        // limit.
        QTest::newRow("9") << qint64(9) << 1.0 / 3;
        QTest::newRow("99") << qint64(99) << 2.0 / 3;
        QTest::newRow("999") << qint64(999) << 1.0;
        QTest::newRow("5000") << qint64(5000) << 1.0;
    }

    void fullness()
    {
        QFETCH(qint64, items);
        QFETCH(double, fullness);
        QVERIFY(qAbs(FolderTileView::fullness(items) - fullness) < 1e-9);
    }

    void shownPapersFollowFullness_data()
    {
        QTest::addColumn<double>("fullness");
        QTest::addColumn<int>("papers");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0.0 << 3 << 0;
        QTest::newRow("0.1") << 0.1 << 3 << 1;
        QTest::newRow("0.2") << 0.2 << 3 << 2;
        QTest::newRow("0.5") << 0.5 << 3 << 3;
        // Fullness 0.5 is enough for three papers, but there are two to show, so the number of
        // papers at hand is the upper limit.
        QTest::newRow("0.5, two papers") << 0.5 << 2 << 2;
    }

    void shownPapersFollowFullness()
    {
        QFETCH(double, fullness);
        QFETCH(int, papers);
        QFETCH(int, shown);
        GlyphContents contents;
        contents.fullness = fullness;
        // Default papers without a picture will do, as just their number counts here.
        contents.papers = QList<GlyphContents::Paper>(papers);
        QCOMPARE(GlyphRenderer::shownPaperCount(contents), shown);
        QCOMPARE(GlyphRenderer::shownPaperCount(std::nullopt), 0);
    }

    void noInsightOrContentsOffGiveNoContents()
    {
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        // The folder has just been kept and no insight exists for it, so the result is empty with
        // the contents switched on as well as off.
        QVERIFY(!FolderTileView::makeGlyphContents(folder, *f.insights, true));
        QVERIFY(!FolderTileView::makeGlyphContents(folder, *f.insights, false));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        QVERIFY(!tile.glyphInputs().contents);
    }

    void badgeText()
    {
        // 99 is the last number written out. From 100 on the text stays "99+", which keeps the
        // badge narrow.
        QCOMPARE(GlyphRenderer::badgeText(99), QStringLiteral("99"));
        QCOMPARE(GlyphRenderer::badgeText(100), QStringLiteral("99+"));
        GlyphInputs inputs;
        inputs.contents = GlyphContents {};
        inputs.contents->newCount = 3;
        QVERIFY(GlyphRenderer::showsBadge(inputs));
        // From here each step switches on one reason to hide the badge and switches the former one
        // off, so each reason is shown to be enough by itself while the count is still 3.
        inputs.isPeeking = true;
        QVERIFY(!GlyphRenderer::showsBadge(inputs));
        inputs.isPeeking = false;
        inputs.isMissing = true;
        QVERIFY(!GlyphRenderer::showsBadge(inputs));
        inputs.contents->newCount = 0;
        inputs.isMissing = false;
        QVERIFY(!GlyphRenderer::showsBadge(inputs));
    }

    void nameLineLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("origin");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("homonym");
        QTest::addColumn<int>("lines");
        // A single word gets one line whatever the other options say, as there is no space at
        // which to break it.
        QTest::newRow("one word") << "Photographs" << false << false << true << false << 1;
        QTest::newRow("two words in a card") << "Tax returns" << false << false << false << false << 2;
        QTest::newRow("with a from line") << "Tax returns" << true << false << false << false << 1;
        QTest::newRow("missing") << "Tax returns" << false << true << false << false << 1;
        // Compare this with the last row: a folder with a namesake gets one line in a card, but
        // two where the parent is shown as well.
        QTest::newRow("search result") << "Tax returns" << false << false << true << true << 2;
        QTest::newRow("homonym") << "Tax returns" << false << false << false << true << 1;
    }

    void nameLineLimit()
    {
        QFETCH(QString, name);
        QFETCH(bool, origin);
        QFETCH(bool, missing);
        QFETCH(bool, parent);
        QFETCH(bool, homonym);
        QFETCH(int, lines);
        const FolderTileView::NameOptions options {
            .hasSortOrigin = origin, .isMissing = missing, .showsParent = parent, .hasHomonym = homonym
        };
        QCOMPARE(FolderTileView::nameLineLimit(name, options), lines);
    }

    void glyphIsDrawnOnceAndReused()
    {
        // Not a picture that an earlier tile left behind.
        GlyphRenderer::dropSharedPictures();
        TileFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Projects"));
        FolderTileView tile(f.model.get(), folder, ThemeTint::Blue);
        tile.resize(tile.sizeHint());
        QPixmap target(tile.size());
        tile.render(&target);
        const int first = tile.glyph()->renderCount();
        // One drawing and not none: the shared pictures were dropped above, so this tile had
        // nothing to reuse.
        QCOMPARE(first, 1);
        tile.render(&target);
        tile.render(&target);
        QCOMPARE(tile.glyph()->renderCount(), first);
        f.store->setMissingFolderIDs({ folder.id });
        tile.render(&target);
        // A missing folder has different glyph inputs, so the kept picture no longer fits and
        // exactly one new one is drawn.
        QCOMPARE(tile.glyph()->renderCount(), first + 1);
    }

    // Tiles at rest with the same glyph inputs share one picture; a change of one tile's inputs
    // draws a picture of its own and leaves the other's look alone.
    void restingGlyphsShareTheirPicture()
    {
        GlyphRenderer::dropSharedPictures();
        TileFixture f;
        const FolderItem plans = f.keep(QStringLiteral("Plans"));
        const FolderItem taxes = f.keep(QStringLiteral("Taxes"));
        FolderTileView first(f.model.get(), plans, ThemeTint::Green);
        FolderTileView second(f.model.get(), taxes, ThemeTint::Green);
        // Shows the same folder as the second tile in another tint, so the tint alone must be
        // enough to need a picture of its own.
        FolderTileView other(f.model.get(), taxes, ThemeTint::Pink);
        for (FolderTileView* tile : { &first, &second, &other })
            tile->resize(tile->sizeHint());
        // Cuts the picture down to the glyph's frame. The tiles have different names, and with the
        // labels left in, two equal glyphs would not compare as equal.
        const auto glyphOf = [](FolderTileView& tile) {
            QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.copy(tile.glyphFrame().toAlignedRect());
        };
        const QImage firstLook = glyphOf(first);
        QCOMPARE(first.glyph()->renderCount(), 1);
        const QImage secondLook = glyphOf(second);
        // The order matters: the first tile has to be drawn before the second, which then finds
        // the picture ready and draws none itself.
        QCOMPARE(second.glyph()->renderCount(), 0);
        QCOMPARE(secondLook, firstLook);
        QVERIFY(glyphOf(other) != firstLook);
        QCOMPARE(other.glyph()->renderCount(), 1);

        // The first tile's folder goes missing: it draws its faded look; the second keeps its own.
        f.store->setMissingFolderIDs({ plans.id });
        // Going missing is animated, and a picture taken half way would show a passing state, so
        // the test waits until the glyph is at rest.
        QTRY_VERIFY(!first.glyph()->isAnimating());
        QVERIFY(glyphOf(first) != firstLook);
        QCOMPARE(first.glyph()->renderCount(), 2);
        // The second tile uses the shared picture as it was. Had the first one painted its faded
        // look into that picture, this comparison would fail.
        QCOMPARE(glyphOf(second), secondLook);
        QCOMPARE(second.glyph()->renderCount(), 0);
    }

    // A drawing kept for sharing names the pictures it shows without holding them: once no
    // glyph shows a paper or a cover any more, nothing keeps its decoded picture alive.
    void sharedGlyphPicturesHoldNoPicture()
    {
        GlyphRenderer::dropSharedPictures();
        // Declared before the two glyphs, so it is destroyed after them and the pointer they were
        // given holds to the end.
        QWidget owner;
        GlyphRenderer glyph(&owner);
        GlyphRenderer twin(&owner);
        QImage paper(256, 170, QImage::Format_ARGB32_Premultiplied);
        paper.fill(Qt::darkCyan);
        QImage cover(320, 213, QImage::Format_ARGB32_Premultiplied);
        cover.fill(Qt::darkRed);
        GlyphContents contents;
        contents.fullness = 0.5;
        contents.papers = { GlyphContents::Paper { paper, true, false } };
        contents.cover = cover;
        GlyphInputs inputs;
        inputs.tint = QColor(10, 132, 255);
        inputs.contents = contents;
        // Lets go of this local's hold on the two images. What is left is in the test's own
        // variables, in inputs and wherever the glyphs put it.
        contents = GlyphContents();
        const auto paintBoth = [&] {
            // Glyphs share a picture when at rest, so both have to finish moving before they are
            // painted, or each would draw its own frames.
            QTRY_VERIFY(!glyph.isAnimating() && !twin.isAnimating());
            QPixmap target(120, 100);
            target.fill(Qt::transparent);
            QPainter painter(&target);
            glyph.paint(painter, QRectF(10, 10, 62, 52), false);
            twin.paint(painter, QRectF(10, 10, 62, 52), false);
        };
        glyph.setInputs(inputs, false);
        twin.setInputs(inputs, false);
        paintBoth();
        // One drawing, kept and shared: the twin did not draw.
        QCOMPARE(glyph.renderCount() + twin.renderCount(), 1);
        // Both glyphs move on to other contents; the drawings stay kept.
        inputs.contents = std::nullopt;
        glyph.setInputs(inputs, false);
        twin.setInputs(inputs, false);
        paintBoth();
        // QImage shares its pixels between copies and counts them. isDetached is true when this
        // variable is the last one holding them, so a copy left in a kept drawing would make the
        // check fail.
        QVERIFY(paper.isDetached());
        QVERIFY(cover.isDetached());
    }
};

// Supplies main with an application object, which widgets need, and runs the slots above. The moc
// output is included after it because the class with Q_OBJECT is declared in a source file, not in
// a header.
QTEST_MAIN(TestFolderTileView)
#include "tst_FolderTileView.moc"
