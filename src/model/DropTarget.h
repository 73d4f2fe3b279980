#pragma once

#include "model/DropInfo.h"

#include <QPointer>
#include <chrono>
#include <optional>

class AppModel;
class DropDelegate;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

// Turns one widget's drag events into its DropDelegate's calls, the same way for every drop
// target: the drag's data is read once, and that reading serves its moves and its drop; the
// keys are read from the model's input; and the drag's source is told the operation through
// DragSupport's rules (what another program may be told).
//
// Our own drags are read through Qt (their data is ours). A drag of another program is read
// from the desktop's drag watcher, which asked its source on a connection of its own as the
// drag began: asked through Qt, a source that never answers would hold the GUI thread for
// seconds. Until its source has answered, such a drag is taken with no feedback, so that its
// moves keep coming; the drop waits a moment for the answer, no more, and is refused without it.
class DropTarget {
public:
    // How long a drop waits for the answer of a source that has not given it yet.
    static constexpr std::chrono::milliseconds dropAnswerWait { 50 };

    DropTarget(AppModel* model, DropDelegate* delegate);

    void dragEnter(QDragEnterEvent* event);
    void dragMove(QDragMoveEvent* event);
    void dragLeave();
    void drop(QDropEvent* event);

    // The reading of the drag over the target now; none between drags, and none while the
    // source of another program's drag has not answered.
    const std::optional<DragReading>& reading() const { return m_reading; }

private:
    // The drag's reading, made on the first call that can make it.
    const std::optional<DragReading>& read(const QDropEvent& event);
    DropInfo info(const QDropEvent& event) const;
    // The delegate hears of the drag once it is known: whether it takes it, and with what.
    void enter(QDragMoveEvent* event);

    QPointer<AppModel> m_model;
    DropDelegate* m_delegate;
    std::optional<DragReading> m_reading;
    // The delegate was told the drag came over (its reading known) and took it.
    bool m_entered = false;
};
