/*
 * Shows what a search found in one column: a message when there is nothing, the local folders with
 * their key badges, the folders the model suggests and the folders found on disk. Signals from the
 * search, the store and the intelligence drive it. A rebuild reads the results afresh, takes over
 * the tiles it can from the previous round, and gives away what is left. Then updateSections()
 * decides which parts are visible and emits rebuilt(). For model and disk results the order
 * matters: a section that is to vanish leaves before its tiles are rebuilt, and one that is to
 * appear is shown after.
 */
#include "panel/SearchResultsView.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/KeyCombo.h"
#include "model/Springs.h"
#include "panel/DiskFolderTile.h"
#include "panel/SectionLabel.h"
#include "panel/ViewTransitions.h"
#include "platform/HotKeyCodes.h"
#include "platform/Symbols.h"
#include "tiles/FolderTileView.h"
#include "tiles/HighlightedText.h"
#include "tiles/Homonyms.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/IntelligenceText.h"
#include "tiles/LocationLabel.h"
#include "tiles/TileFlowLayout.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal kLocalMinWidth = 104;
constexpr qreal kDiskMinWidth = 132;
constexpr qreal kGridSpacing = 4;
constexpr int kTileHeight = 124;

} // namespace

// ---- The no-result state ----

class SearchResultsView::NoResult : public QWidget {
public:
    explicit NoResult(QWidget* parent)
        : QWidget(parent)
    {
        // The height follows from the width through heightForWidth(), so the column must not
        // stretch it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString hint() const { return m_hint; }
    void setHint(const QString& hint)
    {
        // updateSections() passes the hint on each update, so an unchanged one must not cost a new
        // layout and repaint.
        if (hint == m_hint)
            return;
        m_hint = hint;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return { 320, heightForWidth(320) }; }
    bool hasHeightForWidth() const override { return true; }
    // Adds up the same steps that paintEvent() walks down, so a change to one needs the same
    // change in the other. The fixed parts are 40 + 44 + 12 + 6 + 8 = 110, and the title's line
    // and the wrapped hint come on top. The hint wraps in the width less 80, so in 240 at a width
    // of 320, and never in less than 40.
    int heightForWidth(int width) const override
    {
        const QFontMetricsF hint(hintFont());
        const QRectF lines = hint.boundingRect(
            QRectF(0, 0, std::max(40, width - 80), 1000), Qt::TextWordWrap | Qt::AlignHCenter, m_hint);
        return int(std::ceil(kTop + kSymbol + 12 + QFontMetricsF(titleFont()).height() + 6 + lines.height() + 8));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = Appearance::instance()->color(SystemColor::SecondaryLabel);
        qreal y = kTop;
        Symbols::draw(painter, QRectF(0, y, width(), kSymbol), QStringLiteral("folder.badge.questionmark"), secondary,
            kSymbol * 0.8);
        y += kSymbol + 12;
        const QFontMetricsF title(titleFont());
        painter.setFont(titleFont());
        painter.setPen(Appearance::instance()->color(SystemColor::Label));
        painter.drawText(QRectF(0, y, width(), title.height()), Qt::AlignHCenter | Qt::AlignTop, tr("No folder found"));
        y += title.height() + 6;
        painter.setFont(hintFont());
        painter.setPen(secondary);
        // Must use the width and wrapping measured in heightForWidth(), or the last lines of the
        // hint would fall outside the widget.
        painter.drawText(QRectF(40, y, std::max(40, width() - 80), height() - y),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_hint);
    }

private:
    static constexpr qreal kTop = 40;
    static constexpr qreal kSymbol = 44;
    QFont titleFont() const { return TypeScale::font(font(), TypeScale::title); }
    QFont hintFont() const { return TypeScale::font(font(), TypeScale::body); }
    QString m_hint;
};

// ---- The badges over the first nine local tiles ----

class SearchResultsView::Badges : public QWidget {
public:
    explicit Badges(QWidget* parent)
        : QWidget(parent)
    {
        // The badges are a sheet lying over the whole grid, so clicks have to pass through it to
        // the tiles below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTiles(const QList<std::pair<QPointer<QWidget>, int>>& tiles)
    {
        m_tiles = tiles;
        update();
    }
    QFont badgeFont() const { return TypeScale::font(font(), TypeScale::badge); }
    // Where each badge lies, in the grid's coordinates, with its number.
    QList<std::pair<QRectF, int>> placed() const
    {
        // Worked out from the tiles' current geometry on each call and not stored, so that a
        // repaint in the middle of a glide finds the badges where the tiles are now. The glyph's
        // frame is in its tile's coordinates and is moved by the tile's position into the grid's.
        QList<std::pair<QRectF, int>> result;
        const QFontMetricsF metrics(badgeFont());
        for (const auto& [tile, number] : m_tiles) {
            const QString text = SearchResultsView::badgeText(number);
            auto* folderTile = qobject_cast<FolderTileView*>(tile.data());
            // A tile destroyed since setTiles() is null here, and a number outside 1 to 9 has no
            // text. Neither gets a badge, and nor does a tile that is not on screen.
            if (!folderTile || text.isEmpty() || !folderTile->isVisible())
                continue;
            const QSizeF size(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
            result.append({ SearchResultsView::badgeRect(
                                folderTile->geometry(), folderTile->glyphFrame().translated(folderTile->pos()), size),
                number });
        }
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(badgeFont());
        const bool dark = Appearance::instance()->isDark();
        for (const auto& [capsule, number] : placed()) {
            // On the folder's coloured front: a white chip with a hairline in the light scheme, a
            // dark one in the dark scheme, so the key stays legible over any tint.
            const QPainterPath shape = Drawing::capsule(capsule);
            painter.fillPath(shape, dark ? QColor(30, 30, 30, 225) : QColor(255, 255, 255, 235));
            painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 24), 1));
            // Drawn half a unit inside the filled shape, so that the hairline, one unit wide,
            // stays within the capsule's edge.
            painter.drawPath(Drawing::capsule(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
            painter.setPen(Appearance::instance()->color(SystemColor::SecondaryLabel));
            painter.drawText(capsule, Qt::AlignCenter, SearchResultsView::badgeText(number));
        }
    }

private:
    QList<std::pair<QPointer<QWidget>, int>> m_tiles;
};

// ---- The model section's title ----

class SearchResultsView::ModelHeader : public QWidget {
public:
    explicit ModelHeader(QWidget* parent)
        : QWidget(parent)
        , m_text(new IntelligenceText(QString(), this))
        , m_pulse(new FrameDriver(this, 30, FrameDriver::ReduceMotion::Stops, [this](double now) {
            // Only the strip of the symbol is repainted on a frame; the text beside it is a widget
            // of its own.
            m_phase = now;
            update(QRect(0, 0, 18, height()));
        }))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text->setFont(TypeScale::font(font(), TypeScale::calloutStrong));
        auto* row = new QHBoxLayout(this);
        // The symbol is painted by paintEvent() and is unknown to the layout, so the margin keeps
        // its 18 free and adds a gap of 6.
        row->setContentsMargins(18 + 6, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(m_text);
        row->addStretch(1);
    }
    QString title() const { return m_text->text(); }
    void setSearching(bool searching)
    {
        m_text->setText(SearchResultsView::modelTitle(searching));
        m_text->setAnimating(searching);
        m_pulse->setWanted(searching);
        m_searching = searching;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity swings between 1 and 0.35 with a period of 1.2: at phase 0 the cosine is 1
        // and gives 0.675 + 0.325 = 1, at phase 0.6 it is -1 and gives 0.35. With the driver
        // stopped the symbol is drawn at full opacity, whatever phase it stopped in.
        if (m_pulse->isRunning())
            painter.setOpacity(0.675 + 0.325 * std::cos(2 * M_PI * std::fmod(m_phase, 1.2) / 1.2));
        Symbols::draw(
            painter, QRectF(0, 0, 18, height()), QStringLiteral("sparkles"), IntelligenceGlow::palette().at(1), 12);
    }

private:
    IntelligenceText* m_text;
    FrameDriver* m_pulse;
    double m_phase = 0;
    bool m_searching = false;
};

// ---- SearchResultsView ----

SearchResultsView::SearchResultsView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // The view takes no focus, nor do the tiles that tileFor() makes, so a click on them leaves
    // the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // The homonyms that the panel installs here come after the first tiles: the tiles find the
    // map from the start and hear of every change.
    Homonyms::install(this, {});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_noResult = new NoResult(this);
    column->addWidget(m_noResult);

    m_local = new QWidget(this);
    m_localLayout = new TileFlowLayout(kLocalMinWidth, kGridSpacing, m_local);
    m_localLayout->setContentsMargins(0, 0, 0, 0);
    // A child of the grid but not in its layout: it takes up no cell, and its geometry is set by
    // hand in updateSections() and eventFilter().
    m_badges = new Badges(m_local);
    column->addWidget(m_local);

    m_modelSection = new QWidget(this);
    auto* modelColumn = new QVBoxLayout(m_modelSection);
    modelColumn->setContentsMargins(0, 0, 0, 0);
    modelColumn->setSpacing(8);
    m_modelHeader = new ModelHeader(m_modelSection);
    m_modelGrid = new QWidget(m_modelSection);
    m_modelLayout = new TileFlowLayout(kLocalMinWidth, kGridSpacing, m_modelGrid);
    m_modelLayout->setContentsMargins(0, 0, 0, 0);
    modelColumn->addWidget(m_modelHeader);
    modelColumn->addWidget(m_modelGrid);
    column->addWidget(m_modelSection);

    m_diskSection = new QWidget(this);
    auto* diskColumn = new QVBoxLayout(m_diskSection);
    diskColumn->setContentsMargins(0, 0, 0, 0);
    diskColumn->setSpacing(8);
    diskColumn->addWidget(new SectionLabel(tr("On this computer"), QStringLiteral("internaldrive"), m_diskSection));
    m_diskGrid = new QWidget(m_diskSection);
    m_diskLayout = new TileFlowLayout(kDiskMinWidth, kGridSpacing, m_diskGrid);
    m_diskLayout->setContentsMargins(0, 0, 0, 0);
    diskColumn->addWidget(m_diskGrid);
    column->addWidget(m_diskSection);
    column->addStretch(1);

    m_local->installEventFilter(this);
    m_glide = new LayoutGlide(m_local);
    // The badges ride on their tiles.
    connect(m_glide, &LayoutGlide::moved, m_badges, [this](const QRegion& area) { m_badges->update(area); });
    if (model) {
        connect(&model->search(), &SearchState::searchResultsChanged, this, [this] {
            rebuildLocal();
            updateSections();
        });
        auto fromModel = [this] {
            // Tiles fade one by one only if their section is shown now and remains so. When the
            // section itself comes or goes it fades as a whole, and its tiles must not fade a
            // second time. This has to be read before letSectionsLeave(), which may hide the
            // section.
            const bool stays = !m_modelSection->isHidden() && wantsModelSection();
            letSectionsLeave();
            rebuildModel(stays);
            updateSections();
        };
        connect(&model->search(), &SearchState::intelligenceResultsChanged, this, fromModel);
        connect(&model->search(), &SearchState::isIntelligenceSearchingChanged, this, fromModel);
        connect(&model->search(), &SearchState::diskResultsChanged, this, [this] {
            const bool stays = !m_diskSection->isHidden() && wantsDiskSection();
            letSectionsLeave();
            rebuildDisk(stays);
            updateSections();
        });
        // Local and model results are looked up in the store, so a change there can alter or
        // remove their tiles. The disk tiles are made from the search's own results and need no
        // rebuild.
        auto library = [this] {
            rebuildLocal();
            rebuildModel();
            updateSections();
        };
        connect(&model->store(), &FolderStore::foldersChanged, this, library);
        connect(&model->store(), &FolderStore::themesChanged, this, library);
        // The status only decides the wording of the no-result hint, so no tile has to be rebuilt.
        connect(&model->intelligence(), &FolderIntelligence::statusChanged, this, &SearchResultsView::updateSections);
    }
    // The model may already hold results by now, and no signal would announce those.
    rebuildLocal();
    rebuildModel();
    rebuildDisk();
    updateSections();
}

SearchResultsView::~SearchResultsView() = default;

QString SearchResultsView::badgeText(int number)
{
    // An empty text means no badge: placed() skips such a tile and badgeNumbers() reports 0 for
    // it.
    if (number < 1 || number > 9)
        return {};
    return KeyCombo::withModifiers(HotKeyCodes::CommandFlag, QString::number(number));
}

QRectF SearchResultsView::badgeRect(const QRectF& tile, const QRectF& glyph, const QSizeF& size)
{
    // Hung from the folder's lower leading corner, like a tag: clear of its tab and of the
    // new-items badge at the top, and of the name below, on a tile of any width.
    const qreal left = std::max(tile.left() + 4, glyph.left() - 8);
    // The badge ends 3 above the glyph's lower edge: with the glyph's bottom at 90 and a height of
    // 18 it spans 69 to 87. Sideways, in a tile starting at 0, a glyph at 20 puts it at 12, while
    // a glyph at 6 would give -2 and the tile's inset holds it at 4.
    return QRectF(QPointF(left, glyph.bottom() - size.height() - 3), size);
}

QList<QRectF> SearchResultsView::badgeRects() const
{
    QList<QRectF> rects;
    for (const auto& [rect, number] : m_badges->placed())
        rects.append(rect);
    return rects;
}

QString SearchResultsView::noResultHint(FolderIntelligence::Status status)
{
    // Describing a folder in words is proposed only while the intelligence is ready; any other
    // status gets advice that works without it.
    if (status == FolderIntelligence::Status::Ready)
        return tr("Try describing it: “the invoices from last year”.");
    return tr("Check the spelling, or add the folder by dropping it here.");
}

QString SearchResultsView::modelTitle(bool searching)
{
    return searching ? tr("on-device AI is looking…") : tr("on-device AI suggests");
}

ThemeTint SearchResultsView::tintOf(const FolderItem& folder) const
{
    // Graphite stands in when there is no model or when the store does not know the folder's
    // theme.
    if (!m_model)
        return ThemeTint::Graphite;
    const std::optional<Theme> theme = m_model->store().theme(folder.themeID);
    return theme ? theme->tint : ThemeTint::Graphite;
}

void SearchResultsView::retire(QWidget* tile)
{
    // Later: the tile may be the one whose click emptied the results.
    if (!tile)
        return;
    // Deletion waits for the event loop, so the tile is hidden now to keep it from showing among
    // the new results.
    tile->hide();
    tile->deleteLater();
}

void SearchResultsView::pool(FolderTileView* tile)
{
    if (!tile)
        return;
    // Only tiles of the local grid are kept, since tileFor() hands pooled tiles out to that grid
    // alone. A limit of 0 turns the pool off.
    if (kPoolLimit == 0 || tile->parentWidget() != m_local) {
        retire(tile);
        return;
    }
    // Kept hidden for the next results: building a tile costs more than giving it a new folder,
    // and a folder that comes back finds its tile with its pictures drawn. The oldest go first.
    tile->hide();
    m_pool.append(tile);
    // New tiles are appended, so the front of the list holds the one put aside longest ago.
    while (m_pool.size() > kPoolLimit)
        retire(m_pool.takeFirst());
}

void SearchResultsView::clearLayout(TileFlowLayout* layout)
{
    // Deletes the layout's items but not the tiles they stand for, which remain children of the
    // grid. Each rebuild empties the layout first and then adds the tiles again in the new order.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
}

// Finds a tile for one result in three places, cheapest first: the folder's tile from the last
// round, a pooled one, then a new one. The tile is entered in "kept" and any old entry is taken
// out of "placed", so after a caller's loop "placed" holds just the tiles that no result claimed.
FolderTileView* SearchResultsView::tileFor(
    QHash<QUuid, Placed>& placed, QHash<QUuid, Placed>& kept, const ResultTileArgs& args, QWidget* parent)
{
    const QUuid id = args.folder.id;
    // The position only seeds the tile's levitation during a sort; a tile that moved in the
    // ranking is kept unless a sort runs.
    const bool sorting = m_model && m_model->sorting().isSorting();
    auto found = placed.find(id);
    if (found != placed.end()) {
        Placed existing = *found;
        // Taken out even if the tile turns out to be unusable, or the caller would give the same
        // tile away a second time.
        placed.erase(found);
        // A folder that moves from position 0 to 2 keeps its tile in normal use, but gets a new
        // one during a sort. A change of showsParent also needs a new tile, as it is passed only
        // on construction.
        const bool sameSeed = existing.args.index == args.index || !sorting;
        if (existing.tile && sameSeed && existing.args.showsParent == args.showsParent) {
            existing.tile->setFolder(args.folder);
            existing.tile->setTint(args.tint);
            existing.tile->setHighlightedIndices(args.highlightedIndices);
            existing.args = args;
            kept.insert(id, existing);
            return existing.tile;
        }
        retire(existing.tile);
    }
    // A pooled tile still has the position it was built with, so it will not do during a sort. Its
    // showsParent needs no check, because rebuildLocal() asks for the same value each time.
    if (parent == m_local && !sorting) {
        // Tiles destroyed while in the pool leave null pointers, which the search below would
        // dereference.
        m_pool.removeAll(nullptr);
        // The folder's own tile when it was put aside (its pictures are still good), else any.
        const auto own = std::find_if(
            m_pool.cbegin(), m_pool.cend(), [&](const QPointer<FolderTileView>& tile) { return tile->folder().id == id; });
        if (!m_pool.isEmpty()) {
            QPointer<FolderTileView> tile = own != m_pool.cend() ? m_pool.takeAt(own - m_pool.cbegin()) : m_pool.takeFirst();
            tile->setFolder(args.folder);
            tile->setTint(args.tint);
            tile->setHighlightedIndices(args.highlightedIndices);
            // The number 0 means no badge; rebuildLocal() fills in the real one afterwards.
            kept.insert(id, { tile, args, 0 });
            return tile;
        }
    }
    auto* tile = new FolderTileView(
        m_model, args.folder, args.tint, args.highlightedIndices, args.index, args.showsParent, parent);
    tile->setFocusPolicy(Qt::NoFocus);
    kept.insert(id, { tile, args, 0 });
    return tile;
}

void SearchResultsView::rebuildLocal()
{
    // The tiles glide to their new places when the ranking changes, not when only a folder
    // itself changed (renamed, recoloured).
    QList<QUuid> ranked;
    if (m_model) {
        ranked.reserve(m_model->search().searchResults().size());
        for (const FolderSearch::Result& result : m_model->search().searchResults())
            ranked.append(result.id);
    }
    // Going from A, B, C to A, C, B counts as reordered, and so does a folder that joins or drops
    // out. A renamed folder leaves the list of ids as it was.
    const bool reordered = ranked != m_rankedIDs;
    m_rankedIDs = ranked;
    // The old places have to be captured before the layout is emptied and the tiles are moved.
    if (reordered)
        m_glide->capture();

    QHash<QUuid, Placed> kept;
    m_localOrder.clear();
    clearLayout(m_localLayout);
    QList<std::pair<QPointer<QWidget>, int>> badges;
    if (m_model) {
        const QList<FolderSearch::Result>& results = m_model->search().searchResults();
        const int count = std::min<int>(kLocalLimit, int(results.size()));
        for (int p = 0; p < count; ++p) {
            const FolderSearch::Result& result = results.at(p);
            // A folder the library no longer holds leaves no gap; the numbers after it stay.
            const std::optional<FolderItem> folder = m_model->store().folder(result.id);
            if (!folder)
                continue;
            FolderTileView* tile
                = tileFor(m_localTiles, kept, { *folder, tintOf(*folder), result.nameIndices, p, true }, m_local);
            if (!tile)
                continue;
            // The number is the place in the search's results, not among the tiles shown: if the
            // second of three folders is gone from the library, the badges read 1 and 3.
            kept[folder->id].number = p + 1;
            m_localLayout->addWidget(tile);
            tile->show();
            m_localOrder.append(folder->id);
            badges.append({ tile, p + 1 });
        }
    }
    // Whatever tileFor() did not take belongs to folders that are no longer shown.
    for (Placed& placed : m_localTiles)
        pool(placed.tile);
    m_localTiles = kept;
    m_badges->setTiles(badges);
    // Tiles created in this round are stacked above their older siblings, so the badges must be
    // brought back on top.
    m_badges->raise();
    // The grid is hidden while there are no results, and updateSections() shows it only after
    // this. The first results after an empty search therefore appear in place without gliding.
    if (reordered && m_local->isVisible()) {
        // Places now, so that the tiles start from where they stood.
        m_localLayout->activate();
        m_glide->glide(Springs::resultsGlide);
    }
}

void SearchResultsView::rebuildModel(bool animated)
{
    // A change made within an animation brings its own spring; otherwise the section's usual one
    // is used.
    const Spring spring = AnimationContext::current().value_or(Springs::intelligenceResults);
    QHash<QUuid, Placed> kept;
    QList<FolderTileView*> arrived;
    m_modelOrder.clear();
    clearLayout(m_modelLayout);
    if (m_model) {
        for (const QUuid& id : m_model->search().intelligenceResults()) {
            const std::optional<FolderItem> folder = m_model->store().folder(id);
            // An id listed twice gets one tile. A second pass would find its entry already moved
            // to "kept", build another tile and lose track of the first.
            if (!folder || kept.contains(id))
                continue;
            // Asked before tileFor(), which removes the entry it finds.
            const bool known = m_modelTiles.contains(id);
            // The position is given as 0 for each model tile, so a new order of suggestions never
            // forces a rebuild, even during a sort.
            FolderTileView* tile = tileFor(m_modelTiles, kept, { *folder, tintOf(*folder), {}, 0, true }, m_modelGrid);
            if (!tile)
                continue;
            m_modelLayout->addWidget(tile);
            tile->show();
            m_modelOrder.append(id);
            if (!known)
                arrived.append(tile);
        }
        m_modelHeader->setSearching(m_model->search().isIntelligenceSearching());
    }
    // Each tile comes and goes fading, from and to 70 % of its size.
    for (Placed& placed : m_modelTiles) {
        // The transition needs the tile while it is still shown, so it comes before retire() hides
        // it.
        if (animated)
            ViewTransitions::leave(placed.tile, { 0, 0.7, {}, {} }, spring);
        retire(placed.tile);
    }
    m_modelTiles = kept;
    if (animated) {
        for (FolderTileView* tile : arrived)
            ViewTransitions::enter(tile, { 0, 0.7, {}, {} }, spring);
    }
}

void SearchResultsView::rebuildDisk(bool animated)
{
    const Spring spring = AnimationContext::current().value_or(Springs::diskResults);
    QHash<QUuid, DiskFolderTile*> kept;
    QList<DiskFolderTile*> arrived;
    m_diskOrder.clear();
    clearLayout(m_diskLayout);
    if (m_model) {
        for (const DiskFolder& found : m_model->search().diskResults()) {
            DiskFolderTile* tile = m_diskTiles.take(found.id);
            // A disk tile is not updated in place: if anything in the found folder compares
            // different, it is replaced. The old tile goes without a transition, and the new one
            // counts as arrived.
            if (tile && tile->found() != found) {
                retire(tile);
                tile = nullptr;
            }
            if (!tile) {
                tile = new DiskFolderTile(m_model, found, m_diskGrid);
                arrived.append(tile);
            }
            kept.insert(found.id, tile);
            m_diskLayout->addWidget(tile);
            tile->show();
            m_diskOrder.append(found.id);
        }
    }
    // Each tile comes and goes fading, from and to 80 % of its size.
    for (DiskFolderTile* tile : std::as_const(m_diskTiles)) {
        if (animated)
            ViewTransitions::leave(tile, { 0, 0.8, {}, {} }, spring);
        retire(tile);
    }
    m_diskTiles = kept;
    if (animated) {
        for (DiskFolderTile* tile : arrived)
            ViewTransitions::enter(tile, { 0, 0.8, {}, {} }, spring);
    }
}

bool SearchResultsView::wantsModelSection() const
{
    // The section is wanted during a search even without suggestions, so that its title can say
    // that one is under way.
    return m_model
        && (m_model->search().isIntelligenceSearching() || !m_model->search().intelligenceResults().isEmpty());
}

bool SearchResultsView::wantsDiskSection() const
{
    return m_model && !m_model->search().diskResults().isEmpty();
}

void SearchResultsView::setSectionShown(QWidget* section, bool shown, const Spring& spring)
{
    // Nothing to do when the section is already in the wanted state, so repeated calls do not
    // restart the fade. isHidden() tells the section's own state, even while the whole view is off
    // screen.
    if (section->isHidden() != shown)
        return;
    // The sections come and go fading.
    if (shown) {
        section->show();
        // The scale of 1 keeps the section's size, so it only fades. Entering starts after show()
        // and leaving before hide(), so that the section is shown whenever a transition begins.
        ViewTransitions::enter(section, { 0, 1, {}, {} }, spring);
    } else {
        ViewTransitions::leave(section, { 0, 1, {}, {} }, spring);
        section->hide();
    }
}

// Hides the sections that lost their results, and shows none. Called before a rebuild, it lets a
// section fade away with its tiles still in it; the call in updateSections() then finds it hidden
// and does nothing.
void SearchResultsView::letSectionsLeave()
{
    const std::optional<Spring> context = AnimationContext::current();
    if (!wantsModelSection())
        setSectionShown(m_modelSection, false, context.value_or(Springs::intelligenceResults));
    if (!wantsDiskSection())
        setSectionShown(m_diskSection, false, context.value_or(Springs::diskResults));
}

void SearchResultsView::updateSections()
{
    if (!m_model)
        return;
    const bool searching = m_model->search().isIntelligenceSearching();
    // A search still running counts as something, so the message does not flash up before the
    // model has answered.
    const bool nothing = m_model->search().searchResults().isEmpty()
        && m_model->search().intelligenceResults().isEmpty() && m_model->search().diskResults().isEmpty() && !searching;
    const std::optional<Spring> context = AnimationContext::current();
    m_noResult->setHint(noResultHint(m_model->intelligence().status()));
    m_noResult->setVisible(nothing);
    m_local->setVisible(!m_model->search().searchResults().isEmpty());
    setSectionShown(m_modelSection, wantsModelSection(), context.value_or(Springs::intelligenceResults));
    setSectionShown(m_diskSection, wantsDiskSection(), context.value_or(Springs::diskResults));
    m_badges->setGeometry(m_local->rect());
    // Sent last, when the tiles, the sections and the badges' sheet all match the new results.
    emit rebuilt();
}

bool SearchResultsView::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet is in no layout, so it has to follow the grid's size here. A layout request can
    // mean tiles were added or changed, so the badges are also raised and repainted.
    if (watched == m_local && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        m_badges->setGeometry(m_local->rect());
        m_badges->raise();
        m_badges->update();
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchResultsView::isNoResultShown() const
{
    // Asks for the explicit hidden state, so the answer is right even while the window itself is
    // not shown.
    return !m_noResult->isHidden();
}

QString SearchResultsView::noResultHintShown() const
{
    return m_noResult->hint();
}

QList<FolderTileView*> SearchResultsView::localTiles() const
{
    QList<FolderTileView*> tiles;
    // The hash keeps no order, so the ranking is read from the separate list of ids.
    for (const QUuid& id : m_localOrder)
        tiles.append(m_localTiles.value(id).tile);
    return tiles;
}

QList<int> SearchResultsView::badgeNumbers() const
{
    QList<int> numbers;
    for (const QUuid& id : m_localOrder) {
        const int number = m_localTiles.value(id).number;
        // One entry for each tile, in the order of localTiles(): the tenth result's tile reports 0
        // and not 10.
        numbers.append(badgeText(number).isEmpty() ? 0 : number);
    }
    return numbers;
}

bool SearchResultsView::isModelSectionShown() const
{
    return !m_modelSection->isHidden();
}

QString SearchResultsView::modelTitleShown() const
{
    return m_modelHeader->title();
}

QList<FolderTileView*> SearchResultsView::modelTiles() const
{
    QList<FolderTileView*> tiles;
    for (const QUuid& id : m_modelOrder)
        tiles.append(m_modelTiles.value(id).tile);
    return tiles;
}

bool SearchResultsView::isDiskSectionShown() const
{
    return !m_diskSection->isHidden();
}

bool SearchResultsView::isGliding() const
{
    return m_glide->isGliding();
}

int SearchResultsView::pooledTileCount() const
{
    // Pooled tiles destroyed in the meantime remain as null entries until tileFor() clears them,
    // and are not counted.
    return int(std::count_if(m_pool.cbegin(), m_pool.cend(), [](const auto& tile) { return !tile.isNull(); }));
}

QList<DiskFolderTile*> SearchResultsView::diskTiles() const
{
    QList<DiskFolderTile*> tiles;
    for (const QUuid& id : m_diskOrder)
        tiles.append(m_diskTiles.value(id));
    return tiles;
}
