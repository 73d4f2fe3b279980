#pragma once

#include <QString>

// Launch at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.vantorel.Cubbyhold.desktop. The desktop keeps the
// state: it is always read back from the entries, never remembered here.
namespace Autostart {

QString entryPath();

// Whether the desktop will start the program at login: our entry exists and is neither
// hidden nor switched off, or (without one of ours) a system-wide entry of the same
// name in $XDG_CONFIG_DIRS/autostart does.
bool isEnabled();

// Writes the entry starting `program`, or removes it (hiding a system-wide entry of the
// same name). False with `error` when the file system refused, or when the program's
// path holds a "%" (desktops refuse such an entry; nothing is written).
bool setEnabled(bool enabled, const QString& program, QString* error = nullptr);

// The Exec value that starts exactly `program`: quoted and escaped, so that spaces,
// quotes, "$" or "%" in the path can never start anything else.
QString execValue(const QString& program);

} // namespace Autostart
