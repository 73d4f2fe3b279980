/*
 * Turns a drag's mime data or bare URI list into one DragReading. Both routes share ofURIs, which
 * sorts the local files into paths and folders; only the mime route adds text.
 */
#include "model/DropInfo.h"

#include "model/DragSupport.h"
#include "platform/Files.h"

#include <QMimeData>

DragReading DragReading::of(const QMimeData* data)
{
    if (!data)
        return {};
    // The list once: from another program, every reading asks its source again.
    DragReading reading = ofURIs(data->hasUrls() ? data->urls() : QList<QUrl>());
    DragSupport::loadString(data, [&reading](const QString& text) { reading.text = text; });
    return reading;
}

DragReading DragReading::ofURIs(const QList<QUrl>& uris)
{
    DragReading reading;
    reading.hasURLs = !uris.isEmpty();
    reading.fileURLs = DragSupport::fileURLs(uris);
    for (const QUrl& url : std::as_const(reading.fileURLs)) {
        // A file URL without a local path stays in fileURLs but adds nothing to paths or folders.
        const std::optional<QString> path = Files::localPath(url);
        if (!path)
            continue;
        reading.paths.insert(*path);
        if (DragSupport::isFolder(*path))
            reading.folders.append(url);
    }
    return reading;
}
