#pragma once

#include <QFlags>
#include <QList>
#include <QString>

// Text folding for comparisons. Each comparison of the program picks the flags it needs:
// case and diacritics for theme names and name collisions, case, diacritics and width for
// the searches. The result is a comparison key, not something to show.
namespace TextFold {

enum class Option {
    Case = 0x1,       // full case folding: "Straße" and "STRASSE" both fold to "strasse"
    Diacritics = 0x2, // combining marks dropped after canonical decomposition: "é" → "e"
    Width = 0x4,      // full-width and half-width forms to their ordinary forms: "Ａ" → "A"
};
Q_DECLARE_FLAGS(Options, Option)

constexpr Options CaseAndDiacritics = Options(Option::Case) | Option::Diacritics;
constexpr Options CaseDiacriticsAndWidth = CaseAndDiacritics | Option::Width;

QString fold(const QString& text, Options options);

// As fold(), and for every code unit of the result, the index of the code unit of
// `text` it came from (the start of that source character).
QString fold(const QString& text, Options options, QList<qsizetype>* sourceIndex);

// As fold(), after composing the text: Hangul syllables are kept whole by the fold, so
// letters typed apart are joined into them first. For names compared as wholes.
QString foldComposed(const QString& text, Options options);

// Folded equality.
inline bool equal(const QString& a, const QString& b, Options options)
{
    return fold(a, options) == fold(b, options);
}

} // namespace TextFold

Q_DECLARE_OPERATORS_FOR_FLAGS(TextFold::Options)
