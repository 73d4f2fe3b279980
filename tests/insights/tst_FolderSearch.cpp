/*
 * Checks how a typed query is matched against folder names, from a single comparison up to a
 * search over a whole library. The tests climb in layers: match walks from one start position,
 * score tries several starts and charges for extra characters, and search and Index weigh the
 * scores of alias, folder name, parents and theme and add a bonus for visits. The expected numbers
 * are worked out by hand from these weights, so changing a weight means recalculating the rows.
 * All searches use one fixed time, which keeps the visit bonus repeatable.
 */
#include "insights/FolderSearch.h"

#include <QTest>
#include <cmath>

using FolderSearch::Match;
using FolderSearch::Result;

namespace {

// A fixed moment in UTC, so that scores which depend on the age of a visit do not change with the
// clock or time zone of the machine.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Builds an item dated 100 days before the fixed time. It sets no visits, so the expected scores
// contain no visit bonus unless a test fills them in.
FolderItem folder(
    const QString& path, std::optional<QString> alias = std::nullopt, std::optional<QUuid> themeID = std::nullopt)
{
    FolderItem item = FolderItem::make(path, now.addDays(-100));
    item.alias = alias;
    item.themeID = themeID;
    return item;
}

// Translates results back to paths by id and keeps the order of the results, since that order is
// what the callers compare. An id that belongs to none of the folders adds nothing, so the list
// comes out shorter.
QStringList names(const QList<Result>& results, const QList<FolderItem>& folders)
{
    QStringList out;
    for (const Result& r : results) {
        for (const FolderItem& f : folders) {
            if (f.id == r.id)
                out.append(f.path);
        }
    }
    return out;
}

} // namespace

class TestFolderSearch : public QObject {
    Q_OBJECT

private slots:
    void scoreOfCandidate_data();
    void scoreOfCandidate();
    void matchFromStart();
    void startPositionsAreCut();
    void searchScoresAndPositions_data();
    void searchScoresAndPositions();
    void queryTrimming_data();
    void queryTrimming();
    void equalScoresKeepLibraryOrder();
    void visitsLiftAFolder();
    void aliasAndFolderNameBothScored();
    void sharedNamesAndPreparedIndex();
    void emptyLibrary();
};

// A matched character earns 1, with 8 more at the very start of the name, 6 more at a later word
// start, or 5 more right after the previous match. Each character skipped between two matches
// costs 0.3, and each character the name has beyond the query costs 0.15. Characters before the
// first match cost nothing extra.
void TestFolderSearch::scoreOfCandidate_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<double>("score");
    QTest::addColumn<QList<int>>("positions");

    // 9 + (1 + 5) + (1 + 5) = 21, less 0.15 for each of the 6 extra characters.
    QTest::newRow("doc in Documents") << "doc"
                                      << "Documents" << true << 20.1 << QList<int> { 0, 1, 2 };
    // p after "-" scores 7, r adjacent 1 + 5.
    QTest::newRow("pr in my-project") << "pr"
                                      << "my-project" << true << 11.8 << QList<int> { 3, 4 };
    // m at 0 scores 9, y and - cost 0.3 each, p after "-" scores 7.
    QTest::newRow("mp in my-project") << "mp"
                                      << "my-project" << true << 14.2 << QList<int> { 0, 3 };
    // 9 + 3 × 6 = 27, less 0.15 for each of the 5 extra characters, the space included. Case plays
    // no part.
    QTest::newRow("acme in Acme Corp") << "acme"
                                       << "Acme Corp" << true << 26.25 << QList<int> { 0, 1, 2, 3 };
    // The same 27 as for any four letters matched from the start, less 0.15 × 4 for the rest of
    // the name.
    QTest::newRow("proj in Projekte") << "proj"
                                      << "Projekte" << true << 26.4 << QList<int> { 0, 1, 2, 3 };
    QTest::newRow("candidate shorter than query") << "abc"
                                                  << "ab" << false << 0.0 << QList<int> {};
    // Both characters occur, but no a follows the b. The order of the query has to be kept.
    QTest::newRow("characters out of order") << "ba"
                                             << "ab" << false << 0.0 << QList<int> {};
    // A number after a letter starts a word: 9 − 6 × 0.3 + 7, less 0.15 × 6.
    QTest::newRow("letter then number") << "v2"
                                        << "Version2" << true << 13.3 << QList<int> { 0, 7 };
    // "." and "_" start words as well.
    QTest::newRow("dot and underscore") << "mb"
                                        << "read.me_back" << true << 11.9 << QList<int> { 5, 8 };
    // Every start is tried: from 4, "ss" is adjacent (1 + 6 = 7), but from 0 the first s earns 9.
    QTest::newRow("best of several starts") << "ss"
                                            << "strasse" << true << 8.35 << QList<int> { 0, 4 };
    // "ß" folds to "ss", so the folded name is longer than the name: no positions.
    QTest::newRow("sharp s changes the length") << "strasse"
                                                << "Straße" << true << 45.0 << QList<int> {};
    // The e and its combining accent form one character, so the name has four, nothing is charged
    // for length, and the plain e of the query matches.
    QTest::newRow("decomposed accent") << "cafe" << QString::fromUtf8("Cafe\u0301") << true << 27.0
                                       << QList<int> { 0, 1, 2, 3 };
    // Folding turns the wide letters into ordinary lower case ones, so this scores like an exact
    // match: 9 + 3 × 6.
    QTest::newRow("full-width letters") << "docs" << QString::fromUtf8("ＤＯＣＳ") << true << 27.0
                                        << QList<int> { 0, 1, 2, 3 };
    // Positions count user-perceived characters: the flag is one character of two code points.
    QTest::newRow("positions in characters")
        << "ph" << QString::fromUtf8("🇫🇷 Photos") << true << 12.1 << QList<int> { 2, 3 };
}

void TestFolderSearch::scoreOfCandidate()
{
    QFETCH(QString, query);
    QFETCH(QString, candidate);
    QFETCH(bool, matches);
    QFETCH(double, score);
    QFETCH(QList<int>, positions);

    // The query must be folded by the caller, while the candidate goes in as it is written. This
    // lets one folded query be used for many names.
    const auto result = FolderSearch::score(FolderSearch::foldedCharacters(query), candidate);
    QCOMPARE(result.has_value(), matches);
    // Without a match there is no value to read, so the score and positions in such rows are only
    // placeholders.
    if (!matches)
        return;
    // QCOMPARE allows a tiny relative difference between doubles. The scores are sums of steps
    // such as 0.15 that have no exact binary form, so a strict comparison could fail.
    QCOMPARE(result->score, score);
    QCOMPARE(result->positions, positions);
}

void TestFolderSearch::matchFromStart()
{
    const QStringList q = FolderSearch::foldedCharacters(QStringLiteral("doc"));
    const QStringList c = FolderSearch::foldedCharacters(QStringLiteral("Documents"));
    QCOMPARE(c.size(), 9);
    // The walk alone gives 21; the charge for the 6 extra characters, which brings it to 20.1 in
    // the table above, is taken by score and not by match.
    QCOMPARE(FolderSearch::match(q, c, 0), (Match { 21, { 0, 1, 2 } }));
    // The only d is at 0, so a walk that begins at 1 has nothing to match the first character of
    // the query.
    QVERIFY(!FolderSearch::match(q, c, 1));

    // An empty query matches with nothing.
    QCOMPARE(FolderSearch::match({}, c, 0), Match {});
    // The result equals that of match, so the nine unmatched characters are not charged when the
    // query is empty.
    QCOMPARE(FolderSearch::score({}, QStringLiteral("Documents")), Match {});
}

void TestFolderSearch::startPositionsAreCut()
{
    // "x" at 2, 10, 17 and 30; a walk from 30 would be the best (x and y adjacent), but
    // only the starts below 16 and the first one at 16 or beyond are tried.
    QString candidate(34, QLatin1Char('a'));
    for (int p : { 2, 10, 17, 30 })
        candidate[p] = QLatin1Char('x');
    candidate[31] = QLatin1Char('y');
    const QStringList q = FolderSearch::foldedCharacters(QStringLiteral("xy"));

    // Called directly, match accepts any start. It gives 1 for x and 1 + 5 for the adjacent y,
    // which shows that the better walk exists and that it is score that leaves it out.
    const auto from30 = FolderSearch::match(q, FolderSearch::foldedCharacters(candidate), 30);
    QCOMPARE(from30->score, 7.0);

    const auto result = FolderSearch::score(q, candidate);
    QVERIFY(result);
    QCOMPARE(result->positions, (QList<int> { 17, 31 }));
    // Both characters earn a plain 1, the 13 characters from 18 to 30 are skipped, and 32 of the
    // 34 are extra: 2 − 3.9 − 4.8 = −6.7. A negative score is still a match at this level.
    // Starting at 30 would have given 7 − 4.8 = 2.2.
    QCOMPARE(result->score, 2 - 13 * 0.3 - 0.15 * 32);
}

// A match in the displayed name gets 4 on top of its score and reports positions. The folder name
// behind an alias counts 0.8, the theme 0.6 and a parent 0.45 of its score, without positions,
// because the matched text is not the one displayed.
void TestFolderSearch::searchScoresAndPositions_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<FolderItem>("item");
    QTest::addColumn<QString>("themeName");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("score");
    QTest::addColumn<QList<int>>("positions");

    const QString none;
    // 21 − 0.15 × 6 gives the 20.1 of the plain score, and the 4 for the displayed name makes
    // 24.1.
    QTest::newRow("display name") << "doc" << folder("/home/a/Documents") << none << true << 24.1
                                  << QList<int> { 0, 1, 2 };
    QTest::newRow("word start after dash")
        << "pr" << folder("/home/a/my-project") << none << true << 15.8 << QList<int> { 3, 4 };
    // The parent Acme Corp scores 26.25, which reaches 4.5 × 4; s = 0.45 × 26.25.
    QTest::newRow("parent folder") << "acme" << folder("/Users/a/Clients/Acme Corp/Invoices") << none << true << 11.8125
                                   << QList<int> {};
    // The folder's own name behind the alias Work: 0.8 × 26.4.
    QTest::newRow("folder name behind alias")
        << "proj" << folder("/Users/a/Projekte", "Work") << none << true << 21.12 << QList<int> {};
    // The alias scores 27 + 4, more than 0.8 × the folder name's 26.4.
    QTest::newRow("alias wins over folder name")
        << "proj" << folder("/Users/a/Projects", "Proj") << none << true << 31.0 << QList<int> { 0, 1, 2, 3 };
    // Projekte has no w, so the alias alone counts: 27 for a complete match plus 4.
    QTest::newRow("alias only") << "work" << folder("/Users/a/Projekte", "Work") << none << true << 31.0
                                << QList<int> { 0, 1, 2, 3 };
    // An empty alias still lets the folder name be scored again, which never wins.
    QTest::newRow("empty alias") << "proj" << folder("/Users/a/Projekte", "") << none << true << 30.4
                                 << QList<int> { 0, 1, 2, 3 };
    // Theme Finance: 21 − 0.15 × 4 = 20.4 reaches 4.5 × 3; s = 0.6 × 20.4.
    QTest::newRow("theme name") << "fin" << folder("/home/a/Stuff", std::nullopt, QUuid::createUuid()) << "Finance"
                                << true << 12.24 << QList<int> {};
    // f earns 9, five characters are skipped for 1.5, e earns 1, and five extra ones cost 0.75.
    // The resulting 7.75 stays below 4.5 × 2 = 9, so the theme does not count at all.
    QTest::newRow("theme name too weak") << "fe" << folder("/home/a/Stuff", std::nullopt, QUuid::createUuid())
                                         << "Finance" << false << 0.0 << QList<int> {};
    // axxc scores 9.1, which reaches 4.5 × 2; axxxc scores 8.65, which does not, although
    // 0.45 × 8.65 would clear the 1.6 × 2 floor.
    QTest::newRow("parent strong enough")
        << "ac" << folder("/x/axxc/Zzz") << none << true << 0.45 * 9.1 << QList<int> {};
    QTest::newRow("parent too weak") << "ac" << folder("/x/axxxc/Zzz") << none << false << 0.0 << QList<int> {};
    // Going up from Leaf, the parents are d, c, b and Target, so Target is the fourth and last one
    // considered. It scores 9 + 5 × 6 = 39 before the weight.
    QTest::newRow("fourth parent counts")
        << "target" << folder("/Target/b/c/d/Leaf") << none << true << 0.45 * 39 << QList<int> {};
    // One more folder in between makes Target the fifth parent, and the same name no longer
    // counts.
    QTest::newRow("fifth parent does not")
        << "target" << folder("/a/Target/b/c/d/e/Leaf") << none << false << 0.0 << QList<int> {};
    QTest::newRow("no match anywhere") << "zebra" << folder("/home/a/Documents") << none << false << 0.0
                                       << QList<int> {};

    // Folding on both sides.
    QTest::newRow("decomposed é in the name")
        << QString::fromUtf8("résumé") << folder(QString::fromUtf8("/home/a/Re\u0301sume\u0301")) << none << true
        << 39.0 + 4 << QList<int> { 0, 1, 2, 3, 4, 5 };
    // The query is typed as e plus accent, t, e plus accent, which makes three characters and not
    // five: 9 + 6 + 6 + 4 = 25.
    QTest::newRow("decomposed é in the query")
        << QString::fromUtf8("e\u0301te\u0301") << folder(QString::fromUtf8("/home/a/Été")) << none << true << 25.0
        << QList<int> { 0, 1, 2 };
    QTest::newRow("full-width query") << QString::fromUtf8("ＤＯＣ") << folder("/home/a/Documents") << none << true
                                      << 24.1 << QList<int> { 0, 1, 2 };
    QTest::newRow("full-width name") << "docs" << folder(QString::fromUtf8("/home/a/ＤＯＣＳ")) << none << true << 31.0
                                     << QList<int> { 0, 1, 2, 3 };
    // The folded name is one character longer than the written one, so the match scores fully, 45
    // + 4, but no positions can be given for highlighting.
    QTest::newRow("sharp s in the name") << "strasse" << folder(QString::fromUtf8("/home/a/Straße")) << none << true
                                         << 49.0 << QList<int> {};
    // Here the query is what grows: ß becomes two characters, s and s. The name keeps its length,
    // so positions are available, and the score is the 8.35 of "ss" plus 4.
    QTest::newRow("sharp s in the query")
        << QString::fromUtf8("ß") << folder("/home/a/Strasse") << none << true << 12.35 << QList<int> { 0, 4 };
    // Canonically equivalent characters match even where folding keeps them whole.
    QTest::newRow("Hangul, composed and not")
        << QString::fromUtf8("\u1112\u1161\u11AB") << folder(QString::fromUtf8("/home/a/\uD55C\uAD6D")) << none << true
        << 9 - 0.15 + 4 << QList<int> { 0 };
    // The emoji is character 0, so m is neither at the start nor, as the score shows, at a word
    // start. It earns 1 and the adjacent u 6, which makes 7.
    QTest::newRow("emoji counts as one character") << "mu" << folder(QString::fromUtf8("/home/a/🎵Music")) << none
                                                   << true << 7 - 0.15 * 4 + 4 << QList<int> { 1, 2 };
}

void TestFolderSearch::searchScoresAndPositions()
{
    QFETCH(QString, query);
    QFETCH(FolderItem, item);
    QFETCH(QString, themeName);
    QFETCH(bool, found);
    QFETCH(double, score);
    QFETCH(QList<int>, positions);

    QHash<QUuid, QString> themes;
    // A theme name is registered only for an item that has a theme, under the random id created
    // for that row.
    if (item.themeID)
        themes.insert(*item.themeID, themeName);
    const QList<Result> results = FolderSearch::search(query, { item }, themes, now);
    QCOMPARE(results.size(), found ? 1 : 0);
    if (!found)
        return;
    QCOMPARE(results.first().id, item.id);
    QCOMPARE(results.first().score, score);
    QCOMPARE(results.first().nameIndices, positions);
}

// Spaces, tabs and no-break spaces around the query are removed. A query with nothing left finds
// nothing, unlike the empty query given to score, which matches every name.
void TestFolderSearch::queryTrimming_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("spaces only") << "   " << 0;
    QTest::newRow("tab only") << "\t" << 0;
    QTest::newRow("surrounding spaces and tabs") << " \tdoc \t" << 1;
    QTest::newRow("no-break space") << QString::fromUtf8("\u00A0doc\u00A0") << 1;
    // Line breaks are not white space here: they stay in the query and match nothing.
    QTest::newRow("trailing line break") << "doc\n" << 0;
}

void TestFolderSearch::queryTrimming()
{
    QFETCH(QString, query);
    QFETCH(int, count);
    const QList<FolderItem> folders = { folder("/home/a/Documents") };
    const QList<Result> results = FolderSearch::search(query, folders, {}, now);
    QCOMPARE(results.size(), count);
    // Whole results are compared, score and positions included, so trimming must leave exactly the
    // query doc and not just one that still matches.
    if (count)
        QCOMPARE(results, FolderSearch::search(QStringLiteral("doc"), folders, {}, now));
}

void TestFolderSearch::equalScoresKeepLibraryOrder()
{
    // The three Reports folders score the same. Rapports has no e, so it is not found and must not
    // disturb the order of the others.
    QList<FolderItem> folders
        = { folder("/a/Reports"), folder("/b/Reports"), folder("/home/Rapports"), folder("/c/Reports") };
    QCOMPARE(names(FolderSearch::search(QStringLiteral("rep"), folders, {}, now), folders),
        (QStringList { "/a/Reports", "/b/Reports", "/c/Reports" }));
    // With the list turned round, the results turn round too. This shows that ties follow the
    // order of the list given and are not sorted by path or name.
    std::reverse(folders.begin(), folders.end());
    QCOMPARE(names(FolderSearch::search(QStringLiteral("rep"), folders, {}, now), folders),
        (QStringList { "/c/Reports", "/b/Reports", "/a/Reports" }));

    // A better match comes first whatever its place.
    folders.append(folder("/d/Rep"));
    // Rep is matched completely and scores 21 + 4 = 25, against 21 − 0.6 + 4 = 24.4 for Reports.
    // It was added last, so only its score can bring it to the front.
    QCOMPARE(names(FolderSearch::search(QStringLiteral("rep"), folders, {}, now), folders).first(), "/d/Rep");
}

void TestFolderSearch::visitsLiftAFolder()
{
    FolderItem first = folder("/a/Notes");
    FolderItem visited = folder("/b/Notes");
    // The visited folder comes second in the list and has the same name as the first, so nothing
    // but the bonus for this visit can move it ahead.
    visited.visits = { now.addSecs(-3600) };
    const QList<Result> results = FolderSearch::search(QStringLiteral("notes"), { first, visited }, {}, now);
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0).id, visited.id);
    // The bonus grows with the logarithm of the visit score, so many visits lift a folder less and
    // less. A visit score of 0 adds nothing, because the logarithm of 1 is 0.
    QCOMPARE(results.at(0).score, results.at(1).score + 0.9 * std::log(1 + visited.visitScore(now)));
    QCOMPARE(results.at(1).score, 33.0 + 4);
}

void TestFolderSearch::aliasAndFolderNameBothScored()
{
    // The alias "Xproj notes old" scores 17.35 + 4; the folder name proj scores 27, and
    // 0.8 × 27 = 21.6 wins, but the highlighted characters stay those of the alias.
    const FolderItem item = folder("/home/a/proj", "Xproj notes old");
    const QList<Result> results = FolderSearch::search(QStringLiteral("proj"), { item }, {}, now);
    QCOMPARE(results.size(), 1);
    // The alias reaches 21.35, just 0.25 less. A small change to the weights can therefore turn
    // this case round, and it would no longer test what it is meant to.
    QCOMPARE(results.first().score, 21.6);
    // These are the places of p, r, o and j in the alias. In the folder name they would be 0 to 3,
    // which would highlight the wrong characters of the displayed text.
    QCOMPARE(results.first().nameIndices, (QList<int> { 1, 2, 3, 4 }));
}

void TestFolderSearch::sharedNamesAndPreparedIndex()
{
    const QUuid work = QUuid::createUuid();
    const QUuid home = QUuid::createUuid();
    QList<FolderItem> folders;
    folders << folder("/home/ann/Work/Clients/Acme/Invoices", std::nullopt, work)
            << folder("/home/ann/Work/Clients/Acme/Contracts", "Acme deals", work)
            << folder(QString::fromUtf8("/home/ann/Photos/Été 2024"), std::nullopt, home)
            << folder("/home/ann/Projects/cubbyhold", "Tray app") << folder("/home/ann/Documents");
    // Set before the index is built, so that the index and the fresh searches compared at the end
    // work from the same visits.
    folders[3].visits = { now.addDays(-2), now.addDays(-20) };
    const QHash<QUuid, QString> themes = { { work, "Work" }, { home, "Home life" } };
    const FolderSearch::Index index(folders, themes);
    QCOMPARE(index.size(), folders.size());

    // Names shared by several folders (the parent Acme, the theme Work) count for each.
    const QList<Result> acme = index.search(QStringLiteral("acme"), now);
    QCOMPARE(acme.size(), 2);
    QCOMPARE(acme.at(0).id, folders[1].id); // alias "Acme deals": 27 − 0.15 × 6 + 4
    QCOMPARE(acme.at(0).score, 30.1);
    QCOMPARE(acme.at(0).nameIndices, (QList<int> { 0, 1, 2, 3 }));
    QCOMPARE(acme.at(1).id, folders[0].id); // parent Acme: 0.45 × 27
    QCOMPARE(acme.at(1).score, 12.15);

    const QList<Result> byTheme = index.search(QStringLiteral("work"), now);
    QCOMPARE(byTheme.size(), 2); // the theme (0.6 × 27) beats the parent folder Work (0.45 × 27)
    QCOMPARE(byTheme.at(0).score, 16.2);
    QCOMPARE(byTheme.at(1).score, 16.2);
    // Both folders reach 16.2 through the shared theme, so the tie falls back to library order
    // here too.
    QCOMPARE(byTheme.at(0).id, folders[0].id);

    // The prepared index answers every keystroke as a fresh search over the folders would.
    for (const char* query : { "a", "ac", "acme", "ete", "work", "tray", "cub", "home", "xyz", "o", "inv" })
        QCOMPARE(index.search(query, now), FolderSearch::search(query, folders, themes, now));
}

void TestFolderSearch::emptyLibrary()
{
    QVERIFY(FolderSearch::search(QStringLiteral("doc"), {}, {}, now).isEmpty());
    // An index built from nothing can be searched like any other and returns an empty list.
    QVERIFY(FolderSearch::Index().search(QStringLiteral("doc"), now).isEmpty());
}

// Needs no GUI application, since the tests handle only strings, dates and numbers.
QTEST_GUILESS_MAIN(TestFolderSearch)
#include "tst_FolderSearch.moc"
