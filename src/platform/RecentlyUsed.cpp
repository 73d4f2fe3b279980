/*
 * Turns the desktop's bookmark XML into entries and ranks folders from them. read() loads the file
 * under a size cap and hands it to parse(), which gathers a path, stamps and a count for each
 * bookmark. recentFolders() and folderUses() then work on that list alone and never go back to the
 * file. Stamps are held in UTC; local time matters only for the window and the grouping by day in
 * folderUses().
 */
#include "platform/RecentlyUsed.h"

#include "platform/Files.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace RecentlyUsed {

namespace {

// Counts come from other programs' files: a sum stops at the largest int instead of
// wrapping to a negative number.
int saturatingSum(int a, int b)
{
    int sum = 0;
    // A sum overflows only when both numbers have the same sign, so the sign of b alone tells
    // which end was passed.
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

// Reads "2024-05-01T10:00:00.123456Z", the form the desktop writes, without the cost of
// the general parser; other forms go through it.
std::optional<qint64> quickStamp(QStringView text)
{
    // Gives -1 for anything but digits, which no real field can be. Callers ask for four digits at
    // most, so the int cannot overflow.
    auto number = [&](qsizetype at, qsizetype length) -> int {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    // The length test must come first, as it covers the fixed indexes up to 19. The shortest form
    // accepted, "2024-05-01T10:00:00Z", has exactly 20 characters.
    if (text.size() < 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text.back() != u'Z')
        return std::nullopt;
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // The fraction is cut or padded to three digits: ".123456" gives 123, its other digits being
    // checked but dropped, while ".5" gives 5 and is multiplied by ten twice to 500.
    int millis = 0;
    qsizetype end = 19;
    if (text[19] == u'.') {
        end = text.size() - 1;
        if (end <= 20)
            return std::nullopt;
        for (qsizetype i = 20; i < end; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            if (i < 23)
                millis = millis * 10 + (c - u'0');
        }
        for (qsizetype i = std::min<qsizetype>(end, 23); i < 23; ++i)
            millis *= 10;
    }
    // Without a fraction end is still 19, so the closing Z must stand right there; anything
    // between the seconds and the Z is left to the general parser.
    if (end != text.size() - 1)
        return std::nullopt;
    // Counting whole days from 1970 avoids building a QDateTime. The qint64 day count keeps the
    // products in 64 bits: 1970-01-02T00:00:00Z is one day, or 86,400,000 ms.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return ((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + millis;
}

void addStamp(Entry& entry, QStringView text)
{
    if (text.isEmpty())
        return;
    if (const auto ms = quickStamp(text)) {
        entry.stamps.append(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC));
        return;
    }
    // Text that this parser cannot read either is skipped silently, so an entry may end up with
    // fewer stamps than attributes, or none.
    const QDateTime stamp = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (stamp.isValid())
        entry.stamps.append(stamp.toUTC());
}

// The local calendar day of an instant. Converting to local time is slow (the C library
// looks at the zone file each time), so the offset is looked up once per hour of time.
class LocalDays {
public:
    qint64 dayOf(qint64 ms)
    {
        const qint64 hour = floorDiv(ms, 3'600'000);
        auto found = m_offsets.constFind(hour);
        if (found == m_offsets.cend())
            found = m_offsets.insert(
                hour, QDateTime::fromMSecsSinceEpoch(hour * 3'600'000, Qt::UTC).toLocalTime().offsetFromUtc());
        // The offset is added before dividing, so the result is a day number in local time: 23:00
        // UTC on 1970-01-01 at +2 hours is 90,000,000 ms, which falls in day 1, not day 0.
        return floorDiv(ms + qint64(*found) * 1000, 86'400'000);
    }

private:
    // Rounds down for negative a too, where plain division rounds towards zero: -1 ms belongs to
    // day -1, not day 0. b must be positive.
    static qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    QHash<qint64, int> m_offsets;
};

// Newest first; equal stamps keep the order of the file.
template <typename T, typename Stamp> void sortNewestFirst(QList<T>& list, Stamp stampOf)
{
    // The comparison must stay strict: with >= equal stamps would each come before the other,
    // which the sort does not allow.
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel");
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
            // This is the name without its namespace prefix, and nesting depth is not looked at,
            // so elements deep inside a bookmark are matched as well.
            const QStringView name = reader.name();
            if (name == QLatin1String("bookmark")) {
                current = Entry();
                const auto path = Files::localPath(QUrl(attributes.value(QLatin1String("href")).toString()));
                // A bookmark that is no local file is still read through to its end tag, where
                // this flag keeps it out of the list.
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
                // A count that is absent, not a number, zero or negative adds nothing.
                if (ok && count > 0)
                    current->count = saturatingSum(current->count, count);
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("bookmark")) {
            // The entry is added at the end tag, once its nested elements have filled in the type,
            // stamps and count. The reset makes such elements outside a bookmark be ignored.
            if (current && currentIsFile)
                entries.append(*current);
            current.reset();
        }
    }
    // A file cut off halfway yields nothing, not the bookmarks collected before the error.
    if (reader.hasError())
        return {};
    return entries;
}

QList<Entry> read(const QString& file)
{
    // Desktops keep this list to a few hundred entries; a file far larger is not read.
    const auto bytes = RegularFile::read(file, 64 * 1024 * 1024);
    return bytes ? parse(*bytes) : QList<Entry> {};
}

QStringList recentFolders(const QList<Entry>& entries, int max)
{
    struct Folder {
        const Entry* entry;
        QDateTime latest;
    };
    QList<Folder> folders;
    for (const Entry& entry : entries) {
        if (entry.isDirectory)
            folders.append(Folder { &entry, entry.latest() });
    }
    // Sorting before removing duplicates means the first time a path turns up is its newest, so
    // the later ones can be skipped.
    sortNewestFirst(folders, [](const Folder& f) { return f.latest; });
    QStringList out;
    for (const Folder& folder : std::as_const(folders)) {
        if (out.size() >= max)
            break;
        if (!out.contains(folder.entry->path))
            out.append(folder.entry->path);
    }
    return out;
}

QList<FolderUse> folderUses(const QList<Entry>& entries, const QDateTime& now, int windowDays, int max)
{
    // The window opens at local midnight: with windowDays 7 on 10 March it starts at 00:00 on 3
    // March, so today and seven earlier days count. Stamps later than now are not cut off.
    const qint64 windowStart = now.toLocalTime().date().addDays(-windowDays).startOfDay().toMSecsSinceEpoch();
    struct Use {
        QString path;
        QList<QPair<qint64, qint64>> days; // (local day, latest instant of that day)
        int useCount = 0;
        qint64 lastUsed = 0;
    };
    LocalDays localDays;
    // Holds positions, not pointers, because uses may move its elements when it grows.
    QHash<QString, qsizetype> indexOf;
    QList<Use> uses;
    for (const Entry& entry : entries) {
        const QString folder = entry.isDirectory ? entry.path : Files::parentPath(entry.path);
        auto found = indexOf.constFind(folder);
        if (found == indexOf.cend()) {
            found = indexOf.insert(folder, uses.size());
            uses.append(Use { folder, {}, 0, 0 });
        }
        Use& use = uses[*found];
        // The whole count is added, even when some or all of the entry's stamps lie before the
        // window.
        use.useCount = saturatingSum(use.useCount, entry.count);
        for (const QDateTime& stamp : entry.stamps) {
            const qint64 ms = stamp.toMSecsSinceEpoch();
            if (ms < windowStart)
                continue;
            // The first stamp kept replaces the initial 0 outright, since 0 is itself an instant
            // and would win over any stamp before 1970.
            use.lastUsed = use.days.isEmpty() ? ms : std::max(use.lastUsed, ms);
            // One date per day: the latest use of that day.
            const qint64 day = localDays.dayOf(ms);
            auto known = std::find_if(use.days.begin(), use.days.end(), [&](const auto& d) { return d.first == day; });
            if (known == use.days.end())
                use.days.append({ day, ms });
            else
                known->second = std::max(known->second, ms);
        }
    }
    // These pointers stay valid because uses no longer grows from here on.
    QList<const Use*> recent;
    for (const Use& use : std::as_const(uses)) {
        if (!use.days.isEmpty())
            recent.append(&use);
    }
    sortNewestFirst(recent, [](const Use* u) { return u->lastUsed; });
    QList<FolderUse> out;
    for (const Use* use : std::as_const(recent)) {
        if (out.size() >= max)
            break;
        FolderUse folderUse { use->path, {}, use->useCount, QDateTime::fromMSecsSinceEpoch(use->lastUsed, Qt::UTC) };
        QList<qint64> days;
        for (const auto& d : use->days)
            days.append(d.second);
        // Days were collected in the order of the stamps, so they are sorted here; the first one
        // then equals lastUsed.
        std::sort(days.begin(), days.end(), std::greater<>());
        for (qint64 ms : days)
            folderUse.days.append(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        out.append(folderUse);
    }
    return out;
}

} // namespace RecentlyUsed
