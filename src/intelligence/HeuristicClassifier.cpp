/*
 * Sorts folders into theme proposals by comparing folded names, enclosing folders and sample
 * contents with a fixed keyword table. The table is turned once into a lookup index; internal
 * functions pass rule indexes around, where a lower index means higher priority and -1 means no
 * match, and a Rule with a translated name is made only for callers. classify joins these steps
 * with the existing themes and groups folders by folded theme name. A separate part recognises
 * standard locations by path, using user folders read when its object is made.
 */
#include "intelligence/HeuristicClassifier.h"

#include "library/FolderLocation.h"
#include "platform/Files.h"
#include "platform/TextFold.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QVarLengthArray>

#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace HeuristicClassifier {

namespace {

// Must equal the context given to QT_TRANSLATE_NOOP in the table, or translate finds no entry and
// returns the English source text.
const char* const context = "HeuristicClassifier";

// The static form of a rule. Its name stays an untranslated literal so that makeRule can translate
// it at each call, after a language change too.
struct RuleData {
    const char* name; // translation source
    QString symbol;
    ThemeTint tint;
    // Must be written already folded (no accents, lower-case), since they are compared as they are
    // with folded words. A shortened stem such as "factur" covers "facture", "factures" and
    // "facturation".
    QStringList keywords;
    QSet<QString> kinds;
};

// Rule order is priority: "Client invoices" is Finance, not Work; "Home videos" is Media.
const QList<RuleData>& ruleTable()
{
    static const QList<RuleData> table = {
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Finance"), QStringLiteral("eurosign.circle.fill"), ThemeTint::Green,
            { "factur", "invoice", "compta", "accounting", "bank", "banque", "impot", "taxes", "=tax", "budget",
                "devis", "quote", "paie", "payslip", "salaire", "salary", "receipt", "recu", "finance", "expense",
                "frais", "releve", "statement", "=rib", "money", "argent" },
            { "ofx", "qfx", "qif" } },
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Work"), QStringLiteral("briefcase.fill"), ThemeTint::Blue,
            { "client", "projet", "project", "work", "travail", "boulot", "=job", "=jobs", "contrat", "contract",
                "meeting", "reunion", "offre", "proposal", "rapport", "report", "=pro", "professionnel", "business" },
            {} },
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Code"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
            ThemeTint::Indigo,
            { "code", "=dev", "develop", "=src", "repo", "=git", "github", "xcode", "swift", "python", "=node", "=app",
                "=apps", "appli", "=api", "=sdk", "script", "=site", "website", "=web", "server", "serveur" },
            { "swift", "py", "js", "mjs", "ts", "tsx", "jsx", "html", "css", "scss", "sh", "zsh", "rb", "go", "rs", "c",
                "cpp", "h", "m", "java", "kt", "php", "sql", "ipynb", "xcodeproj", "xcworkspace", "toml" } },
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Creative"), QStringLiteral("paintpalette.fill"), ThemeTint::Pink,
            { "design", "graphisme", "maquette", "mockup", "figma", "sketch", "logo", "brand", "font", "police",
                "illustration", "crea", "creative", "assets" },
            { "fig", "sketch", "ai", "psd", "xd", "afdesign", "afphoto", "indd", "svg", "eps", "otf", "ttf", "woff",
                "woff2", "procreate" } },
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Media"), QStringLiteral("photo.on.rectangle.angled"),
            ThemeTint::Orange,
            { "photo", "picture", "image", "video", "movie", "film", "music", "musique", "podcast", "audio",
                "screenshot", "capture" },
            { "heic", "jpg", "jpeg", "cr2", "cr3", "arw", "nef", "dng", "raf", "orf", "mov", "mp4", "m4v", "avi", "mkv",
                "wav", "mp3", "m4a", "aif", "aiff", "flac", "logicx", "band", "lrcat", "fcpbundle" } },
        { QT_TRANSLATE_NOOP("HeuristicClassifier", "Personal"), QStringLiteral("house.fill"), ThemeTint::Teal,
            { "perso", "personal", "famille", "family", "maison", "home", "house", "sante", "health", "voyage",
                "travel", "=trip", "vacances", "holiday", "ecole", "school", "scolarit", "enfant", "kids", "admin",
                "assurance", "insurance", "mutuelle", "recette", "recipe", "jardin", "garden", "travaux" },
            {} },
    };
    return table;
}

// The keywords arranged for lookup: a folder's name is tested against every keyword of
// every rule, and contents scoring does that for up to 20 entries per folder, so the words
// of a name are looked up by their first character instead of walking all keywords.
struct KeywordIndex {
    struct Entry {
        int rule;
        QString text; // without the "="
        bool wholeWord;
    };
    QHash<QChar, std::vector<Entry>> byFirstCharacter;
    // Keywords with a space are kept apart because they are searched in the whole text; no single
    // word from splitWords could contain one.
    std::vector<std::pair<int, QString>> phrases;
    QHash<QString, int> ruleByKind; // the first rule holding each extension
};

const KeywordIndex& keywordIndex()
{
    // Filled once, on first use, and only read afterwards; C++ makes the initialisation of a local
    // static safe across threads.
    static const KeywordIndex index = [] {
        KeywordIndex built;
        const QList<RuleData>& table = ruleTable();
        for (int r = 0; r < table.size(); ++r) {
            for (const QString& keyword : table.at(r).keywords) {
                if (keyword.contains(QLatin1Char(' '))) {
                    built.phrases.emplace_back(r, keyword);
                    continue;
                }
                const bool whole = keyword.startsWith(QLatin1Char('='));
                const QString text = whole ? keyword.mid(1) : keyword;
                // A lone "=" leaves nothing to match, and text.at(0) below needs at least one
                // character.
                if (text.isEmpty())
                    continue;
                built.byFirstCharacter[text.at(0)].push_back({ r, text, whole });
            }
            for (const QString& kind : table.at(r).kinds) {
                // Rules are visited in priority order, so keeping the first entry gives a shared
                // extension to the earlier rule.
                if (!built.ruleByKind.contains(kind))
                    built.ruleByKind.insert(kind, r);
            }
        }
        return built;
    }();
    return index;
}

Rule makeRule(int index)
{
    const RuleData& data = ruleTable().at(index);
    return Rule { QCoreApplication::translate(context, data.name), data.symbol, data.tint, data.keywords, data.kinds };
}

// Has no keywords or extensions, so no name or content can select it; classify falls back to it by
// its index.
Rule catchAllRule()
{
    return Rule { QCoreApplication::translate("HeuristicClassifier", "Folders"), QStringLiteral("folder.fill"),
        ThemeTint::Graphite, {}, {} };
}

using Words = QVarLengthArray<QStringView, 16>;

// Words are maximal runs of letters and numbers; everything else separates them.
Words splitWords(QStringView text)
{
    // The words are views into the caller's text, which must outlive them.
    Words words;
    qsizetype start = -1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        char32_t cp = text.at(i).unicode();
        qsizetype width = 1;
        // A letter outside the basic plane takes two code units. Tested one at a time, neither
        // half counts as a letter and the word would break apart, so the pair is joined and
        // skipped as one.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        const bool inWord = QChar::isLetterOrNumber(cp);
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            // For "recus-2024" the hyphen at index 5 closes the word begun at 0, giving "recus";
            // the next word begins at 6.
            words.append(text.mid(start, i - start));
            start = -1;
        }
        i += width;
    }
    // A word that runs to the end of the text meets no separator, so it is closed here: "2024" in
    // the example above.
    if (start >= 0)
        words.append(text.mid(start));
    return words;
}

bool wordMatches(QStringView word, const QString& text, bool wholeWord)
{
    // "invoice" accepts "invoices" as a prefix, while "=tax" accepts "tax" but not "taxi".
    return wholeWord ? word == text : word.startsWith(text);
}

// The index of the first rule with a keyword matching the folded text, or -1.
int ruleIndexForFolded(QStringView foldedText)
{
    const KeywordIndex& index = keywordIndex();
    // Holds the lowest matching rule index so far. For "client invoices", "client" sets it to 1
    // (Work), then "invoices" lowers it to 0 (Finance), so the order of words in the name does not
    // matter.
    int best = INT_MAX;
    for (const auto& [rule, phrase] : index.phrases) {
        if (rule < best && foldedText.contains(phrase))
            best = rule;
    }
    for (QStringView word : splitWords(foldedText)) {
        // splitWords yields no empty words, so front() is valid here.
        const auto bucket = index.byFirstCharacter.constFind(word.front());
        if (bucket == index.byFirstCharacter.cend())
            continue;
        for (const KeywordIndex::Entry& entry : *bucket) {
            // Testing the index first skips the text comparison for rules that could not improve
            // the result.
            if (entry.rule < best && wordMatches(word, entry.text, entry.wholeWord))
                best = entry.rule;
        }
    }
    return best == INT_MAX ? -1 : best;
}

int ruleIndexForName(const QString& name)
{
    // The temporary folded string lives until the call returns, longer than the word views taken
    // from it.
    return ruleIndexForFolded(folded(name));
}

QString loginName()
{
    static const QString name = [] {
        // getpwuid_r writes the strings into the buffer supplied here, not into shared static
        // storage, so other threads cannot overwrite them. It can return 0 with a null result when
        // the user has no entry, hence both tests before the USER variable is tried.
        passwd entry {};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            return QString::fromLocal8Bit(found->pw_name);
        return qEnvironmentVariable("USER");
    }();
    return name;
}

// Place labels and standard folder names as they appear among a location's ancestors.
bool isGenericAncestor(const QString& foldedName)
{
    // Entries are stored folded, because the name passed in is folded.
    static const QSet<QString> generic = {
        QStringLiteral("home"),
        QStringLiteral("depart"),
        QStringLiteral("documents"),
        QStringLiteral("desktop"),
        QStringLiteral("bureau"),
        QStringLiteral("downloads"),
        QStringLiteral("telechargements"),
        QStringLiteral("users"),
        QStringLiteral("utilisateurs"),
        QStringLiteral("macintosh hd"),
        QStringLiteral("icloud drive"),
        QStringLiteral("library"),
        QStringLiteral("bibliotheque"),
        QStringLiteral("volumes"),
    };
    if (generic.contains(foldedName))
        return true;
    // The login name and the last part of the home path can differ, so both are tested.
    return foldedName == folded(loginName()) || foldedName == folded(Files::lastPathComponent(QDir::homePath()));
}

std::optional<Rule> ruleFromIndex(int index)
{
    if (index < 0)
        return std::nullopt;
    return makeRule(index);
}

int ruleIndexFor(const FolderItem& folder)
{
    // The folder's own name decides before its surroundings, whatever the priorities: a folder
    // "Code" inside "Invoices" is Code, although Finance comes earlier in the table. Priority only
    // settles matches within one name.
    const int byName = ruleIndexForName(folder.displayName());
    if (byName >= 0)
        return byName;
    // Nearest enclosing folder first, so a closer match wins over a farther one of higher
    // priority.
    for (const QString& word : contextWords(folder)) {
        const int byContext = ruleIndexForName(word);
        if (byContext >= 0)
            return byContext;
    }
    return -1;
}

int ruleIndexForContents(const QStringList& entries)
{
    const KeywordIndex& index = keywordIndex();
    QVarLengthArray<int, 8> scores(ruleTable().size());
    // The sized constructor leaves plain ints uninitialised, so the scores need zeroing before
    // they are added to.
    std::fill(scores.begin(), scores.end(), 0);
    for (const QString& entry : entries) {
        const QString name = Files::lastPathComponent(entry);
        // A leading dot starts a hidden name, not an extension.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const bool hasExtension = dot > 0;
        const QString base = hasExtension ? name.left(dot) : name;
        const int byName = ruleIndexForName(base);
        if (byName >= 0) {
            // A name match replaces the extension's point rather than adding to it: "invoice.py"
            // gives Finance 2 and Code nothing.
            scores[byName] += 2;
            continue;
        }
        if (!hasExtension)
            continue;
        // The extensions in the table are lower-case, so "IMG_1.HEIC" is looked up as "heic" and
        // gives Media 1.
        const int byKind = index.ruleByKind.value(name.mid(dot + 1).toLower(), -1);
        if (byKind >= 0)
            scores[byKind] += 1;
    }
    int best = -1;
    for (int r = 0; r < scores.size(); ++r) {
        // The strict comparison leaves a tie with the earlier rule, which has priority.
        if (best < 0 || scores[r] > scores[best])
            best = r;
    }
    // One photo named "a.jpg" scores 1 and decides nothing; two such files reach 2 and choose
    // Media. With no entries the best score is 0, so the result is -1.
    return best >= 0 && scores[best] >= 2 ? best : -1;
}

bool ruleMatchesTheme(const Rule& rule, const QString& foldedRuleName, const QString& foldedThemeName)
{
    if (foldedThemeName == foldedRuleName)
        return true;
    // Theme names are tested against the rule's keywords too, so a theme called "Bank" takes in
    // Finance folders even though its name is not the rule's.
    for (const QString& keyword : rule.keywords) {
        if (matches(foldedThemeName, keyword))
            return true;
    }
    return false;
}

} // namespace

QList<Rule> rules()
{
    QList<Rule> result;
    for (int i = 0; i < ruleTable().size(); ++i)
        result.append(makeRule(i));
    return result;
}

QString folded(const QString& text)
{
    return TextFold::fold(text, TextFold::CaseAndDiacritics).toLower();
}

bool matches(const QString& foldedText, const QString& keyword)
{
    // Reads the same three keyword forms as keywordIndex, but for one keyword at a time. A change
    // to the keyword syntax must be made in both places.
    if (keyword.contains(QLatin1Char(' ')))
        return foldedText.contains(keyword);
    const bool whole = keyword.startsWith(QLatin1Char('='));
    const QString text = whole ? keyword.mid(1) : keyword;
    for (QStringView word : splitWords(foldedText)) {
        if (wordMatches(word, text, whole))
            return true;
    }
    return false;
}

std::optional<Rule> ruleForName(const QString& name)
{
    return ruleFromIndex(ruleIndexForName(name));
}

QStringList contextWords(const FolderItem& folder)
{
    const QStringList ancestors = FolderLocation::cached(folder.path).ancestors;
    QStringList words;
    // Walks from the end, where the nearest folder is. Skipped names do not use up the limit of
    // two: from "Home", "Clients", "2024", "Documents" it returns "2024", then "Clients".
    for (qsizetype i = ancestors.size() - 1; i >= 0 && words.size() < 2; --i) {
        if (!isGenericAncestor(folded(ancestors.at(i))))
            words.append(ancestors.at(i));
    }
    return words;
}

std::optional<Rule> rule(const FolderItem& folder)
{
    return ruleFromIndex(ruleIndexFor(folder));
}

std::optional<Rule> ruleForContents(const QStringList& entries)
{
    return ruleFromIndex(ruleIndexForContents(entries));
}

ThemePlanResult classify(
    const QList<FolderItem>& folders, const QList<Theme>& themes, const QHash<QString, QStringList>& contents)
{
    // One proposal in the making. The folder that opens the group fixes its name, symbol and tint;
    // later folders only add their IDs.
    struct Group {
        QString name;
        QString symbol;
        ThemeTint tint;
        QList<QUuid> folderIDs;
    };

    const QList<Rule> allRules = [] {
        QList<Rule> list = rules();
        list.append(catchAllRule());
        return list;
    }();
    // The catch-all is appended last, so its index lies just past those that the rule lookups can
    // return.
    const int catchAll = int(allRules.size() - 1);

    QHash<QUuid, qsizetype> themeByID;
    QStringList foldedThemeNames;
    for (qsizetype t = 0; t < themes.size(); ++t) {
        // If an ID occurs twice, the first theme keeps it.
        if (!themeByID.contains(themes.at(t).id))
            themeByID.insert(themes.at(t).id, t);
        // Appended for every theme, repeated IDs included, so that position t here is the same
        // theme as in themes.
        foldedThemeNames.append(folded(themes.at(t).name));
    }
    // The theme each rule lands in within this call (-1: none), worked out once per rule.
    QList<std::optional<qsizetype>> themeForRule(allRules.size());
    // An empty optional means not yet looked up, while -1 is a stored answer, so a rule without a
    // theme is not searched for again. Among several matching themes the first in the list wins.
    auto matchingTheme = [&](int r) -> qsizetype {
        if (!themeForRule[r]) {
            const QString foldedRuleName = folded(allRules.at(r).name);
            qsizetype found = -1;
            for (qsizetype t = 0; t < themes.size() && found < 0; ++t) {
                if (ruleMatchesTheme(allRules.at(r), foldedRuleName, foldedThemeNames.at(t)))
                    found = t;
            }
            themeForRule[r] = found;
        }
        return *themeForRule[r];
    };

    QHash<QString, Group> groups;
    QStringList keys;
    for (const FolderItem& folder : folders) {
        QString name;
        QString symbol;
        ThemeTint tint;
        // A folder whose theme ID is not in the list gets -1 and is sorted by rule, like a folder
        // with no theme.
        qsizetype themeIndex = folder.themeID ? themeByID.value(*folder.themeID, -1) : -1;
        if (themeIndex < 0) {
            int r = ruleIndexFor(folder);
            // Contents count only when the name and surroundings gave nothing. A path missing from
            // the hash yields an empty list, which scores no rule and leads to the catch-all.
            if (r < 0)
                r = ruleIndexForContents(contents.value(folder.path));
            if (r < 0)
                r = catchAll;
            themeIndex = matchingTheme(r);
            if (themeIndex < 0) {
                name = allRules.at(r).name;
                symbol = allRules.at(r).symbol;
                tint = allRules.at(r).tint;
            }
        }
        // Also reached when a rule led to an existing theme, whose own name, symbol and tint are
        // then used. Between them, this block and the one above set all three values for each
        // folder.
        if (themeIndex >= 0) {
            const Theme& theme = themes.at(themeIndex);
            name = theme.name;
            symbol = theme.symbol;
            tint = theme.tint;
        }

        // Grouping goes by folded name, so two themes named "Reçus" and "recus" share one
        // proposal, with the look of whichever came up first.
        const QString key = folded(name);
        auto group = groups.find(key);
        if (group == groups.end()) {
            // QHash has no useful order; this list keeps the order in which groups first appeared.
            keys.append(key);
            group = groups.insert(key, Group { name, symbol, tint, {} });
        }
        group->folderIDs.append(folder.id);
    }

    ThemePlanResult plan;
    plan.themes.reserve(keys.size());
    for (const QString& key : std::as_const(keys)) {
        const Group& group = groups[key];
        plan.themes.append(ThemePlanResult::Proposal { group.name, group.symbol, group.tint, group.folderIDs });
    }
    return plan;
}

WellKnownLocations::WellKnownLocations()
    : m_home(QDir::homePath())
{
    // The user folders as the desktop names them (~/Téléchargements, ~/Vidéos …).
    static constexpr QStandardPaths::StandardLocation userFolders[] = {
        QStandardPaths::DesktopLocation,
        QStandardPaths::DocumentsLocation,
        QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation,
        QStandardPaths::PicturesLocation,
        QStandardPaths::MoviesLocation,
        QStandardPaths::PublicShareLocation,
    };
    // Paths are stored standardized because contains compares them exactly with a standardized
    // path. They are kept in full, so a user folder outside the home folder is recognised as well.
    for (const auto location : userFolders) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Where the desktop has no folder of this kind it answers with the home folder.
        if (!folder.isEmpty() && Files::standardizedPath(folder) != m_home)
            m_userFolders.append(Files::standardizedPath(folder));
    }
}

bool WellKnownLocations::contains(const QString& path) const
{
    const QString p = Files::standardizedPath(path);
    const QString& home = m_home;

    // Relative to the home folder, and tested whatever names the desktop uses for its user
    // folders.
    static const QStringList names = {
        QStringLiteral("Desktop"),
        QStringLiteral("Documents"),
        QStringLiteral("Downloads"),
        QStringLiteral("Movies"),
        QStringLiteral("Music"),
        QStringLiteral("Pictures"),
        QStringLiteral("Public"),
        QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"),
        QStringLiteral("Dropbox"),
        QStringLiteral("Google Drive"),
        QStringLiteral("OneDrive"),
    };
    // The length test ensures a character after the slash and keeps at() in range. The slash test
    // rejects siblings that share a prefix: with home "/home/ab", the path "/home/abc/Music" has
    // "c" at index 8.
    if (p.size() > home.size() + 1 && p.startsWith(home) && p.at(home.size()) == QLatin1Char('/')) {
        const QStringView relative = QStringView(p).mid(home.size() + 1);
        for (const QString& name : names) {
            // Compares the whole remainder, so "Documents" matches but "Documents/Work" does not.
            if (relative == name)
                return true;
        }
    }

    if (m_userFolders.contains(p))
        return true;

    const QString cloudStorage = home + QStringLiteral("/Library/CloudStorage/");
    // Only direct children of CloudStorage count: a further slash in the remainder means a folder
    // inside one of them.
    if (p.startsWith(cloudStorage) && !QStringView(p).mid(cloudStorage.size()).contains(QLatin1Char('/')))
        return true;

    return Volumes::isVolumeRoot(p);
}

bool isWellKnownLocation(const QString& path)
{
    return WellKnownLocations().contains(path);
}

ThemePlanResult::Proposal essentials(const QList<FolderItem>& folders)
{
    // An empty folder list still gives a proposal with its name, symbol and tint, only without
    // IDs.
    ThemePlanResult::Proposal proposal;
    proposal.name = QCoreApplication::translate("HeuristicClassifier", "Essentials");
    proposal.symbol = QStringLiteral("star.fill");
    proposal.tint = ThemeTint::Yellow;
    proposal.folderIDs.reserve(folders.size());
    for (const FolderItem& folder : folders)
        proposal.folderIDs.append(folder.id);
    return proposal;
}

} // namespace HeuristicClassifier
