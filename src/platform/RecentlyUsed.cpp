#include "platform/RecentlyUsed.h"

#include "platform/Files.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace RecentlyUsed {

namespace {

void addStamp(Entry& entry, QStringView text)
{
    if (text.isEmpty())
        return;
    const QDateTime stamp = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (stamp.isValid())
        entry.stamps.append(stamp);
}

// Newest first; equal stamps keep the order of the file.
template<typename T, typename Stamp>
void sortNewestFirst(QList<T>& list, Stamp stampOf)
{
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return stampOf(a) > stampOf(b); });
}

} // namespace

QDateTime Entry::latest() const
{
    QDateTime newest;
    for (const QDateTime& stamp : stamps) {
        if (!newest.isValid() || stamp > newest)
            newest = stamp;
    }
    return newest;
}

QString defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

std::optional<QString> localPath(const QString& uri)
{
    const QUrl url(uri);
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    // Decode the escapes ourselves: the name's bytes must be UTF-8 as they stand.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!raw.startsWith('/') || raw.contains('\0') || !Files::isValidUtf8Path(raw))
        return std::nullopt;
    return Files::standardizedPath(QString::fromUtf8(raw));
}

QList<Entry> parse(const QByteArray& xml)
{
    QList<Entry> entries;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("xbel"))
        return {};
    std::optional<Entry> current;
    bool currentIsFile = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringView name = reader.name();
            if (name == QLatin1String("bookmark")) {
                current = Entry();
                const auto path = localPath(attributes.value(QLatin1String("href")).toString());
                currentIsFile = path.has_value();
                if (path)
                    current->path = *path;
                addStamp(*current, attributes.value(QLatin1String("added")));
                addStamp(*current, attributes.value(QLatin1String("modified")));
                addStamp(*current, attributes.value(QLatin1String("visited")));
            } else if (current && name == QLatin1String("mime-type")) {
                current->isDirectory = attributes.value(QLatin1String("type")) == QLatin1String("inode/directory");
            } else if (current && name == QLatin1String("application")) {
                // Only the stamp and the count; the command line is never looked at.
                addStamp(*current, attributes.value(QLatin1String("modified")));
                bool ok = false;
                const int count = attributes.value(QLatin1String("count")).toInt(&ok);
                if (ok && count > 0)
                    current->count += count;
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("bookmark")) {
            if (current && currentIsFile)
                entries.append(*current);
            current.reset();
        }
    }
    if (reader.hasError())
        return {};
    return entries;
}

QList<Entry> read(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

QStringList recentFolders(const QList<Entry>& entries, int max)
{
    QList<Entry> folders;
    for (const Entry& entry : entries) {
        if (entry.isDirectory)
            folders.append(entry);
    }
    sortNewestFirst(folders, [](const Entry& e) { return e.latest(); });
    QStringList out;
    for (const Entry& entry : std::as_const(folders)) {
        if (out.size() >= max)
            break;
        if (!out.contains(entry.path))
            out.append(entry.path);
    }
    return out;
}

QList<FolderUse> folderUses(const QList<Entry>& entries, const QDateTime& now, int windowDays, int max)
{
    const QDateTime windowStart = now.toLocalTime().date().addDays(-windowDays).startOfDay();
    QHash<QString, qsizetype> indexOf;
    QList<FolderUse> uses;
    for (const Entry& entry : entries) {
        const QString folder = entry.isDirectory ? entry.path : Files::parentPath(entry.path);
        auto found = indexOf.constFind(folder);
        if (found == indexOf.cend()) {
            found = indexOf.insert(folder, uses.size());
            uses.append(FolderUse{folder, {}, 0, std::nullopt});
        }
        FolderUse& use = uses[*found];
        use.useCount += entry.count;
        for (const QDateTime& stamp : entry.stamps) {
            if (stamp < windowStart)
                continue;
            if (!use.lastUsed || stamp > *use.lastUsed)
                use.lastUsed = stamp;
            // One date per day: the latest use of that day.
            const QDate day = stamp.toLocalTime().date();
            bool seen = false;
            for (QDateTime& known : use.days) {
                if (known.toLocalTime().date() == day) {
                    seen = true;
                    if (stamp > known)
                        known = stamp;
                    break;
                }
            }
            if (!seen)
                use.days.append(stamp);
        }
    }
    QList<FolderUse> recent;
    for (FolderUse& use : uses) {
        if (!use.lastUsed)
            continue;
        sortNewestFirst(use.days, [](const QDateTime& d) { return d; });
        recent.append(std::move(use));
    }
    sortNewestFirst(recent, [](const FolderUse& u) { return *u.lastUsed; });
    if (recent.size() > max)
        recent.resize(std::max(0, max));
    return recent;
}

} // namespace RecentlyUsed
