/*
 * Lays out theme cards in columns, with a drop zone filling the end of each column. Library
 * changes queue one rebuild(), which matches cards to themes by ID; drag, editing and size changes
 * only lay out again. compute() is the single source of geometry, for heightForWidth() as well as
 * for relayout(), which then calls updateSight() to tell each card which part of it is near the
 * visible area. The measured width also goes back to the model as a column count, which can bring
 * on another rebuild.
 */
#include "panel/ThemeColumnsView.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "panel/ColumnEndDropZone.h"
#include "panel/ColumnEndZones.h"
#include "tiles/ThemeCardView.h"
#include "tiles/TileGlider.h"

#include <QAbstractScrollArea>
#include <QResizeEvent>
#include <QScrollArea>
#include <cmath>

namespace {

constexpr int kBleed = ThemeCardView::kBleed;

} // namespace

ThemeColumnsView::ThemeColumnsView(
    AppModel* model, TileGlider* glider, ColumnEndZones* columnEnds, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_glider(glider)
    , m_columnEnds(columnEnds)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width, through heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    FolderStore& store = model->store();
    connect(&store, &FolderStore::themesChanged, this, &ThemeColumnsView::libraryChanged);
    connect(&store, &FolderStore::foldersChanged, this, &ThemeColumnsView::libraryChanged);
    connect(&store, &FolderStore::columnCountChanged, this, &ThemeColumnsView::libraryChanged);
    connect(&model->drag(), &DragState::draggingFolderIDChanged, this, &ThemeColumnsView::dragStateChanged);
    connect(&model->drag(), &DragState::draggingThemeIDChanged, this, &ThemeColumnsView::dragStateChanged);
    connect(&model->drag(), &DragState::isReceivingFoldersChanged, this, &ThemeColumnsView::dragStateChanged);
    connect(&model->drag(), &DragState::columnDropTargetChanged, this, &ThemeColumnsView::dragStateChanged);
    connect(model, &AppModel::editingThemeIDChanged, this, &ThemeColumnsView::dragStateChanged);
    connect(model, &AppModel::selectionChanged, this, &ThemeColumnsView::revealSelection);
    rebuild();
}

ThemeColumnsView::~ThemeColumnsView() = default;

int ThemeColumnsView::columnCount(qreal width)
{
    if (!std::isfinite(width) || width <= 0)
        return 1;
    // n columns need n widths and n - 1 gaps, so one gap is added before dividing. If columns were
    // 300 wide and 20 apart, 940 would give 960 / 320 = 3, and 939 only 2.
    return std::max(1, int(std::floor((width + kColumnSpacing) / (kColumnWidth + kColumnSpacing))));
}

QList<ColumnEndDropZone*> ThemeColumnsView::zones() const
{
    return m_zones;
}

QWidget* ThemeColumnsView::card(const QUuid& themeID) const
{
    return m_cards.value(themeID);
}

void ThemeColumnsView::libraryChanged()
{
    // Tiles that change card or place glide there from where they stand now. The rebuild is
    // queued first so that it runs before the glider plays the changes it captures.
    scheduleRebuild();
    if (m_glider)
        m_glider->capture();
    // The cards follow the change inside its animation, though they hear of it a moment later.
    if (const std::optional<Spring> spring = AnimationContext::current())
        m_changeSpring = spring;
}

void ThemeColumnsView::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // A change of the library comes as several signals (themes, folders, columns): one rebuild.
    QMetaObject::invokeMethod(
        this, [this] {
            // resizeEvent() may have rebuilt in the meantime, which lowers the flag and leaves
            // nothing to do.
            if (m_rebuildPending)
                rebuild();
        },
        Qt::QueuedConnection);
}

void ThemeColumnsView::dragStateChanged()
{
    // The zones refresh first, because their minimum heights go into the heights worked out next.
    for (ColumnEndDropZone* zone : std::as_const(m_zones))
        zone->refresh();
    m_heightForWidth.clear();
    updateGeometry();
    relayout();
}

void ThemeColumnsView::rebuild()
{
    // Lowered before the work, so that a change arriving during it can queue another rebuild.
    m_rebuildPending = false;
    if (!m_model)
        return;
    // Takes the spring out, so it serves this rebuild only and the next one does not inherit it.
    const AnimationContext animation(std::exchange(m_changeSpring, std::nullopt));
    const FolderStore& store = m_model->store();
    const QList<QList<Theme>> columns = m_model->themeColumns();
    const int count = int(columns.size());
    const qint64 emptiest = store.emptiestColumn(true);

    QHash<QUuid, QWidget*> previous;
    // Cards still wanted are taken back out of `previous` one by one; those that remain belong to
    // themes that are gone.
    previous.swap(m_cards);
    m_placements.clear();
    for (int c = 0; c < count; ++c) {
        for (int p = 0; p < columns[c].size(); ++p) {
            const Theme& theme = columns[c][p];
            const QList<FolderItem> folders = store.folders(theme.id);
            const int index = cardIndex(p, c, count);
            auto* card = static_cast<ThemeCardView*>(previous.take(theme.id));
            if (!card) {
                // A new card builds no tile until it knows where it stands (updateSight below).
                card = new ThemeCardView(m_model, theme, folders, index, m_glider, this, QRect());
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                card->show();
            } else if (card->theme() != theme || card->folders() != folders || card->index() != index) {
                card->setContent(theme, folders, index);
            }
            m_cards.insert(theme.id, card);
            // Appended column by column and from top to bottom, the order compute() needs to stack
            // the cards.
            m_placements.append(Placement { theme.id, c, int(p), index, {} });
        }
    }
    for (QWidget* gone : std::as_const(previous))
        delete gone;

    // A zone's identity is its column.
    while (m_zones.size() > count)
        delete m_zones.takeLast();
    for (int c = 0; c < count; ++c) {
        if (c < m_zones.size()) {
            m_zones[c]->setOffersNewTheme(c == emptiest);
        } else {
            auto* zone = new ColumnEndDropZone(m_model, c, c == emptiest, m_columnEnds, this);
            m_zones.append(zone);
            zone->show();
        }
    }
    // New content makes every cached height stale.
    m_heightForWidth.clear();
    updateGeometry();
    relayout();
}

ThemeColumnsView::Geometry ThemeColumnsView::compute(int width) const
{
    Geometry geometry;
    // Counts the zones, one per column, so it is right only once rebuild() has brought them in
    // line. At least 1 avoids dividing by zero.
    const int count = std::max(1, int(m_zones.size()));
    const qreal columnWidth = std::max(0.0, (width - kColumnSpacing * (count - 1)) / qreal(count));
    QList<int> left(count);
    QList<int> right(count);
    // Both edges are rounded from exact positions, so errors don't add up. With a width of 1001,
    // three columns and gaps of 20, the column width is 320.33: the columns run 0–320, 340–661 and
    // 681–1001.
    for (int c = 0; c < count; ++c) {
        left[c] = int(std::lround(c * (columnWidth + kColumnSpacing)));
        right[c] = int(std::lround(c * (columnWidth + kColumnSpacing) + columnWidth));
    }
    // Each card's face fills its column; its widget reaches kBleed beyond the face.
    QList<int> bottom(count, 0);
    for (const Placement& placement : m_placements) {
        const int c = placement.column;
        const QWidget* card = m_cards.value(placement.themeID);
        const int cardWidth = right[c] - left[c] + 2 * kBleed;
        // At least both bleeds, so a face is never less than 0 high.
        const int cardHeight = card ? std::max(2 * kBleed, card->heightForWidth(cardWidth)) : 2 * kBleed;
        const int top = bottom[c] - kBleed;
        geometry.cards.append(QRect(left[c] - kBleed, top, cardWidth, cardHeight));
        // Moves on by the face and the gap, without the bleeds. If the bleed were 10 and the gap
        // 12, a first card 120 high would stand at -10 and the next face would start at 112.
        bottom[c] = top + cardHeight - kBleed + kCardSpacing;
    }
    // All zones end on one line, set by the tallest column with its zone. With columns ending at
    // 300 and 500 and zones at least 60 high, that line is 560 and the zones are 260 and 60 high.
    int rowBottom = 0;
    for (int c = 0; c < m_zones.size(); ++c)
        rowBottom = std::max(rowBottom, bottom[c] + m_zones[c]->minimumHeight());
    for (int c = 0; c < m_zones.size(); ++c)
        geometry.zones.append(QRect(left[c], bottom[c], right[c] - left[c], rowBottom - bottom[c]));
    geometry.height = rowBottom;
    return geometry;
}

int ThemeColumnsView::heightForWidth(int width) const
{
    // Answers are kept per width. Whatever changes a card's or zone's height must clear them, as
    // rebuild(), dragStateChanged() and event() do.
    if (const auto found = m_heightForWidth.constFind(width); found != m_heightForWidth.cend())
        return *found;
    const int height = compute(width).height;
    m_heightForWidth.insert(width, height);
    return height;
}

QSize ThemeColumnsView::sizeHint() const
{
    // Until a first resize has been measured, room for three columns is asked for.
    const int width = m_width ? int(*m_width) : 3 * int(kColumnWidth) + 2 * kColumnSpacing;
    return { width, heightForWidth(width) };
}

QSize ThemeColumnsView::minimumSizeHint() const
{
    return { int(kColumnWidth), 0 };
}

void ThemeColumnsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyMeasuredWidth(event->size().width());
    // The new width may have changed the column count and so asked for a rebuild. Doing it now
    // avoids a moment with the old columns at the new width.
    if (m_rebuildPending)
        rebuild();
    else
        relayout();
}

bool ThemeColumnsView::event(QEvent* event)
{
    // A card whose height changed (its folders, a rename) asks its parent to lay out again.
    if (event->type() == QEvent::LayoutRequest) {
        // The cached heights go first, or the layout above would be given the old height again.
        m_heightForWidth.clear();
        updateGeometry();
        relayout();
    }
    return QWidget::event(event);
}

void ThemeColumnsView::applyMeasuredWidth(qreal width)
{
    m_width = width;
    const int count = columnCount(width);
    if (!m_model || !storesColumnCount(width) || m_appliedCount == count)
        return;
    // Noted before the model is told, so that a resize with the same count during the call stops
    // at the check above.
    m_appliedCount = count;
    m_model->setColumnCount(count);
}

void ThemeColumnsView::relayout()
{
    const Geometry geometry = compute(width());
    // compute() returns its cards in the order of m_placements, so one index serves both.
    for (int i = 0; i < m_placements.size(); ++i) {
        m_placements[i].frame = geometry.cards[i];
        if (QWidget* card = m_cards.value(m_placements[i].themeID); card && card->geometry() != geometry.cards[i])
            card->setGeometry(geometry.cards[i]);
    }
    for (int c = 0; c < m_zones.size(); ++c) {
        if (m_zones[c]->geometry() != geometry.zones[c])
            m_zones[c]->setGeometry(geometry.zones[c]);
    }
    updateSight();
}

QAbstractScrollArea* ThemeColumnsView::scrollArea() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest scroll area decides: if this view is not inside its viewport, the search
        // ends without looking further out.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area->viewport()->isAncestorOf(this) ? area : nullptr;
    }
    return nullptr;
}

QRect ThemeColumnsView::sight() const
{
    QAbstractScrollArea* area = scrollArea();
    // Outside a scroll area, the whole view counts as seen.
    if (!area)
        return rect();
    QWidget* view = area->viewport();
    const QRect shown(mapFrom(view, QPoint(0, 0)), view->size());
    // The margin lets cards prepare before they scroll into view. A view 800 high, scrolled 1000
    // down, shows 1000 to 1800; with a margin of 400 the sight runs from 600 to 2200.
    const int margin = std::max(kSightMargin, view->height() / 2);
    return shown.adjusted(0, -margin, 0, margin);
}

void ThemeColumnsView::updateSight()
{
    // Scrolls move the area's content; resizes change its view.
    QAbstractScrollArea* area = scrollArea();
    QWidget* view = area ? area->viewport() : nullptr;
    // The view may have been moved to another scroll area, so the filters are taken off the old
    // widgets and put on the new ones.
    if (view != m_watchedView) {
        if (m_watchedView)
            m_watchedView->removeEventFilter(this);
        if (m_watchedContent)
            m_watchedContent->removeEventFilter(this);
        m_watchedView = view;
        m_watchedContent = nullptr;
        if (view)
            view->installEventFilter(this);
    }
    if (area) {
        QWidget* content = this;
        // Climbs to the viewport's direct child, the widget that moves when the area scrolls.
        while (content->parentWidget() && content->parentWidget() != area->viewport())
            content = content->parentWidget();
        if (content != m_watchedContent) {
            if (m_watchedContent)
                m_watchedContent->removeEventFilter(this);
            m_watchedContent = content;
            content->installEventFilter(this);
        }
    }
    const QRect board = sight();
    for (const Placement& placement : std::as_const(m_placements)) {
        auto* card = static_cast<ThemeCardView*>(m_cards.value(placement.themeID));
        if (!card)
            continue;
        const QRect part = board.intersected(card->geometry());
        // Each card gets its part in its own coordinates: with the card at y 500 and the sight
        // starting at 600, the part starts at 100. A card out of sight gets a null rectangle.
        card->setSight(part.isEmpty() ? QRect() : part.translated(-card->pos()));
    }
}

bool ThemeColumnsView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_watchedContent && event->type() == QEvent::Move)
        || (watched == m_watchedView && event->type() == QEvent::Resize))
        updateSight();
    return QWidget::eventFilter(watched, event);
}

void ThemeColumnsView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Banners above the board come and go.
    updateSight();
}

void ThemeColumnsView::revealSelection()
{
    if (!m_model || m_model->isSearching() || !m_model->selection())
        return;
    // ensureVisible() belongs to QScrollArea, so here an area of another kind won't do, though
    // sight() accepts it.
    auto* area = qobject_cast<QScrollArea*>(scrollArea());
    if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
        return;
    const QUuid id = *m_model->selection();
    for (const Placement& placement : std::as_const(m_placements)) {
        auto* card = static_cast<ThemeCardView*>(m_cards.value(placement.themeID));
        const std::optional<QRect> tile = card ? card->tileRect(id) : std::nullopt;
        // The selected folder has no tile in this card; the next one is tried.
        if (!tile)
            continue;
        // The tile's rectangle is relative to its card, while ensureVisible() expects a point in
        // the area's content widget.
        const QPoint centre = mapTo(area->widget(), card->geometry().topLeft() + tile->center());
        // Margins of half the tile plus a gap bring the whole tile into view, not just its centre.
        area->ensureVisible(centre.x(), centre.y(), tile->width() / 2 + kCardSpacing, tile->height() / 2 + kCardSpacing);
        return;
    }
}
