#pragma once

#include <QList>
#include <QString>

// Applications well known to open folders (terminals, editors, development environments, git
// clients, file managers), by their desktop-entry IDs, with the names their entries give them.
// The names let a program that is not installed, or no longer, still be called by its name.
namespace KnownApps {

struct App {
    QString id; // the desktop-entry ID
    QString name; // the Name of its entry
};

// In the order a list of them is offered: terminals first.
const QList<App>& all();

// What to call the application with this desktop-entry ID: its installed entry's Name (in the
// person's language), else the name it is known by; empty for an ID that is neither.
QString name(const QString& id);

} // namespace KnownApps
