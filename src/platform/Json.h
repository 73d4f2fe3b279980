#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>
#include <stdexcept>

// Strict JSON reading and the writers of the program's data files.
//
// Readers throw Json::Error with a readable description when a required key is missing
// or null, when a value has the wrong type, or when an identifier, date or Base64 text
// does not parse. Callers catch it around a whole document.
namespace Json {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString description() const { return QString::fromStdString(what()); }
};

// Parses a whole document that must be a JSON object.
QJsonObject parseObject(const QByteArray& bytes);

// The compact form, keys sorted, with every "/" inside a text written as "\/" (the form the
// files have always had; readers take either).
QByteArray writeCompact(const QJsonObject& object);

// Identifiers: 36-character upper-case hyphenated text.
QString uuidText(const QUuid& id);
std::optional<QUuid> parseUuid(const QString& text);

// Dates: ISO 8601 internet date-time in UTC with whole seconds ("2024-05-01T08:30:00Z").
// Reading takes whole seconds with "Z" or a numeric offset; fractions are refused.
QString dateText(const QDateTime& date);
std::optional<QDateTime> parseDate(const QString& text);

// Strict accessors; `what` names the record for messages ("folder", "theme" …).
QString requireString(const QJsonObject& o, QLatin1String key, const char* what);
std::optional<QString> optionalString(const QJsonObject& o, QLatin1String key, const char* what);
bool requireBool(const QJsonObject& o, QLatin1String key, const char* what);
std::optional<bool> optionalBool(const QJsonObject& o, QLatin1String key, const char* what);
qint64 requireInt64(const QJsonObject& o, QLatin1String key, const char* what);
std::optional<qint64> optionalInt64(const QJsonObject& o, QLatin1String key, const char* what);
double requireDouble(const QJsonObject& o, QLatin1String key, const char* what);
QJsonArray requireArray(const QJsonObject& o, QLatin1String key, const char* what);
QJsonObject requireObject(const QJsonValue& v, const char* what);
QUuid requireUuid(const QJsonObject& o, QLatin1String key, const char* what);
std::optional<QUuid> optionalUuid(const QJsonObject& o, QLatin1String key, const char* what);
QDateTime requireDate(const QJsonObject& o, QLatin1String key, const char* what);
QDateTime dateFromValue(const QJsonValue& v, const char* what);
QString stringFromValue(const QJsonValue& v, const char* what);
std::optional<QByteArray> optionalBase64(const QJsonObject& o, QLatin1String key, const char* what);

} // namespace Json
