#pragma once

#include "model/ModelState.h"

#include <QUrl>
#include <QUuid>
#include <optional>

// What is being dragged inside the panel and where it may land. DropController alone writes
// it, from what the views report of the drags they start and follow, and clears it when the
// drag ends.
class DragState : public ModelState {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> draggingFolderID READ draggingFolderID NOTIFY draggingFolderIDChanged)
    Q_PROPERTY(std::optional<QUuid> draggingThemeID READ draggingThemeID NOTIFY draggingThemeIDChanged)
    Q_PROPERTY(std::optional<QUrl> draggingDiskURL READ draggingDiskURL NOTIFY draggingDiskURLChanged)
    Q_PROPERTY(std::optional<qint64> columnDropTarget READ columnDropTarget NOTIFY columnDropTargetChanged)
    Q_PROPERTY(bool isReceivingFolders READ isReceivingFolders NOTIFY isReceivingFoldersChanged)

public:
    using ModelState::ModelState;

    const std::optional<QUuid>& draggingFolderID() const { return m_draggingFolderID; }
    const std::optional<QUuid>& draggingThemeID() const { return m_draggingThemeID; }
    const std::optional<QUrl>& draggingDiskURL() const { return m_draggingDiskURL; }
    const std::optional<qint64>& columnDropTarget() const { return m_columnDropTarget; }
    // Folders from outside are over the panel (DropController::flashReceivingFolders).
    bool isReceivingFolders() const { return m_isReceivingFolders; }

signals:
    void draggingFolderIDChanged();
    void draggingThemeIDChanged();
    void draggingDiskURLChanged();
    void columnDropTargetChanged();
    void isReceivingFoldersChanged();

private:
    friend class DropController;
    // Tests stage states only the model writes through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    void setDraggingFolderID(const std::optional<QUuid>& id)
    {
        assign(m_draggingFolderID, id, &DragState::draggingFolderIDChanged);
    }
    void setDraggingThemeID(const std::optional<QUuid>& id)
    {
        assign(m_draggingThemeID, id, &DragState::draggingThemeIDChanged);
    }
    void setDraggingDiskURL(const std::optional<QUrl>& url)
    {
        assign(m_draggingDiskURL, url, &DragState::draggingDiskURLChanged);
    }
    void setColumnDropTarget(const std::optional<qint64>& column)
    {
        assign(m_columnDropTarget, column, &DragState::columnDropTargetChanged);
    }
    void setIsReceivingFolders(bool receiving)
    {
        assign(m_isReceivingFolders, receiving, &DragState::isReceivingFoldersChanged);
    }

    std::optional<QUuid> m_draggingFolderID;
    std::optional<QUuid> m_draggingThemeID;
    std::optional<QUrl> m_draggingDiskURL;
    std::optional<qint64> m_columnDropTarget;
    bool m_isReceivingFolders = false;
};
