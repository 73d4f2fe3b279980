#include "model/AppModel.h"

// Drags and drops as the panel sees them; their work is dropController()'s. A drag out of
// the spread ends as any drag of ours, and the spread goes back into its folder.

void AppModel::flashReceivingFolders()
{
    m_dropController->flashReceivingFolders();
}

void AppModel::endDrag()
{
    m_dropController->endDrag(spreading().isDraggingFromSpread());
    m_spreadController->endDrag();
}

void AppModel::dropFolders(const QList<QUrl>& urls, const QUuid& onto)
{
    m_dropController->dropFolders(urls, onto);
}

QFuture<bool> AppModel::dropFiles(const QList<QUrl>& urls, const QUuid& onto)
{
    return m_dropController->dropFiles(urls, onto);
}
