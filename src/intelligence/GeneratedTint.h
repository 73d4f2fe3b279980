#pragma once

#include "library/Theme.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A theme colour chosen by the model: exactly the words of ThemeTint.
enum class GeneratedTint { Blue, Indigo, Purple, Pink, Red, Orange, Yellow, Green, Mint, Teal, Cyan, Brown, Graphite };

namespace GeneratedTints {
const QList<GeneratedTint>& allCases();
QString toString(GeneratedTint tint);
std::optional<GeneratedTint> fromString(const QString& raw); // exact, case-sensitive
ThemeTint themeTint(GeneratedTint tint);
QJsonObject generationSchema();
QJsonValue toContent(GeneratedTint tint);
GeneratedTint fromContent(const QJsonValue& content);
} // namespace GeneratedTints
