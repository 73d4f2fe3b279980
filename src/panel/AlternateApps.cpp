/*
 * Turns the list of known desktop-entry IDs into the applications a picker can offer. The IDs,
 * plus the current choice, are looked up among the desktop entries; those with no entry drop out,
 * and the rest get a name and an icon.
 */
#include "panel/AlternateApps.h"

#include "platform/DesktopEntries.h"
#include "platform/KnownApps.h"

#include <QDir>
#include <QFileInfo>

namespace AlternateApps {

const QStringList& bundleIDs()
{
    static const QStringList ids = [] {
        QStringList list;
        for (const KnownApps::App& app : KnownApps::all())
            list << app.id;
        return list;
    }();
    return ids;
}

QIcon iconForEntry(const QString& entryPath)
{
    const QString name = DesktopEntries::readMainGroup(entryPath).value(QStringLiteral("Icon")).trimmed();
    QIcon icon;
    if (QDir::isAbsolutePath(name)) {
        if (QFileInfo(name).isFile())
            icon = QIcon(name);
    } else if (!name.isEmpty()) {
        icon = QIcon::fromTheme(name);
    }
    // Catches an entry without an icon, a file that is gone and a name the theme lacks.
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

QList<App> installed(const QString& current)
{
    // A copy, so appending the current choice leaves the shared static list as it was.
    QStringList ids = bundleIDs();
    if (!current.isEmpty() && !ids.contains(current))
        ids << current;
    QList<App> apps;
    for (const QString& id : std::as_const(ids)) {
        const auto entry = DesktopEntries::find(id);
        if (!entry)
            continue;
        QString name = entry->name;
        if (name.isEmpty())
            name = id.chopped(int(qstrlen(".desktop")));
        apps << App { name, id, iconForEntry(entry->path) };
    }
    return apps;
}

} // namespace AlternateApps
