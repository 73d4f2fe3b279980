#include "model/DropInfo.h"

#include "model/DragSupport.h"

#include <QMimeData>

DragReading DragReading::of(const QMimeData* data)
{
    DragReading reading;
    if (!data)
        return reading;
    reading.hasURLs = data->hasUrls() && !data->urls().isEmpty();
    DragSupport::loadFileURLs(data, [&reading](const QList<QUrl>& urls) { reading.fileURLs = urls; });
    for (const QUrl& url : std::as_const(reading.fileURLs)) {
        const std::optional<QString> path = DragSupport::localPath(url);
        if (!path)
            continue;
        reading.paths.insert(*path);
        if (DragSupport::isFolder(*path))
            reading.folders.append(url);
    }
    DragSupport::loadString(data, [&reading](const QString& text) { reading.text = text; });
    return reading;
}
