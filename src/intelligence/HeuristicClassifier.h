#pragma once

#include "library/FolderItem.h"
#include "library/Theme.h"
#include "library/ThemePlanResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Sorts folders into themes with built-in keyword rules, without the language model: the
// fallback whenever the model cannot be used. Stateless; every function is a pure function
// of its arguments, the rule table, the current user and home folder and the folder-location
// cache, and may run on any thread.
namespace HeuristicClassifier {

struct Rule {
    QString name; // localized
    QString symbol;
    ThemeTint tint = ThemeTint::Blue;
    // Stored folded. "=word" matches a whole word, a keyword with a space matches anywhere,
    // any other keyword matches the start of a word.
    QStringList keywords;
    QSet<QString> kinds; // file extensions, lower-case, without the dot

    bool operator==(const Rule&) const = default;
};

// The six rules in priority order (Finance, Work, Code, Creative, Media, Personal), built
// afresh on every call so that their names follow the current translation.
QList<Rule> rules();

// Case and diacritics folded, then lower-cased: "Reçus 2024" → "recus 2024".
QString folded(const QString& text);

// Whether a keyword matches an already folded text.
bool matches(const QString& foldedText, const QString& keyword);

// The first rule, in priority order, with a keyword matching the name (any case, any diacritics).
std::optional<Rule> ruleForName(const QString& name);

// Up to two names of enclosing folders, nearest first, skipping place labels and standard
// folder names ("Home", "Documents", the login name …).
QStringList contextWords(const FolderItem& folder);

// The rule for a folder from its display name, else from the folders around it.
std::optional<Rule> rule(const FolderItem& folder);

// The rule favoured by a folder's entries (names or paths): a keyword in an entry's name
// counts 2, a known file extension 1; the best rule needs at least 2.
std::optional<Rule> ruleForContents(const QStringList& entries);

// Groups the folders into proposals: a folder in one of `themes` stays with it; the others
// go by rule (name, surroundings, then `contents`, keyed by FolderItem::path, with sample
// entry names) to a matching theme or a new one, or else to "Folders". Every folder lands in
// exactly one proposal; proposals come in the order of their first folder.
ThemePlanResult classify(
    const QList<FolderItem>& folders, const QList<Theme>& themes, const QHash<QString, QStringList>& contents);

// The person's standard folders: the Desktop, Documents, Downloads and other user folders
// of the home folder (by their English names and by the XDG user-dirs settings), cloud
// folders, and the roots of external volumes. The home folder itself is not one: a kept
// home folder is sorted by the rules like any other.
//
// The desktop's user folders are read once, when the object is made: make one for a sort
// and test every folder with it.
class WellKnownLocations {
public:
    WellKnownLocations();
    bool contains(const QString& path) const;

private:
    QString m_home;
    QStringList m_userFolders;
};

// One folder alone (reads the user folders settings each time).
bool isWellKnownLocation(const QString& path);

// The "Essentials" proposal holding the given folders, in order.
ThemePlanResult::Proposal essentials(const QList<FolderItem>& folders);

} // namespace HeuristicClassifier
