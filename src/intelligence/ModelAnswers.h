#pragma once

#include "library/Theme.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The typed answers asked of the language model. Each type describes itself as a JSON
// schema (sent as the answer's required form and shown to the model), converts to the
// JSON content of an answer, and is read back strictly from it: the server may not
// enforce the form, so every answer is checked here. Readers throw LanguageModelError.

// Checks an answer against a schema of the forms the program writes: objects with
// required properties, arrays with element counts, texts, and closed word lists. A
// word outside its list fails with "Unexpected rawValue "<word>" for <title>"; other
// properties than the required ones are ignored.
namespace AnswerSchema {
// The answer's text read as any JSON value, also a bare text or number at the top;
// undefined when it is none.
QJsonValue parse(const QString& content);
void check(const QJsonValue& answer, const QJsonObject& schema); // throws LanguageModelError
} // namespace AnswerSchema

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

// An icon chosen by the model, shown as a symbol name.
enum class GeneratedSymbol {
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

struct ThemeIdea {
    QString name;
    QString purpose;
    GeneratedSymbol symbol = GeneratedSymbol::Work;
    GeneratedTint tint = GeneratedTint::Blue;

    bool operator==(const ThemeIdea&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static ThemeIdea fromContent(const QJsonValue& content);
};

struct ThemeIdeas {
    QList<ThemeIdea> themes; // 1 to 8

    bool operator==(const ThemeIdeas&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static ThemeIdeas fromContent(const QJsonValue& content);
};

struct NewThemeIdeas {
    QList<ThemeIdea> themes; // 1 to 3

    bool operator==(const NewThemeIdeas&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static NewThemeIdeas fromContent(const QJsonValue& content);
};

struct GeneratedAlias {
    QString name;

    bool operator==(const GeneratedAlias&) const = default;

    static QJsonObject generationSchema();
    QJsonObject toContent() const;
    static GeneratedAlias fromContent(const QJsonValue& content);
};
