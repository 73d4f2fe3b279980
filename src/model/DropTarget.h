#pragma once

#include "model/DropInfo.h"

#include <QPointer>
#include <optional>

class AppModel;
class DropDelegate;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

// Turns one widget's drag events into its DropDelegate's calls, the same way for every drop
// target: the drag's data is read once, when it enters, and that reading serves its moves and
// its drop; the keys are read from the model's input; and the drag's source is told the
// operation through DragSupport's rules (what another program may be told).
class DropTarget {
public:
    DropTarget(AppModel* model, DropDelegate* delegate);

    void dragEnter(QDragEnterEvent* event);
    void dragMove(QDragMoveEvent* event);
    void dragLeave();
    void drop(QDropEvent* event);

    // The reading of the drag over the target now; none between drags.
    const std::optional<DragReading>& reading() const { return m_reading; }

private:
    DropInfo info(const QDropEvent& event);

    QPointer<AppModel> m_model;
    DropDelegate* m_delegate;
    std::optional<DragReading> m_reading;
};
