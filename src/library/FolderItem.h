#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class JsonWriter;

// How a folder's cover picture is chosen; none means automatic.
enum class CoverChoice { Custom, Hidden };

namespace CoverChoices {
QString toString(CoverChoice choice);
std::optional<CoverChoice> fromString(const QString& raw);
} // namespace CoverChoices

// One kept folder.
struct FolderItem {
    QUuid id;
    std::optional<QByteArray> bookmark;
    QString path;
    std::optional<QString> alias;
    std::optional<QUuid> themeID;
    bool isThemeLockedByUser = false;
    std::optional<QString> emoji;
    std::optional<CoverChoice> cover;
    QDateTime addedAt;
    QList<QDateTime> visits; // oldest first

    bool operator==(const FolderItem&) const = default;

    // A fresh record for a folder: new identifier, added now, nothing else.
    static FolderItem make(const QString& path, const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The name the person sees: a non-empty alias as stored, else the folder's own name.
    QString displayName() const;

    // How much and how recently the folder was opened, as of `reference`.
    double visitScore(const QDateTime& reference) const;

    // The mount root of the external volume holding the folder, or none.
    std::optional<QString> volumePath() const;

    // The record's JSON object, keys in sorted order.
    void write(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static FolderItem fromJson(const QJsonObject& object); // throws Json::Error
};

size_t qHash(const FolderItem& item, size_t seed = 0);
