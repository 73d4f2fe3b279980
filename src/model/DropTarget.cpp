#include "model/DropTarget.h"

#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/DropDelegate.h"
#include "platform/DragWatcher.h"

#include <QDragEnterEvent>
#include <QMimeData>

DropTarget::DropTarget(AppModel* model, DropDelegate* delegate)
    : m_model(model)
    , m_delegate(delegate)
{
}

const std::optional<DragReading>& DropTarget::read(const QDropEvent& event)
{
    if (m_reading)
        return m_reading;
    DragWatcher* watcher = m_model ? m_model->environment().dragWatcher.get() : nullptr;
    if (event.source() || !watcher || !watcher->isStarted()) {
        m_reading = DragReading::of(event.mimeData());
        return m_reading;
    }
    // The drag over us is the one whose source holds the selection now.
    watcher->catchUp();
    if (watcher->isAnswered())
        m_reading = DragReading::ofURIs(watcher->uris());
    return m_reading;
}

DropInfo DropTarget::info(const QDropEvent& event) const
{
    DropInfo info;
    info.reading = m_reading.value_or(DragReading {});
    info.position = event.position();
    if (m_model)
        info.modifiers = m_model->environment().input->modifiers();
    return info;
}

void DropTarget::dragEnter(QDragEnterEvent* event)
{
    // A new drag: whatever was read for the last one is not this one's.
    m_reading.reset();
    m_entered = false;
    if (DragSupport::acceptedAction(*event, Qt::CopyAction) == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (!read(*event)) {
        DragSupport::accept(*event, Qt::CopyAction);
        return;
    }
    enter(event);
}

void DropTarget::enter(QDragMoveEvent* event)
{
    if (!m_delegate->entered(info(*event))) {
        event->ignore();
        return;
    }
    m_entered = true;
    // Taken even where the drop would be refused at this very point (the panel's own drags away
    // from a column's end), so that moves keep coming: they say where the drag can land.
    const Qt::DropAction operation = m_delegate->updated(info(*event));
    DragSupport::accept(*event, operation == Qt::IgnoreAction ? Qt::CopyAction : operation);
    if (!event->isAccepted()) {
        m_entered = false;
        m_delegate->left();
    }
}

void DropTarget::dragMove(QDragMoveEvent* event)
{
    if (!m_entered) {
        // Taken while its source had not answered: the delegate hears of it once it has.
        if (m_reading) {
            event->ignore();
        } else if (!read(*event)) {
            DragSupport::accept(*event, Qt::CopyAction);
        } else {
            enter(event);
        }
        return;
    }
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
    m_entered = false;
}

void DropTarget::drop(QDropEvent* event)
{
    if (!read(*event) && m_model && m_model->environment().dragWatcher) {
        m_model->environment().dragWatcher->waitForAnswer(dropAnswerWait);
        read(*event);
    }
    const bool known = m_reading.has_value();
    const DropInfo now = info(*event);
    m_reading.reset();
    m_entered = false;
    if (!known || DragSupport::acceptedAction(*event, Qt::CopyAction) == Qt::IgnoreAction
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
