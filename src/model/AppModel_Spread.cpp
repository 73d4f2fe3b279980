#include "model/AppModel.h"

#include "model/AppSettings.h"
#include "insights/SpreadContents.h"

// The spread as the panel sees it: when one may be shown, Space on the selection, and what
// opening one of its items does to the panel. The spread's own work is spreadController()'s.

bool AppModel::canSpread() const
{
    return m_settings->showsFolderContents() && !m_editingThemeID && !m_renamingFolderID && !drag().draggingFolderID()
        && !drag().draggingThemeID() && !drag().draggingDiskURL() && !sorting().isSorting();
}

void AppModel::showSpread(
    const QUuid& folderID, const std::optional<QUuid>& tile, std::shared_ptr<const SpreadContents> contents, bool held)
{
    if (canSpread())
        m_spreadController->show(folderID, tile, std::move(contents), held);
}

bool AppModel::spreadSelection()
{
    if (!m_selection)
        return false;
    const std::optional<FolderItem> folder = m_store->folder(*m_selection);
    if (!folder || !canSpread() || m_store->missingFolderIDs().contains(folder->id) || !m_environment.loadSpread)
        return false;
    const QUuid folderID = folder->id;
    m_environment.loadSpread(folder->path)
        .then(this, [this, folderID](const std::shared_ptr<const SpreadContents>& contents) {
            // The selection moved on while the folder was read.
            if (m_selection == folderID)
                showSpread(folderID, std::nullopt, contents, true);
        });
    return true;
}

bool AppModel::openSpreadFocus(Qt::KeyboardModifiers modifiers)
{
    const std::optional<SpreadTarget> target = m_spreadController->focusedTarget();
    if (!target)
        return false;
    openSpreadItem(target->url, target->isFolder, modifiers);
    return true;
}

void AppModel::openSpreadItem(const QUrl& url, bool isFolder, Qt::KeyboardModifiers modifiers)
{
    if (!m_spreadController->openItem(url, isFolder, modifiers))
        return;
    // A pinned panel stays: its spread's items go back in sight.
    m_spreadController->close(
        m_isPinnedOpen ? SpreadController::Close::afterItemsReturn : SpreadController::Close::atOnce);
    if (!m_isPinnedOpen)
        hidePanel();
}
