#pragma once

#include "model/FolderFinder.h"
#include "model/Sounds.h"
#include "platform/Choosers.h"
#include "platform/Feedback.h"
#include "platform/FileOperations.h"
#include "platform/InputState.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>

class DragWatcher;
class MountWatcher;
class QDrag;
struct SpreadContents;

// Loads what a folder's spread shows, off the GUI thread. The result may be empty (no
// loader installed): the spread then does not open.
using SpreadLoader = std::function<QFuture<std::shared_ptr<const SpreadContents>>(const QString& folderPath)>;

// Runs one of our own drags to its end with the actions offered, and says what the drop did.
// Tests answer in QDrag::exec's place (a real drag waits for the pointer); left empty, the
// desktop's drag runs (DragSupport::runInternalDrag).
using DragRunner = std::function<Qt::DropAction(QDrag* drag, Qt::DropActions actions)>;

// Everything the model uses of the desktop, handed over when it is built. Every member
// left empty is filled with the desktop's own implementation, but for the two that need
// widgets, which the shell installs (DesktopFeedback, DialogChoosers): left empty, the
// beep is silent and a chooser answers at once as if cancelled. Tests hand in recording
// fakes and a scheduler whose clock they drive.
struct ModelEnvironment {
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Feedback> feedback;
    std::shared_ptr<InputState> input;
    std::shared_ptr<Choosers> choosers;
    std::shared_ptr<Sounds> sounds;
    std::shared_ptr<FolderFinder> finder;
    // Tells of volumes mounted, unmounted or renamed.
    std::shared_ptr<MountWatcher> mountWatcher;
    // Sees drags anywhere on the desktop and what those of other programs carry, asked of
    // their sources without waiting for them: the tray icon and the panel's drop targets read
    // it rather than the drag's data through Qt. The shell starts it (the tray icon listens
    // from start-up); not started, drags of other programs are read through Qt.
    std::shared_ptr<DragWatcher> dragWatcher;
    SpreadLoader loadSpread;
    DragRunner runDrag;
    // Makes steps of dropped-file moves and copies fail (tests); runs on the drop worker's thread.
    FileOperations::FaultHook dropFault;

    // This environment with every empty member given its desktop implementation.
    ModelEnvironment completed() const;
};
