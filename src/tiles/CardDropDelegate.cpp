#include "tiles/CardDropDelegate.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/Springs.h"
#include "platform/Feedback.h"

namespace {


} // namespace

CardDropDelegate::CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind)
    : m_model(model)
    , m_theme(theme)
    , m_setKind(std::move(setKind))
{
}

bool CardDropDelegate::validate(const DropInfo& info) const
{
    if (!m_model)
        return false;
    if (const std::optional<QUuid>& dragged = m_model->drag().draggingThemeID())
        return !m_theme.isInbox() && *dragged != m_theme.id;
    if (!info.reading.hasURLs)
        return false;
    if (m_model->drag().draggingFolderID())
        return true;
    return info.reading.hasFolder();
}

bool CardDropDelegate::entered(const DropInfo& info)
{
    if (!validate(info))
        return false;
    if (m_setKind)
        m_setKind(m_model->drag().draggingThemeID() ? CardDropKind::card : CardDropKind::folders);
    return true;
}

Qt::DropAction CardDropDelegate::updated(const DropInfo& info)
{
    return validate(info) ? Qt::CopyAction : Qt::IgnoreAction;
}

void CardDropDelegate::left()
{
    if (m_setKind)
        m_setKind(std::nullopt);
}

bool CardDropDelegate::dropped(const DropInfo& info)
{
    if (m_setKind)
        m_setKind(std::nullopt);
    if (!validate(info))
        return false;
    const QPointer<AppModel> model = m_model;
    const Theme target = m_theme;

    if (const std::optional<QUuid> dragged = m_model->drag().draggingThemeID()) {
        // A theme card's drag carries its name; without text it is not that card's drag.
        if (!info.reading.text)
            return true;
        DragSupport::afterDrop(m_model, [model, target, dragged = *dragged, text = *info.reading.text] {
            if (!model)
                return;
            const std::optional<Theme> theme = model->store().theme(dragged);
            if (!theme || text != theme->name)
                return;
            if (dragged == target.id || target.isInbox())
                return;
            {
                AnimationContext animation(Springs::themeMove);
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
    DragSupport::afterDrop(m_model, [model, target, keptFolder, reading = info.reading] {
        if (!model)
            return;
        if (keptFolder && reading.paths.contains(keptFolder->path)) {
            {
                AnimationContext animation(Springs::folderIntoTheme);
                model->moveFolderToTheme(keptFolder->id, target.id);
            }
            model->environment().feedback->haptic(Feedback::HapticPattern::generic);
        } else {
            model->addFolders(reading.folders, target.isInbox() ? std::nullopt : std::optional<QUuid>(target.id));
        }
        model->drag().setDraggingFolderID(std::nullopt);
        model->drag().setDraggingDiskURL(std::nullopt);
    });
    return true;
}
