#pragma once

#include "model/DragState.h"
#include "model/ModelEnvironment.h"
#include "platform/DropWorker.h"
#include "platform/FileOperations.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FolderStore;

// Drags inside the panel and drops on its tiles. Dropped files are moved or copied by the
// drop worker, off the GUI thread; the result comes back here, where the tile swallows them
// or the beep says nothing happened. Folders from outside over the panel light it up until
// the button is let go. It alone writes what only the model may write of the drag state
// (state()); the views write what they report of the drags they start and follow.
//
// Adding folders is the library's, shared with every other way in: the model adds those
// dropped. The model also hears when files landed (filesDropped) and which tile swallows
// them (swallowChanged).
class DropController : public QObject {
    Q_OBJECT

public:
    // Timings and limits.
    static constexpr Scheduler::Duration receivingPollInterval { 120 };
    static constexpr Scheduler::Duration receivingEndDelay { 600 };
    // The receiving-folders state ends at the latest this long after it began, even when the
    // button still reads as held (a pointer state that never changes must not keep it on).
    static constexpr Scheduler::Duration receivingLimit { 30000 };
    static constexpr Scheduler::Duration swallowDuration { 380 };

    // Adds folders to the library, into the theme given if any.
    using AddFolders = std::function<void(const QList<QUrl>& urls, const std::optional<QUuid>& toTheme)>;

    // The services are the model's and outlive the controller.
    DropController(
        FolderStore* store, const ModelEnvironment& environment, AddFolders addFolders, QObject* parent = nullptr);
    ~DropController() override;

    const DragState& state() const { return *m_state; }
    DragState& state() { return *m_state; }

    // Folders from outside are being dragged over the panel.
    void flashReceivingFolders();
    // Our own drag has ended (QDrag::exec returned): nothing is dragged any more. A drag out
    // of the spread (`fromSpread`) ends here as well.
    void endDrag(bool fromSpread);
    // Folders found on disk dropped on a kept folder's tile: added next to it.
    void dropFolders(const QList<QUrl>& urls, const QUuid& onto);
    // Files dropped on a kept folder's tile: moved or copied into it. The future tells
    // whether anything was moved or copied.
    QFuture<bool> dropFiles(const QList<QUrl>& urls, const QUuid& onto);
    // The panel has closed: no drag of ours goes on.
    void panelDidClose();

signals:
    // Dropped files landed in a kept folder.
    void filesDropped();
    // The tile of `folderID` swallows what was dropped on it; none once the swallow is over.
    void swallowChanged(const std::optional<QUuid>& folderID);

private:
    // The worker that moves and copies dropped files, made on the first drop.
    DropWorker& dropWorker();
    // One look at the left button while folders from outside are over the panel.
    void pollReceivingFolders(Scheduler::TimePoint started);
    // Applies a finished drop on the GUI thread; whether anything landed.
    bool finishDrop(const QUuid& onto, const FileOperations::DropResult& result);

    FolderStore* m_store;
    ModelEnvironment m_environment;
    AddFolders m_addFolders;
    DragState* m_state;

    std::unique_ptr<DropWorker> m_dropWorker;
    ScheduledTask m_receivingTask;
};
