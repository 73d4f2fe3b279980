/*
 * Computes display figures from a folder's record and carries the record to and from JSON. The
 * kind strip and the count of new arrivals are worked out from the stored counts and dates without
 * changing the record. Writing leaves absent optional values out, and reading takes a missing or
 * null key for them as absent. The order of the arrival dates is kept both ways, because counting
 * new arrivals depends on it.
 */
#include "insights/FolderInsight.h"

#include "platform/Json.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <algorithm>

namespace {

constexpr double smallestPartShare = 0.06;
// Kinds with a part of their own; the closing Other part comes on top, so a strip has at most five
// parts.
constexpr qsizetype mostKindParts = 4;

} // namespace

QList<GlyphContents::StripPart> FolderInsight::stripParts() const
{
    struct Entry {
        ContentKind kind;
        qint64 count;
        QString raw;
    };
    QList<Entry> entries;
    // The counts may come from the insights file: summed as doubles they never wrap, and
    // a negative one counts nothing.
    double total = 0;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        if (it.key() == ContentKind::Folders || it.value() <= 0)
            continue;
        entries.append(Entry { it.key(), it.value(), ContentKinds::toString(it.key()) });
        total += double(it.value());
    }
    QList<GlyphContents::StripPart> parts;
    // Stops before the shares are divided by zero, as for a folder that holds nothing but plain
    // folders.
    if (total <= 0)
        return parts;
    // Equal counts are ordered by the kind's text name, so the result does not depend on the order
    // of the enum.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.raw < b.raw;
    });
    double folded = 0;
    // Counts of 50, 30, 10, 5 and 5 give parts of 0.5, 0.3 and 0.1; both shares of 0.05 are below
    // the limit and join in a last part of 0.1. Other is folded in even when it is the largest,
    // which keeps it at the end.
    for (const Entry& entry : std::as_const(entries)) {
        const double share = double(entry.count) / total;
        if (entry.kind == ContentKind::Other || share < smallestPartShare || parts.size() >= mostKindParts)
            folded += share;
        else
            parts.append(GlyphContents::StripPart { entry.kind, share });
    }
    if (folded > 0)
        parts.append(GlyphContents::StripPart { ContentKind::Other, folded });
    return parts;
}

qint64 FolderInsight::arrivalCount(double since, double now) const
{
    // With now at 2000000 the window opens at 790400; a since of 500000 leaves that bound, a since
    // of 1000000 replaces it.
    const double bound = std::max(now - newWindow, since);
    qint64 count = 0;
    for (double arrival : arrivals) {
        // The dates are newest first, so the first one at or before the bound ends the count.
        if (!(arrival > bound))
            break;
        ++count;
    }
    return count;
}

QJsonObject FolderInsight::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("itemCount"), itemCount);
    QJsonObject kindCounts;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        kindCounts.insert(ContentKinds::toString(it.key()), it.value());
    o.insert(QLatin1String("kinds"), kindCounts);
    QJsonArray arrivalDates;
    for (double date : arrivals)
        arrivalDates.append(date);
    o.insert(QLatin1String("arrivals"), arrivalDates);
    o.insert(QLatin1String("recentFiles"), QJsonArray::fromStringList(recentFiles));
    // An empty list is still written, so it stays distinct from an absent one.
    if (recentFolders)
        o.insert(QLatin1String("recentFolders"), QJsonArray::fromStringList(*recentFolders));
    if (suggestedCover)
        o.insert(QLatin1String("suggestedCover"), *suggestedCover);
    if (folderModified)
        o.insert(QLatin1String("folderModified"), *folderModified);
    if (version)
        o.insert(QLatin1String("version"), *version);
    return o;
}

namespace {

constexpr const char* record = "insight";

QStringList stringList(const QJsonArray& array)
{
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& v : array)
        list.append(Json::stringFromValue(v, record));
    return list;
}

} // namespace

FolderInsight FolderInsight::fromJson(const QJsonObject& o)
{
    FolderInsight insight;
    insight.itemCount = Json::requireInt64(o, QLatin1String("itemCount"), record);

    const auto kindsValue = o.constFind(QLatin1String("kinds"));
    if (kindsValue == o.constEnd() || kindsValue->isNull())
        throw Json::Error(QStringLiteral("The insight key \"kinds\" is missing."));
    const QJsonObject kindCounts = Json::requireObject(*kindsValue, "kinds list");
    for (auto it = kindCounts.constBegin(); it != kindCounts.constEnd(); ++it) {
        const auto kind = ContentKinds::fromString(it.key());
        // One unknown name rejects the whole record instead of dropping its count.
        if (!kind)
            throw Json::Error(QStringLiteral("\"%1\" is not a kind of content.").arg(it.key()));
        // The temporary Latin-1 bytes live until the end of this statement, so the view of them is
        // valid during the call.
        insight.kinds.insert(*kind, Json::requireInt64(kindCounts, QLatin1String(it.key().toLatin1()), record));
    }

    for (const QJsonValue& v : Json::requireArray(o, QLatin1String("arrivals"), record)) {
        if (!v.isDouble())
            throw Json::Error(QStringLiteral("An arrival date of an insight is not a number."));
        insight.arrivals.append(v.toDouble());
    }
    insight.recentFiles = stringList(Json::requireArray(o, QLatin1String("recentFiles"), record));

    const auto folders = o.constFind(QLatin1String("recentFolders"));
    if (folders != o.constEnd() && !folders->isNull()) {
        if (!folders->isArray())
            throw Json::Error(QStringLiteral("The insight key \"recentFolders\" is not an array."));
        insight.recentFolders = stringList(folders->toArray());
    }
    insight.suggestedCover = Json::optionalString(o, QLatin1String("suggestedCover"), record);
    const auto modified = o.constFind(QLatin1String("folderModified"));
    if (modified != o.constEnd() && !modified->isNull())
        insight.folderModified = Json::requireDouble(o, QLatin1String("folderModified"), record);
    insight.version = Json::optionalInt64(o, QLatin1String("version"), record);
    return insight;
}

// Covers the same fields as the defaulted equality, so equal records hash alike; the map is walked
// in key order, which gives equal maps the same sequence.
size_t qHash(const FolderInsight& insight, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, insight.itemCount);
    for (auto it = insight.kinds.cbegin(); it != insight.kinds.cend(); ++it) {
        seed = combine(seed, int(it.key()));
        seed = combine(seed, it.value());
    }
    for (double date : insight.arrivals)
        seed = combine(seed, date);
    seed = combine(seed, insight.recentFiles);
    seed = combine(seed, insight.recentFolders.has_value());
    if (insight.recentFolders)
        seed = combine(seed, *insight.recentFolders);
    seed = combine(seed, insight.suggestedCover.value_or(QString()));
    seed = combine(seed, insight.suggestedCover.has_value());
    // An absent date hashes like 0 and an absent version like -1; such records may share a hash,
    // and equality still tells them apart.
    seed = combine(seed, insight.folderModified.value_or(0.0));
    seed = combine(seed, insight.version.value_or(-1));
    return seed;
}
