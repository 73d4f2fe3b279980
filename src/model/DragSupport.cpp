/*
 * Builds the data that drags carry, picks the action a drop gets, and reads dropped data back.
 * Folders travel as file URLs, themes as their name in plain text plus an ID in a separate format.
 * The load functions call their completion before they return, or not at all when the data lacks
 * the wanted kind. runInternalDrag carries one drag from start to end and then tells the model.
 */
#include "model/DragSupport.h"

#include "model/AppModel.h"
#include "platform/Files.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

namespace DragSupport {


QMimeData* folderPayload(const FolderItem& folder)
{
    return filePayload(folder.path);
}

QMimeData* themePayload(const Theme& theme)
{
    auto* data = new QMimeData;
    data->setText(theme.name);
    // themeID() reads this back; QUuid::fromString needs no braces and takes either case.
    data->setData(QString::fromLatin1(themeIDFormat), theme.id.toString(QUuid::WithoutBraces).toUpper().toLatin1());
    return data;
}

QMimeData* filePayload(const QString& path)
{
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(path) });
    return data;
}

Qt::DropActions outgoingActions()
{
    return Qt::CopyAction | Qt::LinkAction;
}

Qt::DropAction acceptedAction(const QDropEvent& event, Qt::DropAction operation)
{
    // A source is set only for drags begun in this program; for them the requested operation is
    // not looked at.
    if (event.source())
        return event.proposedAction();
    const Qt::DropActions offered = event.possibleActions();
    // An offer of move alone is refused, even when operation asks for a move.
    if (!(offered & (Qt::CopyAction | Qt::LinkAction)))
        return Qt::IgnoreAction;
    if (operation != Qt::IgnoreAction && (offered & operation))
        return operation;
    // If only link is offered and copy was asked for, the test above fails and link is returned;
    // if both are offered and nothing was asked for, copy is.
    return (offered & Qt::CopyAction) ? Qt::CopyAction : Qt::LinkAction;
}

void accept(QDropEvent& event, Qt::DropAction operation)
{
    const Qt::DropAction action = acceptedAction(event, operation);
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
}

void afterDrop(QObject* context, std::function<void()> work)
{
    // Queued, so the work runs after the current drop handler has returned to the event loop, and
    // is dropped if context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

QList<QUrl> fileURLs(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (!Files::isLocalFileUrl(url))
            continue;
        QUrl plain;
        plain.setScheme(QStringLiteral("file"));
        // Scheme and path alone are kept, which drops any host, query or fragment. The path stays
        // encoded on both sides: setPath's default mode would take the percent sign of "%20"
        // literally and turn it into "%2520".
        plain.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
        files.append(plain);
    }
    return files;
}

QList<QUrl> folderURLs(const QList<QUrl>& fileURLs)
{
    QList<QUrl> folders;
    for (const QUrl& url : fileURLs) {
        if (const std::optional<QString> path = Files::localPath(url); path && isFolder(*path))
            folders.append(url);
    }
    return folders;
}

void loadFileURLs(const QMimeData* data, const std::function<void(const QList<QUrl>&)>& completion)
{
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return;
    // The list may still be empty, when none of the URLs is a local file.
    completion(fileURLs(urls));
}

void loadString(const QMimeData* data, const std::function<void(const QString&)>& completion)
{
    // Only real text: Qt also offers URLs as text.
    if (!data || !data->hasFormat(QStringLiteral("text/plain")))
        return;
    completion(data->text());
}

std::optional<QUuid> themeID(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(themeIDFormat)))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QString::fromLatin1(data->data(QString::fromLatin1(themeIDFormat))).trimmed());
    // Text that is not a UUID parses to a null ID, so a malformed payload gives none.
    if (id.isNull())
        return std::nullopt;
    return id;
}

bool isFolder(const QString& path)
{
    // isDir() follows symbolic links, so a link to a directory counts as a folder; a package does
    // not.
    return QFileInfo(path).isDir() && !Files::isPackage(path);
}

bool containsFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : fileURLs(data->urls())) {
        if (const std::optional<QString> path = Files::localPath(url); path && isFolder(*path))
            return true;
    }
    return false;
}

Qt::DropAction runInternalDrag(QDrag* drag, AppModel* model)
{
    // The model must exist on entry, as its environment is read before the drag starts; the guard
    // covers only its loss during the drag.
    const QPointer<AppModel> guard(model);
    // The drag is a child of its source, which may go while the drag runs (the board rebuilt
    // under it): then it is gone already.
    const QPointer<QDrag> alive(drag);
    // A copy: the model itself may go while the drag runs.
    const DragRunner run = model->environment().runDrag;
    Qt::DropAction result = Qt::IgnoreAction;
    if (run) {
        result = run(drag, outgoingActions());
        // Null when the drag went with its source, and deleting null does nothing.
        delete alive.data();
    } else {
        // Qt keeps the drag until the other program has finished with its data.
        result = drag->exec(outgoingActions(), Qt::CopyAction);
    }
    // Runs whatever the result, so a cancelled drag also ends in the model.
    if (guard)
        guard->endDrag();
    return result;
}

} // namespace DragSupport
