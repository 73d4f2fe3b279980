#pragma once

#include "intelligence/ThemeIdea.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

// The themes the model proposes for a library that has none yet (2 to 6 asked, 1 to 8 taken).
struct ThemeIdeas {
    QList<ThemeIdea> themes; // 1 to 8

    bool operator==(const ThemeIdeas&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static ThemeIdeas fromContent(const QJsonValue& content);
};
