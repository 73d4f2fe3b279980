/*
 * Hands opening, revealing and launching of items to other programs. Revealing sends an
 * asynchronous D-Bus call and returns at once; without a bus, or on an error reply, it opens the
 * parent folders with the same opener that plain opening uses. Opening logs a failure and the
 * fallback ignores it, so only launching reports success to the caller.
 */
#include "platform/DesktopWorkspace.h"

#include "platform/DesktopLaunch.h"
#include "platform/Files.h"
#include "platform/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool openWithDefaultHandler(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// An empty opener is replaced here, because calling an empty std::function throws.
DesktopWorkspace::DesktopWorkspace(const QDBusConnection& bus, Opener opener)
    : m_bus(bus)
    , m_opener(opener ? std::move(opener) : Opener(openWithDefaultHandler))
{
}

void DesktopWorkspace::open(const QString& path)
{
    if (!m_opener(path))
        qCWarning(lcApp) << "Could not open" << path;
}

void DesktopWorkspace::reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Without a file manager that can select items, the enclosing folders are opened.
    const Opener opener = m_opener;
    // Captures copies and not this, as the reply may arrive after the workspace is gone.
    auto openParents = [opener, paths] {
        QStringList parents;
        for (const QString& path : paths) {
            const QString parent = Files::parentPath(path);
            // Each folder opens once, in first-seen order: /a/x and /a/y open /a a single time.
            if (!parents.contains(parent))
                parents.append(parent);
        }
        for (const QString& parent : parents)
            opener(parent);
    };
    if (!m_bus.isConnected()) {
        openParents();
        return;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService),
        QString::fromLatin1(fileManagerPath), QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The file manager may be started for the call (D-Bus activation), so nothing waits
    // here; an error answer, "no one owns the name" included, falls back.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    // The watcher has no parent: it is its own context object and deletes itself once the reply is
    // handled.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openParents](QDBusPendingCallWatcher* w) {
        if (w->isError()) {
            qCDebug(lcApp) << "The file manager cannot show items:" << w->error().message();
            openParents();
        }
        w->deleteLater();
    });
}

bool DesktopWorkspace::openWithApplication(const QString& applicationID, const QString& path)
{
    return DesktopEntries::launch(applicationID, path);
}

bool DesktopWorkspace::fileExists(const QString& path) const
{
    // Links are followed, so a dangling link counts as missing.
    return QFileInfo::exists(path);
}
