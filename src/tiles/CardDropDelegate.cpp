#include "tiles/CardDropDelegate.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "platform/Feedback.h"
#include "platform/Files.h"

#include <QMimeData>

namespace {

constexpr Spring themeMoveSpring { 0.5, 0.82 };
constexpr Spring folderIntoThemeSpring { 0.55, 0.75 };

} // namespace

CardDropDelegate::CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind)
    : m_model(model)
    , m_theme(theme)
    , m_setKind(std::move(setKind))
{
}

bool CardDropDelegate::validateDrop(const QMimeData* data) const
{
    if (!m_model || !data)
        return false;
    if (const std::optional<QUuid>& dragged = m_model->drag().draggingThemeID())
        return !m_theme.isInbox() && *dragged != m_theme.id;
    if (!data->hasUrls())
        return false;
    if (m_model->drag().draggingFolderID())
        return true;
    return DragSupport::dragPasteboardContainsFolder(data);
}

bool CardDropDelegate::dropEntered(const QMimeData* data, const QPointF&)
{
    if (!validateDrop(data))
        return false;
    if (m_setKind)
        m_setKind(m_model->drag().draggingThemeID() ? CardDropKind::card : CardDropKind::folders);
    return true;
}

Qt::DropAction CardDropDelegate::dropUpdated(const QMimeData*, const QPointF&) const
{
    return Qt::MoveAction;
}

void CardDropDelegate::dropExited()
{
    if (m_setKind)
        m_setKind(std::nullopt);
}

bool CardDropDelegate::performDrop(const QMimeData* data, const QPointF&)
{
    if (m_setKind)
        m_setKind(std::nullopt);
    if (!m_model || !data)
        return true;
    const QPointer<AppModel> model = m_model;
    const Theme target = m_theme;

    if (const std::optional<QUuid> dragged = m_model->drag().draggingThemeID()) {
        DragSupport::loadString(data, [model, target, dragged = *dragged](const QString& text) {
            if (!model)
                return;
            const std::optional<Theme> theme = model->store().theme(dragged);
            if (!theme || text != theme->name)
                return;
            if (dragged == target.id || target.isInbox())
                return;
            {
                AnimationContext animation(themeMoveSpring);
                model->moveThemeBefore(dragged, target.id);
            }
            model->drag().setDraggingThemeID(std::nullopt);
            model->environment().feedback->haptic(Feedback::HapticPattern::generic);
        });
        return true;
    }

    std::optional<FolderItem> keptFolder;
    if (const std::optional<QUuid>& id = m_model->drag().draggingFolderID())
        keptFolder = m_model->store().folder(*id);
    DragSupport::loadFileURLs(data, [model, target, keptFolder](const QList<QUrl>& urls) {
        if (!model)
            return;
        bool moved = false;
        if (keptFolder) {
            for (const QUrl& url : urls) {
                if (DragSupport::localPath(url) == keptFolder->path) {
                    {
                        AnimationContext animation(folderIntoThemeSpring);
                        model->moveFolderToTheme(keptFolder->id, target.id);
                    }
                    model->environment().feedback->haptic(Feedback::HapticPattern::generic);
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) {
            QList<QUrl> folders;
            for (const QUrl& url : urls) {
                const std::optional<QString> path = DragSupport::localPath(url);
                if (path && DragSupport::isFolder(*path))
                    folders.append(url);
            }
            model->addFolders(folders, target.isInbox() ? std::nullopt : std::optional<QUuid>(target.id));
        }
        model->drag().setDraggingFolderID(std::nullopt);
        model->drag().setDraggingDiskURL(std::nullopt);
    });
    return true;
}
