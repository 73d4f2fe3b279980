#pragma once

#include "library/FolderItem.h"
#include "library/Theme.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <Qt>
#include <functional>
#include <optional>

class AppModel;
class QDrag;
class QDropEvent;
class QMimeData;
class QObject;

// What drags carry and how drops are read, shared by every drag source and drop target of
// the panel. Only local files count: a URL must have the file scheme and an empty or
// "localhost" host; anything else in a drop is ignored.
namespace DragSupport {

// The private format that names the dragged theme beside its name as plain text.
inline constexpr char themeIDFormat[] = "application/x-cubbyhold-theme-id";

// A kept folder's tile: the folder's file URL. The caller owns the result (QDrag takes it).
QMimeData* folderPayload(const FolderItem& folder);
// A theme card: the theme's name as plain text, and its identifier in the private format.
QMimeData* themePayload(const Theme& theme);
// A folder found on disk, or an item of the spread: its file URL.
QMimeData* filePayload(const QString& path);

// The actions our own drags offer: copy and link, never move, so that a stray drag of a
// kept folder into a file manager cannot move the person's folder.
Qt::DropActions outgoingActions();

// The action a drop target reports to the drag's source when a drop there would have
// `operation` (move or copy). Our own drags keep the action they proposed. A drag from
// another program is told the operation when it offers it, else a copy, else a link; one that
// offers neither a copy nor a link is refused (IgnoreAction): it offers only a move, and a
// source told "moved" may delete its original, while we move or copy the files ourselves.
Qt::DropAction acceptedAction(const QDropEvent& event, Qt::DropAction operation);
// Accepts the drag or drop with that action, or ignores it.
void accept(QDropEvent& event, Qt::DropAction operation);

// Runs what a drop does to the library once the drop event is over, on the main thread, while
// `context` lives: a view rebuilt by the change never goes in the middle of its own event.
void afterDrop(QObject* context, std::function<void()> work);

// The local file URLs among `urls`, in order, without host and with the path's bytes as they
// came (never through text).
QList<QUrl> fileURLs(const QList<QUrl>& urls);
// Of those, the ones that name folders, in order.
QList<QUrl> folderURLs(const QList<QUrl>& fileURLs);

// Calls `completion` once with the local file URLs of the data, in order, when the data
// holds any URL at all (with an empty list when none of them is a local file); never
// calls it for data without URLs. The data's list is read once: from another program, each
// reading is a round trip to its source, which may never answer.
void loadFileURLs(const QMimeData* data, const std::function<void(const QList<QUrl>&)>& completion);
// Calls `completion` with the data's plain text when it has some; never otherwise.
void loadString(const QMimeData* data, const std::function<void(const QString&)>& completion);
// The dragged theme's identifier, for drags of our own theme cards.
std::optional<QUuid> themeID(const QMimeData* data);

// A directory that is not a package (a path that cannot be read is no folder).
bool isFolder(const QString& path);
// Whether the drag carries at least one local folder.
bool containsFolder(const QMimeData* data);
// The same test under the name the drop targets know it by.
inline bool dragPasteboardContainsFolder(const QMimeData* data)
{
    return containsFolder(data);
}

// Runs one of our own drags to its end through the model's drag runner (QDrag::exec on the
// desktop, ModelEnvironment::runDrag), then clears the model's drag state whatever the drop
// did (or when the drag was cancelled). Every internal drag goes through here so none can
// leave a folder or theme marked as dragged. The drag is deleted once it has run, unless its
// source went with it meanwhile.
Qt::DropAction runInternalDrag(QDrag* drag, AppModel* model);

} // namespace DragSupport
