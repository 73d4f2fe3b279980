#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>

// The workspace of a freedesktop desktop. Opening goes through QDesktopServices (xdg-open,
// or the portal inside a sandbox); revealing asks the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems) and, when no file manager owns that name,
// opens the enclosing folder instead; applications are desktop entries, started with the
// item as an argument of their own (never through a shell).
class DesktopWorkspace : public Workspace {
public:
    using Opener = std::function<bool(const QString& path)>;

    // `opener` stands in for the default handler (tests); by default QDesktopServices.
    explicit DesktopWorkspace(const QDBusConnection& bus = QDBusConnection::sessionBus(), Opener opener = {});

    void open(const QString& path) override;
    void reveal(const QStringList& paths) override;
    bool openWithApplication(const QString& applicationID, const QString& path) override;
    bool fileExists(const QString& path) const override;

    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";

private:
    QDBusConnection m_bus;
    Opener m_opener;
};
