#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The applications offered to open folders on Alt-click and Alt+Return: terminals,
// editors, development environments, git clients and file managers, known by their
// desktop-entry IDs, and which of them are installed.
namespace AlternateApps {

struct App {
    QString name; // the entry's Name, in the person's language
    QString bundleID; // the desktop-entry ID, also the identity of the choice
    QIcon icon;
};

// The known desktop-entry IDs, in the order the picker lists them.
const QStringList& bundleIDs();

// The installed ones among the known IDs followed by `current` when it is none of them,
// in that order; rebuilt from the desktop entries on every call. GUI thread only (icons).
QList<App> installed(const QString& current);

// The icon an entry names (a theme name or a file), or a generic application icon.
QIcon iconForEntry(const QString& entryPath);

} // namespace AlternateApps
