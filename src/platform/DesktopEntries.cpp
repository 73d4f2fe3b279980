/*
 * Looks up desktop entries in an ordered list of application folders and picks a default terminal
 * from them. find() goes from an ID to the first file that holds it and judges that file by the
 * keys readMainGroup() parsed; idForFile() goes the other way. The terminal search combines both:
 * it lists files, turns them into IDs and asks find() which of them count. Nothing is cached here,
 * so each call reads the environment and the disk again.
 */
#include "platform/DesktopEntries.h"

#include "platform/DesktopLaunch.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

namespace DesktopEntries {

namespace {

// The order is the precedence: the user's own folder comes first and hides the system's. A
// relative data home falls back to the default, while relative items of the search list are
// dropped. With neither variable set the result is ~/.local/share/applications,
// /usr/local/share/applications and /usr/share/applications.
QStringList applicationDirectories()
{
    QStringList directories;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    directories << dataHome + QStringLiteral("/applications");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir))
            directories << dir + QStringLiteral("/applications");
    }
    return directories;
}

// "a-b-c.desktop" may live at a/b-c.desktop or a/b/c.desktop (the ID joins the folders
// below applications/ with "-").
QStringList candidatePaths(const QString& directory, const QString& id)
{
    QStringList paths { directory + QLatin1Char('/') + id };
    // A dash at index 0 ends the loop at once, so such an ID gets only the flat path.
    for (int i = id.indexOf(QLatin1Char('-')); i > 0; i = id.indexOf(QLatin1Char('-'), i + 1)) {
        QString relative = id;
        relative[i] = QLatin1Char('/');
        paths << directory + QLatin1Char('/') + relative;
        // Stops at nine paths, the flat one included, so that an ID full of dashes costs a bounded
        // number of file checks.
        if (paths.size() > 8)
            break;
    }
    return paths;
}

// For "fr_FR" this tries Name[fr_FR], then Name[fr], then plain Name. An empty translation counts
// as missing.
QString localizedName(const QHash<QString, QString>& keys)
{
    const QString locale = QLocale().name(); // "fr_FR"
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString& tag : { locale, language }) {
        const QString value = keys.value(QStringLiteral("Name[%1]").arg(tag));
        if (!value.isEmpty())
            return value;
    }
    return keys.value(QStringLiteral("Name"));
}

bool isTrue(const QString& value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<Entry> find(const QString& id)
{
    // The ID becomes part of a path below, so a slash is refused: it could lead out of the
    // application folders.
    if (id.isEmpty() || !id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/'))
        || id.startsWith(QLatin1Char('.')))
        return std::nullopt;
    for (const QString& directory : applicationDirectories()) {
        for (const QString& path : candidatePaths(directory, id)) {
            if (!QFileInfo(path).isFile())
                continue;
            // The first file found for an ID hides the others, even when it hides itself.
            const auto keys = readMainGroup(path);
            // A file that cannot be read yields no keys, so its Type does not match either and the
            // ID counts as not installed, without a look at later folders.
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") || isTrue(keys.value("Hidden")))
                return std::nullopt;
            // An absolute TryExec is checked as it stands, a bare name is searched on the PATH. An
            // entry without the key passes.
            const QString tryExec = keys.value(QStringLiteral("TryExec"));
            if (!tryExec.isEmpty()) {
                const QString program
                    = QDir::isAbsolutePath(tryExec) ? tryExec : QStandardPaths::findExecutable(tryExec);
                if (program.isEmpty() || !QFileInfo(program).isExecutable())
                    return std::nullopt;
            }
            return Entry { id, path, localizedName(keys) };
        }
    }
    return std::nullopt;
}

// Works on the text of the path and follows no links, so a link inside an application folder gets
// the ID of its own place, not of its target.
std::optional<QString> idForFile(const QString& path)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!file.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    for (const QString& directory : applicationDirectories()) {
        // The closing slash keeps a sibling such as "/usr/share/applications-old" from matching;
        // cleaning both sides evens out doubled slashes.
        const QString prefix = QDir::cleanPath(directory) + QLatin1Char('/');
        if (file.startsWith(prefix)) {
            QString id = file.mid(prefix.size());
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            return id;
        }
    }
    return std::nullopt;
}

// The list is split so that only a whole category matches, not a longer name that contains it.
bool isTerminal(const QHash<QString, QString>& keys)
{
    return keys.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QLatin1String("TerminalEmulator"));
}

namespace {

// The program an entry's Exec line starts, found on the PATH, with its links followed.
QString entryProgram(const QHash<QString, QString>& keys)
{
    const std::optional<QStringList> arguments = splitExec(keys.value(QStringLiteral("Exec")));
    if (!arguments || arguments->isEmpty())
        return {};
    const QString& first = arguments->first();
    const QString program = QDir::isAbsolutePath(first) ? first : QStandardPaths::findExecutable(first);
    // canonicalFilePath() is empty for a file that does not exist, so an empty result covers each
    // way this can fail.
    return program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
}

// Debian's alternatives point x-terminal-emulator at "gnome-terminal.wrapper" and the like.
QString withoutWrapper(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".wrapper")) ? fileName.chopped(8) : fileName;
}

// Every installed terminal's ID, in the order of the application folders, by ID within each.
QStringList installedTerminals()
{
    QStringList ids;
    for (const QString& directory : applicationDirectories()) {
        QStringList files;
        QDirIterator it(directory, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order; sorting makes the choice of the first terminal
        // repeatable.
        std::sort(files.begin(), files.end());
        for (const QString& file : std::as_const(files)) {
            const std::optional<QString> id = idForFile(file);
            if (!id || ids.contains(*id))
                continue;
            // An ID found earlier hides this file; find() says which file counts.
            const std::optional<Entry> entry = find(*id);
            if (entry && entry->path == file && isTerminal(readMainGroup(file)))
                ids << *id;
        }
    }
    return ids;
}

// The terminal that x-terminal-emulator starts, when an entry names it.
std::optional<QString> desktopTerminal(const QStringList& terminals)
{
    const QString link = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (link.isEmpty())
        return std::nullopt;
    const QString target = QFileInfo(link).canonicalFilePath();
    // The name is compared as well as the path, because a wrapper is a different file from the
    // program it starts: a link to /usr/bin/gnome-terminal.wrapper gives "gnome-terminal", which
    // matches an entry that runs /usr/bin/gnome-terminal.
    const QString targetName = withoutWrapper(QFileInfo(target).fileName());
    for (const QString& id : terminals) {
        const std::optional<Entry> entry = find(id);
        const QString program = entry ? entryProgram(readMainGroup(entry->path)) : QString();
        if (!program.isEmpty() && (program == target || QFileInfo(program).fileName() == targetName))
            return id;
    }
    return std::nullopt;
}

} // namespace

QString defaultTerminalID()
{
    QString fromEnvironment = qEnvironmentVariable("TERMINAL").trimmed();
    if (!fromEnvironment.isEmpty()) {
        // The variable may hold a path, a program name or an ID: "/usr/bin/xterm" becomes
        // "xterm.desktop". When no such entry is installed, the search goes on below.
        fromEnvironment = fromEnvironment.section(QLatin1Char('/'), -1);
        if (!fromEnvironment.endsWith(QLatin1String(".desktop")))
            fromEnvironment += QLatin1String(".desktop");
        if (find(fromEnvironment))
            return fromEnvironment;
    }
    const QStringList terminals = installedTerminals();
    if (const std::optional<QString> chosen = desktopTerminal(terminals))
        return *chosen;
    for (const QString id : { QStringLiteral("org.gnome.Terminal.desktop"), QStringLiteral("org.gnome.Console.desktop"),
             QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("xfce4-terminal.desktop"),
             QStringLiteral("debian-xterm.desktop"), QStringLiteral("xterm.desktop") }) {
        if (find(id))
            return id;
    }
    if (!terminals.isEmpty())
        return terminals.first();
    // Callers always get an ID, but this last one has failed find() above, so it may not start.
    return QStringLiteral("org.gnome.Terminal.desktop");
}

// Reads each pair once from left to right, so an escaped backslash followed by "s" gives a
// backslash and an "s", not a space. A lone backslash at the end and unknown pairs are kept
// unchanged.
QString unescapeValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result += QLatin1Char(' '); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'r': result += QLatin1Char('\r'); break;
        case '\\': result += QLatin1Char('\\'); break;
        default: result += QLatin1Char('\\'); result += next;
        }
    }
    return result;
}

// The inverse of unescapeValue(): a value escaped here, trimmed by a reader and unescaped comes
// back the same.
QString escapeValue(const QString& value)
{
    // Readers drop the blanks around a value, so spaces at either end are written as "\s".
    qsizetype leading = 0;
    while (leading < value.size() && value.at(leading) == QLatin1Char(' '))
        ++leading;
    qsizetype trailing = value.size();
    // Stopping at `leading` matters for a value made of spaces only: each of them then counts as
    // leading and is escaped. For " a b " only the first and last spaces are written as "\s"; the
    // inner one stays.
    while (trailing > leading && value.at(trailing - 1) == QLatin1Char(' '))
        --trailing;
    QString result;
    result.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char(' ') && (i < leading || i >= trailing)) {
            result += QLatin1String("\\s");
            continue;
        }
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\t': result += QLatin1String("\\t"); break;
        case '\r': result += QLatin1String("\\r"); break;
        default: result += c;
        }
    }
    return result;
}

QHash<QString, QString> readMainGroup(const QString& path)
{
    QHash<QString, QString> keys;
    auto bytes = RegularFile::read(path, 1024 * 1024);
    if (!bytes)
        return keys;
    // The stream reads from `bytes` without owning it, so `bytes` must outlive the stream.
    QTextStream stream(&*bytes, QIODevice::ReadOnly);
    bool inMain = false;
    bool seenGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Later groups, such as those for actions, have Name and Exec keys of their own, which
            // must not mix with the main ones.
            if (inMain)
                break;
            if (seenGroup)
                continue;
            seenGroup = true;
            inMain = line == QLatin1String("[Desktop Entry]");
            // The main group has to be the first group; a file that opens with another one yields
            // no keys.
            if (!inMain)
                return keys;
            continue;
        }
        if (!inMain)
            continue;
        // Only the first "=" separates, so "Exec=env A=b" gives the value "env A=b". Lines without
        // a key are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins. Blanks are trimmed before unescaping, so a space
        // written as "\s" at either end survives.
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

} // namespace DesktopEntries
