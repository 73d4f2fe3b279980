#pragma once

#include <QString>
#include <QtGlobal>

// Every text of the intelligence side that the person reads or the language model reads,
// in one place. The model runs on a server of the person's own on this computer, so no
// text names a particular vendor's facility or operating system.
namespace IntelligenceTexts {

// Translation context of the status texts.
inline constexpr char kStatusContext[] = "FolderIntelligence";

// The status texts, English source texts in the order of FolderIntelligence::Status.
inline constexpr const char* kStatusTexts[] = {
    QT_TRANSLATE_NOOP("FolderIntelligence", "On-device AI sorts, names and finds your folders, on this computer."),
    QT_TRANSLATE_NOOP("FolderIntelligence", "Turned off. Folders are sorted with simple rules."),
    QT_TRANSLATE_NOOP("FolderIntelligence", "Start a local model server to let on-device AI sort your folders."),
    // The server answers but has none of the models asked for: nothing gets ready by itself.
    QT_TRANSLATE_NOOP("FolderIntelligence",
        "The model server has no model to use. Download one (for example “ollama pull llama3.2”) or check "
        "CUBBYHOLD_MODEL. Folders are sorted with simple rules until then."),
    QT_TRANSLATE_NOOP("FolderIntelligence", "On-device AI is unavailable. Folders are sorted with simple rules."),
};

// Instructions of the search session.
QString searchInstructions();

// Instructions of the clearer-name request, naming the answer's language ("French").
QString aliasInstructions(const QString& language);

// Instructions of the theme design request.
QString designInstructions(const QString& language);

// Instructions of a folder filing request; with `allowingNone`, they explain the answer
// noneOfThese().
QString filingInstructions(bool allowingNone);
// The filing answer for a folder that fits none of the themes offered.
QString noneOfThese();

// Descriptions of the generated answers' fields, as the model reads them.
QString themeIdeaNameDescription();
QString themeIdeaPurposeDescription();
QString themeIdeaSymbolDescription();
QString themeIdeaTintDescription();
QString themeIdeasDescription();
QString newThemeIdeasDescription();
QString generatedAliasNameDescription();

} // namespace IntelligenceTexts
