/*
 * Turns an entry's Exec line into an argument list and starts the program with it directly, with
 * no shell in between. launch() finds the entry, reads its keys and passes Exec with a
 * LaunchContext to expandExec(), which fills in the field codes token by token. tokenize() serves
 * both expandExec() and splitExec(). A malformed line is refused as a whole; no part of it is run.
 */
#include "platform/DesktopLaunch.h"

#include "platform/Logging.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace DesktopEntries {

namespace {

// Characters that may appear in an argument only inside double quotes.
bool isReserved(QChar c)
{
    // The space is not listed, because tokenize() handles it as the separator before it asks here.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Characters that must be escaped with a backslash inside double quotes.
bool isEscapedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// The quotes themselves are removed from `text`, so `quoted` is what later tells "%f" in quotes
// from a bare %f.
struct Token {
    QString text;
    bool quoted = false;
};

// Expects a value that unescapeValue() has already treated; the backslashes handled here are the
// second layer, that of the quoting. An empty line gives an empty list, which both callers refuse.
std::optional<QList<Token>> tokenize(const QString& exec)
{
    QList<Token> tokens;
    Token current;
    bool inToken = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\')) {
                if (i + 1 >= exec.size() || !isEscapedInQuotes(exec.at(i + 1)))
                    return std::nullopt;
                current.text.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current.text.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ')) {
            if (inToken) {
                tokens.append(current);
                current = {};
                inToken = false;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quoted argument is a whole argument.
            if (inToken)
                return std::nullopt;
            // Set at the opening quote, so that an empty pair of quotes still yields an argument,
            // an empty one.
            inToken = true;
            inQuotes = true;
            current.quoted = true;
            continue;
        }
        // `quoted` stays set after the closing quote until a space resets the token, so text glued
        // to a quoted argument, as in "a"b, is refused.
        if (current.quoted || isReserved(c))
            return std::nullopt;
        inToken = true;
        current.text.append(c);
    }
    if (inQuotes)
        return std::nullopt;
    if (inToken)
        tokens.append(current);
    return tokens;
}

QString uriOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

bool isDeprecatedCode(QChar c)
{
    return QStringLiteral("dDnNvm").contains(c);
}

} // namespace

// Leaves field codes as they are, which is enough for a caller that wants only the program in
// first place.
std::optional<QStringList> splitExec(const QString& exec)
{
    const auto tokens = tokenize(exec);
    if (!tokens || tokens->isEmpty())
        return std::nullopt;
    QStringList arguments;
    for (const Token& token : *tokens)
        arguments.append(token.text);
    return arguments;
}

std::optional<QStringList> expandExec(const QString& exec, const LaunchContext& context)
{
    const auto tokens = tokenize(exec);
    if (!tokens || tokens->isEmpty())
        return std::nullopt;
    QStringList arguments;
    for (const Token& token : *tokens) {
        const QString& text = token.text;
        if (token.quoted) {
            // Inside quotes only "%%" is allowed: a file name pasted into a quoted argument
            // (sh -c "cd %f") is exactly how a name becomes a command.
            QString literal;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) != QLatin1Char('%')) {
                    literal.append(text.at(i));
                } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
                    literal.append(QLatin1Char('%'));
                    ++i;
                } else {
                    return std::nullopt;
                }
            }
            arguments.append(literal);
            continue;
        }
        // Codes that stand for a list stand alone.
        if (text == QLatin1String("%F") || text == QLatin1String("%U")) {
            // Each path becomes an argument of its own, whatever spaces it holds; with no paths
            // the code adds nothing.
            for (const QString& path : context.paths)
                arguments.append(text == QLatin1String("%F") ? path : uriOf(path));
            continue;
        }
        // Becomes two arguments, the option and the icon. Within a longer argument %i is not
        // accepted and falls to the default case below, as %F and %U do.
        if (text == QLatin1String("%i")) {
            if (!context.icon.isEmpty())
                arguments << QStringLiteral("--icon") << context.icon;
            continue;
        }
        QString expanded;
        // Needed besides the test for empty text: with no path, "--file=%f" expands to "--file=",
        // which is not empty but must still go.
        bool dropped = false;
        // Only the entry's own text is scanned, so a "%" inside an inserted path or name is never
        // taken for a code.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('%')) {
                expanded.append(c);
                continue;
            }
            if (i + 1 >= text.size())
                return std::nullopt;
            const QChar code = text.at(++i);
            switch (code.unicode()) {
            case '%': expanded.append(QLatin1Char('%')); break;
            case 'f':
                if (context.paths.isEmpty())
                    dropped = true;
                else
                    expanded.append(context.paths.first());
                break;
            case 'u':
                if (context.paths.isEmpty())
                    dropped = true;
                else
                    expanded.append(uriOf(context.paths.first()));
                break;
            case 'c': expanded.append(context.name); break;
            case 'k': expanded.append(context.entryPath); break;
            default:
                // Deprecated codes expand to nothing; an unknown one makes the whole line invalid.
                if (!isDeprecatedCode(code))
                    return std::nullopt;
                break;
            }
        }
        // A code that expands to nothing takes its argument with it.
        if (dropped || (expanded.isEmpty() && !text.isEmpty()))
            continue;
        arguments.append(expanded);
    }
    // The first argument is the program to start, so it cannot be missing or empty.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    return arguments;
}

bool launch(const QString& id, const QString& path)
{
    const std::optional<Entry> entry = find(id);
    if (!entry)
        return false;
    const QHash<QString, QString> keys = readMainGroup(entry->path);
    const QString exec = keys.value(QStringLiteral("Exec"));
    LaunchContext context;
    // A terminal opens in the folder; handed as an argument it would be run as a command.
    if (!isTerminal(keys))
        context.paths = { path };
    context.icon = keys.value(QStringLiteral("Icon"));
    context.name = entry->name;
    context.entryPath = entry->path;
    const auto arguments = expandExec(exec, context);
    if (!arguments) {
        qCWarning(lcApp) << "Cannot start" << id << ": its Exec line is not valid";
        return false;
    }
    const QFileInfo info(path);
    // A folder is itself the working directory, a file gives the folder it lies in. For a terminal
    // this is the only way the path reaches it.
    const QString workingDirectory = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QStringList rest = *arguments;
    const QString program = rest.takeFirst();
    // Tells only whether the process could be started; it then runs on its own, and its exit is
    // not watched.
    if (!QProcess::startDetached(program, rest, workingDirectory)) {
        qCWarning(lcApp) << "Cannot start" << id << "(" << program << ")";
        return false;
    }
    return true;
}

} // namespace DesktopEntries
