#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class JsonWriter;

// A theme's colour. Stored by its raw text, which is the case name; the lookup from
// text is exact and case-sensitive.
enum class ThemeTint { Blue, Indigo, Purple, Pink, Red, Orange, Yellow, Green, Mint, Teal, Cyan, Brown, Graphite };

namespace ThemeTints {
const QList<ThemeTint>& allCases();
QString toString(ThemeTint tint);
std::optional<ThemeTint> fromString(const QString& raw);
QColor color(ThemeTint tint);
QString title(ThemeTint tint); // localized
} // namespace ThemeTints

// One named group of folders, shown as a card in the panel.
struct Theme {
    QUuid id;
    QString name;
    QString symbol;
    ThemeTint tint = ThemeTint::Blue;
    qint64 order = 0;
    bool isLocked = false;
    std::optional<qint64> column;
    bool isPlaceholder = false;

    bool operator==(const Theme&) const = default;

    // The fixed theme that holds every folder without a theme. Never stored.
    static const QUuid& inboxID();
    static Theme inbox();
    bool isInbox() const { return id == inboxID(); }

    // The record's JSON object, keys in sorted order.
    void write(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static Theme fromJson(const QJsonObject& object); // throws Json::Error
};

size_t qHash(const Theme& theme, size_t seed = 0);
