#include "tiles/TileDropDelegate.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/Springs.h"
#include "platform/Files.h"

namespace {


} // namespace

TileDropDelegate::TileDropDelegate(AppModel* model, const FolderItem& folder, KindChanged kindChanged)
    : m_model(model)
    , m_folder(folder)
    , m_kindChanged(std::move(kindChanged))
{
}

FolderItem TileDropDelegate::current() const
{
    if (m_model) {
        if (const std::optional<FolderItem> kept = m_model->store().folder(m_folder.id))
            return *kept;
    }
    return m_folder;
}

bool TileDropDelegate::isMissing() const
{
    return m_model && m_model->store().missingFolderIDs().contains(m_folder.id);
}

void TileDropDelegate::setKind(const std::optional<TileDropKind>& kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    if (m_kindChanged)
        m_kindChanged(kind);
}

bool TileDropDelegate::validate(const DropInfo& info) const
{
    if (!m_model)
        return false;
    // A theme card goes before the folder's theme; a folder that never had one has none to
    // go before. Whether the theme still exists is seen on drop.
    if (m_model->drag().draggingThemeID())
        return current().themeID.has_value();
    if (m_model->drag().draggingFolderID() == m_folder.id)
        return false;
    if (!info.reading.hasFileURLs())
        return false;
    // Our own kept folder or found folder: a reorder or an addition, which a missing folder
    // takes like any other.
    if (m_model->drag().draggingFolderID() || m_model->drag().draggingDiskURL())
        return true;
    // Files from elsewhere. A missing folder may be the empty mount point of a disk that is
    // not connected: what went in would land on the system disk, out of sight. And a drag
    // that holds this very folder cannot go into it.
    return !isMissing() && !info.reading.paths.contains(current().path);
}

bool TileDropDelegate::entered(const DropInfo& info)
{
    if (!validate(info))
        return false;
    if (m_model->drag().draggingThemeID())
        setKind(std::nullopt);
    else if (m_model->drag().draggingFolderID())
        setKind(TileDropKind::reorder);
    else if (!isMissing())
        setKind(TileDropKind::files);
    return true;
}

Qt::DropAction TileDropDelegate::updated(const DropInfo& info)
{
    if (m_kind != TileDropKind::files)
        return Qt::MoveAction;
    return info.modifiers.testFlag(Qt::AltModifier) ? Qt::CopyAction : Qt::MoveAction;
}

void TileDropDelegate::left()
{
    setKind(std::nullopt);
}

bool TileDropDelegate::dropped(const DropInfo& info)
{
    setKind(std::nullopt);
    if (!validate(info))
        return false;
    if (m_model->drag().draggingThemeID())
        dropTheme(info);
    else
        dropURLs(info);
    return true;
}

// The drag's state is read now, while the drag is still on; the library is changed once the
// drop event is over, so that a view rebuilt by the change never loses a tile in the middle of
// the tile's own event.
void TileDropDelegate::dropTheme(const DropInfo& info)
{
    // The text is what the card put in the drag; a drag without text is not that card's drag.
    if (!info.reading.text)
        return;
    const QUuid draggedID = *m_model->drag().draggingThemeID();
    const std::optional<QUuid> themeID = current().themeID;
    DragSupport::afterDrop(m_model, [model = m_model, draggedID, themeID, text = *info.reading.text] {
        if (!model)
            return;
        FolderStore& store = model->store();
        const std::optional<Theme> dragged = store.theme(draggedID);
        if (!dragged || dragged->isInbox() || text != dragged->name)
            return;
        const std::optional<Theme> target = themeID ? store.theme(themeID) : std::nullopt;
        if (!target || target->isInbox())
            return;
        {
            AnimationContext animation(Springs::themeMove);
            model->moveThemeBefore(dragged->id, target->id);
        }
        model->drag().setDraggingThemeID(std::nullopt);
    });
}

void TileDropDelegate::dropURLs(const DropInfo& info)
{
    const QUuid target = m_folder.id;
    const QString targetPath = current().path;
    const std::optional<QUuid> draggedID = m_model->drag().draggingFolderID();
    const std::optional<QUrl> found = m_model->drag().draggingDiskURL();
    DragSupport::afterDrop(m_model,
        [model = m_model, target, targetPath, draggedID, found, urls = info.reading.fileURLs,
            paths = info.reading.paths] {
            if (!model)
                return;
            const std::optional<FolderItem> dragged
                = draggedID ? model->store().folder(*draggedID) : std::nullopt;
            const std::optional<QString> foundPath = found ? Files::localPath(*found) : std::nullopt;
            if (dragged && paths.contains(dragged->path)) {
                {
                    AnimationContext animation(Springs::reorder);
                    model->moveFolderBefore(dragged->id, target);
                }
                model->environment().feedback->haptic(Feedback::HapticPattern::generic);
            } else if (foundPath && paths.contains(*foundPath)) {
                model->dropFolders({ *found }, target);
            } else if (!paths.contains(targetPath)) {
                model->dropFiles(urls, target);
            }
            model->drag().setDraggingFolderID(std::nullopt);
            model->drag().setDraggingDiskURL(std::nullopt);
        });
}
