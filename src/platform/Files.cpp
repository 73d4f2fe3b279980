/*
 * Cleans, splits and compares paths mostly as text, and asks the file system only where text
 * cannot give the answer. A file URL takes the longest way: localPath checks its form, decodes its
 * bytes, checks them as UTF-8 and passes the text to physicalPath, which resolves the part with
 * dots or hands a path without dots to standardizedPath. Relative paths depend on the current
 * directory of the process at the time of the call.
 */
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringConverter>

#include <climits>
#include <cstdlib>

namespace Files {

QString standardizedPath(const QString& path)
{
    // An empty path stays empty instead of becoming the current directory.
    if (path.isEmpty())
        return QString();
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    QString cleaned = QDir::cleanPath(absolute);
    // cleanPath keeps a leading "//" on some platforms; a file path never needs it.
    while (cleaned.startsWith(QLatin1String("//")))
        cleaned.remove(0, 1);
    // There is nothing above the root: "/../x" is "/x".
    while (cleaned == QLatin1String("/..") || cleaned.startsWith(QLatin1String("/../")))
        cleaned.remove(0, 3);
    // The loop above leaves nothing of a bare "/..", which stands for the root.
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("/");
    if (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    return cleaned;
}

std::optional<QString> physicalPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // For "/a/link/../b" the parts are a, link, .., b and settled becomes 3. With link pointing to
    // /x/y, "/a/link/.." resolves to "/x" and the result is "/x/b".
    qsizetype settled = 0; // the parts the file system must settle: up to the last dot
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i) == QLatin1String(".") || parts.at(i) == QLatin1String(".."))
            settled = i + 1;
    }
    if (settled == 0)
        return standardizedPath(absolute);
    const QString head = QLatin1Char('/') + parts.mid(0, settled).join(QLatin1Char('/'));
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(head).constData(), resolved))
        return QLatin1Char('/') + parts.join(QLatin1Char('/'));
    const QByteArray bytes(resolved);
    QString result = QFile::decodeName(bytes);
    // Decoding replaces bytes it cannot read, so the name then encodes to different bytes and
    // would no longer lead to the resolved file.
    if (QFile::encodeName(result) != bytes)
        return std::nullopt;
    for (qsizetype i = settled; i < parts.size(); ++i) {
        // The resolved part may be "/" itself, which already ends with the slash.
        if (!result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += parts.at(i);
    }
    return result;
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return QString();
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString parentPath(const QString& path)
{
    // The cut is made at the last slash, so a path that is not standardized goes wrong: "/a/b/"
    // would give "/a/b".
    if (path.isEmpty() || path == QLatin1String("/"))
        return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString displayName(const QString& path)
{
    const QString name = lastPathComponent(path);
    // The name is empty for the root and also for an empty path, so both are shown this way.
    if (name.isEmpty())
        return QCoreApplication::translate("Files", "Computer");
    return name;
}

bool hasPackageExtension(const QString& name)
{
    static const QStringList extensions = {
        QStringLiteral("app"),          QStringLiteral("bundle"),      QStringLiteral("framework"),
        QStringLiteral("plugin"),       QStringLiteral("kext"),        QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),  QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"), QStringLiteral("fcpbundle"),   QStringLiteral("logicx"),
        QStringLiteral("band"),         QStringLiteral("lrlibrary"),   QStringLiteral("rtfd"),
        QStringLiteral("pages"),        QStringLiteral("numbers"),     QStringLiteral("key"),
        QStringLiteral("playground"),   QStringLiteral("sparsebundle"),
    };
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Refuses names without a dot, names that are only an extension (".app") and names that end in
    // a dot.
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    const QString ext = name.mid(dot + 1);
    for (const QString& candidate : extensions) {
        if (ext.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isPackage(const QString& path)
{
    // The name is tested first, so the file system is asked only about names that carry a package
    // extension.
    return hasPackageExtension(lastPathComponent(path)) && QFileInfo(path).isDir();
}

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool isSameOrInside(const QString& path, const QString& ancestor)
{
    if (path == ancestor)
        return true;
    // The root already ends in the separator, so the test below would look one character too far.
    if (ancestor == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash check keeps "/home/ab" out of "/home/a": the text matches, but the character at
    // index 7 is "b".
    return path.size() > ancestor.size() && path.startsWith(ancestor) && path.at(ancestor.size()) == QLatin1Char('/');
}

bool isValidUtf8Path(const QByteArray& encoded)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a string, so hasError() means nothing
    // without this variable. Stateless makes a sequence cut off at the end count as an error.
    const QString text = decoder.decode(encoded);
    return !decoder.hasError();
}

bool isLocalFileUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file") || url.path().isEmpty())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> localPath(const QUrl& url)
{
    if (!isLocalFileUrl(url))
        return std::nullopt;
    // The name's bytes as the file system has them, the escapes decoded here: text decoded
    // by QUrl would have put U+FFFD in place of bytes that are not UTF-8.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // These checks need the decoded bytes, since an escape can hide a NUL, which would end the
    // path early in a system call. "file:report.txt" passes isLocalFileUrl but is refused here,
    // having no leading slash.
    if (!raw.startsWith('/') || raw.contains('\0') || !isValidUtf8Path(raw))
        return std::nullopt;
    // "link/../report.txt" is a file beside the link's target, not beside the link.
    return physicalPath(QString::fromUtf8(raw));
}

} // namespace Files
