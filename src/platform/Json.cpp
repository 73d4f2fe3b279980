#include "platform/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace Json {

namespace {

[[noreturn]] void fail(const char* what, QLatin1String key, const char* problem)
{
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

QByteArray escapeSlashes(QByteArray bytes)
{
    // A "/" can only stand inside a string in JSON output, so this never touches syntax.
    return bytes.replace("/", "\\/");
}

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

QByteArray writeIndented(const QJsonObject& object)
{
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QByteArray writeCompact(const QJsonObject& object)
{
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::UTC);
    if (m.captured(7) != QLatin1String("Z")) {
        const int offset = m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60;
        result = result.addSecs(m.captured(8) == QLatin1String("+") ? -offset : offset);
    }
    return result;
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
    return dateFromValue(present(o, key, what), what);
}

std::optional<QByteArray> optionalBase64(const QJsonObject& o, QLatin1String key, const char* what)
{
    const auto text = optionalString(o, key, what);
    if (!text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (text->size() % 4) != 0)
        fail(what, key, "is not valid Base64");
    return decoded.decoded;
}

} // namespace Json
