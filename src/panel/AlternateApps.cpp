#include "panel/AlternateApps.h"

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFileInfo>

namespace AlternateApps {

const QStringList& bundleIDs()
{
    static const QStringList ids {
        // Terminals.
        QStringLiteral("org.gnome.Terminal.desktop"),
        QStringLiteral("org.gnome.Console.desktop"),
        QStringLiteral("org.kde.konsole.desktop"),
        QStringLiteral("xfce4-terminal.desktop"),
        QStringLiteral("mate-terminal.desktop"),
        QStringLiteral("com.gexperts.Tilix.desktop"),
        QStringLiteral("terminator.desktop"),
        QStringLiteral("Alacritty.desktop"),
        QStringLiteral("kitty.desktop"),
        QStringLiteral("org.wezfurlong.wezterm.desktop"),
        QStringLiteral("foot.desktop"),
        QStringLiteral("debian-xterm.desktop"),
        // Editors.
        QStringLiteral("code.desktop"),
        QStringLiteral("code-insiders.desktop"),
        QStringLiteral("codium.desktop"),
        QStringLiteral("dev.zed.Zed.desktop"),
        QStringLiteral("sublime_text.desktop"),
        QStringLiteral("org.kde.kate.desktop"),
        QStringLiteral("org.gnome.TextEditor.desktop"),
        QStringLiteral("org.gnome.gedit.desktop"),
        QStringLiteral("geany.desktop"),
        // Development environments.
        QStringLiteral("jetbrains-idea.desktop"),
        QStringLiteral("jetbrains-idea-ce.desktop"),
        QStringLiteral("jetbrains-pycharm.desktop"),
        QStringLiteral("jetbrains-pycharm-ce.desktop"),
        QStringLiteral("jetbrains-webstorm.desktop"),
        QStringLiteral("jetbrains-studio.desktop"),
        QStringLiteral("org.gnome.Builder.desktop"),
        // Git clients.
        QStringLiteral("org.gnome.gitg.desktop"),
        QStringLiteral("gitkraken.desktop"),
        QStringLiteral("github-desktop.desktop"),
        QStringLiteral("git-cola.desktop"),
        QStringLiteral("sublime_merge.desktop"),
        // File managers.
        QStringLiteral("org.gnome.Nautilus.desktop"),
        QStringLiteral("org.kde.dolphin.desktop"),
        QStringLiteral("thunar.desktop"),
        QStringLiteral("nemo.desktop"),
        QStringLiteral("caja.desktop"),
        QStringLiteral("pcmanfm.desktop"),
    };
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
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

QList<App> installed(const QString& current)
{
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
