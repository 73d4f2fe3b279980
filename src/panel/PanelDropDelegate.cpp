#include "panel/PanelDropDelegate.h"

#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/Springs.h"

namespace {


} // namespace

PanelDropDelegate::PanelDropDelegate(AppModel* model, ColumnEndZones* columnEnds)
    : m_model(model)
    , m_columnEnds(columnEnds)
{
}

void PanelDropDelegate::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    if (targetedChanged)
        targetedChanged(targeted);
}

bool PanelDropDelegate::isInternalDrag(const DragReading& reading) const
{
    if (!m_model)
        return false;
    const bool offersFileURL = reading.hasFileURLs();
    return (m_model->drag().draggingThemeID() && !offersFileURL) || (m_model->drag().draggingFolderID() && offersFileURL);
}

bool PanelDropDelegate::validate(const DropInfo& info) const
{
    if (!m_model || m_model->editingThemeID())
        return false;
    if (isInternalDrag(info.reading))
        return true;
    return info.reading.hasFolder();
}

std::optional<qint64> PanelDropDelegate::target(const QPointF& location) const
{
    if (!m_model || !m_columnEnds || m_model->spreading().isDraggingFromSpread())
        return std::nullopt;
    return m_columnEnds->column(location, m_model->store().columnCount());
}

std::optional<qint64> PanelDropDelegate::updateDropTarget(const QPointF& location)
{
    const std::optional<qint64> column = target(location);
    if (m_model && m_model->drag().columnDropTarget() != column)
        m_model->drag().setColumnDropTarget(column);
    return column;
}

bool PanelDropDelegate::entered(const DropInfo& info)
{
    // Only file URLs and plain text come to the panel.
    if (!info.reading.hasURLs && !info.reading.text)
        return false;
    if (!validate(info))
        return false;
    const bool targeted = !isInternalDrag(info.reading);
    setTargeted(targeted);
    if (targeted && !m_model->spreading().isDraggingFromSpread())
        m_model->flashReceivingFolders();
    updateDropTarget(info.position);
    return true;
}

Qt::DropAction PanelDropDelegate::updated(const DropInfo& info)
{
    const std::optional<qint64> column = updateDropTarget(info.position);
    if (isInternalDrag(info.reading))
        return column ? Qt::MoveAction : Qt::IgnoreAction;
    return Qt::CopyAction;
}

void PanelDropDelegate::left()
{
    setTargeted(false);
    if (m_model && m_model->drag().columnDropTarget())
        m_model->drag().setColumnDropTarget(std::nullopt);
}

bool PanelDropDelegate::dropped(const DropInfo& info)
{
    setTargeted(false);
    if (!m_model)
        return false;
    const DragReading& reading = info.reading;
    const std::optional<qint64> column = target(info.position);
    if (m_model->drag().columnDropTarget())
        m_model->drag().setColumnDropTarget(std::nullopt);

    const bool internal = isInternalDrag(reading);
    // A theme recorded as dragged under a drop of files: the record is stale, the drop is files.
    if (m_model->drag().draggingThemeID() && !internal)
        m_model->drag().setDraggingThemeID(std::nullopt);

    // Everything the drop acts on is taken now; nothing below reads the drag records again.
    const QPointer<AppModel> model = m_model;

    if (const std::optional<QUuid> themeID = m_model->drag().draggingThemeID()) {
        if (!column)
            return false;
        // A theme card's drag carries its name; without text it is not that card's drag.
        if (!reading.text)
            return true;
        DragSupport::afterDrop(m_model, [model, themeID, toColumn = *column, text = *reading.text] {
            if (!model)
                return;
            const std::optional<Theme> theme = model->store().theme(themeID);
            // A theme renamed or deleted meanwhile is not the one that was dragged.
            if (!theme || theme->name != text)
                return;
            {
                AnimationContext animation(Springs::themeMove);
                model->moveThemeToColumn(theme->id, toColumn);
            }
            model->drag().setDraggingThemeID(std::nullopt);
            model->environment().feedback->haptic(Feedback::HapticPattern::generic);
        });
        return true;
    }

    std::optional<FolderItem> dragged;
    if (const std::optional<QUuid> id = m_model->drag().draggingFolderID())
        dragged = m_model->store().folder(*id);
    if (dragged && !column)
        return false;

    // A drop without any URL changes nothing.
    if (!reading.hasURLs)
        return true;

    const bool isDraggedFolder = dragged && reading.paths.contains(dragged->path);
    DragSupport::afterDrop(m_model, [model, column, dragged, isDraggedFolder, folders = reading.folders] {
        if (!model)
            return;
        if (isDraggedFolder) {
            if (column)
                model->createTheme(*column, dragged->id);
        } else if (!column) {
            model->addFolders(folders, std::nullopt);
        } else {
            model->dropFoldersOnNewTheme(folders, *column);
        }
        if (model) {
            model->drag().setDraggingFolderID(std::nullopt);
            model->drag().setDraggingDiskURL(std::nullopt);
        }
    });
    return true;
}
