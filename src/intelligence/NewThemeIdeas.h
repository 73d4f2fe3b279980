#pragma once

#include "intelligence/ThemeIdea.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

// The new themes the model proposes for folders that fit none of the person's themes (1 to 3).
struct NewThemeIdeas {
    QList<ThemeIdea> themes; // 1 to 3

    bool operator==(const NewThemeIdeas&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static NewThemeIdeas fromContent(const QJsonValue& content);
};
