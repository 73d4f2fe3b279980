#pragma once

#include <QString>

// Names that come from outside the program (a folder's or a file's, a volume's, an
// application's, the model's and the model server's) set into the program's own sentences.
namespace OutsideText {

// The name as it may stand inside a sentence: isolated in its own direction (U+2068 … U+2069),
// so that a name in another script, or one holding a direction mark, cannot turn the rest of
// the sentence around; line and paragraph breaks, tabs and other control characters shown as
// one space; direction marks and other invisible formatting characters dropped, but for the
// joiners that emoji and some scripts need; a lone surrogate shown as U+FFFD; cut after
// kLongest characters with an ellipsis.
QString inSentence(const QString& name);

// The same cleaning without the isolation and without the cut: for a name shown on its own.
QString oneLine(const QString& name);

// Each line or paragraph break, tab and other control character as one space, character for
// character and nothing else changed: for a name drawn on the lines of its own layout whose
// positions a search's matches count.
QString breaksAsSpaces(const QString& name);

// Characters (grapheme clusters) of a name kept in a sentence.
constexpr int kLongest = 80;

} // namespace OutsideText
