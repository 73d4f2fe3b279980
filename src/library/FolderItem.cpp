/*
 * Converts a folder record to its library JSON and back, and derives from it the name shown, a
 * visit score and a hash. write() leaves out optional fields that are unset, and fromJson() reads
 * absent ones as unset again. Equality picks up a new field by itself, but write(), fromJson() and
 * qHash() list theirs by hand and have to be extended together.
 */
#include "library/FolderItem.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "platform/Volumes.h"

#include <QHash>
#include <QJsonArray>

namespace CoverChoices {

QString toString(CoverChoice choice)
{
    // Anything but Custom is written as "hidden", so a further enumerator needs its own branch
    // here and in fromString().
    return choice == CoverChoice::Custom ? QStringLiteral("custom") : QStringLiteral("hidden");
}

std::optional<CoverChoice> fromString(const QString& raw)
{
    if (raw == QLatin1String("custom"))
        return CoverChoice::Custom;
    if (raw == QLatin1String("hidden"))
        return CoverChoice::Hidden;
    return std::nullopt;
}

} // namespace CoverChoices

FolderItem FolderItem::make(const QString& path, const QDateTime& now)
{
    FolderItem item;
    item.id = QUuid::createUuid();
    item.path = path;
    item.addedAt = now.toUTC();
    return item;
}

QString FolderItem::displayName() const
{
    // An empty alias counts as none here, though write() still stores it.
    if (alias && !alias->isEmpty())
        return *alias;
    // Names of folders on external volumes are taken from the path, without touching
    // a disk that may be absent.
    if (Volumes::isOnVolume(path))
        return Files::lastPathComponent(path);
    return Files::displayName(path);
}

double FolderItem::visitScore(const QDateTime& reference) const
{
    double score = 0;
    const qint64 referenceMs = reference.toMSecsSinceEpoch();
    // The visits add up without a cap, so frequency and recency both count: visits 12 hours, 10
    // days and 100 days old give 100 + 60 + 8 = 168. Days are spans of 24 hours, not calendar
    // days, and a visit later than `reference` scores 100.
    for (const QDateTime& visit : visits) {
        const double days = double(referenceMs - visit.toMSecsSinceEpoch()) / 1000.0 / 86400.0;
        if (days < 1)
            score += 100;
        else if (days < 4)
            score += 80;
        else if (days < 14)
            score += 60;
        else if (days < 31)
            score += 40;
        else if (days < 90)
            score += 20;
        else
            score += 8;
    }
    return score;
}

std::optional<QString> FolderItem::volumePath() const
{
    return Volumes::volumeRoot(path);
}

void FolderItem::write(JsonWriter& w) const
{
    // The sorted order comes only from the order of these calls; a new key goes in at its
    // alphabetical place.
    w.beginObject();
    w.key(QLatin1String("addedAt"));
    w.string(Json::dateText(addedAt));
    if (alias) {
        w.key(QLatin1String("alias"));
        w.string(*alias);
    }
    if (bookmark) {
        w.key(QLatin1String("bookmark"));
        w.string(QString::fromLatin1(bookmark->toBase64()));
    }
    if (cover) {
        w.key(QLatin1String("cover"));
        w.string(CoverChoices::toString(*cover));
    }
    if (emoji) {
        w.key(QLatin1String("emoji"));
        w.string(*emoji);
    }
    w.key(QLatin1String("id"));
    w.string(Json::uuidText(id));
    w.key(QLatin1String("isThemeLockedByUser"));
    w.boolean(isThemeLockedByUser);
    w.key(QLatin1String("path"));
    w.string(path);
    if (themeID) {
        w.key(QLatin1String("themeID"));
        w.string(Json::uuidText(*themeID));
    }
    w.key(QLatin1String("visits"));
    w.beginArray();
    for (const QDateTime& visit : visits)
        w.string(Json::dateText(visit));
    w.endArray();
    w.endObject();
}

QJsonObject FolderItem::toJson() const
{
    return jsonObjectOf(*this);
}

FolderItem FolderItem::fromJson(const QJsonObject& o)
{
    static constexpr const char* what = "folder";
    FolderItem item;
    item.id = Json::requireUuid(o, QLatin1String("id"), what);
    item.bookmark = Json::optionalBase64(o, QLatin1String("bookmark"), what);
    item.path = Json::requireString(o, QLatin1String("path"), what);
    item.alias = Json::optionalString(o, QLatin1String("alias"), what);
    item.themeID = Json::optionalUuid(o, QLatin1String("themeID"), what);
    item.isThemeLockedByUser = Json::requireBool(o, QLatin1String("isThemeLockedByUser"), what);
    item.emoji = Json::optionalString(o, QLatin1String("emoji"), what);
    if (const auto cover = Json::optionalString(o, QLatin1String("cover"), what)) {
        item.cover = CoverChoices::fromString(*cover);
        // An unknown cover is an error rather than "automatic", which the next save would write
        // back as no cover at all. FolderStore::load() then rejects the whole library, not just
        // this folder.
        if (!item.cover)
            throw Json::Error(QStringLiteral("Unexpected cover \"%1\" in a folder.").arg(*cover));
    }
    item.addedAt = Json::requireDate(o, QLatin1String("addedAt"), what);
    const QJsonArray visits = Json::requireArray(o, QLatin1String("visits"), what);
    item.visits.reserve(visits.size());
    for (const QJsonValue& visit : visits)
        item.visits.append(Json::dateFromValue(visit, "visit"));
    return item;
}

size_t qHash(const FolderItem& f, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, f.id);
    // Unset and empty values hash alike although equality tells them apart; that costs a
    // collision, not a wrong match. The cover uses -1 for unset because Custom is already 0.
    seed = combine(seed, f.bookmark.value_or(QByteArray()));
    seed = combine(seed, f.path);
    seed = combine(seed, f.alias.value_or(QString()));
    seed = combine(seed, f.themeID.value_or(QUuid()));
    seed = combine(seed, f.isThemeLockedByUser);
    seed = combine(seed, f.emoji.value_or(QString()));
    seed = combine(seed, f.cover ? int(*f.cover) : -1);
    // Dates are equal when they name the same instant, whatever their time zone, so the hash takes
    // the instant too.
    seed = combine(seed, f.addedAt.toMSecsSinceEpoch());
    for (const QDateTime& visit : f.visits)
        seed = combine(seed, visit.toMSecsSinceEpoch());
    return seed;
}
