/*
 * Gives a readable name for an application's desktop file id. A name from the desktop entry that
 * DesktopEntries finds comes first, and the fixed table is the fallback, so a listed application
 * still has a name when no entry is found for it.
 */
#include "platform/KnownApps.h"

#include "platform/DesktopEntries.h"

namespace KnownApps {

// The list is built on the first call and kept until the program ends, so the reference may be
// held. The ids are whole file names with the ".desktop" ending, and their letter case matters
// because name() compares them exactly: "Alacritty.desktop" has a capital, "kitty.desktop" has
// none.
const QList<App>& all()
{
    static const QList<App> apps {
        // Terminals.
        { QStringLiteral("org.gnome.Terminal.desktop"), QStringLiteral("Terminal") },
        { QStringLiteral("org.gnome.Console.desktop"), QStringLiteral("Console") },
        { QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("Konsole") },
        { QStringLiteral("xfce4-terminal.desktop"), QStringLiteral("Xfce Terminal") },
        { QStringLiteral("mate-terminal.desktop"), QStringLiteral("MATE Terminal") },
        { QStringLiteral("com.gexperts.Tilix.desktop"), QStringLiteral("Tilix") },
        { QStringLiteral("terminator.desktop"), QStringLiteral("Terminator") },
        { QStringLiteral("Alacritty.desktop"), QStringLiteral("Alacritty") },
        { QStringLiteral("kitty.desktop"), QStringLiteral("kitty") },
        { QStringLiteral("org.wezfurlong.wezterm.desktop"), QStringLiteral("WezTerm") },
        { QStringLiteral("foot.desktop"), QStringLiteral("Foot") },
        { QStringLiteral("debian-xterm.desktop"), QStringLiteral("XTerm") },
        // Editors.
        { QStringLiteral("code.desktop"), QStringLiteral("Visual Studio Code") },
        { QStringLiteral("code-insiders.desktop"), QStringLiteral("Visual Studio Code - Insiders") },
        { QStringLiteral("codium.desktop"), QStringLiteral("VSCodium") },
        { QStringLiteral("dev.zed.Zed.desktop"), QStringLiteral("Zed") },
        { QStringLiteral("sublime_text.desktop"), QStringLiteral("Sublime Text") },
        { QStringLiteral("org.kde.kate.desktop"), QStringLiteral("Kate") },
        { QStringLiteral("org.gnome.TextEditor.desktop"), QStringLiteral("Text Editor") },
        { QStringLiteral("org.gnome.gedit.desktop"), QStringLiteral("gedit") },
        { QStringLiteral("geany.desktop"), QStringLiteral("Geany") },
        // Development environments.
        { QStringLiteral("jetbrains-idea.desktop"), QStringLiteral("IntelliJ IDEA") },
        { QStringLiteral("jetbrains-idea-ce.desktop"), QStringLiteral("IntelliJ IDEA Community Edition") },
        { QStringLiteral("jetbrains-pycharm.desktop"), QStringLiteral("PyCharm") },
        { QStringLiteral("jetbrains-pycharm-ce.desktop"), QStringLiteral("PyCharm Community Edition") },
        { QStringLiteral("jetbrains-webstorm.desktop"), QStringLiteral("WebStorm") },
        { QStringLiteral("jetbrains-studio.desktop"), QStringLiteral("Android Studio") },
        { QStringLiteral("org.gnome.Builder.desktop"), QStringLiteral("Builder") },
        // Git clients.
        { QStringLiteral("org.gnome.gitg.desktop"), QStringLiteral("gitg") },
        { QStringLiteral("gitkraken.desktop"), QStringLiteral("GitKraken") },
        { QStringLiteral("github-desktop.desktop"), QStringLiteral("GitHub Desktop") },
        { QStringLiteral("git-cola.desktop"), QStringLiteral("Git Cola") },
        { QStringLiteral("sublime_merge.desktop"), QStringLiteral("Sublime Merge") },
        // File managers.
        { QStringLiteral("org.gnome.Nautilus.desktop"), QStringLiteral("Files") },
        { QStringLiteral("org.kde.dolphin.desktop"), QStringLiteral("Dolphin") },
        { QStringLiteral("thunar.desktop"), QStringLiteral("Thunar") },
        { QStringLiteral("nemo.desktop"), QStringLiteral("Nemo") },
        { QStringLiteral("caja.desktop"), QStringLiteral("Caja") },
        { QStringLiteral("pcmanfm.desktop"), QStringLiteral("PCManFM") },
    };
    return apps;
}

// An id that is neither found as an entry nor listed gives an empty text, which callers must be
// ready for. With no entry found, "org.gnome.Nautilus.desktop" gives "Files".
QString name(const QString& id)
{
    // The entry is tested before its name is read, since the lookup may find nothing. An entry
    // with an empty name counts as not found, so the table still gets its turn.
    if (const auto entry = DesktopEntries::find(id); entry && !entry->name.isEmpty())
        return entry->name;
    // The table is searched from the top and the first match wins, so a second line with the same
    // id would have no effect here. The order of the groups does not change the result as long as
    // the ids differ.
    for (const App& app : all()) {
        if (app.id == id)
            return app.name;
    }
    return {};
}

} // namespace KnownApps
