/*
 * Maps the colours offered in an answer to theme colours and to JSON. The words come from
 * ThemeTints, so the schema, writing and reading share one spelling.
 */
#include "intelligence/GeneratedTint.h"

#include "intelligence/AnswerSchema.h"

namespace GeneratedTints {

const QList<GeneratedTint>& allCases()
{
    static const QList<GeneratedTint> cases {
        GeneratedTint::Blue,
        GeneratedTint::Indigo,
        GeneratedTint::Purple,
        GeneratedTint::Pink,
        GeneratedTint::Red,
        GeneratedTint::Orange,
        GeneratedTint::Yellow,
        GeneratedTint::Green,
        GeneratedTint::Mint,
        GeneratedTint::Teal,
        GeneratedTint::Cyan,
        GeneratedTint::Brown,
        GeneratedTint::Graphite,
    };
    return cases;
}

QString toString(GeneratedTint tint)
{
    // The same words as the theme colours.
    return ThemeTints::toString(themeTint(tint));
}

std::optional<GeneratedTint> fromString(const QString& raw)
{
    for (GeneratedTint tint : allCases()) {
        if (toString(tint) == raw)
            return tint;
    }
    return std::nullopt;
}

ThemeTint themeTint(GeneratedTint tint)
{
    // Converts by position, so both enums must keep the same order; a change in one alone would
    // alter the colour and also the word that toString gives.
    return static_cast<ThemeTint>(static_cast<int>(tint));
}

QJsonObject generationSchema()
{
    return AnswerSchema::wordList(QStringLiteral("GeneratedTint"), AnswerSchema::wordsOf(allCases(), &toString));
}

QJsonValue toContent(GeneratedTint tint)
{
    return toString(tint);
}

GeneratedTint fromContent(const QJsonValue& content)
{
    AnswerSchema::check(content, generationSchema());
    // Needs the check above to stop unknown words, as an empty optional must not be dereferenced.
    return *fromString(content.toString());
}

} // namespace GeneratedTints
