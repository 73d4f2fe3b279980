#include "model/DropTarget.h"

#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/DropDelegate.h"

#include <QDragEnterEvent>
#include <QMimeData>

DropTarget::DropTarget(AppModel* model, DropDelegate* delegate)
    : m_model(model)
    , m_delegate(delegate)
{
}

DropInfo DropTarget::info(const QDropEvent& event)
{
    if (!m_reading)
        m_reading = DragReading::of(event.mimeData());
    DropInfo info;
    info.reading = *m_reading;
    info.position = event.position();
    if (m_model)
        info.modifiers = m_model->environment().input->modifiers();
    return info;
}

void DropTarget::dragEnter(QDragEnterEvent* event)
{
    // A new drag: whatever was read for the last one is not this one's.
    m_reading.reset();
    if (DragSupport::acceptedAction(*event, Qt::CopyAction) == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    const DropInfo now = info(*event);
    if (!m_delegate->entered(now)) {
        event->ignore();
        return;
    }
    // Taken even where the drop would be refused at this very point (the panel's own drags away
    // from a column's end), so that moves keep coming: they say where the drag can land.
    const Qt::DropAction operation = m_delegate->updated(now);
    DragSupport::accept(*event, operation == Qt::IgnoreAction ? Qt::CopyAction : operation);
    if (!event->isAccepted())
        m_delegate->left();
}

void DropTarget::dragMove(QDragMoveEvent* event)
{
    const Qt::DropAction operation = m_delegate->updated(info(*event));
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    DragSupport::accept(*event, operation);
}

void DropTarget::dragLeave()
{
    m_delegate->left();
    m_reading.reset();
}

void DropTarget::drop(QDropEvent* event)
{
    const DropInfo now = info(*event);
    m_reading.reset();
    if (DragSupport::acceptedAction(*event, Qt::CopyAction) == Qt::IgnoreAction
        || !m_delegate->validate(now)) {
        m_delegate->left();
        event->ignore();
        return;
    }
    // The source of a drop is told a copy: the files are moved or copied here, by the model.
    DragSupport::accept(*event, Qt::CopyAction);
    if (!event->isAccepted() || !m_delegate->dropped(now)) {
        m_delegate->left();
        event->ignore();
    }
}
