#pragma once

#include "model/DropDelegate.h"
#include "panel/ColumnEndZones.h"

#include <QPointF>
#include <QPointer>
#include <functional>
#include <optional>

class AppModel;

// The drops on the panel that no card or tile takes: a theme card let go at a column's end
// moves there; a folder tile let go at a column's end becomes a new theme there; folders from
// other programs become a new theme at a column's end or join the library in "To sort".
// Positions are in the panel root's own coordinates, where `columnEnds` keeps the columns' ends.
class PanelDropDelegate : public DropDelegate {
public:
    PanelDropDelegate(AppModel* model, ColumnEndZones* columnEnds);

    // True while a drag from outside the panel that the panel would take is over it.
    bool isTargeted() const { return m_isTargeted; }
    // Told of every change of isTargeted().
    std::function<void(bool)> targetedChanged;

    // Our own theme card (its name, no file URL) or our own folder tile (its file URL).
    bool isInternalDrag(const DragReading& reading) const;
    // The column whose end is under `location` (none for drags from the spread), written to the
    // model when it differs.
    std::optional<qint64> updateDropTarget(const QPointF& location);

    bool validate(const DropInfo& info) const override;
    bool entered(const DropInfo& info) override;
    // A move for our own drag over a column's end, refused (IgnoreAction) for our own drag
    // anywhere else, a copy for any other drag.
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    void setTargeted(bool targeted);
    std::optional<qint64> target(const QPointF& location) const;

    QPointer<AppModel> m_model;
    QPointer<ColumnEndZones> m_columnEnds;
    bool m_isTargeted = false;
};
