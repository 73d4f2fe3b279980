/*
 * Builds the schema for a one-field answer, an object with a text "name", and converts between
 * that JSON and the struct; reading checks the content against the same schema before taking the
 * name.
 */
#include "intelligence/GeneratedAlias.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/IntelligenceTexts.h"

QJsonObject GeneratedAlias::generationSchema()
{
    return AnswerSchema::structure(QStringLiteral("GeneratedAlias"),
        { { QStringLiteral("name"), AnswerSchema::text(IntelligenceTexts::generatedAliasNameDescription()) } });
}

QJsonObject GeneratedAlias::toContent() const
{
    return { { QStringLiteral("name"), name } };
}

GeneratedAlias GeneratedAlias::fromContent(const QJsonValue& content)
{
    AnswerSchema::check(content, generationSchema());
    return { content.toObject().value(QStringLiteral("name")).toString() };
}
