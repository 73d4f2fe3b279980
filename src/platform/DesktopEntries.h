#pragma once

#include <QHash>
#include <QString>
#include <optional>

// Installed applications are desktop entries, named by their desktop-entry ID
// ("org.gnome.Terminal.desktop"), which stands where other systems use a bundle identifier.
namespace DesktopEntries {

struct Entry {
    QString id;
    QString path; // the file that holds the entry
    QString name; // Name, in the current language where the entry has it
};

// The installed entry with this ID: searched in $XDG_DATA_HOME/applications, then in
// every $XDG_DATA_DIRS/applications; the first one found counts. An entry that is
// hidden, not an application, or whose TryExec program is missing is not installed.
std::optional<Entry> find(const QString& id);

// The desktop-entry ID of a file in one of the applications folders searched by find()
// ("kde/org.kde.konsole.desktop" there gives "kde-org.kde.konsole.desktop"); none for a
// file elsewhere, which no ID names.
std::optional<QString> idForFile(const QString& path);

// The terminal to offer by default: the entry named by $TERMINAL when installed; else the
// desktop's terminal, the installed entry whose program x-terminal-emulator starts; else the
// first installed of GNOME Terminal, GNOME Console, Konsole, the Xfce terminal and xterm; else
// the first installed entry of the TerminalEmulator category (folders in search order, IDs in
// order within each); GNOME Terminal's ID when no terminal is installed.
QString defaultTerminalID();

// Whether an entry's keys put it in the TerminalEmulator category.
bool isTerminal(const QHash<QString, QString>& keys);

// The keys of a file's [Desktop Entry] group, values unescaped; empty when the file is
// not a desktop entry (or holds more than 1 MiB).
QHash<QString, QString> readMainGroup(const QString& path);

// Desktop Entry string value rules: "\s", "\n", "\t", "\r" and "\\". Spaces at either end
// of a value are written as "\s", since readers drop the blanks around a value.
QString unescapeValue(const QString& value);
QString escapeValue(const QString& value);

} // namespace DesktopEntries
