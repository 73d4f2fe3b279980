#pragma once

#include "model/DropDelegate.h"
#include "panel/ColumnEndZones.h"

#include <QPointF>
#include <QPointer>
#include <functional>
#include <optional>

class AppModel;
struct DropPlace;

// The panel as the drop target of every drag that no card or tile takes: it tells the model's
// drop rules (DropController) which column's end is under the drag, if any, and shows whether
// a drag from outside would be taken. Positions are in the panel root's own coordinates, where
// `columnEnds` keeps the columns' ends.
class PanelDropDelegate : public DropDelegate {
public:
    PanelDropDelegate(AppModel* model, ColumnEndZones* columnEnds);

    // True while a drag from outside the panel that the panel would take is over it.
    bool isTargeted() const { return m_isTargeted; }
    // Told of every change of isTargeted().
    std::function<void(bool)> targetedChanged;

    // The column whose end is under `location` as the model keeps it (none for drags from the
    // spread).
    std::optional<qint64> updateDropTarget(const QPointF& location);

    bool validate(const DropInfo& info) const override;
    bool entered(const DropInfo& info) override;
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    void setTargeted(bool targeted);
    // Where the pointer is: the panel, over the end of the column under `location` or none.
    DropPlace place(const QPointF& location) const;

    QPointer<AppModel> m_model;
    QPointer<ColumnEndZones> m_columnEnds;
    bool m_isTargeted = false;
};
