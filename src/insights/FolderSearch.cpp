#include "insights/FolderSearch.h"

#include "platform/Files.h"
#include "platform/TextFold.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace FolderSearch {

namespace {

constexpr double noMatch = -std::numeric_limits<double>::infinity();
constexpr TextFold::Options searchFolding = TextFold::CaseDiacriticsAndWidth;

// A character that no candidate holds (an unknown cluster of the query).
constexpr char32_t unmatchable = 0xFFFFFFFF;
// Clusters of several code points get numbers above the code point range.
constexpr char32_t firstClusterCode = 0x110000;

bool isSingleCluster(const QString& text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80 || ch == QLatin1Char('\r'))
            return false;
    }
    return true;
}

// Calls `take` with each user-perceived character of `text`.
template <typename Take> void forEachCluster(const QString& text, Take take)
{
    if (text.isEmpty())
        return;
    if (isSingleCluster(text)) { // ASCII without CR: every code unit is one character
        for (qsizetype i = 0; i < text.size(); ++i)
            take(QStringView(text).mid(i, 1));
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        if (end > start)
            take(QStringView(text).mid(start, end - start));
        start = end;
    }
}

qsizetype clusterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCluster(text, [&](QStringView) { ++count; });
    return count;
}

// Numbers the characters so that a match compares integers. A single code point stands
// for itself; a cluster of several is composed and numbered once, so canonically
// equivalent clusters get the same number.
class CharacterTable {
public:
    char32_t encode(QStringView cluster)
    {
        if (const auto single = singleCodePoint(cluster))
            return *single;
        const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
        if (const auto single = singleCodePoint(composed))
            return *single;
        const auto found = m_codes.constFind(composed);
        if (found != m_codes.cend())
            return *found;
        const char32_t code = firstClusterCode + char32_t(m_firstCodePoints.size());
        m_codes.insert(composed, code);
        m_firstCodePoints.push_back(composed.toUcs4().value(0));
        return code;
    }

    // The number of a cluster without adding it: unmatchable when no candidate holds it.
    char32_t lookUp(QStringView cluster) const
    {
        if (const auto single = singleCodePoint(cluster))
            return *single;
        const QString composed = cluster.toString().normalized(QString::NormalizationForm_C);
        if (const auto single = singleCodePoint(composed))
            return *single;
        return m_codes.value(composed, unmatchable);
    }

    // The code point whose properties stand for the character's (its first one).
    char32_t representative(char32_t code) const
    {
        if (code < firstClusterCode)
            return code;
        return m_firstCodePoints[code - firstClusterCode];
    }

private:
    static std::optional<char32_t> singleCodePoint(QStringView cluster)
    {
        if (cluster.size() == 1 && !cluster.at(0).isSurrogate())
            return cluster.at(0).unicode();
        if (cluster.size() == 2 && cluster.at(0).isHighSurrogate() && cluster.at(1).isLowSurrogate())
            return QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
        return std::nullopt;
    }

    QHash<QString, char32_t> m_codes;
    std::vector<char32_t> m_firstCodePoints;
};

quint64 maskBit(char32_t code)
{
    return quint64(1) << ((code * 0x9E3779B1u) >> 26 & 63);
}

// A folded candidate text, stored in the shared buffers of its owner.
struct Text {
    int offset = 0;
    int length = 0; // characters after folding (m)
    int sourceLength = 0; // characters before folding (k)
    quint64 mask = 0; // which characters occur, roughly: a quick test that rules out most misses
};

// The folded texts with, for every character, the bonus it earns when matched.
struct TextStore {
    CharacterTable table;
    std::vector<char32_t> chars;
    std::vector<quint8> bonus;
    std::vector<Text> texts;
    QHash<QString, int> byText;

    bool isSeparator(char32_t code) const
    {
        return code == U' ' || code == U'_' || code == U'-' || code == U'.' || code == U'/';
    }

    quint8 bonusAt(int offset, int i) const
    {
        if (i == 0)
            return 9;
        const char32_t previous = chars[offset + i - 1];
        if (isSeparator(previous))
            return 7;
        const char32_t before = table.representative(previous);
        const char32_t here = table.representative(chars[offset + i]);
        if (QChar::isLower(before) && QChar::isUpper(here))
            return 7;
        if (QChar::isLetter(before) && QChar::isNumber(here))
            return 7;
        return 1;
    }

    int add(const QString& text)
    {
        const auto found = byText.constFind(text);
        if (found != byText.cend())
            return *found;
        Text t;
        t.offset = int(chars.size());
        t.sourceLength = int(clusterCount(text));
        forEachCluster(TextFold::fold(text, searchFolding), [&](QStringView cluster) {
            const char32_t code = table.encode(cluster);
            chars.push_back(code);
            t.mask |= maskBit(code);
        });
        t.length = int(chars.size()) - t.offset;
        for (int i = 0; i < t.length; ++i)
            bonus.push_back(bonusAt(t.offset, i));
        const int id = int(texts.size());
        texts.push_back(t);
        byText.insert(text, id);
        return id;
    }
};

// The folded query as numbers of the store's table.
struct Query {
    std::vector<char32_t> chars;
    quint64 mask = 0;
    int size() const { return int(chars.size()); }
};

Query encodeQuery(const QStringList& foldedQuery, const CharacterTable& table)
{
    Query q;
    q.chars.reserve(foldedQuery.size());
    for (const QString& character : foldedQuery) {
        const char32_t code = table.lookUp(character);
        q.chars.push_back(code);
        q.mask |= maskBit(code);
    }
    return q;
}

// One walk from `start`: the total, and the matched positions when asked for.
template <typename Positions>
bool matchFrom(const Query& q, const char32_t* c, const quint8* bonus, int m, int start, double& total,
    Positions* positions)
{
    const int n = q.size();
    total = 0;
    if (positions)
        positions->clear();
    int j = 0;
    int last = -2; // so that the first matched character never counts as adjacent
    for (int i = start; i < m; ++i) {
        if (c[i] == q.chars[j]) {
            total += bonus[i];
            if (i == last + 1)
                total += 5;
            if (positions)
                positions->push_back(i);
            last = i;
            if (++j == n)
                break;
        } else if (j > 0) {
            total -= 0.3;
        }
    }
    return j == n;
}

// The score of a query against one stored text, or noMatch; the positions of the best
// start when asked for and the text's length did not change in folding.
double scoreText(const Query& q, const TextStore& store, const Text& t, QList<int>* positions)
{
    const int n = q.size();
    const int m = t.length;
    if (n == 0)
        return 0;
    if (m < n || (q.mask & ~t.mask) != 0)
        return noMatch;
    const char32_t* c = store.chars.data() + t.offset;
    const quint8* bonus = store.bonus.data() + t.offset;
    const bool wantPositions = positions && t.sourceLength == m;

    bool found = false;
    double best = 0;
    int bestStart = 0;
    for (int p = 0; p < m; ++p) {
        if (c[p] != q.chars[0])
            continue;
        double total = 0;
        // A walk that fails from one start fails from every later one.
        if (!matchFrom(q, c, bonus, m, p, total, static_cast<QList<int>*>(nullptr)))
            break;
        if (!found || total > best) {
            found = true;
            best = total;
            bestStart = p;
        }
        if (p >= 16)
            break;
    }
    if (!found)
        return noMatch;
    if (wantPositions) {
        // Straight into the caller's list: one allocation for each folder that matches.
        positions->reserve(n);
        double total = 0;
        matchFrom(q, c, bonus, m, bestStart, total, positions);
    }
    return best - 0.15 * double(m - n);
}

bool isQueryWhitespace(QChar ch)
{
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

// The components of the folder's parent that the search looks at: the last four, the
// root never among them.
QStringList parentComponents(const QString& path)
{
    QString parent = path;
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || parent == QLatin1String("/"))
        return {};
    const QStringList pieces = parent.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - 4));
}

QString ownFolderName(const QString& path)
{
    const QString name = Files::lastPathComponent(path);
    return name.isEmpty() && path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : name;
}

} // namespace

struct Index::Data {
    struct Entry {
        int name = -1;
        int ownName = -1; // only for folders with an alias
        int parents[4] = { -1, -1, -1, -1 };
        int parentCount = 0;
        int theme = -1;
    };
    TextStore store;
    QList<FolderItem> folders;
    std::vector<Entry> entries;
};

QString trimmedQuery(const QString& query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isQueryWhitespace(query.at(begin)))
        ++begin;
    while (end > begin && isQueryWhitespace(query.at(end - 1)))
        --end;
    return query.mid(begin, end - begin);
}

QStringList characters(const QString& text)
{
    QStringList out;
    forEachCluster(text, [&](QStringView cluster) { out.append(cluster.toString()); });
    return out;
}

QStringList foldedCharacters(const QString& text)
{
    return characters(TextFold::fold(text, searchFolding));
}

std::optional<Match> match(const QStringList& foldedQuery, const QStringList& foldedCandidate, int start)
{
    if (foldedQuery.isEmpty())
        return Match {};
    TextStore store;
    Text t;
    for (const QString& character : foldedCandidate)
        store.chars.push_back(store.table.encode(character));
    t.length = int(store.chars.size());
    for (int i = 0; i < t.length; ++i)
        store.bonus.push_back(store.bonusAt(0, i));
    const Query q = encodeQuery(foldedQuery, store.table);
    if (start < 0 || start >= t.length)
        return std::nullopt;
    double total = 0;
    std::vector<int> positions;
    if (!matchFrom(q, store.chars.data(), store.bonus.data(), t.length, start, total, &positions))
        return std::nullopt;
    return Match { total, QList<int>(positions.begin(), positions.end()) };
}

std::optional<Match> score(const QStringList& foldedQuery, const QString& candidate)
{
    if (foldedQuery.isEmpty())
        return Match {};
    TextStore store;
    const int id = store.add(candidate);
    const Query q = encodeQuery(foldedQuery, store.table);
    QList<int> positions;
    const double s = scoreText(q, store, store.texts[id], &positions);
    if (s == noMatch)
        return std::nullopt;
    return Match { s, positions };
}

Index::Index()
    : m_data(std::make_shared<Data>())
{
}

Index::Index(const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames)
{
    auto data = std::make_shared<Data>();
    data->folders = folders;
    data->entries.reserve(folders.size());
    for (const FolderItem& folder : folders) {
        Data::Entry entry;
        entry.name = data->store.add(folder.displayName());
        if (folder.alias)
            entry.ownName = data->store.add(ownFolderName(folder.path));
        for (const QString& component : parentComponents(folder.path))
            entry.parents[entry.parentCount++] = data->store.add(component);
        if (folder.themeID) {
            const auto name = themeNames.constFind(*folder.themeID);
            if (name != themeNames.cend())
                entry.theme = data->store.add(*name);
        }
        data->entries.push_back(entry);
    }
    m_data = std::move(data);
}

Index::~Index() = default;
Index::Index(const Index&) = default;
Index& Index::operator=(const Index&) = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

qsizetype Index::size() const
{
    return m_data->folders.size();
}

QList<Result> Index::search(const QString& query, const QDateTime& now) const
{
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return {};
    const Data& data = *m_data;
    const TextStore& store = data.store;
    const Query q = encodeQuery(foldedCharacters(trimmed), store.table);
    const int n = q.size();

    // Parent and theme names recur across folders: score each text at most once.
    std::vector<double> memo(store.texts.size(), std::numeric_limits<double>::quiet_NaN());
    auto scoreOf = [&](int text) {
        double& s = memo[text];
        if (std::isnan(s))
            s = scoreText(q, store, store.texts[text], nullptr);
        return s;
    };

    // The matches first, ordered by score through small records; the results are made from
    // them once, in order (moving whole results through a stable sort costs more than the
    // search itself when most of thousands of folders match a first letter).
    struct Hit {
        double score;
        qsizetype folder;
        QList<int> positions;
    };
    std::vector<Hit> hits;
    QList<int> positions;
    for (qsizetype f = 0; f < data.folders.size(); ++f) {
        const Data::Entry& entry = data.entries[f];
        positions = QList<int>();
        double s = noMatch;
        const double name = scoreText(q, store, store.texts[entry.name], &positions);
        if (name != noMatch)
            s = name + 4;
        else
            positions.clear();
        if (entry.ownName >= 0) {
            const double own = scoreOf(entry.ownName);
            if (own != noMatch && 0.8 * own >= s)
                s = 0.8 * own;
        }
        for (int p = 0; p < entry.parentCount; ++p) {
            const double parent = scoreOf(entry.parents[p]);
            if (parent != noMatch && parent >= 4.5 * n && 0.45 * parent >= s)
                s = 0.45 * parent;
        }
        if (entry.theme >= 0) {
            const double theme = scoreOf(entry.theme);
            if (theme != noMatch && theme >= 4.5 * n && 0.6 * theme >= s)
                s = 0.6 * theme;
        }
        if (s == noMatch || s < 1.6 * n)
            continue;
        const FolderItem& folder = data.folders.at(f);
        const double visits = folder.visits.isEmpty() ? 0 : folder.visitScore(now);
        hits.push_back({ s + 0.9 * std::log(1 + visits), f, std::move(positions) });
    }
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(hits.size());
    for (std::size_t h = 0; h < hits.size(); ++h)
        order.emplace_back(hits[h].score, qsizetype(h));
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Result> results;
    results.reserve(qsizetype(order.size()));
    for (const auto& [score, h] : order)
        results.append(Result { data.folders.at(hits[h].folder).id, score, std::move(hits[h].positions) });
    return results;
}

QList<Result> search(const QString& query, const QList<FolderItem>& folders, const QHash<QUuid, QString>& themeNames,
    const QDateTime& now)
{
    if (trimmedQuery(query).isEmpty())
        return {};
    return Index(folders, themeNames).search(query, now);
}

} // namespace FolderSearch
