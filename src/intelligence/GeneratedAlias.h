#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A short name the model proposes for a folder.
struct GeneratedAlias {
    QString name;

    bool operator==(const GeneratedAlias&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static GeneratedAlias fromContent(const QJsonValue& content);
};
