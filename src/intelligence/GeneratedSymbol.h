/*
 * Declares a closed set of icon choices and the conversions between a choice, its word, its symbol
 * name and JSON.
 */
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// An icon chosen by the model, shown as a symbol name.
enum class GeneratedSymbol {
    // Enumerator values are row indexes into the table in GeneratedSymbol.cpp, so adding or moving
    // one needs the same change there.
    Work,
    Clients,
    Company,
    Money,
    Documents,
    Design,
    Fonts,
    Photos,
    Video,
    Music,
    Code,
    Tools,
    School,
    Home,
    Health,
    Travel,
    Shopping,
    Books,
    Games,
    Nature,
    Archive,
    Cloud,
    Ideas,
    Admin,
    Family,
    Downloads,
    Favorites,
};

namespace GeneratedSymbols {
const QList<GeneratedSymbol>& allCases();
QString toString(GeneratedSymbol symbol);
std::optional<GeneratedSymbol> fromString(const QString& raw); // exact, case-sensitive
QString systemImageName(GeneratedSymbol symbol);
QJsonObject generationSchema();
QJsonValue toContent(GeneratedSymbol symbol);
GeneratedSymbol fromContent(const QJsonValue& content);
} // namespace GeneratedSymbols
