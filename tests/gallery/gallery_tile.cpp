// States of the folder glyph and the folder tile.

#include "Gallery.h"

#include "GalleryModel.h"
#include "intelligence/FolderIntelligence.h"
#include "kit/Appearance.h"
#include "model/AnimationContext.h"
#include "model/DragSupport.h"
#include "platform/MotionPreference.h"
#include "support/ModelStaging.h"
#include "tiles/FolderGlyph.h"
#include "tiles/FolderMenu.h"
#include "tiles/FolderTileView.h"
#include "tiles/TileLiftLayer.h"
#include "tiles/Homonyms.h"

#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A little picture standing in for a thumbnail.
QImage picture(QColor a, QColor b, bool document = false)
{
    QImage image(128, document ? 160 : 96, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The page returns early and leaves the two colours unused, which is why page() can pass empty
    // ones.
    if (document) {
        image.fill(Qt::white);
        p.fillRect(QRect(12, 14, 70, 8), QColor(40, 40, 40));
        // Every third line is 70 wide instead of 104, like the end of a paragraph.
        for (int i = 0; i < 9; ++i)
            p.fillRect(QRect(12, 34 + i * 12, i % 3 == 2 ? 70 : 104, 4), QColor(150, 150, 150));
        return image;
    }
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, a);
    sky.setColorAt(1, b);
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(90, 28), 12, 12);
    p.setBrush(b.darker(160));
    // The hills stand on y = 96, the height of the landscape format. Changing that height means
    // moving these points too.
    p.drawPolygon(QPolygonF({ QPointF(0, 96), QPointF(40, 48), QPointF(80, 96) }));
    p.drawPolygon(QPolygonF({ QPointF(50, 96), QPointF(95, 56), QPointF(128, 96) }));
    return image;
}

// Painted on the first call and then shared. QImage copies share their pixels, so handing it to
// many glyphs costs little.
const QImage& photo1()
{
    static const QImage image = picture(QColor(120, 180, 240), QColor(90, 160, 100));
    return image;
}
const QImage& photo2()
{
    static const QImage image = picture(QColor(250, 190, 120), QColor(200, 90, 80));
    return image;
}
const QImage& page()
{
    static const QImage image = picture({}, {}, true);
    return image;
}

// Three papers whatever the fullness: papers(0) still lists them, so that state shows what the
// glyph does with papers at fullness 0.
GlyphContents papers(double fullness)
{
    GlyphContents c;
    c.fullness = fullness;
    c.papers = { { photo1(), true, false }, { page(), false, false }, { photo2(), true, false } };
    return c;
}

struct Cell {
    QString caption;
    GlyphInputs inputs;
};

// The colour is looked up at the time of the call and then stored in the inputs, so the appearance
// has to be set before a state builds its cells.
QColor tint(ThemeTint t)
{
    return Appearance::instance()->tint(t);
}

class GlyphSheet : public QWidget {
public:
    explicit GlyphSheet(const QList<Cell>& cells)
    {
        auto* grid = new QGridLayout(this);
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(8);
        grid->setContentsMargins(16, 8, 16, 16);
        int i = 0;
        for (const Cell& cell : cells) {
            auto* glyph = new FolderGlyph;
            // Room around the 62 × 52 frame for the shadow, the badge and rising papers.
            glyph->setContentsMargins(26, 44, 26, 22);
            // The size is the frame plus the margins: 26 + 26 = 52 across and 44 + 22 = 66 down.
            // The glyph's contents rectangle is then exactly 62 by 52; change the margins and
            // these sums together.
            glyph->setFixedSize(62 + 52, 52 + 66);
            glyph->setInputs(cell.inputs, false);
            auto* label = new QLabel(cell.caption);
            QFont f = label->font();
            f.setPixelSize(10);
            label->setFont(f);
            label->setAlignment(Qt::AlignCenter);
            // A cell takes two grid rows, the glyph's and the caption's. The sixth, i = 5, has its
            // glyph in row 2, column 1, and its caption in row 3.
            const int row = (i / 4) * 2;
            grid->addWidget(glyph, row, i % 4, Qt::AlignCenter);
            grid->addWidget(label, row + 1, i % 4, Qt::AlignHCenter | Qt::AlignTop);
            grid->setRowMinimumHeight(row, 118);
            ++i;
        }
    }
};

// Sets the tint alone. The contents stay unset, which is a different case from contents with
// fullness 0.
GlyphInputs base(ThemeTint t = ThemeTint::Blue)
{
    GlyphInputs in;
    in.tint = tint(t);
    return in;
}

} // namespace

GALLERY_STATE("tile-glyph-contents")
{
    QList<Cell> cells;
    cells.append({ "no contents", base() });
    GlyphInputs emoji = base(ThemeTint::Orange);
    emoji.emoji = QString::fromUtf8("🔥");
    cells.append({ "emoji", emoji });
    for (const double f : { 0.1, 0.2, 0.5 }) {
        GlyphInputs in = base(ThemeTint::Teal);
        in.contents = papers(f);
        cells.append({ QStringLiteral("fullness %1").arg(f), in });
    }
    GlyphInputs empty = base(ThemeTint::Indigo);
    empty.contents = papers(0);
    cells.append({ "fullness 0", empty });
    GlyphInputs sub = base(ThemeTint::Purple);
    // The contents are optional, so they have to be made before a field in them can be set.
    sub.contents = GlyphContents {};
    sub.contents->fullness = 0.5;
    sub.contents->subfolders = { "Invoices", "Contracts", "Letters", "Old" };
    cells.append({ "subfolders", sub });
    GlyphInputs cover = base(ThemeTint::Green);
    cover.contents = papers(0.5);
    // Cover, papers and emoji are all given at once, to show how the glyph combines them.
    cover.contents->cover = photo2();
    cover.emoji = QString::fromUtf8("🎨");
    cells.append({ "cover", cover });
    return std::make_unique<GlyphSheet>(cells);
}

GALLERY_STATE("tile-glyph-states")
{
    QList<Cell> cells;
    GlyphInputs strip = base(ThemeTint::Blue);
    strip.contents = papers(0.2);
    // The shares add up to 1: 0.5 + 0.3 + 0.15 + 0.05.
    strip.contents->strip = { { ContentKind::Images, 0.5 }, { ContentKind::Documents, 0.3 },
        { ContentKind::Code, 0.15 }, { ContentKind::Other, 0.05 } };
    cells.append({ "kind strip", strip });
    // The badge cells are copies of the strip cell, so they differ from it in the count alone. 99
    // and 120 lie on either side of the limit that the caption "99+" names.
    GlyphInputs b99 = strip;
    b99.contents->newCount = 99;
    cells.append({ "badge 99", b99 });
    GlyphInputs b100 = strip;
    b100.contents->newCount = 120;
    cells.append({ "badge 99+", b100 });
    // Copied from the badge cell, so a missing folder is drawn with contents, strip and count
    // still present in its inputs.
    GlyphInputs missing = b99;
    missing.isMissing = true;
    cells.append({ "missing", missing });
    GlyphInputs open = base(ThemeTint::Pink);
    open.contents = papers(0.5);
    open.isOpen = true;
    cells.append({ "open", open });
    GlyphInputs peek = base(ThemeTint::Pink);
    peek.contents = papers(0.5);
    peek.isPeeking = true;
    cells.append({ "peeking", peek });
    GlyphInputs peekSub = base(ThemeTint::Purple);
    // Fresh contents with no papers, so there is nothing but subfolder names to peek at.
    peekSub.contents = GlyphContents {};
    peekSub.contents->subfolders = { "Invoices", "Contracts", "Letters" };
    peekSub.isPeeking = true;
    cells.append({ "peeking subfolders", peekSub });
    GlyphInputs emptied = base(ThemeTint::Pink);
    // The contents are still those of a half-full folder; the flag alone marks it as emptied.
    emptied.contents = papers(0.5);
    emptied.isEmptied = true;
    cells.append({ "emptied", emptied });
    return std::make_unique<GlyphSheet>(cells);
}

namespace {

// Tiles on the real model in a temporary library.
class TileBoard : public QWidget {
public:
    std::unique_ptr<ModelFixture> fixture = gallery::makeFixture();
    QList<FolderTileView*> tiles;

    // Keeps a folder of this name in the fixture, puts a tile for it at the end of the row and
    // widens the board to fit. The index given to the tile is the count before it was added.
    FolderTileView* add(const QString& name, ThemeTint tint, bool showsParent = false, int width = 96)
    {
        const FolderItem folder = fixture->keep(name);
        auto* tile = new FolderTileView(fixture->model.get(), folder, tint, {}, int(tiles.size()), showsParent, this);
        tile->setFixedSize(width, tile->sizeHint().height());
        // Placed by the count before this tile is appended: 16, 120, 224 and so on. The step of
        // 104 leaves 8 between tiles of 96 and nothing after one of 104.
        tile->move(16 + int(tiles.size()) * 104, 24);
        tiles.append(tile);
        // Uses the count after the append. Three tiles make the board 32 + 312 = 344 wide and 172
        // high.
        setFixedSize(32 + int(tiles.size()) * 104, 24 + 124 + 24);
        // What a hovered tile draws beyond itself, over the row, as in the panel.
        if (!findChild<TileLiftLayer*>())
            new TileLiftLayer(this);
        return tile;
    }
};

// Sends the event straight to the tile, so the real pointer stays where it is and doesn't affect
// the picture.
void hoverTile(FolderTileView* tile, QPointF at)
{
    QEnterEvent event(at, tile->mapToGlobal(at), tile->mapToGlobal(at));
    QCoreApplication::sendEvent(tile, &event);
}

} // namespace

GALLERY_STATE("tile-states")
{
    auto board = std::make_unique<TileBoard>();
    QHash<QString, Homonym> homonyms;
    board->add(QStringLiteral("Projects"), ThemeTint::Blue);
    FolderTileView* hovered = board->add(QStringLiteral("Photos"), ThemeTint::Orange);
    FolderTileView* selected = board->add(QStringLiteral("Tax returns 2024"), ThemeTint::Green);
    FolderTileView* pressed = board->add(QStringLiteral("Music"), ThemeTint::Pink);
    FolderTileView* renaming = board->add(QStringLiteral("Drafts"), ThemeTint::Indigo);
    FolderTileView* missing = board->add(QStringLiteral("Backups"), ThemeTint::Teal);
    FolderTileView* sorted = board->add(QStringLiteral("Recipes"), ThemeTint::Red);
    FolderTileView* homonym = board->add(QStringLiteral("Work notes"), ThemeTint::Purple);
    // The homonym is looked up by path, so the tile has to exist first to give the path its folder
    // was kept under.
    homonyms.insert(homonym->folder().path, Homonym { QStringLiteral("Clients"), QStringLiteral("Home › Documents") });
    Homonyms::install(board.get(), homonyms);
    AppModel& model = *board->fixture->model;
    model.setSelection(selected->folder().id);
    board->fixture->store->setMissingFolderIDs({ missing->folder().id });
    SortReport report;
    // The version is read after all the folders are in the store, so the report belongs to the
    // arrangement the tiles show.
    report.version = board->fixture->store->arrangementVersion();
    report.movedFrom.insert(sorted->folder().id, QStringLiteral("Kitchen"));
    ModelStaging::setLastSort(model, report);
    // Hands each tile its own folder again, now that the homonyms, the missing folder and the sort
    // report are in place.
    for (FolderTileView* tile : board->tiles)
        tile->setFolder(tile->folder());
    model.setRenamingFolderID(renaming->folder().id);
    hoverTile(hovered, QPointF(30, 24));
    // A press with no release, so the tile is still held down when the picture is taken.
    QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(40, 40));
    // The springs at rest.
    gallery::setTime(3);
    return board;
}

// Tiles floating while a sort runs, each turned its own way: their names stay sharp.
GALLERY_STATE("tile-sorting")
{
    gallery::setTime(0);
    auto board = std::make_unique<TileBoard>();
    board->add(QStringLiteral("Projects"), ThemeTint::Blue);
    board->add(QStringLiteral("Tax returns 2024"), ThemeTint::Green);
    board->add(QStringLiteral("Photos"), ThemeTint::Orange);
    board->add(QStringLiteral("Music"), ThemeTint::Pink);
    // This tile shows its parent and is 104 wide, so it fills its whole step in the row.
    board->add(QStringLiteral("Invoices"), ThemeTint::Teal, true, 104);
    ModelStaging::setIsSorting(*board->fixture->model, true);
    // The sort begins with the clock at 0, so this is 0.6 s into the floating.
    gallery::setTime(0.6);
    return board;
}

// Folders a sort moved, at the smallest tile width: the "from …" line keeps clear of the dashed
// ring, for a short name, a long one and the inbox's.
GALLERY_STATE("tile-sort-origin-small")
{
    auto board = std::make_unique<TileBoard>();
    const int smallest = int(FolderTileView::kTileSize.width());
    FolderTileView* kitchen = board->add(QStringLiteral("Recipes"), ThemeTint::Red, false, smallest);
    FolderTileView* inbox = board->add(QStringLiteral("Receipts"), ThemeTint::Blue, false, smallest);
    FolderTileView* longer = board->add(QStringLiteral("Holiday plans"), ThemeTint::Green, false, smallest);
    AppModel& model = *board->fixture->model;
    SortReport report;
    // Read after the last folder was added, since the report has to carry the version of the
    // arrangement it describes.
    report.version = board->fixture->store->arrangementVersion();
    report.movedFrom.insert(kitchen->folder().id, QStringLiteral("Kitchen"));
    report.movedFrom.insert(inbox->folder().id, QStringLiteral("To sort"));
    report.movedFrom.insert(longer->folder().id, QStringLiteral("Travel and holidays"));
    ModelStaging::setLastSort(model, report);
    for (FolderTileView* tile : board->tiles)
        tile->setFolder(tile->folder());
    gallery::setTime(3);
    return board;
}

// ---- Drops and the folder's menu ----

namespace {

// A drag that enters a tile and moves over it, as the desktop delivers one.
void dragOver(FolderTileView* tile, const QMimeData* data)
{
    const QPoint at(40, 40);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &enter);
    // A widget that refuses the enter event gets no moves from Qt, so none is sent here either.
    if (!enter.isAccepted())
        return;
    QDragMoveEvent move(at + QPoint(2, 1), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &move);
}

// Three tiles in a theme's row, the middle one under a drag.
std::unique_ptr<TileBoard> dropRow()
{
    auto board = std::make_unique<TileBoard>();
    board->add(QStringLiteral("Projects"), ThemeTint::Blue);
    board->add(QStringLiteral("Invoices"), ThemeTint::Blue);
    board->add(QStringLiteral("Photos"), ThemeTint::Blue);
    return board;
}

} // namespace

GALLERY_STATE("tile-drop-reorder")
{
    auto board = dropRow();
    // "Photos" dragged over "Invoices": it would go before it.
    const FolderItem dragged = board->tiles.at(2)->folder();
    // The drag is announced to the drop controller first, so that it knows the folder under way
    // when the tile receives the enter event.
    board->fixture->model->dropController().startFolderDrag(dragged.id);
    const std::unique_ptr<QMimeData> data(DragSupport::folderPayload(dragged));
    dragOver(board->tiles.at(1), data.get());
    gallery::setTime(3);
    return board;
}

GALLERY_STATE("tile-drop-files")
{
    auto board = dropRow();
    const auto data = std::make_unique<QMimeData>();
    const QString file = board->fixture->dir.filePath(QStringLiteral("Report.pdf"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. The
    // URL then names a file that exists.
    QFile(file).open(QIODevice::WriteOnly);
    data->setUrls({ QUrl::fromLocalFile(file) });
    dragOver(board->tiles.at(1), data.get());
    gallery::setTime(3);
    return board;
}

GALLERY_STATE("tile-drop-missing-refused")
{
    auto board = dropRow();
    FolderTileView* missing = board->tiles.at(1);
    // Marked as missing before the drag enters, because the tile decides on the enter event
    // whether to take it.
    board->fixture->store->setMissingFolderIDs({ missing->folder().id });
    const auto data = std::make_unique<QMimeData>();
    const QString file = board->fixture->dir.filePath(QStringLiteral("Report.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    data->setUrls({ QUrl::fromLocalFile(file) });
    // The drag is refused: no feedback, the folder stays as it is.
    dragOver(missing, data.get());
    gallery::setTime(3);
    return board;
}

namespace {

// The folder's menu as the person sees it, with one submenu open beside it.
class MenuPicture : public QLabel {
public:
    std::unique_ptr<ModelFixture> fixture = gallery::makeFixture(true);
    ~MenuPicture() override
    {
        fixture.reset();
    }
};

// Pops the menu up without a window on the screen, lets it settle so that it is laid out, and
// grabs it. The menu is still open on return; folderMenu() relies on that for the second grab and
// hides the menus itself.
QPixmap grabShown(QMenu* menu, const QPoint& at)
{
    menu->setAttribute(Qt::WA_DontShowOnScreen);
    menu->popup(at);
    gallery::settle(30);
    const QPixmap picture = menu->grab();
    return picture;
}

// Grabs the menu, opens the submenu with the given text, grabs both again and paints them into one
// picture at the places they would have on the screen. If no entry has that text, the menu alone
// is shown.
std::unique_ptr<QWidget> folderMenu(const QString& openSubmenu)
{
    auto picture = std::make_unique<MenuPicture>();
    ModelFixture& f = *picture->fixture;
    // Waits up to 200 rounds and then goes on whatever the status, so a slow start can't hold up
    // the run for ever.
    for (int i = 0; i < 200 && f.intelligence->status() != FolderIntelligence::Status::Ready; ++i)
        gallery::settle(10);
    // An alternate app the pictures have installed: the menu offers it.
    f.settings->setTerminalBundleID(QStringLiteral("org.gnome.Terminal.desktop"));
    const QList<Theme> themes {
        { QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue, 0, false, 0,
            false },
        { QUuid::createUuid(), QStringLiteral("Photos & Travel"), QStringLiteral("camera.fill"), ThemeTint::Orange, 1,
            false, 0, false },
        { QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("house.fill"), ThemeTint::Green, 2, false, 0,
            false },
    };
    f.store->setThemes(themes);
    FolderItem folder = f.keep(QStringLiteral("Projects"), themes.at(0).id);
    f.store->updateFolder(folder.id, [](FolderItem& item) {
        item.alias = QStringLiteral("Code");
        item.emoji = QString::fromUtf8("🔥");
        item.cover = CoverChoice::Custom;
    });
    // The update changed the folder in the store, not this local copy. Without reading it again
    // the menu would be built for a folder with no alias, emoji or cover.
    folder = *f.store->folder(folder.id);

    QMenu* menu = FolderMenu::build(FolderMenu::entries(*f.model, folder), picture.get());
    // Grabbed before an entry is made active; this is the picture used when no submenu is opened.
    const QPixmap main = grabShown(menu, QPoint(0, 0));
    QAction* opened = nullptr;
    // Matches the text the menu shows, and an entry without a submenu doesn't count. Renaming the
    // entry in the menu means changing the states that ask for it.
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == openSubmenu)
            opened = action;
    }
    QPixmap sub;
    QRect row;
    if (opened) {
        menu->setActiveAction(opened);
        row = menu->actionGeometry(opened);
        // The submenu overlaps the menu by 4 and starts 6 above its entry. The same offsets are
        // used for subAt, so change them together.
        sub = grabShown(opened->menu(), QPoint(menu->width() - 4, row.top() - 6));
    }
    // Grabbed again while the entry is active, so that its highlight is in the picture.
    const QPixmap highlighted = menu->grab();
    menu->hide();
    if (opened)
        opened->menu()->hide();

    const qreal dpr = main.devicePixelRatio();
    const QSizeF mainSize = main.deviceIndependentSize();
    const QSizeF subSize = sub.isNull() ? QSizeF() : sub.deviceIndependentSize();
    // An entry near the top would put the submenu above the canvas: a row at 4 gives -2, which is
    // raised to 0.
    const QPointF subAt(mainSize.width() - 4, std::max<qreal>(0, row.top() - 6));
    // Room for both menus and a margin of 12 on each side. A menu of 200 by 300 with a submenu of
    // 150 by 400 at (196, 100) needs 346 + 24 = 370 by 500 + 24 = 524. Without a submenu its size
    // is invalid, -1 by -1, and the menu's own size wins.
    const QSizeF total(std::max(mainSize.width(), subAt.x() + subSize.width()) + 24,
        std::max(mainSize.height(), subAt.y() + subSize.height()) + 24);
    // The canvas is made in device pixels and then given the ratio, so the painting below can go
    // on in logical units. A total of 370 by 524 at a ratio of 2 becomes 740 by 1048 pixels.
    QPixmap canvas((total * dpr).toSize());
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Appearance::instance()->color(SystemColor::WindowBackground));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    auto shadowed = [&](const QPixmap& pixmap, QPointF at) {
        // The pop-up's shadow, as the desktop draws one under menus.
        for (int i = 6; i > 0; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 7));
            painter.drawRoundedRect(QRectF(at, pixmap.deviceIndependentSize()).adjusted(-i, -i + 3, i, i + 3), 6 + i,
                6 + i);
        }
        painter.drawPixmap(at, pixmap);
    };
    // The menu goes first and the submenu after it, so the submenu covers the strip where they
    // overlap.
    shadowed(opened ? highlighted : main, QPointF(12, 12));
    if (!sub.isNull())
        shadowed(sub, subAt + QPointF(12, 12));
    // The painter has to be done with the canvas before the label takes it.
    painter.end();
    picture->setPixmap(canvas);
    picture->setFixedSize(total.toSize());
    return picture;
}

} // namespace

GALLERY_STATE("tile-menu-theme")
{
    return folderMenu(QStringLiteral("Theme"));
}

GALLERY_STATE("tile-menu-emoji")
{
    return folderMenu(QStringLiteral("Emoji"));
}

// ---- The rings' motion: frames at fixed moments of the clock ----

namespace {

// Three tiles shown, the clock at 0; `change` runs then, and the picture is taken `seconds` in.
std::unique_ptr<TileBoard> ringMotion(double seconds, const std::function<void(TileBoard&)>& change)
{
    auto board = std::make_unique<TileBoard>();
    board->add(QStringLiteral("Projects"), ThemeTint::Blue);
    board->add(QStringLiteral("Recipes"), ThemeTint::Red);
    board->add(QStringLiteral("Photos"), ThemeTint::Orange);
    board->setAttribute(Qt::WA_DontShowOnScreen);
    board->show();
    gallery::setTime(0);
    // Handles the pending show and paint events while the tiles are still unchanged, so the change
    // has a settled state to animate from.
    QCoreApplication::processEvents();
    change(*board);
    gallery::setTime(seconds);
    return board;
}

void selectMiddle(TileBoard& board)
{
    board.fixture->model->setSelection(board.tiles.at(1)->folder().id);
}

// "Recipes" and "Photos" moved by a sort from other themes, inside the sort's spring.
void sortMoved(TileBoard& board)
{
    SortReport report;
    report.version = board.fixture->store->arrangementVersion();
    report.movedFrom.insert(board.tiles.at(1)->folder().id, QStringLiteral("Kitchen"));
    report.movedFrom.insert(board.tiles.at(2)->folder().id, QStringLiteral("Travel"));
    // The context covers the changes made while it is alive. It needs a name: a temporary would be
    // gone before the sort is set.
    AnimationContext animation(Spring { 0.5, 0.82 });
    ModelStaging::setLastSort(*board.fixture->model, report);
}

} // namespace

GALLERY_STATE("tile-ring-in-t0.04")
{
    return ringMotion(0.04, selectMiddle);
}

GALLERY_STATE("tile-ring-in-t0.1")
{
    return ringMotion(0.1, selectMiddle);
}

GALLERY_STATE("tile-ring-in-t0.2")
{
    return ringMotion(0.2, selectMiddle);
}

GALLERY_STATE("tile-ring-placed")
{
    // Three seconds are given for the ring to come to rest.
    return ringMotion(3, selectMiddle);
}

GALLERY_STATE("tile-ring-out-t0.08")
{
    // The tile is selected at 0, deselected at 3 and pictured at 3.08, so the ring has been
    // leaving for 0.08 s.
    return ringMotion(3.08, [](TileBoard& board) {
        selectMiddle(board);
        gallery::setTime(3);
        board.fixture->model->setSelection(std::nullopt);
    });
}

GALLERY_STATE("tile-sort-origin-in-t0.08")
{
    return ringMotion(0.08, sortMoved);
}

GALLERY_STATE("tile-sort-origin-in-t0.2")
{
    return ringMotion(0.2, sortMoved);
}

GALLERY_STATE("tile-sort-origin-placed")
{
    return ringMotion(3, sortMoved);
}

// The selection comes to a moved folder: its dashed ring fades as the selection ring comes.
GALLERY_STATE("tile-sort-origin-selected-t0.1")
{
    // The moved folders have had 3 s to settle before the selection comes; the picture is 0.1 s
    // after that.
    return ringMotion(3.1, [](TileBoard& board) {
        sortMoved(board);
        gallery::setTime(3);
        selectMiddle(board);
    });
}

// With motion reduced the ring is there at once.
GALLERY_STATE("tile-ring-reduced-t0.04")
{
    // Set before the board is built, so the tiles and their ring are under reduced motion from the
    // start. The moment is that of "tile-ring-in-t0.04", for comparison.
    MotionPreference::instance()->setOverride(true);
    return ringMotion(0.04, selectMiddle);
}

// Names being typed: the field is as wide as the name, over the neighbouring tiles, and shows it
// from its first letter.
GALLERY_STATE("tile-renaming-long")
{
    auto board = std::make_unique<TileBoard>();
    board->add(QStringLiteral("Projects"), ThemeTint::Blue, false, 84);
    // Tiles of 84 on the step of 104 stand 20 apart, and the long name has to reach across that
    // gap over its neighbours.
    FolderTileView* renaming = board->add(QStringLiteral("Quarterly reports 2025"), ThemeTint::Green, false, 84);
    board->add(QStringLiteral("Photos"), ThemeTint::Orange, false, 84);
    board->fixture->model->setRenamingFolderID(renaming->folder().id);
    // The pointer still on the tile, after its menu's "Rename…": the tile is lifted under the
    // field that reaches over its edges.
    hoverTile(renaming, QPointF(42, 30));
    gallery::setTime(3);
    return board;
}

// A search's matches in every theme's tint, the grey one in the accent.
GALLERY_STATE("tile-matches-every-tint")
{
    auto board = std::make_unique<TileBoard>();
    for (const ThemeTint tint : ThemeTints::allCases()) {
        FolderTileView* tile = board->add(ThemeTints::title(tint) + QStringLiteral(" work"), tint, true, 96);
        // Marks the first three letters of the name, which begins with the tint's own title, so
        // the highlight falls on different letters from tile to tile.
        tile->setHighlightedIndices({ 0, 1, 2 });
    }
    return board;
}
