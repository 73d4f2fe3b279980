#pragma once

#include "model/DropInfo.h"

#include <Qt>

// One kind of drop target (a tile, a theme card, the panel) between its widget's drag events,
// fed to it by a DropTarget, and the model's drop rules (DropController): it says where the
// drag is and shows the feedback the rules give, so that tests drive it with plain readings.
class DropDelegate {
public:
    virtual ~DropDelegate() = default;

    // Whether the drag may drop here.
    virtual bool validate(const DropInfo& info) const = 0;
    // The drag came over the target: whether it may drop here; sets the target's feedback.
    virtual bool entered(const DropInfo& info) = 0;
    // The drag moved over the target: the operation a drop would have now (move or copy),
    // IgnoreAction where it may not drop.
    virtual Qt::DropAction updated(const DropInfo& info) = 0;
    // The drag left without dropping: the feedback goes.
    virtual void left() = 0;
    // The drag was let go here: whether it was taken. What it does to the library happens
    // once the drop event is over (DropController::drop), so that no view is rebuilt in the
    // middle of its own event.
    virtual bool dropped(const DropInfo& info) = 0;
};
