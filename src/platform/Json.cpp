/*
 * Reads and writes JSON strictly: parseObject() turns bytes into an object, and the require… and
 * optional… readers take typed values out of it, throwing Error at the first thing that does not
 * fit. When a key is missing or null, a require… reader throws and an optional… one answers none;
 * a value of the wrong type throws in both. Identifiers and dates are held as texts, and
 * uuidText() and dateText() write forms that parseUuid() and parseDate() take back. Nothing is
 * kept between calls.
 */
#include "platform/Json.h"

#include "platform/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Json {

namespace {

[[noreturn]] void fail(const char* what, QLatin1String key, const char* problem)
{
    // All three texts go in by one arg() call, so a "%1" inside a key is not replaced in its turn.
    throw Error(QStringLiteral("The %1 key \"%2\" %3.").arg(QLatin1String(what), key, QLatin1String(problem)));
}

QJsonValue present(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        fail(what, key, "is missing");
    return *it;
}

std::optional<QJsonValue> presentOrNull(const QJsonObject& o, QLatin1String key)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

// A number held as an integer passes at once, without a detour through double that would blur
// values beyond 2^53. One held as a double must have no fraction and stay below 9.2e18, just under
// 2^63, so that it fits a qint64: 3.0 passes, 2.5 does not.
bool isWholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return false;
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return true;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18;
}

} // namespace

QJsonObject parseObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                        .arg(error.errorString())
                        .arg(error.offset));
    if (!doc.isObject())
        throw Error(QStringLiteral("The data is not a JSON object."));
    return doc.object();
}

QByteArray writeCompact(const QJsonObject& object)
{
    JsonWriter writer(JsonWriter::Compact);
    writer.value(object);
    return writer.finish();
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    // Only the 36-character form without braces is taken, the one uuidText() writes. fromString()
    // answers a null id for text it cannot read, so a null result counts only when the text itself
    // spells the null id.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

namespace {

// Days since 1970-01-01 for a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day comes last, and January and February belong
    // to the year before. 1970-01-01 gives year 1969, era 4, year 369 of the era and day 306 of
    // the year, thus 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Runs the steps of daysFromCivil() backwards: day 0 becomes 719468, which is era 4 and day 135080
// of it, then year 369 and day 306 counted from March, so 1970-01-01. The divisions for yoe take
// out the leap days before dividing by 365.
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Answers -1 at the first character that is not an ASCII digit; parseDate() turns that down with
// its range checks.
int digits(const QChar* c, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t u = c[i].unicode();
        if (u < '0' || u > '9')
            return -1;
        value = value * 10 + (u - '0');
    }
    return value;
}

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr qint64 firstWritableSecond = -62135596800;
constexpr qint64 lastWritableSecond = 253402300799;

} // namespace

QString dateText(const QDateTime& date)
{
    // Written by hand: the library file holds tens of thousands of dates.
    const qint64 ms = date.toMSecsSinceEpoch();
    // Only the years 1 to 9999 have a text the reader takes back: later and earlier
    // instants are written as the nearest of those.
    const qint64 secs = std::clamp(ms / 1000 - (ms % 1000 < 0 ? 1 : 0), firstWritableSecond, lastWritableSecond);
    // Division rounds towards zero, so instants before 1970 need the correction below: second -1
    // gives day 0 and rest -1, which become day -1 and rest 86399, or 23:59:59 on 1969-12-31.
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    // The 20 characters start uninitialized, so the put() calls and the separators together must
    // fill each one.
    QString text(20, Qt::Uninitialized);
    QChar* c = text.data();
    // Fills its field from the right, pads with zeros and moves on: put(7, 2) writes "07". The
    // clamp above keeps the year within four digits.
    auto put = [&c](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            c[i] = QChar(u'0' + value % 10);
        c += width;
    };
    put(int(y), 4);
    *c++ = u'-';
    put(int(m), 2);
    *c++ = u'-';
    put(int(d), 2);
    *c++ = u'T';
    put(int(rest / 3600), 2);
    *c++ = u':';
    put(int(rest / 60 % 60), 2);
    *c++ = u':';
    put(int(rest % 60), 2);
    *c = u'Z';
    return text;
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z, ±HH:mm or ±HHmm; no fractions.
    const qsizetype n = text.size();
    // The length is settled first because the fixed indices below rely on it.
    if (n != 20 && n != 24 && n != 25)
        return std::nullopt;
    const QChar* c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':')
        return std::nullopt;
    const int year = digits(c, 4), month = digits(c + 5, 2), day = digits(c + 8, 2);
    const int hour = digits(c + 11, 2), minute = digits(c + 14, 2), second = digits(c + 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    // Needs the month checked before. The year 0000 gets through the checks above but ends here,
    // because QDate has no year 0 and answers 0 days.
    if (day > QDate(year, month, 1).daysInMonth())
        return std::nullopt;
    int offset = 0;
    if (n == 20) {
        if (c[19] != u'Z')
            return std::nullopt;
    } else {
        if (c[19] != u'+' && c[19] != u'-')
            return std::nullopt;
        const int oh = digits(c + 20, 2);
        // The colon is tied to the length: a text of 25 characters needs one, a text of 24 has
        // none.
        const int om = n == 25 ? (c[22] == u':' ? digits(c + 23, 2) : -1) : digits(c + 22, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59)
            return std::nullopt;
        offset = (oh * 3600 + om * 60) * (c[19] == u'+' ? 1 : -1);
    }
    // Subtracting the offset leads to UTC: 2024-01-01T01:00:00+02:00 is 23:00:00Z on the day
    // before.
    const qint64 secs = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - offset;
    // An offset can carry the instant out of the years 1 to 9999, which no text of the
    // writer holds.
    if (secs < firstWritableSecond || secs > lastWritableSecond)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

QString requireString(const QJsonObject& o, QLatin1String key, const char* what)
{
    const QJsonValue v = present(o, key, what);
    if (!v.isString())
        fail(what, key, "is not a text");
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto v = presentOrNull(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(what, key, "is not a text");
    return v->toString();
}

bool requireBool(const QJsonObject& o, QLatin1String key, const char* what)
{
    const QJsonValue v = present(o, key, what);
    if (!v.isBool())
        fail(what, key, "is not true or false");
    return v.toBool();
}

std::optional<bool> optionalBool(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto v = presentOrNull(o, key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(what, key, "is not true or false");
    return v->toBool();
}

qint64 requireInt64(const QJsonObject& o, QLatin1String key, const char* what)
{
    const QJsonValue v = present(o, key, what);
    if (!isWholeNumber(v))
        fail(what, key, "is not a whole number");
    return v.toInteger();
}

std::optional<qint64> optionalInt64(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto v = presentOrNull(o, key);
    if (!v)
        return std::nullopt;
    if (!isWholeNumber(*v))
        fail(what, key, "is not a whole number");
    return v->toInteger();
}

double requireDouble(const QJsonObject& o, QLatin1String key, const char* what)
{
    const QJsonValue v = present(o, key, what);
    if (!v.isDouble())
        fail(what, key, "is not a number");
    return v.toDouble();
}

QJsonArray requireArray(const QJsonObject& o, QLatin1String key, const char* what)
{
    const QJsonValue v = present(o, key, what);
    if (!v.isArray())
        fail(what, key, "is not an array");
    return v.toArray();
}

QJsonObject requireObject(const QJsonValue& v, const char* what)
{
    if (!v.isObject())
        throw Error(QStringLiteral("A %1 is not a JSON object.").arg(QLatin1String(what)));
    return v.toObject();
}

QUuid requireUuid(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto id = parseUuid(requireString(o, key, what));
    if (!id)
        fail(what, key, "is not a valid identifier");
    return *id;
}

// Absent and malformed are kept apart: a missing key gives none, while a text that is no
// identifier throws.
std::optional<QUuid> optionalUuid(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto text = optionalString(o, key, what);
    if (!text)
        return std::nullopt;
    const auto id = parseUuid(*text);
    if (!id)
        fail(what, key, "is not a valid identifier");
    return id;
}

QDateTime dateFromValue(const QJsonValue& v, const char* what)
{
    if (!v.isString())
        throw Error(QStringLiteral("A %1 date is not a text.").arg(QLatin1String(what)));
    const auto date = parseDate(v.toString());
    if (!date)
        throw Error(QStringLiteral("The %1 date \"%2\" is not in the expected format.")
                        .arg(QLatin1String(what), v.toString()));
    return *date;
}

QString stringFromValue(const QJsonValue& v, const char* what)
{
    if (!v.isString())
        throw Error(QStringLiteral("A %1 entry is not a text.").arg(QLatin1String(what)));
    return v.toString();
}

QDateTime requireDate(const QJsonObject& o, QLatin1String key, const char* what)
{
    // A missing key is reported by name through present(); a bad value is reported by
    // dateFromValue(), which does not know the key.
    return dateFromValue(present(o, key, what), what);
}

std::optional<QByteArray> optionalBase64(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto text = optionalString(o, key, what);
    if (!text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoder also accepts text without its closing padding, so the length check is what
    // demands whole groups of four: "QQ==" passes, "QQ" does not.
    if (!decoded || (text->size() % 4) != 0)
        fail(what, key, "is not valid Base64");
    return decoded.decoded;
}

} // namespace Json
