/*
 * Passes each stage of a drag over the panel to the model's drop controller, which takes every
 * decision. Each pointer position first becomes a DropPlace holding the column whose end lies
 * there, or none. The one state kept here is the targeted flag, set on entry and cleared when the
 * drag leaves or drops.
 */
#include "panel/PanelDropDelegate.h"

#include "model/AppModel.h"

PanelDropDelegate::PanelDropDelegate(AppModel* model, ColumnEndZones* columnEnds)
    : m_model(model)
    , m_columnEnds(columnEnds)
{
}

void PanelDropDelegate::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    // The flag changes before the callback runs, so a listener that reads isTargeted() sees the
    // new value.
    m_isTargeted = targeted;
    if (targetedChanged)
        targetedChanged(targeted);
}

DropPlace PanelDropDelegate::place(const QPointF& location) const
{
    // Both pointers are QPointers and turn null once their object is destroyed; the place is then
    // the panel with no column.
    if (!m_model || !m_columnEnds)
        return DropPlace::panel(std::nullopt);
    return DropPlace::panel(m_columnEnds->column(location, m_model->store().columnCount()));
}

std::optional<qint64> PanelDropDelegate::updateDropTarget(const QPointF& location)
{
    if (!m_model)
        return std::nullopt;
    m_model->dropController().dragMoved(place(location));
    return m_model->drag().columnDropTarget();
}

bool PanelDropDelegate::validate(const DropInfo& info) const
{
    return m_model && m_model->dropController().accepts(place(info.position), info.reading);
}

bool PanelDropDelegate::entered(const DropInfo& info)
{
    const DropPlace at = place(info.position);
    if (!m_model || !m_model->dropController().dragEntered(at, info.reading))
        return false;
    // Being accepted is not enough to light the panel: the look the controller gives for this
    // place decides. A refused entry returns earlier and leaves the flag alone.
    setTargeted(m_model->dropController().look(at, info.reading).panelTargeted);
    return true;
}

Qt::DropAction PanelDropDelegate::updated(const DropInfo& info)
{
    if (!m_model)
        return Qt::IgnoreAction;
    const DropPlace at = place(info.position);
    m_model->dropController().dragMoved(at);
    return m_model->dropController().operation(at, info.reading, info.modifiers);
}

void PanelDropDelegate::left()
{
    setTargeted(false);
    if (m_model)
        m_model->dropController().dragLeftPanel();
}

bool PanelDropDelegate::dropped(const DropInfo& info)
{
    // Cleared before the drop is carried out, and even when the model is gone or the controller
    // refuses.
    setTargeted(false);
    return m_model && m_model->dropController().drop(place(info.position), info.reading);
}
