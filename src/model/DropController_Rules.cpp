#include "model/DropController.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/DragSupport.h"
#include "model/Springs.h"
#include "platform/Files.h"

// The drop rules of the tiles, the cards and the panel. Each decides on the drag records as
// they are at that moment and on what the drag carries, read once when it came over the place.

void DropController::startFolderDrag(const QUuid& folderID)
{
    m_state->setDraggingFolderID(folderID);
    m_state->setDraggingThemeID(std::nullopt);
    m_state->setDraggingDiskURL(std::nullopt);
}

void DropController::startThemeDrag(const QUuid& themeID)
{
    m_state->setDraggingThemeID(themeID);
    m_state->setDraggingFolderID(std::nullopt);
    m_state->setDraggingDiskURL(std::nullopt);
}

void DropController::startFoundFolderDrag(const QUrl& url)
{
    m_state->setDraggingDiskURL(url);
    m_state->setDraggingFolderID(std::nullopt);
    m_state->setDraggingThemeID(std::nullopt);
}

FolderItem DropController::current(const FolderItem& folder) const
{
    if (const std::optional<FolderItem> kept = m_store->folder(folder.id))
        return *kept;
    return folder;
}

bool DropController::isInternalDrag(const DragReading& reading) const
{
    const bool offersFileURL = reading.hasFileURLs();
    return (m_state->draggingThemeID() && !offersFileURL) || (m_state->draggingFolderID() && offersFileURL);
}

std::optional<qint64> DropController::columnEnd(const DropPlace& place) const
{
    if (place.kind != DropPlace::Kind::panel || m_model.isDraggingFromSpread())
        return std::nullopt;
    return place.columnEnd;
}

void DropController::setColumnDropTarget(const std::optional<qint64>& column)
{
    if (m_state->columnDropTarget() != column)
        m_state->setColumnDropTarget(column);
}

bool DropController::accepts(const DropPlace& place, const DragReading& reading) const
{
    const std::optional<QUuid>& theme = m_state->draggingThemeID();
    const std::optional<QUuid>& folder = m_state->draggingFolderID();
    switch (place.kind) {
    case DropPlace::Kind::tile: {
        const FolderItem target = current(place.folder);
        // A theme card goes before the folder's theme; a folder that never had one has none to
        // go before. Whether the theme still exists is seen on drop.
        if (theme)
            return target.themeID.has_value();
        if (folder == place.folder.id)
            return false;
        if (!reading.hasFileURLs())
            return false;
        // Our own kept folder or found folder: a reorder or an addition, which a missing folder
        // takes like any other.
        if (folder || m_state->draggingDiskURL())
            return true;
        // Files from elsewhere. A missing folder may be the empty mount point of a disk that is
        // not connected: what went in would land on the system disk, out of sight. And a drag
        // that holds this very folder cannot go into it.
        return !m_store->missingFolderIDs().contains(place.folder.id) && !reading.paths.contains(target.path);
    }
    case DropPlace::Kind::card:
        // Never on itself, never on the inbox card.
        if (theme)
            return place.themeID != Theme::inboxID() && *theme != place.themeID;
        if (!reading.hasURLs)
            return false;
        // Plain files from outside are refused unless the drag holds at least one folder.
        return folder || reading.hasFolder();
    case DropPlace::Kind::panel:
        // Nothing lands while a theme is open in the editor; from outside only folders.
        if (m_model.isEditingTheme())
            return false;
        return isInternalDrag(reading) || reading.hasFolder();
    }
    return false;
}

DropLook DropController::look(const DropPlace& place, const DragReading& reading) const
{
    DropLook look;
    if (!accepts(place, reading))
        return look;
    switch (place.kind) {
    case DropPlace::Kind::tile:
        // A theme shows no highlight on a tile, and a missing folder no files going in.
        if (m_state->draggingThemeID())
            break;
        if (m_state->draggingFolderID())
            look.tile = TileDropKind::reorder;
        else if (!m_store->missingFolderIDs().contains(place.folder.id))
            look.tile = TileDropKind::files;
        break;
    case DropPlace::Kind::card:
        look.card = m_state->draggingThemeID() ? CardDropKind::card : CardDropKind::folders;
        break;
    case DropPlace::Kind::panel:
        look.panelTargeted = !isInternalDrag(reading);
        break;
    }
    return look;
}

Qt::DropAction DropController::operation(
    const DropPlace& place, const DragReading& reading, Qt::KeyboardModifiers keys) const
{
    switch (place.kind) {
    case DropPlace::Kind::tile:
        // A reorder or a theme is a move.
        if (look(place, reading).tile != TileDropKind::files)
            return Qt::MoveAction;
        return keys.testFlag(Qt::AltModifier) ? Qt::CopyAction : Qt::MoveAction;
    case DropPlace::Kind::card:
        // Folders dropped on a card join the library where they are: nothing on disk moves.
        return accepts(place, reading) ? Qt::CopyAction : Qt::IgnoreAction;
    case DropPlace::Kind::panel:
        // Our own drags land only on a column's end; anything else from outside is a copy.
        if (isInternalDrag(reading))
            return columnEnd(place) ? Qt::MoveAction : Qt::IgnoreAction;
        return Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

bool DropController::dragEntered(const DropPlace& place, const DragReading& reading)
{
    if (place.kind != DropPlace::Kind::panel)
        return accepts(place, reading);
    // Only file URLs and plain text come to the panel.
    if ((!reading.hasURLs && !reading.text) || !accepts(place, reading))
        return false;
    // Once per drag that comes over the panel: the receiving state ends by itself after a while.
    if (look(place, reading).panelTargeted && !m_model.isDraggingFromSpread())
        flashReceivingFolders();
    setColumnDropTarget(columnEnd(place));
    return true;
}

void DropController::dragMoved(const DropPlace& place)
{
    if (place.kind == DropPlace::Kind::panel)
        setColumnDropTarget(columnEnd(place));
}

void DropController::dragLeftPanel()
{
    setColumnDropTarget(std::nullopt);
}

bool DropController::drop(const DropPlace& place, const DragReading& reading)
{
    if (place.kind == DropPlace::Kind::panel) {
        setColumnDropTarget(std::nullopt);
        // A theme recorded as dragged under a drop of files: the record is stale, the drop is
        // files.
        if (m_state->draggingThemeID() && !isInternalDrag(reading))
            m_state->setDraggingThemeID(std::nullopt);
    }
    if (!accepts(place, reading))
        return false;
    if (const std::optional<QUuid> theme = m_state->draggingThemeID()) {
        // A theme card lands only on a column's end of the panel.
        if (place.kind == DropPlace::Kind::panel && !columnEnd(place))
            return false;
        // A theme card's drag carries its name; without text it is not that card's drag.
        if (reading.text)
            dropTheme(place, *theme, *reading.text);
        return true;
    }
    return dropURLs(place, reading);
}

void DropController::dropTheme(const DropPlace& place, const QUuid& draggedID, const QString& text)
{
    // Where it lands, taken now: the records and the tile's folder may change before the work.
    std::optional<QUuid> before;
    std::optional<qint64> column;
    switch (place.kind) {
    case DropPlace::Kind::tile: before = current(place.folder).themeID; break;
    case DropPlace::Kind::card: before = place.themeID; break;
    case DropPlace::Kind::panel: column = columnEnd(place); break;
    }
    DragSupport::afterDrop(this, [this, kind = place.kind, draggedID, text, before, column] {
        // A theme renamed or deleted meanwhile is not the one that was dragged.
        const std::optional<Theme> dragged = m_store->theme(draggedID);
        if (!dragged || dragged->name != text)
            return;
        {
            AnimationContext animation(Springs::themeMove);
            if (column) {
                m_store->moveTheme(dragged->id, *column);
            } else {
                // The inbox stays last of all: no theme goes before it.
                const std::optional<Theme> target = m_store->theme(before);
                if (!target || target->isInbox())
                    return;
                m_store->moveTheme(dragged->id, target->id);
            }
        }
        m_state->setDraggingThemeID(std::nullopt);
        // A card let go on a folder's tile lands without the tap the cards and the columns give.
        if (kind != DropPlace::Kind::tile)
            m_environment.feedback->haptic(Feedback::HapticPattern::generic);
    });
}

bool DropController::dropURLs(const DropPlace& place, const DragReading& reading)
{
    // The dragged kept folder as the library has it at the drop, none when it is no longer kept.
    const std::optional<FolderItem> dragged
        = m_state->draggingFolderID() ? m_store->folder(*m_state->draggingFolderID()) : std::nullopt;
    const std::optional<QUrl> found = m_state->draggingDiskURL();
    const bool isDragged = dragged && reading.paths.contains(dragged->path);
    std::function<void()> work;
    switch (place.kind) {
    case DropPlace::Kind::tile: {
        const QUuid target = place.folder.id;
        const QString targetPath = current(place.folder).path;
        const std::optional<QString> foundPath = found ? Files::localPath(*found) : std::nullopt;
        const bool isFound = foundPath && reading.paths.contains(*foundPath);
        work = [this, isDragged, dragged, isFound, found, target, targetPath, reading] {
            if (isDragged) {
                {
                    AnimationContext animation(Springs::reorder);
                    m_store->moveFolderBefore(dragged->id, target);
                }
                m_environment.feedback->haptic(Feedback::HapticPattern::generic);
            } else if (isFound) {
                dropFolders({ *found }, target);
            } else if (!reading.paths.contains(targetPath)) {
                dropFiles(reading.fileURLs, target);
            }
        };
        break;
    }
    case DropPlace::Kind::card: {
        const QUuid theme = place.themeID;
        work = [this, isDragged, dragged, theme, folders = reading.folders] {
            if (isDragged) {
                {
                    AnimationContext animation(Springs::folderIntoTheme);
                    m_store->moveFolderToTheme(dragged->id, theme);
                }
                m_environment.feedback->haptic(Feedback::HapticPattern::generic);
            } else {
                // Folders from outside on the inbox card get no theme, so that sorting files them.
                m_model.addFolders(folders, theme == Theme::inboxID() ? std::nullopt : std::optional(theme));
            }
        };
        break;
    }
    case DropPlace::Kind::panel: {
        const std::optional<qint64> column = columnEnd(place);
        // A kept folder let go away from a column's end is refused.
        if (dragged && !column)
            return false;
        // A drop without any URL changes nothing.
        if (!reading.hasURLs)
            return true;
        work = [this, isDragged, dragged, column, folders = reading.folders] {
            if (isDragged) {
                if (column)
                    m_model.createTheme(*column, dragged->id);
            } else if (!column) {
                m_model.addFolders(folders, std::nullopt);
            } else {
                m_model.addFoldersOnNewTheme(folders, *column);
            }
        };
        break;
    }
    }
    DragSupport::afterDrop(this, [this, work = std::move(work)] {
        work();
        m_state->setDraggingFolderID(std::nullopt);
        m_state->setDraggingDiskURL(std::nullopt);
    });
    return true;
}
