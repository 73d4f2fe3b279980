#include "model/AppModel.h"

#include <QFuture>

// Drag state and dropping files and folders on tiles.

std::optional<qint64> AppModel::column(const QPointF& point) const
{
    Q_UNUSED(point);
    return std::nullopt;
}

void AppModel::flashReceivingFolders()
{
}

void AppModel::endDrag()
{
}

void AppModel::dropFolders(const QList<QUrl>& urls, const QUuid& onto)
{
    Q_UNUSED(urls);
    Q_UNUSED(onto);
}

QFuture<bool> AppModel::dropFiles(const QList<QUrl>& urls, const QUuid& onto)
{
    Q_UNUSED(urls);
    Q_UNUSED(onto);
    return QtFuture::makeReadyFuture(false);
}
