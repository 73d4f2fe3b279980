/*
 * Describes, writes and reads an answer holding one to eight themes under "themes". ThemeIdea
 * converts the elements, while the limits on their number are set in the schema here.
 */
#include "intelligence/ThemeIdeas.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/IntelligenceTexts.h"

QJsonObject ThemeIdeas::generationSchema()
{
    return AnswerSchema::structure(QStringLiteral("ThemeIdeas"),
        { { QStringLiteral("themes"),
            AnswerSchema::list(IntelligenceTexts::themeIdeasDescription(), ThemeIdea::generationSchema(), 1, 8) } });
}

QJsonObject ThemeIdeas::toContent() const
{
    return { { QStringLiteral("themes"), ThemeIdea::listToContent(themes) } };
}

ThemeIdeas ThemeIdeas::fromContent(const QJsonValue& content)
{
    // Checks the count and every theme before reading, as listFromContent() does not report a
    // missing list.
    AnswerSchema::check(content, generationSchema());
    return { ThemeIdea::listFromContent(content.toObject()) };
}
