#pragma once

#include "library/FolderItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

// Fuzzy ranking of the kept folders against what the person types in the search field.
// A folder matches when the query's characters occur in order in its name, in one of its
// parent folders' names or in its theme's name; early, adjacent and word-starting matches
// score more, and folders visited often are lifted.
//
// Texts are compared after folding case, diacritics and width; "characters" are
// user-perceived characters (grapheme clusters), equal when canonically equivalent.
namespace FolderSearch {

// One hit.
struct Result {
    QUuid id;
    double score = 0;
    // Positions (in characters of the displayed name) that the query matched, increasing;
    // empty when the match was not in the displayed name or folding changed its length.
    QList<int> nameIndices;

    bool operator==(const Result&) const = default;
};

// A match of a folded query: its score and the matched character positions.
struct Match {
    double score = 0;
    QList<int> positions;

    bool operator==(const Match&) const = default;
};

// The query with spaces and tabs (not line breaks) cut from both ends.
QString trimmedQuery(const QString& query);

// The user-perceived characters of a text.
QStringList characters(const QString& text);

// The characters of the text folded for search (case, diacritics, width).
QStringList foldedCharacters(const QString& text);

// Ranks `folders` against `query`, best first; equal scores keep the order given.
// This folds every name on each call: for a search at every keystroke build an Index once
// per library change and ask it instead (same results).
QList<Result> search(const QString& query, const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames,
    const QDateTime& now);

// Scores a folded query against a candidate text (folded here).
std::optional<Match> score(const QStringList& foldedQuery, const QString& candidate);

// Matches a folded query against a folded candidate from one start position.
std::optional<Match> match(const QStringList& foldedQuery, const QStringList& foldedCandidate, int start);

// The folded names of a library, prepared once so that each keystroke only walks them.
// Immutable after construction; search() may run on any thread.
class Index {
public:
    Index();
    Index(const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames);
    ~Index();
    Index(const Index&);
    Index& operator=(const Index&);
    Index(Index&&) noexcept;
    Index& operator=(Index&&) noexcept;

    QList<Result> search(const QString& query, const QDateTime& now) const;

    qsizetype size() const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

} // namespace FolderSearch
