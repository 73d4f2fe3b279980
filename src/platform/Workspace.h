#pragma once

#include <QString>
#include <QStringList>

// What the desktop does with files and folders on our behalf: open them with their usual
// program, show them selected in the file manager, open them with a chosen application.
// Nothing here waits for the desktop, and its refusals are not reported.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens the file or folder with the desktop's default handler.
    virtual void open(const QString& path) = 0;
    // Shows the items selected in the file manager.
    virtual void reveal(const QStringList& paths) = 0;
    // Opens the item with the application of this desktop-entry ID; false (and nothing
    // done) when no such application is installed.
    virtual bool openWithApplication(const QString& applicationID, const QString& path) = 0;
    // Whether anything exists at the path.
    virtual bool fileExists(const QString& path) const = 0;
};
