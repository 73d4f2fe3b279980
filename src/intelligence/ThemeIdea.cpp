/*
 * Converts one proposed theme, or a list of them, between the typed form and the JSON exchanged
 * with the model. The schema, toContent() and fromContent() share the same four field names, which
 * must change together. The list helpers serve answers that keep their ideas under "themes".
 */
#include "intelligence/ThemeIdea.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/IntelligenceTexts.h"

QJsonObject ThemeIdea::generationSchema()
{
    return AnswerSchema::structure(QStringLiteral("ThemeIdea"),
        {
            { QStringLiteral("name"), AnswerSchema::text(IntelligenceTexts::themeIdeaNameDescription()) },
            { QStringLiteral("purpose"), AnswerSchema::text(IntelligenceTexts::themeIdeaPurposeDescription()) },
            { QStringLiteral("symbol"),
                AnswerSchema::described(
                    GeneratedSymbols::generationSchema(), IntelligenceTexts::themeIdeaSymbolDescription()) },
            { QStringLiteral("tint"),
                AnswerSchema::described(
                    GeneratedTints::generationSchema(), IntelligenceTexts::themeIdeaTintDescription()) },
        });
}

QJsonObject ThemeIdea::toContent() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("purpose"), purpose },
        { QStringLiteral("symbol"), GeneratedSymbols::toContent(symbol) },
        { QStringLiteral("tint"), GeneratedTints::toContent(tint) } };
}

ThemeIdea ThemeIdea::fromContent(const QJsonValue& content)
{
    // Must run before the reads: the dereferences below need symbol and tint to be known words,
    // and an unknown one would leave the optional empty.
    AnswerSchema::check(content, generationSchema());
    const QJsonObject object = content.toObject();
    ThemeIdea idea;
    idea.name = object.value(QStringLiteral("name")).toString();
    idea.purpose = object.value(QStringLiteral("purpose")).toString();
    idea.symbol = *GeneratedSymbols::fromString(object.value(QStringLiteral("symbol")).toString());
    idea.tint = *GeneratedTints::fromString(object.value(QStringLiteral("tint")).toString());
    return idea;
}

QList<ThemeIdea> ThemeIdea::listFromContent(const QJsonObject& content)
{
    QList<ThemeIdea> themes;
    // A missing or non-array "themes" gives an empty list here, so the caller has to check the
    // answer first. Order and duplicates are kept.
    for (const QJsonValue& theme : content.value(QStringLiteral("themes")).toArray())
        themes.append(fromContent(theme));
    return themes;
}

QJsonArray ThemeIdea::listToContent(const QList<ThemeIdea>& themes)
{
    // Returns the bare array; the caller puts it under its own "themes" key.
    QJsonArray array;
    for (const ThemeIdea& theme : themes)
        array.append(theme.toContent());
    return array;
}
