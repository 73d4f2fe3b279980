/*
 * Searches file names by running plocate as a child process and splitting its output into paths.
 * find() blocks the calling thread until the program ends or its time is up, taking its arguments
 * from arguments(), which adds the database set and escapes the text. The settings are shared by
 * all callers, the path behind a mutex and the timeout as an atomic. An empty optional means the
 * search gave no answer, an empty list that plocate ended with 1.
 */
#include "platform/NameIndex.h"

#include "platform/Files.h"

#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>

namespace NameIndex {

namespace {

QMutex settingsMutex;
QString databasePath;
std::atomic<int> timeoutMs { 5000 };

} // namespace

void setDatabase(const QString& path)
{
    QMutexLocker lock(&settingsMutex);
    databasePath = path;
}

QString database()
{
    QMutexLocker lock(&settingsMutex);
    return databasePath;
}

void setTimeout(int milliseconds)
{
    timeoutMs = milliseconds;
}

QString escapedPattern(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('[') || ch == QLatin1Char(']')
            || ch == QLatin1Char('\\'))
            out.append(QLatin1Char('\\'));
        // Follows the backslash when one was added: a*b becomes a\*b, and a lone backslash becomes
        // two.
        out.append(ch);
    }
    return out;
}

QStringList arguments(const QString& text, int limit)
{
    QStringList args = { QStringLiteral("--ignore-case"), QStringLiteral("--basename"), QStringLiteral("--null"),
        QStringLiteral("--limit"), QString::number(limit) };
    const QString db = database();
    if (!db.isEmpty())
        args << QStringLiteral("--database") << db;
    args << QStringLiteral("--") << escapedPattern(text);
    return args;
}

std::optional<QStringList> find(const QString& text, int limit)
{
    // A NUL would cut the argument short and search for something else.
    if (text.isEmpty() || text.contains(QChar(0)) || limit <= 0)
        return std::nullopt;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("plocate"));
    if (program.isEmpty())
        return std::nullopt;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments(text, limit));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // Each wait has the full timeout to itself, so with 5000 ms a call can last nearly ten
    // seconds, and up to one more for the killed process to end.
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // The exit code below means something only after a normal exit, not after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    // plocate answers 1 both for "nothing found" and for errors such as a missing database.
    if (process.exitCode() == 1)
        return QStringList();
    if (process.exitCode() != 0)
        return std::nullopt;

    QStringList paths;
    const QByteArray output = process.readAllStandardOutput();
    for (const QByteArray& raw : output.split('\0')) {
        // The NUL after the last path leaves an empty piece at the end of the split. Paths skipped
        // here have already counted towards plocate's own limit, so fewer than `limit` may come
        // back though more match.
        if (raw.isEmpty() || !raw.startsWith('/') || !Files::isValidUtf8Path(raw))
            continue;
        paths.append(QString::fromUtf8(raw));
        if (paths.size() >= limit)
            break;
    }
    return paths;
}

} // namespace NameIndex
