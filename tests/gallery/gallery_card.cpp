// States of the theme card: tile counts, locked, new, empty, renaming, drags over it, and a
// tile gliding from one card to another.

#include "Gallery.h"
#include "GalleryModel.h"

#include "model/AnimationContext.h"
#include "support/ModelStaging.h"
#include "tiles/FolderTileView.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/ThemeBadge.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// Twenty different names, as many as the largest card here asks for. makeTheme wraps round at the
// end of the list, so a theme of more than 20 folders would ask for the same path twice.
const QStringList kFolderNames = { "Invoices", "Receipts", "Contracts", "Tax 2024", "Payslips", "Insurance", "Bank",
    "Pension", "Mortgage", "Car", "Utilities", "Phone", "Internet", "Donations", "Health", "School", "Travel",
    "Warranty", "Rent", "Savings" };

// A host with one theme of `count` folders, and its card.
struct CardState {
    // Neither pointer owns anything: both are good only while the host returned by cardWith is
    // alive.
    gallery::ModelHost* host;
    ThemeCardView* card;
    // The theme as it was when added. Later changes to the store do not reach this copy, so use
    // its id to read the theme again.
    Theme theme;
};

// Makes each folder on disk in the home folder and keeps it in the new theme. Names start at
// `firstName` and wrap round: 14 with a count of 2 gives "Health" and "School". Two themes in one
// host take different prefixes, which keeps their folder paths apart.
Theme makeTheme(gallery::ModelHost* host, const QString& name, const QString& symbol, ThemeTint tint, bool locked,
    int count, const QString& prefix, int firstName = 0)
{
    const Theme theme = host->fixture->store->addTheme(name, symbol, tint, locked);
    for (int i = 0; i < count; ++i)
        host->keepHome(prefix + QLatin1Char('/') + kFolderNames.at((firstName + i) % kFolderNames.size()), theme.id);
    return theme;
}

// Call it before the scene moves its clock on from 0 to 3, so that whatever the reveal starts has
// those three seconds to run.
void present(ThemeCardView* card)
{
    card->reveal()->setPresented(true);
}

// Builds the scene with the clock at 0, runs `adjust`, then jumps to 3, so that a change made in
// `adjust` has three seconds behind it when the picture is taken. The clock is left at 3, and the
// motion scenes below count from there.
std::unique_ptr<QWidget> cardWith(int count, int width = 330, bool locked = false,
    const std::function<void(CardState&)>& adjust = {}, const QString& name = QStringLiteral("Paperwork"),
    const QString& symbol = QStringLiteral("doc.text.fill"), ThemeTint tint = ThemeTint::Blue)
{
    gallery::setTime(0);
    auto host = std::make_unique<gallery::ModelHost>();
    const Theme theme = makeTheme(host.get(), name, symbol, tint, locked, count, QStringLiteral("Paperwork"));
    auto* space = host.get();
    auto* glider = new TileGlider(space);
    // The theme and its folders are read back from the store, after makeTheme has filled it. The
    // lookup is dereferenced unchecked, so the id must be one the store holds.
    auto* card = new ThemeCardView(host->model(), *host->fixture->store->theme(theme.id),
        host->fixture->store->folders(theme.id), 0, glider);
    card->setFixedWidth(width);
    host->layout->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeft);
    present(card);
    CardState state { host.get(), card, theme };
    // The default is an empty function, and calling that would throw.
    if (adjust)
        adjust(state);
    gallery::setTime(3);
    gallery::settle(30);
    return host;
}

} // namespace

GALLERY_STATE("card-badges")
{
    auto row = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(row.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(6);
    const QStringList symbols = { "doc.text.fill", "tray.fill", "photo.fill", "music.note", "briefcase.fill",
        "no.such.symbol", "hammer.fill" };
    int i = 0;
    // One column for each tint, the small badge above the large one. The symbols go round
    // independently of the tints: column 7 takes symbol 0 again.
    for (ThemeTint tint : ThemeTints::allCases()) {
        grid->addWidget(new ThemeBadge(symbols.at(i % symbols.size()), tint, 26), 0, i);
        grid->addWidget(new ThemeBadge(symbols.at(i % symbols.size()), tint, 44), 1, i);
        ++i;
    }
    return row;
}

GALLERY_STATE("card-tiles-1")
{
    return cardWith(1);
}

GALLERY_STATE("card-tiles-7")
{
    return cardWith(7);
}

GALLERY_STATE("card-tiles-20")
{
    return cardWith(20);
}

GALLERY_STATE("card-locked")
{
    return cardWith(3, 330, true);
}

// The lock mark growing in and the count rolling from 3 to 4, 50 ms into the change's
// animation.
GALLERY_STATE("card-header-changing")
{
    CardState changing {};
    // cardWith returns only the host, so the callback copies the state out. It runs inside this
    // call, and `changing` is filled by the next line.
    auto host = cardWith(3, 330, false, [&changing](CardState& s) { changing = s; });
    FolderStore* store = changing.host->fixture->store.get();
    store->setThemeLocked(changing.theme.id, true);
    changing.host->keepHome(QStringLiteral("Paperwork/Ledgers"), changing.theme.id);
    {
        // The context lives just as long as the braces, so setContent has to be called inside them
        // to be animated with this spring.
        AnimationContext animation(Spring { 0.5, 0.8 });
        changing.card->setContent(*store->theme(changing.theme.id), store->folders(changing.theme.id), 0);
    }
    // cardWith left the clock at 3, where the change was made, so this is 50 ms later.
    gallery::setTime(3.05);
    gallery::settle(30);
    return host;
}

GALLERY_STATE("card-new")
{
    return cardWith(4, 330, false, [](CardState& s) {
        SortReport report;
        // Read after cardWith has added the theme and its folders, so that the report carries the
        // version of the arrangement being shown.
        report.version = s.host->fixture->store->arrangementVersion();
        report.newThemeIDs = { s.theme.id };
        // Two folders the sort brought in from the inbox: "from To sort" under their names.
        const QList<FolderItem> folders = s.host->fixture->store->folders(s.theme.id);
        // Of the four folders, the first two get an origin and the others none. The bound also
        // holds for a theme with fewer than two folders.
        for (int i = 0; i < std::min<qsizetype>(2, folders.size()); ++i)
            report.movedFrom.insert(folders[i].id, QStringLiteral("To sort"));
        ModelStaging::setLastSort(*s.host->model(), report);
    });
}

GALLERY_STATE("card-empty")
{
    return cardWith(0);
}

GALLERY_STATE("card-inbox-empty")
{
    gallery::setTime(0);
    auto host = std::make_unique<gallery::ModelHost>();
    // The inbox is handed to the card directly with an empty folder list; cardWith would add an
    // ordinary theme to the store instead.
    auto* card = new ThemeCardView(host->model(), Theme::inbox(), {}, 0, new TileGlider(host.get()));
    card->setFixedWidth(330);
    host->layout->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeft);
    present(card);
    gallery::setTime(3);
    gallery::settle(30);
    return host;
}

GALLERY_STATE("card-hover-header")
{
    return cardWith(3, 330, false, [](CardState& s) { s.card->setHoveringHeader(true); });
}

GALLERY_STATE("card-renaming")
{
    return cardWith(3, 330, false, [](CardState& s) {
        s.card->startRename();
        s.card->nameField()->setText(QStringLiteral("Paperwork and bills"));
        s.card->nameField()->deselect();
    });
}

namespace {

// A card on screen, at rest; folders come over it at 3 s (and leave at 3 + `leaveAfter`), and
// the picture is taken `seconds` after they came.
std::unique_ptr<QWidget> foldersOver(double seconds, std::optional<double> leaveAfter = {})
{
    auto host = cardWith(5, 330, false);
    // With this attribute, show() makes the widget visible as far as Qt is concerned without
    // putting a window on the screen.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    // The jump to 10 lets anything that showing the card started run out. The clock then goes back
    // to 3, so that the times below count from there.
    gallery::setTime(10);
    gallery::settle(30);
    auto* card = host->findChild<ThemeCardView*>();
    gallery::setTime(3);
    card->setDropKind(CardDropKind::folders);
    if (leaveAfter) {
        // The clock moves first, so that the leaving begins at this time. `seconds` must be larger
        // than `leaveAfter`, or the clock would be turned back to before the folders left.
        gallery::setTime(3 + *leaveAfter);
        card->setDropKind(std::nullopt);
    }
    gallery::setTime(3 + seconds);
    gallery::settle(40);
    return host;
}

} // namespace

namespace {

// A card on screen at rest; `change` runs at 3 s and the picture is taken `seconds` later.
std::unique_ptr<QWidget> cardMotion(double seconds, const std::function<void(ThemeCardView*)>& change)
{
    // Prepared as in foldersOver: shown off screen, run on to 10, then turned back to 3 for the
    // change.
    auto host = cardWith(3, 330, false);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    gallery::setTime(10);
    gallery::settle(30);
    auto* card = host->findChild<ThemeCardView*>();
    gallery::setTime(3);
    change(card);
    // Counted from 3 even if `change` has moved the clock itself, so such a change has to include
    // its own time in `seconds`.
    gallery::setTime(3 + seconds);
    gallery::settle(40);
    return host;
}

void startRenaming(ThemeCardView* card)
{
    card->startRename();
    card->nameField()->setText(QStringLiteral("Paperwork and bills"));
    card->nameField()->deselect();
}

} // namespace

GALLERY_STATE("card-renaming-t0.03")
{
    return cardMotion(0.03, startRenaming);
}

GALLERY_STATE("card-renaming-t0.08")
{
    return cardMotion(0.08, startRenaming);
}

GALLERY_STATE("card-renaming-ends-t0.05")
{
    // Renaming starts at 3 and ends at 5. The picture is taken at 3 + 2.05 = 5.05, which is 0.05 s
    // into the end of it.
    return cardMotion(2.05, [](ThemeCardView* card) {
        startRenaming(card);
        gallery::setTime(5);
        gallery::settle(20);
        card->endRename();
    });
}

GALLERY_STATE("card-hover-header-t0.05")
{
    return cardMotion(0.05, [](ThemeCardView* card) { card->setHoveringHeader(true); });
}

GALLERY_STATE("card-drop-folders")
{
    return foldersOver(3);
}

GALLERY_STATE("card-drop-folders-t0.06")
{
    return foldersOver(0.06);
}

GALLERY_STATE("card-drop-folders-t0.15")
{
    return foldersOver(0.15);
}

GALLERY_STATE("card-drop-folders-leaving-t0.1")
{
    // The folders come at 3 and leave at 6, and the picture is taken at 6.1.
    return foldersOver(3.1, 3);
}

GALLERY_STATE("card-drop-card")
{
    // Two cards stacked; a card dragged over the lower one.
    gallery::setTime(0);
    auto host = std::make_unique<gallery::ModelHost>();
    host->layout->setContentsMargins(16, 24, 16, 24);
    host->layout->setSpacing(10);
    auto* glider = new TileGlider(host.get());
    const Theme a = makeTheme(host.get(), "Photos", "photo.fill", ThemeTint::Orange, false, 2, "Pictures", 14);
    const Theme b = makeTheme(host.get(), "Paperwork", "doc.text.fill", ThemeTint::Blue, false, 3, "Paperwork");
    FolderStore& store = *host->fixture->store;
    QList<ThemeCardView*> cards;
    int index = 0;
    for (const Theme& t : { a, b }) {
        auto* card = new ThemeCardView(host->model(), *store.theme(t.id), store.folders(t.id), index++, glider);
        card->setFixedWidth(330);
        host->layout->addWidget(card, 0, Qt::AlignLeft);
        present(card);
        cards.append(card);
    }
    host->layout->addStretch();
    // The width is the card's 330 plus the layout's margins of 16 on either side.
    host->resize(362, 420);
    gallery::settle(20);
    // The last card is the lower one, since the cards are added from top to bottom. Its drop state
    // is set at 0 and has three seconds to finish.
    cards.last()->setDropKind(CardDropKind::card);
    gallery::setTime(3);
    gallery::settle(30);
    return host;
}

namespace {

// Two cards side by side; "Invoices" moves from the left card to the right one and the picture
// is taken `seconds` into its glide.
std::unique_ptr<QWidget> glide(double seconds)
{
    gallery::setTime(0);
    auto host = std::make_unique<gallery::ModelHost>();
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    host->layout->addLayout(row);
    host->layout->addStretch();
    auto* glider = new TileGlider(host.get());
    const Theme a = makeTheme(host.get(), "Paperwork", "doc.text.fill", ThemeTint::Blue, false, 4, "Paperwork");
    const Theme b = makeTheme(host.get(), "Photos", "photo.fill", ThemeTint::Orange, false, 2, "Pictures", 14);
    FolderStore& store = *host->fixture->store;
    QList<ThemeCardView*> cards;
    int index = 0;
    for (const Theme& t : { a, b }) {
        auto* card = new ThemeCardView(host->model(), *store.theme(t.id), store.folders(t.id), index++, glider);
        card->setFixedWidth(300);
        row->addWidget(card, 0, Qt::AlignTop);
        present(card);
        cards.append(card);
    }
    host->resize(664, 300);
    host->show();
    gallery::setTime(3);
    gallery::settle(30);
    // Hands both cards their folders again on every change of the store, each found by the card's
    // own theme id. It is connected once the cards are at rest and before the move. The host is
    // the context object, so the connection ends with it.
    QObject::connect(&store, &FolderStore::foldersChanged, host.get(), [cards, &store] {
        for (ThemeCardView* card : cards)
            card->setContent(*store.theme(card->theme().id), store.folders(card->theme().id), card->index());
    });
    // Copied before the move, after which the folder is no longer in the left theme's list.
    const FolderItem moving = store.folders(a.id).first();
    {
        AnimationContext animation(Spring { 0.55, 0.75 });
        host->model()->moveFolderToTheme(moving.id, b.id);
    }
    // Settled while the clock still stands at the moment of the move; only then does the clock go
    // on and advance() bring the tiles to that time, for example 3.12 for `seconds` = 0.12.
    glider->settle();
    gallery::setTime(3 + seconds);
    glider->advance();
    return host;
}

} // namespace

GALLERY_STATE("card-glide-start")
{
    return glide(0);
}

GALLERY_STATE("card-glide-middle")
{
    return glide(0.12);
}

GALLERY_STATE("card-glide-end")
{
    return glide(2);
}
