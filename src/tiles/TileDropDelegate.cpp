/*
 * Passes each drag event over a folder tile to the model's drop controller and keeps the tile's
 * feedback in step. Entering sets the feedback; leaving or dropping clears it.
 */
#include "tiles/TileDropDelegate.h"

#include "model/AppModel.h"

TileDropDelegate::TileDropDelegate(AppModel* model, const FolderItem& folder, KindChanged kindChanged)
    : m_model(model)
    , m_folder(folder)
    , m_kindChanged(std::move(kindChanged))
{
}

void TileDropDelegate::setKind(const std::optional<TileDropKind>& kind)
{
    // A repeated kind is not reported. The new kind is stored before the callback runs, so a call
    // back in with the same kind stops here.
    if (m_kind == kind)
        return;
    m_kind = kind;
    if (m_kindChanged)
        m_kindChanged(kind);
}

bool TileDropDelegate::validate(const DropInfo& info) const
{
    // The model is held by a QPointer, which turns null when the model is destroyed; the drop is
    // then refused.
    return m_model && m_model->dropController().accepts(DropPlace::tile(m_folder), info.reading);
}

bool TileDropDelegate::entered(const DropInfo& info)
{
    const DropPlace place = DropPlace::tile(m_folder);
    if (!m_model || !m_model->dropController().dragEntered(place, info.reading))
        return false;
    setKind(m_model->dropController().look(place, info.reading).tile);
    return true;
}

Qt::DropAction TileDropDelegate::updated(const DropInfo& info)
{
    if (!m_model)
        return Qt::IgnoreAction;
    // Worked out on each move, since the modifier keys can change during the drag.
    return m_model->dropController().operation(DropPlace::tile(m_folder), info.reading, info.modifiers);
}

void TileDropDelegate::left()
{
    setKind(std::nullopt);
}

bool TileDropDelegate::dropped(const DropInfo& info)
{
    setKind(std::nullopt);
    return m_model && m_model->dropController().drop(DropPlace::tile(m_folder), info.reading);
}
