#pragma once

#include "platform/DesktopEntries.h"

#include <QString>
#include <QStringList>
#include <optional>

// Starting desktop entries by the Desktop Entry Specification's rules for the Exec key:
// the line is split into arguments (quoting and escapes as that standard gives
// them), field codes are replaced, and the program is started detached with that argument
// list. No shell ever sees the line, so a file name can never become a command.
namespace DesktopEntries {

// What fills an entry's field codes.
struct LaunchContext {
    QStringList paths; // the files or folders handed over (%f %F %u %U)
    QString icon; // the entry's Icon key (%i)
    QString name; // the entry's translated Name (%c)
    QString entryPath; // the entry's file (%k)
};

// The Exec value (already unescaped as a string value) split into arguments; none when
// the line breaks the quoting rules (unbalanced quotes, reserved characters outside quotes,
// a bad escape) or holds no program.
std::optional<QStringList> splitExec(const QString& exec);

// The argument list with the field codes replaced: %f and %u take the first path as one
// argument, %F and %U each path as an argument of its own, %i becomes "--icon" and the
// icon (nothing without one), %c the name, %k the entry's file, %% a percent sign; the
// deprecated codes (%d %D %n %N %v %m) are dropped. A code that stands alone as an argument
// and expands to nothing leaves no argument behind. None when the line cannot be split or
// holds an unknown code.
std::optional<QStringList> expandExec(const QString& exec, const LaunchContext& context);

// Starts the installed entry with this ID for `path`: the path becomes the program's
// working directory when it is a folder, and its argument when the Exec line asks for
// files or URLs. False when no such application is installed or it cannot be started.
bool launch(const QString& id, const QString& path);

} // namespace DesktopEntries
