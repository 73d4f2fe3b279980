#include "panel/PanelDropDelegate.h"

#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"

#include <QMimeData>

namespace {

const Spring themeMoveSpring { 0.5, 0.82 };

} // namespace

PanelDropDelegate::PanelDropDelegate(AppModel* model)
    : m_model(model)
{
}

PanelDropDelegate::Reading PanelDropDelegate::read(const QMimeData* data) const
{
    if (m_reading && m_reading->data == data)
        return *m_reading;
    Reading reading;
    reading.data = data;
    if (!data)
        return reading;
    reading.hasURLs = data->hasUrls() && !data->urls().isEmpty();
    if (reading.hasURLs) {
        DragSupport::loadFileURLs(data, [&reading](const QList<QUrl>& urls) { reading.fileURLs = urls; });
        reading.hasFileURLs = !reading.fileURLs.isEmpty();
        for (const QUrl& url : std::as_const(reading.fileURLs)) {
            if (const std::optional<QString> path = DragSupport::localPath(url); path && DragSupport::isFolder(*path)) {
                reading.hasFolder = true;
                break;
            }
        }
    }
    return reading;
}

void PanelDropDelegate::setTargeted(bool targeted)
{
    if (m_isTargeted == targeted)
        return;
    m_isTargeted = targeted;
    if (targetedChanged)
        targetedChanged(targeted);
}

bool PanelDropDelegate::isInternalDrag(const QMimeData* data) const
{
    if (!m_model)
        return false;
    const bool offersFileURL = read(data).hasFileURLs;
    return (m_model->drag().draggingThemeID() && !offersFileURL)
        || (m_model->drag().draggingFolderID() && offersFileURL);
}

bool PanelDropDelegate::validateDrop(const DropInfo& info) const
{
    if (!m_model || m_model->editingThemeID())
        return false;
    if (isInternalDrag(info.data))
        return true;
    const Reading reading = read(info.data);
    return reading.hasFileURLs && reading.hasFolder;
}

std::optional<qint64> PanelDropDelegate::target(const QPointF& location) const
{
    if (!m_model || m_model->spreading().isDraggingFromSpread())
        return std::nullopt;
    return m_model->column(location);
}

std::optional<qint64> PanelDropDelegate::updateDropTarget(const QPointF& location)
{
    const std::optional<qint64> column = target(location);
    if (m_model && m_model->drag().columnDropTarget() != column)
        m_model->drag().setColumnDropTarget(column);
    return column;
}

void PanelDropDelegate::dropEntered(const DropInfo& info)
{
    m_reading = read(info.data);
    const bool targeted = !isInternalDrag(info.data) && validateDrop(info);
    setTargeted(targeted);
    if (targeted && m_model && !m_model->spreading().isDraggingFromSpread())
        m_model->flashReceivingFolders();
    updateDropTarget(info.location);
}

PanelDropDelegate::Proposal PanelDropDelegate::dropUpdated(const DropInfo& info)
{
    const std::optional<qint64> column = updateDropTarget(info.location);
    if (isInternalDrag(info.data))
        return column ? Proposal::move : Proposal::forbidden;
    return Proposal::copy;
}

void PanelDropDelegate::dropExited()
{
    setTargeted(false);
    m_reading.reset();
    if (m_model && m_model->drag().columnDropTarget())
        m_model->drag().setColumnDropTarget(std::nullopt);
}

bool PanelDropDelegate::performDrop(const DropInfo& info)
{
    setTargeted(false);
    if (!m_model)
        return false;
    const Reading reading = read(info.data);
    m_reading.reset();
    const std::optional<qint64> column = target(info.location);
    if (m_model->drag().columnDropTarget())
        m_model->drag().setColumnDropTarget(std::nullopt);

    const bool internal = (m_model->drag().draggingThemeID() && !reading.hasFileURLs)
        || (m_model->drag().draggingFolderID() && reading.hasFileURLs);
    // A theme recorded as dragged under a drop of files: the record is stale, the drop is files.
    if (m_model->drag().draggingThemeID() && !internal)
        m_model->drag().setDraggingThemeID(std::nullopt);

    // Everything the drop acts on is taken now; nothing below reads the drag records again.
    const QPointer<AppModel> model = m_model;

    if (const std::optional<QUuid> themeID = m_model->drag().draggingThemeID()) {
        if (!column)
            return false;
        const qint64 toColumn = *column;
        DragSupport::loadString(info.data, [model, themeID, toColumn](const QString& text) {
            if (!model)
                return;
            const std::optional<Theme> theme = model->store().theme(themeID);
            // A theme renamed or deleted meanwhile is not the one that was dragged.
            if (!theme || theme->name != text)
                return;
            {
                AnimationContext animation(themeMoveSpring);
                model->store().moveTheme(theme->id, toColumn);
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

    // A drop without any URL loads nothing and changes nothing.
    if (!reading.hasURLs)
        return true;

    const QList<QUrl> urls = reading.fileURLs;
    bool isDraggedFolder = false;
    if (dragged) {
        for (const QUrl& url : urls) {
            if (DragSupport::localPath(url) == dragged->path) {
                isDraggedFolder = true;
                break;
            }
        }
    }
    if (isDraggedFolder) {
        if (column)
            model->createTheme(*column, dragged->id);
    } else {
        QList<QUrl> folders;
        for (const QUrl& url : urls) {
            if (const std::optional<QString> path = DragSupport::localPath(url); path && DragSupport::isFolder(*path))
                folders.append(url);
        }
        if (!column)
            model->addFolders(folders, std::nullopt);
        else
            model->dropFoldersOnNewTheme(folders, *column);
    }
    if (model) {
        model->drag().setDraggingFolderID(std::nullopt);
        model->drag().setDraggingDiskURL(std::nullopt);
    }
    return true;
}
