/*
 * Reads and writes the desktop entry that decides whether the program starts at login. The user's
 * own entry is looked at first and, if present, settles the answer; otherwise the first
 * system-wide entry found does. Switching on writes a fresh user entry, while switching off
 * deletes it and, if a system-wide entry would then take over, writes a hidden one in its place.
 * Nothing is cached, so each call sees the files as they are.
 */
#include "platform/Autostart.h"

#include "platform/DesktopEntries.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Autostart {

namespace {

const QString kEntryName = QStringLiteral("com.vantorel.Cubbyhold.desktop");

enum class EntryState { missing, enabled, disabled };

EntryState readEntry(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return EntryState::missing;
    const QHash<QString, QString> keys = DesktopEntries::readMainGroup(path);
    // A file that yields no keys counts as missing, so the lookup falls through to the next entry
    // instead of stopping here.
    if (keys.isEmpty())
        return EntryState::missing;
    const bool hidden = keys.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const bool switchedOff
        = keys.value(QStringLiteral("X-GNOME-Autostart-enabled")).compare(QLatin1String("false"), Qt::CaseInsensitive)
        == 0;
    // Either key alone disables the entry; with neither set, its mere presence enables it.
    return hidden || switchedOff ? EntryState::disabled : EntryState::enabled;
}

QStringList systemEntryPaths()
{
    QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (configDirs.isEmpty())
        configDirs = QStringLiteral("/etc/xdg");
    QStringList paths;
    for (const QString& dir : configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative directories are skipped, as they would depend on the working directory.
        if (!QDir::isRelativePath(dir))
            paths << dir + QStringLiteral("/autostart/") + kEntryName;
    }
    return paths;
}

bool systemEntryEnabled()
{
    for (const QString& path : systemEntryPaths()) {
        const EntryState state = readEntry(path);
        // The first entry found decides even when it is disabled: an earlier directory overrides
        // the later ones.
        if (state != EntryState::missing)
            return state == EntryState::enabled;
    }
    return false;
}

QByteArray entryText(const QString& exec, bool hidden)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Cubbyhold\n"
                                  "Icon=com.vantorel.Cubbyhold\n"
                                  "Terminal=false\n");
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    // Hidden is what makes readEntry() report the entry as disabled, so a user entry written this
    // way masks the system-wide one.
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    else
        text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

} // namespace

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + kEntryName;
}

bool isEnabled()
{
    const EntryState own = readEntry(entryPath());
    if (own != EntryState::missing)
        return own == EntryState::enabled;
    return systemEntryEnabled();
}

QString execValue(const QString& program)
{
    // Quoting rule of the Exec key first, then the "%%" of field codes, then the escapes
    // of every string value (so one backslash in the path becomes four in the file).
    QString quoted = QStringLiteral("\"");
    // For example, /opt/a$b becomes "/opt/a\$b" here, quotes included, before escapeValue() treats
    // the backslash.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A path with a percent sign still gets here from the hiding entry, since setEnabled()
        // refuses it only when switching on.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return DesktopEntries::escapeValue(quoted);
}

bool setEnabled(bool enabled, const QString& program, QString* error)
{
    const QString path = entryPath();
    if (enabled) {
        // The desktop-entry rules allow no "%" inside a quoted argument, and desktops
        // refuse such an entry: written, it would read as on and never start anything.
        if (program.contains(QLatin1Char('%'))) {
            if (error)
                *error = QStringLiteral("the program's path \u201C%1\u201D holds a \u201C%\u201D, which desktops refuse "
                                        "in an autostart entry")
                             .arg(program);
            return false;
        }
        // The whole file is replaced, so a Hidden line left by an earlier switch-off goes away
        // with it.
        return SafeFile::writeAtomically(path, entryText(execValue(program), false), error);
    }

    // exists() follows links and is false for a dangling one, so isSymLink() is needed to catch
    // that case. remove() then deletes the link, not its target.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QFile file(path);
        if (!file.remove()) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    // A system-wide entry of the same name starts the program unless ours hides it.
    if (systemEntryEnabled())
        return SafeFile::writeAtomically(path, entryText(execValue(program), true), error);
    return true;
}

} // namespace Autostart
