#pragma once

#include "intelligence/GeneratedSymbol.h"
#include "intelligence/GeneratedTint.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// A theme the model proposes: a name, what it gathers, an icon and a colour.
struct ThemeIdea {
    QString name;
    QString purpose;
    GeneratedSymbol symbol = GeneratedSymbol::Work;
    GeneratedTint tint = GeneratedTint::Blue;

    bool operator==(const ThemeIdea&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static ThemeIdea fromContent(const QJsonValue& content);

    // A list of ideas under an answer's "themes", already checked against its schema.
    static QList<ThemeIdea> listFromContent(const QJsonObject& content);
    static QJsonArray listToContent(const QList<ThemeIdea>& themes);
};
