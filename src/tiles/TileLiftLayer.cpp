/*
 * Draws the parts of lifted tiles that reach past what their ancestors let them paint, on a
 * transparent widget laid over the host. lift() and drop() keep a list of entries whose order is
 * the stacking order, last on top. Each entry holds the widgets watched for it and the rectangle
 * it last asked to repaint. Events from those widgets lead to refresh(), which only schedules
 * repaints; paintEvent() works out every clip anew from the current geometry.
 */
#include "tiles/TileLiftLayer.h"

#include "tiles/FolderTileView.h"
#include "tiles/InlineNameField.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>

TileLiftLayer::TileLiftLayer(QWidget* host)
    : QWidget(host)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
}

TileLiftLayer::~TileLiftLayer()
{
    // unwatch() empties each entry's list as it goes, so a widget shared by several entries loses
    // its filter with the last of them.
    for (Entry& entry : m_entries)
        unwatch(entry);
}

TileLiftLayer* TileLiftLayer::of(const QWidget* widget)
{
    // The search climbs from the parent and looks at direct children only, so the layer of the
    // nearest ancestor wins.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* layer = w->findChild<TileLiftLayer*>(QString(), Qt::FindDirectChildrenOnly))
            return layer;
    }
    return nullptr;
}

TileLiftLayer::Entry* TileLiftLayer::find(const FolderTileView* tile)
{
    for (Entry& entry : m_entries) {
        if (entry.tile == tile)
            return &entry;
    }
    return nullptr;
}

bool TileLiftLayer::isLifted(const FolderTileView* tile) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [tile](const Entry& e) { return e.tile == tile; });
}

QList<FolderTileView*> TileLiftLayer::liftedTiles() const
{
    QList<FolderTileView*> tiles;
    for (const Entry& entry : m_entries) {
        if (entry.tile)
            tiles.append(entry.tile);
    }
    return tiles;
}

void TileLiftLayer::lift(FolderTileView* tile)
{
    Entry* entry = find(tile);
    if (!entry) {
        Entry added;
        added.tile = tile;
        QWidget* host = parentWidget();
        // Moving an ancestor sends the tile itself no move event, so the whole chain is watched.
        // The host is left out because the constructor already filters it and unwatch() must not
        // end that.
        for (QWidget* w = tile; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            added.watched.append(w);
        }
        m_entries.append(added);
        entry = &m_entries.last();
    }
    // The tile under the pointer stands above the others, as it stands above its neighbours.
    if (tile->isHovering() && entry != &m_entries.last()) {
        // With three entries and the first one hovered, the order 0, 1, 2 becomes 1, 2, 0. The
        // pointer then refers to another entry and has to be taken again.
        const qsizetype at = entry - m_entries.data();
        m_entries.move(at, m_entries.size() - 1);
        entry = &m_entries.last();
        update(entry->painted);
    }
    refresh(*entry);
}

void TileLiftLayer::drop(FolderTileView* tile)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].tile != tile)
            continue;
        // The entry leaves the list first: unwatch() gets this copy, and an element still in the
        // list would count as another user of the same widgets and keep their filters.
        Entry entry = m_entries.takeAt(i);
        update(entry.painted);
        unwatch(entry);
        return;
    }
}

void TileLiftLayer::unwatch(Entry& entry)
{
    // A widget stays watched while another lifted tile lies in it.
    for (const QPointer<QWidget>& w : std::as_const(entry.watched)) {
        if (!w)
            continue;
        const bool shared = std::any_of(m_entries.cbegin(), m_entries.cend(),
            [&](const Entry& other) { return &other != &entry && other.watched.contains(w); });
        if (!shared)
            w->removeEventFilter(this);
    }
    entry.watched.clear();
}

bool TileLiftLayer::shows(const FolderTileView* tile) const
{
    const QWidget* host = parentWidget();
    if (!tile || !host || !host->isAncestorOf(tile) || !tile->isVisibleTo(host))
        return false;
    // A card drawn through an effect (its entrance) draws its tiles itself.
    for (const QWidget* w = tile; w && w != host; w = w->parentWidget()) {
        if (w->graphicsEffect())
            return false;
    }
    return true;
}

QPoint TileLiftLayer::offset(const FolderTileView* tile) const
{
    // mapTo() needs the host to be an ancestor of the tile, so callers check shows() first.
    return tile->mapTo(parentWidget(), QPoint()) - pos();
}

QRect TileLiftLayer::ownPart(const FolderTileView* tile) const
{
    // The tile's rectangle as far as its ancestors let it paint.
    const QWidget* host = parentWidget();
    QRect part = tile->rect();
    QPoint origin;
    // The origin grows step by step, so each parent's rectangle is cut in the tile's own
    // coordinates. A tile 40 wide at x = 90 in a parent 100 wide keeps its first 10 pixels; the
    // other 30 are left to the layer.
    for (const QWidget* w = tile; w != host && w->parentWidget(); w = w->parentWidget()) {
        origin += w->pos();
        part &= w->parentWidget()->rect().translated(-origin);
    }
    return part.translated(offset(tile));
}

QRegion TileLiftLayer::overflow(const FolderTileView* tile) const
{
    if (!shows(tile))
        return {};
    QRegion region(tile->liftBounds().toAlignedRect().translated(offset(tile)));
    region -= ownPart(tile);
    return region & rect();
}

void TileLiftLayer::refresh(Entry& entry)
{
    // Both the old and the new rectangle are repainted, or a moved tile would leave its former
    // picture behind. A tile that is gone or not shown gives an empty one, which just erases.
    const QRect now = entry.tile ? overflow(entry.tile).boundingRect() : QRect();
    update(entry.painted);
    update(now);
    entry.painted = now;
}

bool TileLiftLayer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget()) {
        if (type == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A view added to the host later stays beneath the layer.
        else if (type == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this
            && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            raise();
        return false;
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide
        || type == QEvent::ParentChange) {
        for (Entry& entry : m_entries) {
            if (entry.watched.contains(static_cast<QWidget*>(watched)))
                refresh(entry);
        }
    }
    return false;
}

void TileLiftLayer::paintEvent(QPaintEvent* event)
{
    // Nothing lifted (the panel at rest): no walk over every tile's children for name fields,
    // at every repaint of what lies under the layer.
    if (m_entries.isEmpty())
        return;
    QPainter painter(this);
    // A name being typed reaches over the tiles beside its own and stays on top of what they
    // draw around themselves.
    QRegion fields;
    for (const InlineNameField* field : parentWidget()->findChildren<InlineNameField*>()) {
        if (field->isVisible())
            fields += QRect(field->mapTo(parentWidget(), QPoint()) - pos(), field->size());
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        FolderTileView* tile = m_entries[i].tile;
        if (!shows(tile))
            continue;
        QRegion clip = (overflow(tile) & event->region()) - fields;
        // A tile above this one keeps its own rectangle on top.
        for (qsizetype j = i + 1; j < m_entries.size(); ++j) {
            // Only later entries are cut out, so a tile may draw its surroundings over those below
            // it but not over the ones above.
            if (shows(m_entries[j].tile))
                clip -= ownPart(m_entries[j].tile);
        }
        if (clip.isEmpty())
            continue;
        painter.save();
        // The clip is in layer coordinates and so must be set before the translation.
        painter.setClipRegion(clip);
        painter.translate(offset(tile));
        tile->paintTile(painter);
        painter.restore();
    }
}
