/*
 * Builds the English prompts and field descriptions that a language model reads when it searches,
 * names, designs themes for and files folders. Each function returns its text from fixed literals
 * and keeps no state, so calls can come in any order. The variable parts are the answer language,
 * which is spliced in as given, and the switch that lets a filing answer decline all themes. For
 * that case the prompt takes its wording from noneOfThese(), so it quotes exactly what that
 * function returns.
 */
#include "intelligence/IntelligenceTexts.h"

namespace IntelligenceTexts {

QString searchInstructions()
{
    return QStringLiteral(
        "You help a person find their folders from a description. Pick only folders that clearly match the "
        "request, best first. Most requests match one or two folders. If no folder is clearly about the request, "
        "answer an empty list: a wrong folder is worse than none. Understand synonyms, translations, dates and "
        "abbreviations.");
}

QString aliasInstructions(const QString& language)
{
    // With "French" this ends in "names in French."; the language is inserted unchanged, so it
    // should come without punctuation.
    return QStringLiteral("You give folders short, clear names in ") + language + QLatin1Char('.');
}

QString designInstructions(const QString& language)
{
    return QStringLiteral("You design a few clear themes to organize a person's folders on their computer by "
                          "purpose. Theme names in ")
        + language
        + QStringLiteral(", saying what the folders are for: never a place on the computer (Documents, Desktop, "
                         "Downloads) and never a vague word (Files, Misc, Other). Themes must not overlap, and every "
                         "folder must clearly fit one of them: if some folders are about private life (health, "
                         "travel, family, home), make a personal theme for them.");
}

QString filingInstructions(bool allowingNone)
{
    QString text = QStringLiteral(
        "You file each folder into the theme that fits its purpose best. Think about what the folder is for and what "
        "each theme already holds. People find their folders by where they left them: keep a folder in its current "
        "theme unless another theme is clearly a much better fit.");
    // The appended sentence starts with a space because the base text ends in a full stop. The
    // curly quotes only mark the answer off and are not part of it.
    if (allowingNone)
        text += QStringLiteral(" When no theme clearly fits a folder, answer \u201C") + noneOfThese()
            + QStringLiteral("\u201D: a new theme will be made for it.");
    return text;
}

QString noneOfThese()
{
    // Not marked for translation: the answer stays in English whatever language the themes are
    // named in.
    return QStringLiteral("None of these");
}

QString themeIdeaNameDescription()
{
    // "The requested language" is not named here, so this description depends on instructions that
    // name it, as designInstructions() does.
    return QStringLiteral("Short theme name in the requested language, one or two words, saying what the folders are "
                          "for. Never a place on the computer like Documents or Downloads, never a vague word like "
                          "Files or Other.");
}

QString themeIdeaPurposeDescription()
{
    return QStringLiteral("What kind of folders go in this theme, in a few words, in the requested language.");
}

QString themeIdeaSymbolDescription()
{
    return QStringLiteral("The icon that best illustrates the theme.");
}

QString themeIdeaTintDescription()
{
    return QStringLiteral("A color that suits the theme, different for each theme.");
}

QString themeIdeasDescription()
{
    // The allowed number of themes is not stated here; the schema that uses this text sets it.
    return QStringLiteral("The themes, broad enough that each one gathers several folders.");
}

QString newThemeIdeasDescription()
{
    return QStringLiteral("New themes for folders that fit none of the person's themes, as few as possible.");
}

QString generatedAliasNameDescription()
{
    // The word count is a request to the model; the schema field built from this text is a plain
    // string with no length limit.
    return QStringLiteral("A clear, human-friendly name for the folder, 1 to 4 words, in the requested language, "
                          "without file-system clutter like underscores or version numbers.");
}

} // namespace IntelligenceTexts
