#include "model/DropInfo.h"

#include "model/DragSupport.h"
#include "platform/Files.h"

#include <QMimeData>

DragReading DragReading::of(const QMimeData* data)
{
    DragReading reading;
    if (!data)
        return reading;
    // The list once: from another program, every reading asks its source again.
    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    reading.hasURLs = !urls.isEmpty();
    reading.fileURLs = DragSupport::fileURLs(urls);
    for (const QUrl& url : std::as_const(reading.fileURLs)) {
        const std::optional<QString> path = Files::localPath(url);
        if (!path)
            continue;
        reading.paths.insert(*path);
        if (DragSupport::isFolder(*path))
            reading.folders.append(url);
    }
    DragSupport::loadString(data, [&reading](const QString& text) { reading.text = text; });
    return reading;
}
