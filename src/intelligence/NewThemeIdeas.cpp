/*
 * Describes, writes and reads an answer holding one to three new themes under "themes". The
 * conversion of each element is left to ThemeIdea, and reading checks the whole answer before any
 * element is taken.
 */
#include "intelligence/NewThemeIdeas.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/IntelligenceTexts.h"

QJsonObject NewThemeIdeas::generationSchema()
{
    return AnswerSchema::structure(QStringLiteral("NewThemeIdeas"),
        { { QStringLiteral("themes"),
            AnswerSchema::list(IntelligenceTexts::newThemeIdeasDescription(), ThemeIdea::generationSchema(), 1, 3) } });
}

QJsonObject NewThemeIdeas::toContent() const
{
    return { { QStringLiteral("themes"), ThemeIdea::listToContent(themes) } };
}

NewThemeIdeas NewThemeIdeas::fromContent(const QJsonValue& content)
{
    // Comes first because listFromContent() expects content that already fits the schema.
    AnswerSchema::check(content, generationSchema());
    return { ThemeIdea::listFromContent(content.toObject()) };
}
