// The keyword rules: folding, matching, rules by name, surroundings and contents, the sort
// from rules alone, and the person's well-known folders. Paths starting with "~" are taken
// inside the test's temporary home folder.

#include "intelligence/HeuristicClassifier.h"
#include "support/TestText.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>

#include <latch>
#include <thread>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace HC = HeuristicClassifier;

namespace {


// Builds an item at the given path. Leave themeID out for a folder the rules must sort, or pass it
// for a folder that already sits in a theme.
FolderItem folder(const QString& path, std::optional<QUuid> themeID = std::nullopt)
{
    FolderItem item = FolderItem::make(inHome(path));
    item.themeID = themeID;
    return item;
}

// Each call draws a fresh random id, so two themes with the same name stay distinct. A test that
// needs two themes sharing one id has to copy a Theme instead. The default symbol and tint serve
// tests that check only names and folders.
Theme theme(const QString& name, const QString& symbol = QStringLiteral("tag.fill"), ThemeTint tint = ThemeTint::Purple)
{
    Theme t;
    t.id = QUuid::createUuid();
    t.name = name;
    t.symbol = symbol;
    t.tint = tint;
    return t;
}

// Turns "no rule" into a null QString, which compares equal to the "" that the data tables use for
// none.
QString ruleName(const std::optional<HC::Rule>& rule)
{
    return rule ? rule->name : QString();
}

// Asks the user database rather than the environment, so the temporary HOME doesn't change the
// answer. getpwuid returns null when the account has no entry, and the result is then empty. The
// entry is in static storage, so the name is copied out at once.
QString loginName()
{
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}


// The person's user folders in French, as xdg-user-dirs writes them.
const char* const userDirs = R"(# written by the test
XDG_DESKTOP_DIR="$HOME/Bureau"
XDG_DOWNLOAD_DIR="$HOME/Téléchargements"
XDG_TEMPLATES_DIR="$HOME/Modèles"
XDG_PUBLICSHARE_DIR="$HOME/Public partagé"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_MUSIC_DIR="$HOME/Musique"
XDG_PICTURES_DIR="$HOME/Images"
XDG_VIDEOS_DIR="$HOME/Vidéos"
)";

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared here, calling each
// test once for every row its _data partner adds. The tests share the temporary home and its user
// folders settings, so a test that changes HOME, the settings file or the translator must put it
// back before it can return.
class tst_HeuristicClassifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ruleTable();
    void folded_data();
    void folded();
    void matches_data();
    void matches();
    void ruleForName_data();
    void ruleForName();
    void contextWords_data();
    void contextWords();
    void contextSkipsTheHomeFolderName();
    void ruleForFolder_data();
    void ruleForFolder();
    void ruleForContents_data();
    void ruleForContents();
    void classifyKeepsFoldersInTheirThemes();
    void classifyMatchesRulesToThemes();
    void classifyCatchAll();
    void classifyMatchesWholeWordsOnly();
    void classifyUsesContents();
    void classifyGroupsAndOrder();
    void classifyFromSeveralThreads();
    void namesFollowTheTranslation();
    void wellKnown_data();
    void wellKnown();
    void wellKnownWithoutUserDirsSettings();
    void wellKnownLocationsAreReadOnce();
    void essentials();

private:
    // Set once by initTestCase. Two later tests rename this file away and back, so it must be in
    // place again whenever a test ends.
    QString m_userDirsFile;
};

void tst_HeuristicClassifier::initTestCase()
{
    // Writes the user folders settings: only ever inside the temporary home of run-test.
    const QString home = QDir::homePath();
    // An unset variable reads as empty, which fails the startsWith check below.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Both checks must stay ahead of the first write. A failed QVERIFY returns from initTestCase,
    // and Qt Test then runs none of the tests, so the settings file of a real account isn't
    // truncated.
    QVERIFY2(home.contains(QLatin1String("cubbyhold-test")), "run this test through tests/support/run-test");
    QVERIFY(config.startsWith(home + QLatin1Char('/')));
    m_userDirsFile = config + QStringLiteral("/user-dirs.dirs");
    QFile file(m_userDirsFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(userDirs);
    // Closing flushes the buffered text, so the settings are complete on disk before a test looks
    // up a location.
    file.close();
    // Downloads and Videos exist beside their French counterparts. When wellKnown accepts
    // ~/Downloads and refuses ~/Videos, the difference therefore can't come from a missing folder.
    for (const char* name : { "Bureau", "Téléchargements", "Modèles", "Public partagé", "Documents", "Musique",
             "Images", "Vidéos", "Downloads", "Videos" })
        QVERIFY(QDir(home).mkpath(QString::fromUtf8(name)));
}

void tst_HeuristicClassifier::ruleTable()
{
    // The order of the table matters as well as its content: ruleForContents settles a tie in
    // favour of the earlier rule. A new rule needs an entry at the same index in each of the lists
    // below.
    const QList<HC::Rule> rules = HC::rules();
    QCOMPARE(rules.size(), 6);
    const QStringList names { "Finance", "Work", "Code", "Creative", "Media", "Personal" };
    const QStringList symbols { "eurosign.circle.fill", "briefcase.fill", "chevron.left.forwardslash.chevron.right",
        "paintpalette.fill", "photo.on.rectangle.angled", "house.fill" };
    const QList<ThemeTint> tints { ThemeTint::Green, ThemeTint::Blue, ThemeTint::Indigo, ThemeTint::Pink,
        ThemeTint::Orange, ThemeTint::Teal };
    // These counts catch a keyword added or dropped, but not one swapped for another. Only the
    // rows of the name and contents tests notice that.
    const QList<int> keywordCounts { 26, 19, 22, 14, 12, 28 };
    // Work and Personal have no kinds, so file extensions can't lead to them; their keywords have
    // to match.
    const QList<int> kindCounts { 3, 0, 27, 15, 25, 0 };
    // The size check above returns on failure, so at(i) can't run past the end of the rules.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(rules.at(i).name, names.at(i));
        QCOMPARE(rules.at(i).symbol, symbols.at(i));
        QCOMPARE(rules.at(i).tint, tints.at(i));
        QCOMPARE(rules.at(i).keywords.size(), keywordCounts.at(i));
        QCOMPARE(rules.at(i).kinds.size(), kindCounts.at(i));
        // Keywords are stored folded and are never folded again.
        for (const QString& keyword : rules.at(i).keywords)
            QCOMPARE(HC::folded(keyword), keyword);
    }
}

// Folding lowers the case and strips accents, but leaves spaces, digits and punctuation where they
// are.
void tst_HeuristicClassifier::folded_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cedilla") << "Reçus 2024" << "recus 2024";
    QTest::newRow("acute") << "Télécharger" << "telecharger";
    QTest::newRow("capitals with accents") << "ÉCOLE Maternelle" << "ecole maternelle";
    // Here the accent is a separate combining character after the e. The six characters must come
    // out as the five of "sante", just as the single letter é would.
    QTest::newRow("decomposed accent") << "Sante\u0301" << "sante";
    // Folding can lengthen a text: six letters become seven. Positions in the folded text
    // therefore don't map back to the original.
    QTest::newRow("sharp s") << "Straße" << "strasse";
    // Matching relies on this, because underscores, hyphens and dots mark the ends of words there.
    QTest::newRow("punctuation kept") << "client_invoices-2024.v2" << "client_invoices-2024.v2";
    // clang-format on
}

void tst_HeuristicClassifier::folded()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HC::folded(text), expected);
}

// A keyword takes one of three forms. A plain one matches at the start of a word, one with a
// leading "=" must equal a whole word, and one with a space in it is looked for as a run of
// characters anywhere. The texts here are already in folded form.
void tst_HeuristicClassifier::matches_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("expected");
    QTest::newRow("word start") << "mes factures" << "factur" << true;
    // "factur" does occur in this text, but after "re", so no word starts with it.
    QTest::newRow("not inside a word") << "refacturation" << "factur" << false;
    QTest::newRow("whole word") << "tax 2023" << "=tax" << true;
    QTest::newRow("whole word only") << "taxonomy" << "=tax" << false;
    QTest::newRow("underscore separates") << "client_invoices" << "invoice" << true;
    QTest::newRow("dot separates") << "site.v2" << "=site" << true;
    // "tax2023" is a single word, so "=tax" fails, while "tax 2023" above has "tax" as a word of
    // its own.
    QTest::newRow("digits belong to words") << "tax2023" << "=tax" << false;
    QTest::newRow("phrase anywhere") << "my annual reports" << "annual report" << true;
    // The phrase begins inside "biannual" and ends inside "reporting", so neither end has to fall
    // on a word boundary.
    QTest::newRow("phrase across words") << "biannual reporting" << "annual report" << true;
    // Inside a phrase the space is literal. A hyphen separates words but doesn't stand for that
    // space.
    QTest::newRow("phrase missing") << "annual-report" << "annual report" << false;
    QTest::newRow("non-Latin letters are words") << "дом work" << "work" << true;
    QTest::newRow("empty text") << "" << "work" << false;
    // clang-format on
}

void tst_HeuristicClassifier::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(bool, expected);
    QCOMPARE(HC::matches(text, keyword), expected);
}

// Many rows come in pairs: a name that must match, and one that starts with the same letters and
// must not. Widening a keyword from a whole word to a word start usually breaks the second of the
// pair.
void tst_HeuristicClassifier::ruleForName_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rule"); // "" for none

    QTest::newRow("Taxes 2023") << "Taxes 2023" << "Finance";
    QTest::newRow("Tax") << "Tax" << "Finance";
    QTest::newRow("Taxonomy") << "Taxonomy" << "";
    QTest::newRow("RIB") << "RIB" << "Finance";
    QTest::newRow("Mon RIB") << "Mon RIB (banque)" << "Finance";
    QTest::newRow("Ribbons") << "Ribbons" << "";
    QTest::newRow("Ribambelle") << "Ribambelle" << "";
    // Devis, Dev and Devices share their first three letters but give Finance, Code and nothing. A
    // plain keyword "dev" would break this, since it would also match the start of "devices".
    QTest::newRow("Devis") << "Devis" << "Finance";
    QTest::newRow("Dev") << "Dev" << "Code";
    QTest::newRow("Développement") << "Développement" << "Code";
    // People often leave out accents in folder names, so both spellings must reach the same rule.
    QTest::newRow("Developpement") << "Developpement" << "Code";
    QTest::newRow("Devices") << "Devices" << "";
    QTest::newRow("My Apps") << "My Apps" << "Code";
    QTest::newRow("Applications") << "Applications" << "Code";
    QTest::newRow("Apple") << "Apple" << "";
    QTest::newRow("Node") << "Node" << "Code";
    QTest::newRow("Nodes") << "Nodes" << "";
    QTest::newRow("Réunions") << "Réunions" << "Work";
    QTest::newRow("Reunions") << "Reunions" << "Work";
    QTest::newRow("Santé") << "Santé" << "Personal";
    QTest::newRow("SANTE") << "SANTE" << "Personal";
    QTest::newRow("École") << "École" << "Personal";
    QTest::newRow("ecole") << "ecole" << "Personal";
    QTest::newRow("Scolarité") << "Scolarité des enfants" << "Personal";
    QTest::newRow("Impôts") << "Impôts 2024" << "Finance";
    QTest::newRow("Relevés") << "Relevés bancaires" << "Finance";
    QTest::newRow("Reçus") << "Reçus" << "Finance";
    QTest::newRow("Créa") << "Créa" << "Creative";
    QTest::newRow("Graphisme") << "Graphisme" << "Creative";
    // A folder under Clients goes to Work in classifyGroupsAndOrder, but a name that also mentions
    // invoices belongs to Finance, the earlier rule in the table. The underscore and the space in
    // the next row must give the same result.
    QTest::newRow("client_invoices") << "client_invoices" << "Finance";
    QTest::newRow("Client invoices") << "Client invoices" << "Finance";
    QTest::newRow("Home videos") << "Home videos" << "Media";
    QTest::newRow("Musique") << "Musique" << "Media";
    QTest::newRow("Trip") << "Trip" << "Personal";
    // A whole-word keyword doesn't cover its own plural: Trip matches and Trips doesn't. A plural
    // that should match needs a keyword that allows it, as with Jobs below.
    QTest::newRow("Trips") << "Trips" << "";
    QTest::newRow("Jobs") << "Jobs" << "Work";
    QTest::newRow("Jobsite") << "Jobsite" << "";
    QTest::newRow("Pro") << "Pro" << "Work";
    QTest::newRow("Programs") << "Programs" << "";
    QTest::newRow("Web") << "Web" << "Code";
    QTest::newRow("Webinars") << "Webinars" << "";
    QTest::newRow("Website-2024") << "Website-2024" << "Code";
    QTest::newRow("nothing") << "Misc" << "";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void tst_HeuristicClassifier::ruleForName()
{
    QFETCH(QString, name);
    QFETCH(QString, rule);
    QCOMPARE(ruleName(HC::ruleForName(name)), rule);
}

// The words are the names of the folders above the item, nearest first and two at most. The item's
// own name is left out, and so are names that say nothing about its subject, such as standard
// folders, mount points and the login name.
void tst_HeuristicClassifier::contextWords_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("words");

    // The name differs from machine to machine, so the rows that expect it to be skipped are built
    // at run time.
    const QString login = loginName();
    // Acme is the folder itself, Work is kept, and Documents is dropped as a standard folder.
    QTest::newRow("in Documents/Work") << "~/Documents/Work/Acme" << QStringList { "Work" };
    QTest::newRow("directly in home") << "~/Acme" << QStringList {};
    QTest::newRow("French standard folders") << "~/Bureau/Téléchargements/Projets/Acme" << QStringList { "Projets" };
    // Going up from Q1 come 2024, Acme, Clients and srv. The first two fill the list, so Clients
    // is never reported.
    QTest::newRow("nearest two, nearest first")
        << "/srv/Clients/Acme/2024/Q1" << QStringList { "2024", "Acme" };
    QTest::newRow("login name on a backup volume")
        << "/Volumes/Backup/" + login + "/Old" << QStringList { "Backup" };
    // The login name is skipped both as the mount's owner and as a folder on the disk, and "media"
    // is skipped as a mount point.
    QTest::newRow("login name on a mounted disk")
        << "/media/" + login + "/Backup/" + login + "/Old" << QStringList { "Backup" };
    // Library is skipped under its French name too. "someone" stays, because it is neither the
    // login name nor the name of the home folder.
    QTest::newRow("macOS places") << "/Users/someone/Library/Bibliothèque/Old"
                                  << QStringList { "someone" };
    QTest::newRow("root") << "/" << QStringList {};
    // clang-format on
}

void tst_HeuristicClassifier::contextWords()
{
    QFETCH(QString, path);
    QFETCH(QStringList, words);
    QCOMPARE(HC::contextWords(folder(path)), words);
}

void tst_HeuristicClassifier::contextSkipsTheHomeFolderName()
{
    // The home folder's own name is skipped too, as when a backup copies a home folder.
    const QByteArray previous = qgetenv("HOME");
    // Must be built before HOME changes, because QDir::homePath() reads that variable.
    const QString alice = QDir::homePath() + QStringLiteral("/elsewhere/alice");
    qputenv("HOME", QFile::encodeName(alice));
    const QStringList words = HC::contextWords(folder(QStringLiteral("/Volumes/Old Mac/alice/Notes")));
    // The skipped name doesn't use up one of the two places: going up from Notes, Work comes
    // first, alice is passed over, and Old Mac still fits.
    const QStringList beforeAlice = HC::contextWords(folder(QStringLiteral("/Volumes/Old Mac/alice/Work/Notes")));
    // Restored before the first comparison. A failing QCOMPARE returns at once and would leave the
    // later tests with alice as their home.
    qputenv("HOME", previous);
    QCOMPARE(words, QStringList { "Old Mac" });
    QCOMPARE(beforeAlice, (QStringList { "Work", "Old Mac" }));
}

// The name is tried first, then the context words from nearest to farthest, and the first that
// meets a rule decides.
void tst_HeuristicClassifier::ruleForFolder_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("rule");

    QTest::newRow("by name") << "~/Factures" << "" << "Finance";
    QTest::newRow("by parent") << "~/Documents/Work/Acme" << "" << "Work";
    QTest::newRow("no rule directly in home") << "~/Acme" << "" << "";
    // Work alone would give the Work rule, but the folder's own name is asked before its parent.
    QTest::newRow("name before parent") << "~/Work/Photos" << "" << "Media";
    // "2024" meets no rule and neither does Acme, the nearest parent, so Taxes decides as the
    // second context word.
    QTest::newRow("second context word") << "~/Taxes/Acme/2024" << "" << "Finance";
    QTest::newRow("alias counts as name") << "~/Misc" << "Invoices" << "Finance";
    // The alias hides "Invoices" altogether. Acme meets no rule, so the parent Photos decides, and
    // the result is Media rather than Finance.
    QTest::newRow("alias replaces a matching name") << "~/Photos/Invoices" << "Acme" << "Media";
    QTest::newRow("nothing anywhere") << "/srv/Misc/Stuff" << "" << "";
    // clang-format on
}

void tst_HeuristicClassifier::ruleForFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, alias);
    QFETCH(QString, rule);
    // The alias is set only when the row has one, so the other rows test an item without an alias
    // rather than one with an empty alias.
    FolderItem item = folder(path);
    if (!alias.isEmpty())
        item.alias = alias;
    QCOMPARE(ruleName(HC::rule(item)), rule);
}

// Entries vote for rules. A keyword in a single entry's name is enough to choose a rule, whereas
// extensions need at least two entries behind them, so one stray picture doesn't make a folder
// Media.
void tst_HeuristicClassifier::ruleForContents_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("rule");

    QTest::newRow("one picture") << QStringList { "IMG_0001.HEIC" } << "";
    QTest::newRow("two pictures") << QStringList { "IMG_0001.HEIC", "IMG_0002.HEIC" } << "Media";
    QTest::newRow("keyword in a name") << QStringList { "invoice-march.pdf" } << "Finance";
    QTest::newRow("name before extension") << QStringList { "photo.jpg", "main.cpp" } << "Media";
    // One keyword entry speaks for Media and one for Finance. With equal weight the order of the
    // table decides, and Finance comes first.
    QTest::newRow("tie goes to the earlier rule") << QStringList { "photo.png", "receipt.pdf" } << "Finance";
    // Three source files outvote two pictures.
    QTest::newRow("extensions add up") << QStringList { "IMG_1.heic", "IMG_2.heic", "main.cpp", "util.h", "x.c" }
                                       << "Code";
    // The folders x and y play no part. The extensions also match in capitals, and .JPG and .jpeg
    // count towards the same rule.
    QTest::newRow("paths are taken by their last part")
        << QStringList { "/x/y/IMG_1.JPG", "/x/y/IMG_2.jpeg" } << "Media";
    // An entry can be a subfolder; its name is matched like that of a file.
    QTest::newRow("subfolder names") << QStringList { "Factures", "notes.txt" } << "Finance";
    // The first entry counts as gz and the second as zip, so what was packed inside them has no
    // say.
    QTest::newRow("only the last extension") << QStringList { "backup.jpg.gz", "old.mp4.zip" } << "";
    // The leading dot starts a hidden name, not an extension. Otherwise these two would count as
    // two pictures and give Media.
    QTest::newRow("hidden names have no extension") << QStringList { ".heic", ".jpg" } << "";
    QTest::newRow("kinds of one rule only") << QStringList { "a.sketch", "b.sketch" } << "Creative";
    QTest::newRow("unknown things") << QStringList { "README", "notes.txt", "data.bin" } << "";
    QTest::newRow("empty") << QStringList {} << "";
    // clang-format on
}

void tst_HeuristicClassifier::ruleForContents()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, rule);
    QCOMPARE(ruleName(HC::ruleForContents(entries)), rule);
}

void tst_HeuristicClassifier::classifyKeepsFoldersInTheirThemes()
{
    const Theme misc = theme(QStringLiteral("Misc"), QStringLiteral("archivebox.fill"), ThemeTint::Brown);
    const Theme twin = theme(QStringLiteral("Twin"));
    // Copying keeps the id, so the list given to classify holds two themes with one id. The first
    // of them must win: the plan says "Twin", not "Twin copy".
    Theme sameID = twin;
    sameID.name = QStringLiteral("Twin copy");
    // By name this folder would be Finance. Its existing theme takes precedence over the rules,
    // and the plan carries over that theme's name, symbol and tint.
    const FolderItem invoices = folder(QStringLiteral("~/Invoices"), misc.id);
    const FolderItem twinned = folder(QStringLiteral("~/Photos"), twin.id);
    const FolderItem stale = folder(QStringLiteral("~/Taxes"), QUuid::createUuid()); // theme gone: sorted anew

    const ThemePlanResult plan = HC::classify({ invoices, twinned, stale }, { misc, twin, sameID }, {});
    QCOMPARE(plan.themes.size(), 3);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Misc"));
    QCOMPARE(plan.themes.at(0).symbol, QStringLiteral("archivebox.fill"));
    QCOMPARE(plan.themes.at(0).tint, ThemeTint::Brown);
    QCOMPARE(plan.themes.at(0).folderIDs, QList<QUuid> { invoices.id });
    QCOMPARE(plan.themes.at(1).name, QStringLiteral("Twin"));
    QCOMPARE(plan.themes.at(2).name, QStringLiteral("Finance"));
    QCOMPARE(plan.themes.at(2).folderIDs, QList<QUuid> { stale.id });
}

void tst_HeuristicClassifier::classifyMatchesRulesToThemes()
{
    const Theme clients = theme(QStringLiteral("Factures clients"), QStringLiteral("doc.fill"), ThemeTint::Red);
    const Theme medias = theme(QStringLiteral("Média"), QStringLiteral("film.fill"), ThemeTint::Cyan);
    const FolderItem invoices = folder(QStringLiteral("~/Invoices 2024"));
    const FolderItem photos = folder(QStringLiteral("~/Photos"));
    const FolderItem code = folder(QStringLiteral("~/Repos"));

    // The themes are passed in the opposite order to the folders they match. The plan still starts
    // with Factures clients, so its order comes from the folders and not from the list of themes.
    const ThemePlanResult plan = HC::classify({ invoices, photos, code }, { medias, clients }, {});
    QCOMPARE(plan.themes.size(), 3);
    // A Finance keyword matches the theme's name.
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Factures clients"));
    QCOMPARE(plan.themes.at(0).symbol, QStringLiteral("doc.fill"));
    QCOMPARE(plan.themes.at(0).tint, ThemeTint::Red);
    QCOMPARE(plan.themes.at(0).folderIDs, QList<QUuid> { invoices.id });
    // The rule's name matches the theme's name once both are folded.
    QCOMPARE(plan.themes.at(1).name, QStringLiteral("Média"));
    QCOMPARE(plan.themes.at(1).symbol, QStringLiteral("film.fill"));
    // No theme matches Code: the rule's own theme.
    QCOMPARE(plan.themes.at(2).name, QStringLiteral("Code"));
    QCOMPARE(plan.themes.at(2).symbol, QStringLiteral("chevron.left.forwardslash.chevron.right"));
    QCOMPARE(plan.themes.at(2).tint, ThemeTint::Indigo);
}

// A folder that meets no rule by name, surroundings or contents isn't dropped: it goes to a
// catch-all group.
void tst_HeuristicClassifier::classifyCatchAll()
{
    const FolderItem a = folder(QStringLiteral("~/Acme"));
    const FolderItem b = folder(QStringLiteral("/srv/Misc"));

    ThemePlanResult plan = HC::classify({ a, b }, {}, {});
    QCOMPARE(plan.themes.size(), 1);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Folders"));
    QCOMPARE(plan.themes.at(0).symbol, QStringLiteral("folder.fill"));
    QCOMPARE(plan.themes.at(0).tint, ThemeTint::Graphite);
    QCOMPARE(plan.themes.at(0).folderIDs, (QList<QUuid> { a.id, b.id }));

    // An existing theme whose name differs from the catch-all's only in case takes its place,
    // keeping its own spelling, symbol and tint.
    const Theme folders = theme(QStringLiteral("folders"), QStringLiteral("shippingbox.fill"), ThemeTint::Mint);
    plan = HC::classify({ a, b }, { folders }, {});
    QCOMPARE(plan.themes.size(), 1);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("folders"));
    QCOMPARE(plan.themes.at(0).symbol, QStringLiteral("shippingbox.fill"));
    QCOMPARE(plan.themes.at(0).tint, ThemeTint::Mint);

    // Themes alone produce nothing; a proposal appears only when a folder goes into it.
    QVERIFY(HC::classify({}, { folders }, {}).themes.isEmpty());
}

// A whole-word keyword ("rib", a bank's account details) files a folder of that word under
// Finance, but neither files "Ribbons" there nor takes a theme named "Ribbons" for Finance.
void tst_HeuristicClassifier::classifyMatchesWholeWordsOnly()
{
    const Theme ribbons = theme(QStringLiteral("Ribbons"), QStringLiteral("gift.fill"), ThemeTint::Pink);
    const FolderItem rib = folder(QStringLiteral("~/Mon RIB"));
    // This folder has exactly the name of the theme and still ends up in Folders. A folder reaches
    // an existing theme through its themeID, a rule or the catch-all, not by sharing its name.
    const FolderItem crafts = folder(QStringLiteral("~/Ribbons"));
    // The parent is matched as strictly as the name: "Ribbons" as a context word must not lead to
    // Finance either.
    const FolderItem inside = folder(QStringLiteral("~/Ribbons/Spools"));

    const ThemePlanResult plan = HC::classify({ rib, crafts, inside }, { ribbons }, {});
    QCOMPARE(plan.themes.size(), 2);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Finance"));
    QCOMPARE(plan.themes.at(0).symbol, QStringLiteral("eurosign.circle.fill"));
    QCOMPARE(plan.themes.at(0).folderIDs, QList<QUuid> { rib.id });
    QCOMPARE(plan.themes.at(1).name, QStringLiteral("Folders"));
    QCOMPARE(plan.themes.at(1).folderIDs, (QList<QUuid> { crafts.id, inside.id }));
}

// Contents come last, after the name and the surroundings. They are looked up by the folder's
// path.
void tst_HeuristicClassifier::classifyUsesContents()
{
    const FolderItem pictures = folder(QStringLiteral("/srv/Stuff"));
    const FolderItem unknown = folder(QStringLiteral("/srv/Other"));
    const FolderItem named = folder(QStringLiteral("/srv/Taxes"));
    QHash<QString, QStringList> contents;
    // The two pictures are enough for Media, and the text file adds nothing.
    contents.insert(pictures.path, { "IMG_0001.HEIC", "IMG_0002.HEIC", "notes.txt" });
    // Filed under a path below the folder, so the lookup for the folder itself must not find it,
    // and it falls to the catch-all.
    contents.insert(unknown.path + QStringLiteral("/elsewhere"), { "a.jpg", "b.jpg" });
    contents.insert(named.path, { "main.swift", "app.swift" }); // the name decides first

    const ThemePlanResult plan = HC::classify({ pictures, unknown, named }, {}, contents);
    QCOMPARE(plan.themes.size(), 3);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Media"));
    QCOMPARE(plan.themes.at(0).folderIDs, QList<QUuid> { pictures.id });
    QCOMPARE(plan.themes.at(1).name, QStringLiteral("Folders"));
    QCOMPARE(plan.themes.at(2).name, QStringLiteral("Finance"));
}

void tst_HeuristicClassifier::classifyGroupsAndOrder()
{
    // Two themes whose names differ only in case make one group, named after the first folder's.
    const Theme upper = theme(QStringLiteral("Photos"), QStringLiteral("camera.fill"), ThemeTint::Orange);
    // Comes second in the list of themes, but its folder comes first among the folders. That is
    // what decides the group's name, symbol and tint.
    const Theme lower = theme(QStringLiteral("photos"), QStringLiteral("photo.fill"), ThemeTint::Yellow);
    QList<FolderItem> folders {
        folder(QStringLiteral("~/Acme")), // Folders
        folder(QStringLiteral("~/Holiday 2019"), lower.id), // photos
        folder(QStringLiteral("~/Budget")), // Finance
        folder(QStringLiteral("~/Misc"), upper.id), // photos again
        folder(QStringLiteral("~/Clients/Acme")), // Work by parent
        folder(QStringLiteral("~/Old")), // Folders again
        folder(QStringLiteral("~/Banque")), // Finance again
    };
    const ThemePlanResult plan = HC::classify(folders, { upper, lower }, {});
    QStringList names;
    for (const auto& proposal : plan.themes)
        names.append(proposal.name);
    // Groups stand in the order in which their first folder appears: Acme opens Folders, Holiday
    // 2019 opens photos, Budget opens Finance and Clients/Acme opens Work. The later three folders
    // join groups that are already there.
    QCOMPARE(names, (QStringList { "Folders", "photos", "Finance", "Work" }));
    QCOMPARE(plan.themes.at(1).symbol, QStringLiteral("photo.fill"));
    QCOMPARE(plan.themes.at(1).tint, ThemeTint::Yellow);
    QCOMPARE(plan.themes.at(0).folderIDs, (QList<QUuid> { folders.at(0).id, folders.at(5).id }));
    QCOMPARE(plan.themes.at(1).folderIDs, (QList<QUuid> { folders.at(1).id, folders.at(3).id }));
    QCOMPARE(plan.themes.at(2).folderIDs, (QList<QUuid> { folders.at(2).id, folders.at(6).id }));

    // Every folder is in exactly one proposal.
    QSet<QUuid> seen;
    // The two numbers are needed together. If one folder were listed twice and another lost, count
    // would still be 7, but seen would hold only 6 ids.
    qsizetype count = 0;
    for (const auto& proposal : plan.themes) {
        count += proposal.folderIDs.size();
        for (const QUuid& id : proposal.folderIDs)
            seen.insert(id);
    }
    QCOMPARE(count, folders.size());
    QCOMPARE(seen.size(), folders.size());
}

void tst_HeuristicClassifier::classifyFromSeveralThreads()
{
    // Sorting may run off the GUI thread while another sort or a location lookup runs; the
    // folders' locations are computed on first use by whichever thread gets there.
    QList<FolderItem> folders;
    QHash<QString, QStringList> contents;
    const QStringList names { "Acme", "Invoices", "Misc", "Photos", "Old", "Repos" };
    for (int i = 0; i < 400; ++i) {
        // For i = 0 this gives "Area 0/Acme", for i = 1 "Clients 1/Invoices". The pattern repeats
        // after 66 steps, the least common multiple of 3, 11 and 6, so the 400 folders share 66
        // paths and contents ends up with 66 entries.
        folders.append(folder(QStringLiteral("~/Threads/%1 %2/%3")
                                  .arg(i % 3 ? "Clients" : "Area")
                                  .arg(i % 11)
                                  .arg(names.at(i % names.size()))));
        contents.insert(folders.last().path, { "IMG_1.jpg", "IMG_2.jpg", "main.cpp" });
    }
    const QList<Theme> themes { theme(QStringLiteral("Factures clients")), theme(QStringLiteral("Média")) };

    constexpr int threadCount = 6;
    // Holds each thread until all six have arrived, then releases them together. Without it the
    // first thread could finish its sort before the last one starts, and nothing would overlap.
    std::latch start(threadCount);
    // Sized before the threads start, so the vectors don't move, and each thread writes only to
    // its own index.
    std::vector<ThemePlanResult> plans(threadCount);
    std::vector<int> wellKnown(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and has to outlive the threads.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            plans[t] = HC::classify(folders, themes, contents);
            for (const FolderItem& item : folders)
                wellKnown[t] += HC::isWellKnownLocation(item.path) ? 1 : 0;
        });
    }
    // Joined before any check. A failing check returns from the test, and destroying a std::thread
    // that is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();

    // Computed after the threads on purpose: sorting here first would fill in the folders'
    // locations, and the threads would no longer compete to compute them.
    const ThemePlanResult expected = HC::classify(folders, themes, contents);
    // Without this, plans that were all empty would count as equal and the test would prove
    // nothing.
    QVERIFY(expected.themes.size() >= 3);
    for (int t = 0; t < threadCount; ++t) {
        QCOMPARE(plans[t].themes.size(), expected.themes.size());
        for (qsizetype p = 0; p < expected.themes.size(); ++p) {
            QCOMPARE(plans[t].themes.at(p).name, expected.themes.at(p).name);
            QCOMPARE(plans[t].themes.at(p).folderIDs, expected.themes.at(p).folderIDs);
        }
        // The folders all lie deep below ~/Threads, so not one is a well-known location.
        QCOMPARE(wellKnown[t], 0);
    }
}

void tst_HeuristicClassifier::namesFollowTheTranslation()
{
    // Work is left out on purpose, to show that a name without a translation keeps its English
    // text.
    FakeTranslation french("HeuristicClassifier", { { QStringLiteral("Finance"), QStringLiteral("Finances") },
        { QStringLiteral("Personal"), QStringLiteral("Vie privée") },
        { QStringLiteral("Folders"), QStringLiteral("Dossiers") },
        { QStringLiteral("Essentials"), QStringLiteral("Essentiels") } });
    QVERIFY(QCoreApplication::installTranslator(&french));
    const QList<HC::Rule> rules = HC::rules();
    // Invoices meets Finance, now called Finances; Acme falls to the catch-all, now Dossiers;
    // Family meets Personal. The last one's translation, "Vie privée", folds to "vie privee", as
    // does the name of the given theme.
    const ThemePlanResult plan = HC::classify(
        { folder(QStringLiteral("~/Invoices")), folder(QStringLiteral("~/Acme")), folder(QStringLiteral("~/Family")) },
        { theme(QStringLiteral("VIE PRIVEE")) }, {});
    const QString essentialsName = HC::essentials({}).name;
    // The results above are already taken, so the translator can go before the checks, and a
    // failing check can't skip its removal.
    QCoreApplication::removeTranslator(&french);

    QCOMPARE(rules.at(0).name, QStringLiteral("Finances"));
    QCOMPARE(rules.at(1).name, QStringLiteral("Work"));
    QCOMPARE(plan.themes.size(), 3);
    QCOMPARE(plan.themes.at(0).name, QStringLiteral("Finances"));
    QCOMPARE(plan.themes.at(1).name, QStringLiteral("Dossiers"));
    // Only the translated rule name meets this theme's name; no keyword does.
    QCOMPARE(plan.themes.at(2).name, QStringLiteral("VIE PRIVEE"));
    QCOMPARE(essentialsName, QStringLiteral("Essentiels"));
    // Read afresh: the names follow the translation being removed too.
    QCOMPARE(HC::rules().at(0).name, QStringLiteral("Finance"));
}

// A location counts only when the path is exactly that place. Folders inside it don't, and neither
// do the containers that hold mounts or cloud providers.
void tst_HeuristicClassifier::wellKnown_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    QTest::newRow("Documents") << "~/Documents" << true;
    QTest::newRow("Dropbox") << "~/Dropbox" << true;
    QTest::newRow("Google Drive") << "~/Google Drive" << true;
    QTest::newRow("iCloud Drive") << "~/Library/Mobile Documents/com~apple~CloudDocs" << true;
    QTest::newRow("Downloads by its English name") << "~/Downloads" << true;
    QTest::newRow("Movies") << "~/Movies" << true;
    QTest::newRow("inside Documents") << "~/Documents/Taxes" << false;
    // Compared with its case, unlike the names in the rules.
    QTest::newRow("lower case") << "~/documents" << false;
    // The provider's name is free, so what counts is the depth: directly below CloudStorage, no
    // deeper and not CloudStorage itself.
    QTest::newRow("cloud provider") << "~/Library/CloudStorage/GoogleDrive-ann" << true;
    QTest::newRow("inside a cloud provider") << "~/Library/CloudStorage/GoogleDrive-ann/Shared" << false;
    QTest::newRow("cloud storage itself") << "~/Library/CloudStorage" << false;
    QTest::newRow("Volumes root") << "/Volumes/Backup" << true;
    QTest::newRow("inside Volumes root") << "/Volumes/Backup/Photos" << false;
    QTest::newRow("media root") << "/media/Backup" << true;
    // This place has one more level, for the user, so the volume is the second folder below
    // /run/media.
    QTest::newRow("run media root") << "/run/media/ann/Backup" << true;
    QTest::newRow("mnt root") << "/mnt/data" << true;
    QTest::newRow("inside media root") << "/media/Backup/Photos" << false;
    QTest::newRow("mount container") << "/media" << false;
    QTest::newRow("mnt itself") << "/mnt" << false;
    // A kept home folder is sorted by the rules like any other folder.
    QTest::newRow("home folder") << "~" << false;
    // The path is tidied before the comparison: Work and ".." cancel out and the final slash goes,
    // leaving ~/Documents.
    QTest::newRow("spelled loosely") << "~/Work/../Documents/" << true;
    // This and the other XDG rows depend on the settings that initTestCase wrote.
    QTest::newRow("XDG desktop") << "~/Bureau" << true;
    QTest::newRow("XDG downloads") << "~/Téléchargements" << true;
    QTest::newRow("XDG music") << "~/Musique" << true;
    QTest::newRow("XDG pictures") << "~/Images" << true;
    QTest::newRow("XDG videos") << "~/Vidéos" << true;
    QTest::newRow("XDG public") << "~/Public partagé" << true;
    QTest::newRow("Public by its English name") << "~/Public" << true;
    QTest::newRow("XDG templates are not") << "~/Modèles" << false;
    // The folder exists, but the settings name ~/Vidéos instead. Downloads and Public differ:
    // their English names count whatever the settings say.
    QTest::newRow("Videos when the desktop names it otherwise") << "~/Videos" << false;
    QTest::newRow("inside an XDG folder") << "~/Vidéos/2019" << false;
    // The standard names count only directly inside the home folder.
    QTest::newRow("same name elsewhere") << "/srv/Documents" << false;
    QTest::newRow("root") << "/" << false;
    // clang-format on
}

void tst_HeuristicClassifier::wellKnown()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(HC::isWellKnownLocation(inHome(path)), expected);
}

void tst_HeuristicClassifier::wellKnownWithoutUserDirsSettings()
{
    // Without settings the desktop's default English names hold.
    QVERIFY(QFile::rename(m_userDirsFile, m_userDirsFile + QStringLiteral(".off")));
    // The settings are looked up anew on each call, so renaming the file takes effect at once.
    const bool videos = HC::isWellKnownLocation(inHome(QStringLiteral("~/Videos")));
    const bool frenchVideos = HC::isWellKnownLocation(inHome(QStringLiteral("~/Vidéos")));
    const bool downloads = HC::isWellKnownLocation(inHome(QStringLiteral("~/Downloads")));
    // Put back before the checks: a failing QVERIFY returns and would leave the later tests
    // without the settings.
    QVERIFY(QFile::rename(m_userDirsFile + QStringLiteral(".off"), m_userDirsFile));
    QVERIFY(videos);
    QVERIFY(!frenchVideos);
    QVERIFY(downloads);
}

// A sort reads the desktop's user folders once, not once for every folder it tests.
void tst_HeuristicClassifier::wellKnownLocationsAreReadOnce()
{
    // Must be created while the settings are still in place, because it keeps the names it reads
    // here.
    const HC::WellKnownLocations locations;
    QVERIFY(QFile::rename(m_userDirsFile, m_userDirsFile + QStringLiteral(".off")));
    // The file is gone by now, so a yes for ~/Vidéos can only come from what the object already
    // holds. If it read again, ~/Videos would be the one accepted.
    const bool frenchVideos = locations.contains(inHome(QStringLiteral("~/Vidéos")));
    const bool videos = locations.contains(inHome(QStringLiteral("~/Videos")));
    const bool documents = locations.contains(inHome(QStringLiteral("~/Documents")));
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < 1000; ++i)
        found += locations.contains(inHome(QStringLiteral("~/Projects/%1").arg(i))) ? 1 : 0;
    // Taken before the file is renamed back, so only the lookups are timed.
    const qint64 elapsed = timer.elapsed();
    QVERIFY(QFile::rename(m_userDirsFile + QStringLiteral(".off"), m_userDirsFile));
    QVERIFY(frenchVideos);
    QVERIFY(!videos);
    QVERIFY(documents);
    QCOMPARE(found, 0);
    qInfo("1,000 folders tested in %lld ms", elapsed);
    QVERIFY2(elapsed < TestTime::limit(20), qPrintable(QString::number(elapsed)));
}

void tst_HeuristicClassifier::essentials()
{
    const FolderItem a = folder(QStringLiteral("~/Documents"));
    const FolderItem b = folder(QStringLiteral("/Volumes/Backup"));
    // The folders are passed as b, a and must come back in that order, not sorted.
    const ThemePlanResult::Proposal proposal = HC::essentials({ b, a });
    QCOMPARE(proposal.name, QStringLiteral("Essentials"));
    QCOMPARE(proposal.symbol, QStringLiteral("star.fill"));
    QCOMPARE(proposal.tint, ThemeTint::Yellow);
    QCOMPARE(proposal.folderIDs, (QList<QUuid> { b.id, a.id }));
    // With no folders there is still a complete proposal with its name, unlike classify, which
    // then proposes nothing. namesFollowTheTranslation relies on this to read the translated name.
    QVERIFY(HC::essentials({}).folderIDs.isEmpty());
    QCOMPARE(HC::essentials({}).name, QStringLiteral("Essentials"));
}

// Creates a QCoreApplication, which installing a translator needs, without requiring a display.
QTEST_GUILESS_MAIN(tst_HeuristicClassifier)
#include "tst_HeuristicClassifier.moc"
