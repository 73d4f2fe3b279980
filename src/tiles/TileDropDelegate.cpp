#include "tiles/TileDropDelegate.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"

#include <QMimeData>

namespace {

constexpr Spring themeMoveSpring { 0.5, 0.82 };
constexpr Spring reorderSpring { 0.45, 0.78 };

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

void TileDropDelegate::load(const QMimeData* data)
{
    if (m_loaded && m_loadedFrom == data)
        return;
    forget();
    m_loadedFrom = data;
    DragSupport::loadFileURLs(data, [this](const QList<QUrl>& urls) {
        m_loaded = true;
        m_urls = urls;
        for (const QUrl& url : urls) {
            if (const std::optional<QString> path = DragSupport::localPath(url))
                m_paths.insert(*path);
        }
    });
}

void TileDropDelegate::forget()
{
    m_loadedFrom = nullptr;
    m_loaded = false;
    m_urls.clear();
    m_paths.clear();
}

bool TileDropDelegate::validate(const QMimeData* data)
{
    if (!m_model || !data)
        return false;
    // A theme card goes before the folder's theme; a folder that never had one has none to
    // go before. Whether the theme still exists is seen on drop.
    if (m_model->drag().draggingThemeID())
        return current().themeID.has_value();
    if (m_model->drag().draggingFolderID() == m_folder.id)
        return false;
    load(data);
    if (m_urls.isEmpty())
        return false;
    // Our own kept folder or found folder: a reorder or an addition, which a missing folder
    // takes like any other.
    if (m_model->drag().draggingFolderID() || m_model->drag().draggingDiskURL())
        return true;
    // Files from elsewhere. A missing folder may be the empty mount point of a disk that is
    // not connected: what went in would land on the system disk, out of sight. And a drag
    // that holds this very folder cannot go into it.
    return !isMissing() && !m_paths.contains(current().path);
}

bool TileDropDelegate::enter(const QMimeData* data)
{
    forget();
    if (!validate(data))
        return false;
    if (m_model->drag().draggingThemeID())
        setKind(std::nullopt);
    else if (m_model->drag().draggingFolderID())
        setKind(TileDropKind::reorder);
    else if (!isMissing())
        setKind(TileDropKind::files);
    return true;
}

void TileDropDelegate::leave()
{
    setKind(std::nullopt);
    forget();
}

bool TileDropDelegate::drop(const QMimeData* data)
{
    setKind(std::nullopt);
    const bool accepted = validate(data);
    if (accepted) {
        if (m_model->drag().draggingThemeID())
            dropTheme(data);
        else
            dropURLs();
    }
    forget();
    return accepted;
}

// The drag's state is read now, while the drag is still on; the library is changed once the
// drop event is over, so that a view rebuilt by the change never loses a tile in the middle of
// the tile's own event.
void TileDropDelegate::dropTheme(const QMimeData* data)
{
    const QUuid draggedID = *m_model->drag().draggingThemeID();
    const std::optional<QUuid> themeID = current().themeID;
    DragSupport::loadString(data, [model = m_model, draggedID, themeID](const QString& text) {
        QMetaObject::invokeMethod(
            model.data(),
            [model, draggedID, themeID, text] {
                if (!model)
                    return;
                FolderStore& store = model->store();
                const std::optional<Theme> dragged = store.theme(draggedID);
                if (!dragged || dragged->isInbox())
                    return;
                // The text is what the card put in the drag; anything else is not that card's drag.
                if (text != dragged->name)
                    return;
                const std::optional<Theme> target = themeID ? store.theme(themeID) : std::nullopt;
                if (!target || target->isInbox())
                    return;
                {
                    AnimationContext animation(themeMoveSpring);
                    model->moveThemeBefore(dragged->id, target->id);
                }
                model->drag().setDraggingThemeID(std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

void TileDropDelegate::dropURLs()
{
    if (!m_loaded)
        return;
    const QUuid target = m_folder.id;
    const QString targetPath = current().path;
    const std::optional<QUuid> draggedID = m_model->drag().draggingFolderID();
    const std::optional<QUrl> found = m_model->drag().draggingDiskURL();
    QMetaObject::invokeMethod(
        m_model.data(),
        [model = m_model, target, targetPath, draggedID, found, urls = m_urls, paths = m_paths] {
            if (!model)
                return;
            const std::optional<FolderItem> dragged
                = draggedID ? model->store().folder(*draggedID) : std::nullopt;
            const std::optional<QString> foundPath = found ? DragSupport::localPath(*found) : std::nullopt;
            if (dragged && paths.contains(dragged->path)) {
                {
                    AnimationContext animation(reorderSpring);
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
        },
        Qt::QueuedConnection);
}
