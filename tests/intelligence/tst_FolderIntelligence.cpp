/*
 * Runs FolderIntelligence against a fake model server living in the same process, and checks its
 * status, the text it puts into prompts, alias suggestions, search by description and the working
 * flag. A typical test builds a Fixture, waits until the service is ready, queues the server's
 * next answer, calls the service and spins the event loop until the returned future finishes. It
 * then compares the future's result with the expected one, and often also the requests the server
 * recorded and the lines a LogCapture caught. Answers must be queued before the call that uses
 * them up. The default locale and the temporary folder are shared state, so they are set anew
 * around each test run.
 */
#include "intelligence/FolderIntelligence.h"
#include "intelligence/GeneratedAlias.h"
#include "intelligence/IntelligenceTexts.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelSession.h"

#include "support/FakeModelServer.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Status = FolderIntelligence::Status;

namespace {

// Captured log lines are filtered by this category, so messages from other categories cannot upset
// the comparisons.
const QString kCategory = QStringLiteral("com.vantorel.Cubbyhold.intelligence");

// Spelled out here instead of being read from IntelligenceTexts, so that a change of wording there
// fails the comparisons below.
const QString kSearchInstructions = QStringLiteral(
    "You help a person find their folders from a description. Pick only folders that clearly match the request, "
    "best first. Most requests match one or two folders. If no folder is clearly about the request, answer an empty "
    "list: a wrong folder is worse than none. Understand synonyms, translations, dates and abbreviations.");

// A model server, the model that talks to it, and the intelligence service.
struct Fixture {
    // The order of these three members matters: they are destroyed in reverse, so the service goes
    // before the model it points to, and the model goes before the server it talks to.
    FakeModelServer server;
    std::unique_ptr<LanguageModel> model;
    std::unique_ptr<FolderIntelligence> intelligence;

    // With no arguments the server runs with its default model list, which is enough for the
    // service to become ready. The prepare callback is run inside the constructor, so lambdas
    // passed to it may capture the caller's locals by reference.
    explicit Fixture(bool serverRuns = true, const QString& wantedModel = {}, const QUrl& url = {},
        const std::function<void(FakeModelServer&)>& prepare = {})
    {
        LanguageModel::Settings settings;
        if (serverRuns)
            server.listen();
        // Must come before the model is built, so that the model list and the queued answers are
        // in place for the model's first request.
        if (prepare)
            prepare(server);
        // An explicit address wins even while the fake server runs. That lets a test point the
        // model elsewhere and still check that the fake server received nothing.
        settings.baseUrl = !url.isEmpty() ? url : serverRuns ? server.url() : FakeModelServer::unusedUrl();
        settings.model = wantedModel;
        model = std::make_unique<LanguageModel>(settings);
        // The service gets a plain pointer; the fixture keeps ownership of the model.
        intelligence = std::make_unique<FolderIntelligence>(model.get());
    }

    // The model checks its server asynchronously, so the event loop has to turn before the status
    // can be Ready. Gives false after ten seconds, which is why callers wrap it in QVERIFY.
    bool waitUntilReady()
    {
        return QTest::qWaitFor([this] { return intelligence->status() == Status::Ready; }, 10000);
    }
};

// Without a second argument the folder belongs to no theme. A theme id that is missing from the
// map handed to the service is a separate case, which some tests produce with a random id.
FolderItem folderAt(const QString& path, std::optional<QUuid> themeID = std::nullopt)
{
    FolderItem folder = FolderItem::make(path);
    folder.themeID = themeID;
    return folder;
}

// Makes empty files, creating missing parent folders on the way. mkpath also succeeds for a folder
// that exists, so a test can call this twice to add entries to the same folder.
void makeEntries(const QString& folder, const QStringList& names)
{
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
    }
}

// The names of a folder's visible entries in the order the file system lists them.
QStringList listingOrder(const QString& folder)
{
    // QDir::Hidden is not among the filters, so dot files are left out. Unsorted order depends on
    // the file system, so tests compare against this listing and not against a fixed list of
    // names.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row.
class tst_FolderIntelligence : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Status
    void statusFollowsTheModelServer_data();
    void statusFollowsTheModelServer();
    void statusChangesAreSignalled();
    void statusTexts_data();
    void statusTexts();
    void textsNameNoMacFacility();
    void requestedLanguage_data();
    void requestedLanguage();

    // Prompt material
    void folderLines_data();
    void folderLines();
    void themeLines_data();
    void themeLines();
    void sampleContents();
    void prewarmMakesOneSearchSession();

    // Clearer names
    void aliasNeedsAReadyModel();
    void aliasRequestIsExact();
    void aliasOffersEightEntries();
    void aliasAnswers_data();
    void aliasAnswers();
    void aliasFailures_data();
    void aliasFailures();
    void cancellingAnAlias();

    // Search by description
    void searchNeedsAReadyModelAndFolders();
    void searchRequestIsExact();
    void searchAnswersAreMapped_data();
    void searchAnswersAreMapped();
    void searchOffersTheEightyMostVisited();
    void searchSessionIsUsedOnceAndRenewed();
    void searchFailureIsLoggedOnce_data();
    void searchFailureIsLoggedOnce();
    void cancellingASearchStopsTheRequest();
    void modelRemovedDuringASearch();

    // Working flag
    void workingLastsUntilTheLastRequestEnds();

private:
    // Made anew by init for each row, so entries written for one row are not seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FolderIntelligence::init()
{
    // The language named in alias requests follows the default locale, so the tests start from a
    // fixed one instead of the machine's own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FolderIntelligence::cleanup()
{
    // Destroying the QTemporaryDir also removes the folder and its contents.
    m_dir.reset();
    // Some tests change the default locale. A failed check returns from the test function at once,
    // so the locale is restored here, where it happens either way.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// --- Status ---

void tst_FolderIntelligence::statusFollowsTheModelServer_data()
{
    // The columns set up the server and the model: "listed" is what the server offers, "wanted"
    // the model the settings ask for, "tagsFail" makes the model listing fail once, and an empty
    // "url" means the fixture picks the address.
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("tagsFail");
    QTest::addColumn<QString>("url");
    QTest::addColumn<Status>("expected");

    const QStringList one { "test-model:latest" };
    // The listed model plays no part here, because the server does not listen.
    QTest::newRow("no server") << false << one << "" << false << "" << Status::ServerMissing;
    QTest::newRow("no model") << true << QStringList() << "" << false << "" << Status::ModelNotReady;
    // The server does offer a model, but not the one asked for. The service does not fall back to
    // the other one.
    QTest::newRow("named model missing") << true << one << "mistral" << false << "" << Status::ModelNotReady;
    QTest::newRow("ready") << true << one << "" << false << "" << Status::Ready;
    // A server that answers with an error is Unavailable, while one that cannot be reached at all
    // is ServerMissing.
    QTest::newRow("server failing") << true << one << "" << true << "" << Status::Unavailable;
    // A private network address is not the local machine, so it is refused even though a working
    // server listens next to it.
    QTest::newRow("not on this computer")
        << true << one << "" << false << "http://192.168.7.7:11434" << Status::Unavailable;
}

void tst_FolderIntelligence::statusFollowsTheModelServer()
{
    QFETCH(bool, serverRuns);
    QFETCH(QStringList, listed);
    QFETCH(QString, wanted);
    QFETCH(bool, tagsFail);
    QFETCH(QString, url);
    QFETCH(Status, expected);

    Fixture f(serverRuns, wanted, QUrl(url), [&](FakeModelServer& server) {
        server.setModels(listed);
        if (tagsFail)
            server.enqueue("/api/tags", FakeModelServer::serverError("boom"));
    });
    // Waits for the check to end and not for the expected status, so a status held only in passing
    // cannot satisfy a row.
    QTRY_VERIFY_WITH_TIMEOUT(!f.model->isRefreshing(), 10000);
    QCOMPARE(f.intelligence->status(), expected);

    // Nothing is sent to a server that is not on this computer.
    if (!url.isEmpty())
        QVERIFY(f.server.requests().isEmpty());

    // Switched off, nothing else counts.
    f.intelligence->setIsEnabled(false);
    QCOMPARE(f.intelligence->status(), Status::TurnedOff);
}

void tst_FolderIntelligence::statusChangesAreSignalled()
{
    // The server starts with no models, so the first status to settle is ModelNotReady.
    Fixture f(true, {}, {}, [](FakeModelServer& server) { server.setModels({}); });
    QList<Status> seen;
    // Reads the status back inside the handler, which requires the getter to give the new value
    // already when the signal is emitted.
    connect(
        f.intelligence.get(), &FolderIntelligence::statusChanged, this, [&] { seen.append(f.intelligence->status()); });
    QSignalSpy switched(f.intelligence.get(), &FolderIntelligence::isEnabledChanged);

    QTRY_COMPARE(f.intelligence->status(), Status::ModelNotReady);
    QCOMPARE(seen, QList<Status> { Status::ModelNotReady });

    f.intelligence->setIsEnabled(false);
    // Setting the same value again must not emit isEnabledChanged, so the count below stays at
    // one.
    f.intelligence->setIsEnabled(false);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(seen.last(), Status::TurnedOff);

    // Switched off, the server is not asked.
    const qsizetype asked = f.server.requests("/api/tags").size();
    // The count was taken after switching off. The short wait that follows gives a stray request
    // time to arrive before the counts are compared.
    f.intelligence->refreshStatus();
    QTest::qWait(100);
    QCOMPARE(f.server.requests("/api/tags").size(), asked);

    // Switching on asks the server again, which has a model by now.
    f.server.setModels({ "test-model:latest" });
    f.intelligence->setIsEnabled(true);
    QCOMPARE(switched.size(), 2);
    QTRY_COMPARE(f.intelligence->status(), Status::Ready);
    // Switching on goes back to the last known result, ModelNotReady, before the new check brings
    // Ready. The service does not stay TurnedOff while it waits for the server.
    QCOMPARE(seen, (QList<Status> { Status::ModelNotReady, Status::TurnedOff, Status::ModelNotReady, Status::Ready }));

    // The server stops: the next check (as when the panel opens) notices.
    f.server.close();
    f.intelligence->refreshStatus();
    QTRY_COMPARE(f.intelligence->status(), Status::ServerMissing);
    // Four statuses were seen before the server closed, so five means that the change to
    // ServerMissing was signalled once, with no status in between.
    QCOMPARE(seen.size(), 5);
}

void tst_FolderIntelligence::statusTexts_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("ready") << Status::Ready << "On-device AI sorts, names and finds your folders, on this computer.";
    QTest::newRow("turned off") << Status::TurnedOff << "Turned off. Folders are sorted with simple rules.";
    QTest::newRow("no server") << Status::ServerMissing
                                 << "Start a local model server to let on-device AI sort your folders.";
    // The server answers without a model: nothing gets ready by itself, so the text says what to do.
    QTest::newRow("no model") << Status::ModelNotReady
                              << "The model server has no model to use. Download one (for example “ollama pull "
                                 "llama3.2”) or check CUBBYHOLD_MODEL. Folders are sorted with simple rules until "
                                 "then.";
    QTest::newRow("unavailable") << Status::Unavailable
                                 << "On-device AI is unavailable. Folders are sorted with simple rules.";
}

// statusMessage is static, so the wording is checked without a server or a model.
void tst_FolderIntelligence::statusTexts()
{
    QFETCH(Status, status);
    QFETCH(QString, text);
    QCOMPARE(FolderIntelligence::statusMessage(status), text);
}

void tst_FolderIntelligence::textsNameNoMacFacility()
{
    QStringList texts {
        IntelligenceTexts::searchInstructions(),
        IntelligenceTexts::aliasInstructions("English"),
        IntelligenceTexts::designInstructions("English"),
        IntelligenceTexts::filingInstructions(true),
        IntelligenceTexts::themeIdeaNameDescription(),
        IntelligenceTexts::themeIdeaPurposeDescription(),
        IntelligenceTexts::themeIdeaSymbolDescription(),
        IntelligenceTexts::themeIdeaTintDescription(),
        IntelligenceTexts::themeIdeasDescription(),
        IntelligenceTexts::newThemeIdeasDescription(),
        IntelligenceTexts::generatedAliasNameDescription(),
    };
    // Relies on the status values running without gaps from 0 and on Unavailable being the last. A
    // status added after it would not be covered by this loop.
    for (int status = 0; status <= int(Status::Unavailable); ++status)
        texts.append(FolderIntelligence::statusMessage(Status(status)));
    // The match is case-sensitive and "Mac" must stand as a whole word, so "Machine" passes. For
    // the same reason "macOS" needs its own alternative.
    const QRegularExpression facility(QStringLiteral("Apple|\\bMac\\b|macOS|Finder|System Settings|iCloud"));
    for (const QString& text : std::as_const(texts))
        QVERIFY2(!facility.match(text).hasMatch(), qPrintable(text));

    QCOMPARE(IntelligenceTexts::searchInstructions(), kSearchInstructions);
    // The language name is placed into the text as it is given, here "German".
    QCOMPARE(IntelligenceTexts::designInstructions("German"),
        QStringLiteral("You design a few clear themes to organize a person's folders on their computer by "
                       "purpose. Theme names in German, saying what the folders are for: never a place on the "
                       "computer (Documents, Desktop, Downloads) and never a vague word (Files, Misc, Other). "
                       "Themes must not overlap, and every folder must clearly fit one of them: if some folders "
                       "are about private life (health, travel, family, home), make a personal theme for "
                       "them."));
}

void tst_FolderIntelligence::requestedLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "French";
    // The territory plays no part: Swiss German is still plain "German", with no country added.
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Switzerland) << "German";
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese) << "Japanese";
    // The C locale has no language to name, so English is the fallback.
    QTest::newRow("no language") << QLocale::c() << "English";
}

void tst_FolderIntelligence::requestedLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, language);
    // requestedLanguage takes no argument and reads the default locale, so this must come first.
    QLocale::setDefault(locale);
    QCOMPARE(FolderIntelligence::requestedLanguage(), language);
}

// --- Prompt material ---

void tst_FolderIntelligence::folderLines_data()
{
    QTest::addColumn<QString>("path"); // "~" is the home folder
    QTest::addColumn<bool>("themeKnown");
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("line");

    const QStringList eight { "1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt", "8.txt" };
    // Shows both limits at once. The place would be Home, a, b, c, d, e, f, of which the last five
    // remain, b to f; of the eight samples the first six remain.
    QTest::newRow("all parts")
        << "~/a/b/c/d/e/f/Plans" << true << eight << ""
        << "Plans (in b \u203A c \u203A d \u203A e \u203A f; currently in theme \u201CWork\u201D; "
           "contains: 1.txt, 2.txt, 3.txt, 4.txt, 5.txt, 6.txt)";
    // The folder does carry a theme id, but the map has no name for it, so the theme part is left
    // out.
    QTest::newRow("theme unknown") << "~/Documents/Plans" << false << QStringList { "a" } << ""
                                   << "Plans (in Home \u203A Documents; contains: a)";
    QTest::newRow("no samples") << "~/Plans" << true << QStringList() << ""
                                << "Plans (in Home; currently in theme \u201CWork\u201D)";
    // A folder at the top has no place to name. The "in" label stays, with nothing after it.
    QTest::newRow("no ancestors") << "/Plans" << false << QStringList() << ""
                                  << "Plans (in )";
    // The alias takes the place of the name on disk.
    QTest::newRow("alias") << "~/Plans" << false << QStringList() << "Big plans"
                           << "Big plans (in Home)";
    // For a folder on another disk the place starts at the disk's name, and "Volumes" is dropped.
    QTest::newRow("disk") << "/Volumes/Backup/Photos/Plans" << false << QStringList() << ""
                          << "Plans (in Backup \u203A Photos)";
}

void tst_FolderIntelligence::folderLines()
{
    QFETCH(QString, path);
    QFETCH(bool, themeKnown);
    QFETCH(QStringList, samples);
    QFETCH(QString, alias);
    QFETCH(QString, line);

    // No server runs here: building a line needs no ready model.
    Fixture f(false);
    path.replace(QLatin1Char('~'), QDir::homePath());
    const QUuid work = QUuid::createUuid();
    // When the theme is to be unknown, the folder gets a fresh id that is not a key of the map
    // below, not an empty one.
    FolderItem folder = folderAt(path, themeKnown ? work : QUuid::createUuid());
    if (!alias.isEmpty())
        folder.alias = alias;
    const QHash<QUuid, QString> themes { { work, "Work" } };
    FolderIntelligence::SampleContents contents;
    // With no samples the path is left out of the map altogether, so the "no samples" row tests a
    // missing key and not an empty list.
    if (!samples.isEmpty())
        contents.insert(path, samples);
    QCOMPARE(f.intelligence->folderLine(folder, themes, contents), line);

    // A folder without a theme has no theme part either.
    folder.themeID.reset();
    QVERIFY(!f.intelligence->folderLine(folder, themes, contents).contains("currently in theme"));
}

void tst_FolderIntelligence::themeLines_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("lines");
    QTest::newRow("none") << QStringList() << "";
    // "work" also has the purpose "jobs" in the test data. What a theme holds wins, and the
    // purpose is not shown beside it.
    QTest::newRow("holdings before purpose") << QStringList { "Work" } << "- Work (holds: Acme, Budget)";
    // "travel" has an entry among the holdings, but its list is empty, so the purpose is used.
    QTest::newRow("purpose") << QStringList { "Travel" } << "- Travel: trips and bookings";
    // An empty purpose counts as none, so the line has no trailing colon.
    QTest::newRow("empty purpose") << QStringList { "Music" } << "- Music";
    QTest::newRow("bare") << QStringList { "Other" } << "- Other";
    // The lookup is made with the lower-cased name, while the line keeps the name as it was given.
    QTest::newRow("capitals find lower-cased keys")
        << QStringList { "WORK", "TrAvel" } << "- WORK (holds: Acme, Budget)\n- TrAvel: trips and bookings";
    // The test data holds seven names, p1 to p7; the seventh is cut.
    QTest::newRow("six held at most") << QStringList { "Photos" } << "- Photos (holds: p1, p2, p3, p4, p5, p6)";
}

void tst_FolderIntelligence::themeLines()
{
    QFETCH(QStringList, names);
    QFETCH(QString, lines);
    // Keys are in lower case, which is the form themeLines looks up.
    const QHash<QString, QStringList> holdings {
        { "work", { "Acme", "Budget" } },
        { "photos", { "p1", "p2", "p3", "p4", "p5", "p6", "p7" } },
        { "travel", {} },
    };
    const QHash<QString, QString> purposes {
        { "work", "jobs" },
        { "travel", "trips and bookings" },
        { "music", "" },
    };
    QCOMPARE(FolderIntelligence::themeLines(names, holdings, purposes), lines);
}

void tst_FolderIntelligence::sampleContents()
{
    const QString crowded = m_dir->filePath("Crowded");
    QStringList names;
    // Thirty files are more than the twenty samples a folder may give.
    for (int i = 0; i < 30; ++i)
        names.append(QStringLiteral("file%1.txt").arg(i));
    makeEntries(crowded, names);
    // Together with the .git folder below, these must neither appear among the samples nor take up
    // any of the twenty places.
    makeEntries(crowded, { ".hidden", ".DS_Store" });
    QDir().mkpath(crowded + "/.git");
    const QString small = m_dir->filePath("Small");
    makeEntries(small, { "only.pdf" });
    QDir().mkpath(small + "/Sub");
    const QString missing = m_dir->filePath("Missing");

    // The last path is the second one with a trailing slash. Both must end up under one key, which
    // is why four paths give three entries below.
    QFuture<FolderIntelligence::SampleContents> future
        = FolderIntelligence::sampleContents({ crowded, small, missing, small + "/" });
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    const FolderIntelligence::SampleContents samples = future.result();

    QCOMPARE(samples.size(), 3);
    const QStringList visible = listingOrder(crowded).filter(QRegularExpression("^[^.]"));
    // The samples are the first twenty visible entries in file system order, not in alphabetical
    // order.
    QCOMPARE(samples.value(crowded), visible.mid(0, 20));
    QCOMPARE(samples.value(crowded).size(), 20);
    const QStringList smallListing = listingOrder(small);
    // Compared as a set because the order is up to the file system. It shows that a subfolder
    // counts as an entry just like a file.
    QCOMPARE(QSet<QString>(smallListing.begin(), smallListing.end()), (QSet<QString> { "only.pdf", "Sub" }));
    QCOMPARE(samples.value(small), listingOrder(small));
    // value() also gives an empty list for an absent key, so contains() is needed to prove that an
    // unreadable folder has an entry of its own.
    QVERIFY(samples.contains(missing));
    QCOMPARE(samples.value(missing), QStringList());
}

void tst_FolderIntelligence::prewarmMakesOneSearchSession()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    f.intelligence->setIsEnabled(false);
    f.intelligence->prewarmSearch();
    // Switched off, prewarming makes no session at all.
    QVERIFY(!f.intelligence->searchSession());

    f.intelligence->setIsEnabled(true);
    QVERIFY(f.waitUntilReady());
    // Made after the service is ready again, so that it counts only the changes caused by the two
    // calls below.
    QSignalSpy sessions(f.intelligence.get(), &FolderIntelligence::searchSessionChanged);
    f.intelligence->prewarmSearch();
    const auto session = f.intelligence->searchSession();
    QVERIFY(session);
    QCOMPARE(session->instructions(), kSearchInstructions);
    f.intelligence->prewarmSearch();
    // The second call finds the stored session and warms it again. That is why one change is
    // signalled while the session counts two prewarms.
    QCOMPARE(f.intelligence->searchSession(), session);
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(session->prewarmCount(), 2);
    QTRY_COMPARE(f.server.requests("/api/generate").size(), 2);
    // Warming names the model and how long to keep it loaded, and sends no prompt. Nothing reaches
    // the chat endpoint.
    QCOMPARE(f.server.requests("/api/generate").first().json(),
        (QJsonObject { { "model", "test-model:latest" }, { "keep_alive", "10m" } }));
    QVERIFY(f.server.requests("/api/chat").isEmpty());
}

// --- Clearer names ---

void tst_FolderIntelligence::aliasNeedsAReadyModel()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    f.intelligence->setIsEnabled(false);
    QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
    QFuture<std::optional<QString>> future = f.intelligence->suggestAlias(folderAt(m_dir->path()));
    // Checked before the event loop turns: a service that is switched off declines at once and
    // does not start work first.
    QVERIFY(future.isFinished());
    QCOMPARE(future.result(), std::nullopt);
    QTest::qWait(100);
    // The working flag must not flicker for a request that was declined.
    QCOMPARE(working.size(), 0);
    QVERIFY(f.server.requests("/api/chat").isEmpty());
}

void tst_FolderIntelligence::aliasRequestIsExact()
{
    // This makes the system message ask for names in French.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // Lies under the home folder so that its place reads "Home › Documents" in the prompt. The
    // .env file written below must not be offered.
    const QString path = QDir::homePath() + "/Documents/proj_v2";
    makeEntries(path, { "notes.md", "budget.xlsx", ".env" });
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", "Project" } }));

    QFuture<std::optional<QString>> future = f.intelligence->suggestAlias(folderAt(path));
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(future.result(), QStringLiteral("Project"));

    const QList<FakeModelServer::Request> chats = f.server.requests("/api/chat");
    QCOMPARE(chats.size(), 1);
    const QStringList entries = listingOrder(path).filter(QRegularExpression("^[^.]"));
    const QString prompt
        = QStringLiteral("Folder name: proj_v2\nInside: Home \u203A Documents\nSome files it contains: ")
        + entries.join(", ");
    QCOMPARE(chats[0].message("system"), QStringLiteral("You give folders short, clear names in French."));
    // The answer's schema travels twice, once written into the user message and once in the
    // "format" field.
    QCOMPARE(
        chats[0].message("user"), LanguageModelSession::promptWithSchema(prompt, GeneratedAlias::generationSchema()));
    QCOMPARE(chats[0].json().value("format").toObject(), GeneratedAlias::generationSchema());
    // Compared as a QJsonValue because a missing field would be undefined, which is not equal to
    // false.
    QCOMPARE(chats[0].json().value("stream"), QJsonValue(false));
    // The clearer-name request leaves every option to the server but the context.
    QCOMPARE(chats[0].json().value("options").toObject(), (QJsonObject { { "num_ctx", 4096 } }));

    // Labels stay when nothing follows them: a folder at the top that cannot be read.
    const QString empty = QStringLiteral("/Empty");
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", "Nothing" } }));
    future = f.intelligence->suggestAlias(folderAt(empty));
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // The request list now holds two chats, so the second one is taken with last().
    QCOMPARE(f.server.requests("/api/chat").last().message("user"),
        LanguageModelSession::promptWithSchema(
            "Folder name: Empty\nInside: \nSome files it contains: ", GeneratedAlias::generationSchema()));
}

void tst_FolderIntelligence::aliasOffersEightEntries()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QString path = QDir::homePath() + "/Twelve";
    QStringList names;
    // Twelve entries, of which the prompt may list eight.
    for (int i = 0; i < 12; ++i)
        names.append(QStringLiteral("n%1").arg(i));
    makeEntries(path, names);
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", "Dozen" } }));
    QFuture<std::optional<QString>> future = f.intelligence->suggestAlias(folderAt(path));
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    const QString user = f.server.requests("/api/chat").first().message("user");
    // The blank line after the eighth name is part of the comparison. Without it, a ninth name
    // would still pass startsWith.
    QVERIFY(user.startsWith(QStringLiteral("Folder name: Twelve\nInside: Home\nSome files it contains: ")
        + listingOrder(path).mid(0, 8).join(", ") + "\n\n"));
}

void tst_FolderIntelligence::aliasAnswers_data()
{
    QTest::addColumn<QString>("diskName");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<QString>>("expected");

    // Values streamed into a row must have the column's exact type, so empty and filled results
    // are both written as std::optional<QString>.
    const std::optional<QString> none;
    QTest::newRow("trimmed") << "tax_2023"
                             << "  Tax Papers \n"
                             << std::optional<QString>("Tax Papers");
    QTest::newRow("spaces only") << "tax_2023"
                                 << "   " << none;
    QTest::newRow("empty") << "tax_2023"
                           << "" << none;
    // The answer is trimmed before it is compared with the name on disk, so a padded copy of that
    // name is no suggestion.
    QTest::newRow("same name") << "tax_2023"
                               << " tax_2023\n"
                               << none;
    // The comparison respects letter case, so a name that differs only in capitals is a real
    // suggestion.
    QTest::newRow("other letter case") << "tax_2023"
                                       << "TAX_2023" << std::optional<QString>("TAX_2023");
    // One side has é as a single character, the other as e plus a combining accent. They are the
    // same text to a reader, so the answer counts as the same name.
    QTest::newRow("decomposed same name") << "Caf\u00E9"
                                          << "Cafe\u0301" << none;
    // Sixty characters is the longest name accepted; the next row, with one more, is refused whole
    // and not shortened.
    QTest::newRow("sixty characters") << "x" << QString(60, QLatin1Char('a'))
                                      << std::optional<QString>(QString(60, 'a'));
    QTest::newRow("sixty-one characters") << "x" << QString(61, QLatin1Char('a')) << none;
    // The string holds 120 code units, sixty letters each followed by a combining accent, yet it
    // counts as sixty and is accepted unchanged.
    QTest::newRow("accents count once") << "x" << QString(60, QLatin1Char('e')).replace("e", "e\u0301")
                                        << std::optional<QString>(
                                               QString(60, QLatin1Char('e')).replace("e", "e\u0301"));
    // Line breaks at the ends are trimmed, as the first row shows, but one inside makes the whole
    // answer void.
    QTest::newRow("line break inside") << "x"
                                       << "Tax\nPapers" << none;
    QTest::newRow("bell") << "x"
                          << "Tax\u0007" << none;
    QTest::newRow("zero-width space") << "x"
                                      << "Tax\u200BPapers" << none;
    // This invisible character reverses how the following text is shown, so the name would read
    // "exe.png". Answers with such characters are refused, not repaired.
    QTest::newRow("right-to-left override") << "x"
                                            << "\u202Egnp.exe" << none;
    QTest::newRow("line separator inside") << "x"
                                           << "Tax\u2028Papers" << none;
    QTest::newRow("paragraph separator inside") << "x"
                                                << "Tax\u2029Papers" << none;
    // The emoji takes two code units in a QString. Refusing control and invisible characters must
    // not catch it.
    QTest::newRow("emoji") << "x"
                           << "\U0001F4F8 Photos" << std::optional<QString>("\U0001F4F8 Photos");
}

void tst_FolderIntelligence::aliasAnswers()
{
    QFETCH(QString, diskName);
    QFETCH(QString, answer);
    QFETCH(std::optional<QString>, expected);

    LogCapture log;
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // The folder is named after the row's disk name, because the answer is compared with the name
    // at the end of the path.
    const QString path = m_dir->filePath(diskName);
    QDir().mkpath(path);
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", answer } }));
    QFuture<std::optional<QString>> future = f.intelligence->suggestAlias(folderAt(path));
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(future.result(), expected);
    QVERIFY(!f.intelligence->isWorking());
    // An answer that gives no usable name is a normal outcome, not a failure, so nothing is
    // logged.
    QCOMPARE(log.messages(kCategory), QStringList());
}

void tst_FolderIntelligence::aliasFailures_data()
{
    QTest::addColumn<FakeModelServer::Answer>("answer");
    QTest::addColumn<QString>("logLine");
    // The rows fail at different stages: the server reports an error, the JSON lacks the required
    // property, or the text is not JSON at all.
    QTest::newRow("server error") << FakeModelServer::serverError("boom")
                                  << "Alias failed: Model server error 500: boom";
    QTest::newRow("no name") << FakeModelServer::chatJson(QJsonObject { { "title", "Tax" } })
                             << "Alias failed: Missing property \"name\" in GeneratedAlias";
    QTest::newRow("not json") << FakeModelServer::chatAnswer("Tax Papers")
                              << "Alias failed: The model's answer is not JSON.";
}

void tst_FolderIntelligence::aliasFailures()
{
    QFETCH(FakeModelServer::Answer, answer);
    QFETCH(QString, logLine);

    Fixture f;
    QVERIFY(f.waitUntilReady());
    // Starts capturing once the service is ready, so that the first captured line is the one about
    // the failure.
    LogCapture log;
    f.server.enqueueChat(answer);
    QFuture<std::optional<QString>> future = f.intelligence->suggestAlias(folderAt(m_dir->path()));
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // A failure reaches the caller as an empty suggestion; the reason goes to the log alone.
    QCOMPARE(future.result(), std::nullopt);
    QCOMPARE(log.messages(kCategory), QStringList { logLine });
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(!f.intelligence->isWorking());
}

void tst_FolderIntelligence::cancellingAnAlias()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    LogCapture log;

    // Cancelled while the entries are read: nothing is asked.
    QFuture<std::optional<QString>> early = f.intelligence->suggestAlias(folderAt(m_dir->path()));
    // Cancelled right after the call, before the event loop has turned, so the request has not
    // been sent yet.
    early.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!f.intelligence->isWorking(), 10000);
    QTest::qWait(100);
    QVERIFY(f.server.requests("/api/chat").isEmpty());
    QCOMPARE(log.messages(kCategory), QStringList());

    // Cancelled while the model works: the request stops and the failure is logged.
    FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonObject { { "name", "Late" } });
    // The delay is longer than the three seconds allowed below for the connection to drop, so the
    // answer arriving cannot end the request first.
    slow.delay = 5s;
    f.server.enqueueChat(slow);
    QFuture<std::optional<QString>> late = f.intelligence->suggestAlias(folderAt(m_dir->path()));
    // Cancelling has to wait until the server holds the request. Otherwise this would repeat the
    // early case above.
    QTRY_COMPARE(f.server.requests("/api/chat").size(), 1);
    late.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.droppedConnections(), 1, 3000);
    QTRY_VERIFY(!f.intelligence->isWorking());
    QCOMPARE(log.messages(kCategory), QStringList { "Alias failed: The request was cancelled." });
}

// --- Search by description ---

void tst_FolderIntelligence::searchNeedsAReadyModelAndFolders()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
    LogCapture log;

    // With no folders to choose from, the search ends at once, although the service is ready.
    QFuture<QList<QUuid>> empty = f.intelligence->findFolders("tax papers", {}, {});
    QVERIFY(empty.isFinished());
    QCOMPARE(empty.result(), QList<QUuid>());

    f.intelligence->setIsEnabled(false);
    QFuture<QList<QUuid>> off = f.intelligence->findFolders("tax papers", { folderAt("/a/Tax") }, {});
    QVERIFY(off.isFinished());
    QCOMPARE(off.result(), QList<QUuid>());

    QTest::qWait(100);
    QCOMPARE(working.size(), 0);
    QVERIFY(f.server.requests("/api/chat").isEmpty());
    QCOMPARE(log.messages(kCategory), QStringList());
    // Declined searches do not create a session either.
    QVERIFY(!f.intelligence->searchSession());
}

void tst_FolderIntelligence::searchRequestIsExact()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // The only theme that gets a name in the map passed to findFolders.
    const QUuid finance = QUuid::createUuid();
    const QString home = QDir::homePath();
    const FolderItem invoices = folderAt(home + "/Documents/Clients/Invoices", finance);
    // Carries a theme id that is not in the map, so its prompt line has no theme part. Its name is
    // already taken by the folder before, so it is labelled with its parent: "Invoices (Archive)".
    const FolderItem archived = folderAt(home + "/Archive/Invoices", QUuid::createUuid());
    // On a disk named Archive: its labelled form is the one the folder before took.
    const FolderItem again = folderAt("/Volumes/Archive/Invoices");
    const FolderItem root = folderAt("/Scans");
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonArray { "Invoices (Archive)" }));

    QFuture<QList<QUuid>> future = f.intelligence->findFolders(
        "the tax papers from last year", { invoices, archived, again, root }, { { finance, "Finance" } });
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // The label in the answer is turned back into the id of the folder that took it first, not
    // that of the one on the disk.
    QCOMPARE(future.result(), QList<QUuid> { archived.id });

    const FakeModelServer::Request chat = f.server.requests("/api/chat").first();
    // Four folders went in but the choices are three, since a folder whose labelled form is also
    // taken is left out of both the schema and the prompt. The upper limit stays four even with
    // fewer choices.
    const QJsonObject schema {
        { "type", "array" },
        { "items",
            QJsonObject { { "title", "Folder" }, { "type", "string" },
                { "enum", QJsonArray { "Invoices", "Invoices (Archive)", "Scans" } } } },
        { "minItems", 0 },
        { "maxItems", 4 },
    };
    const QString prompt = QStringLiteral("Request: the tax papers from last year\n"
                                          "Folders:\n"
                                          "- Invoices [theme: Finance] \u2014 in Home \u203A Documents \u203A Clients\n"
                                          "- Invoices (Archive) \u2014 in Home \u203A Archive\n"
                                          "- Scans \u2014 in \n");
    QCOMPARE(chat.message("system"), kSearchInstructions);
    QCOMPARE(chat.message("user"), LanguageModelSession::promptWithSchema(prompt, schema));
    QCOMPARE(chat.json().value("format").toObject(), schema);
    // Searches fix the temperature at 0, which alias requests leave to the server.
    QCOMPARE(chat.json().value("options").toObject(), (QJsonObject { { "temperature", 0 }, { "num_ctx", 4096 } }));
}

void tst_FolderIntelligence::searchAnswersAreMapped_data()
{
    QTest::addColumn<QString>("content");
    // "expected" holds positions in the folder list built by the test: 0 is Alpha and 4 is
    // Epsilon.
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("best first") << R"(["Beta","Alpha"])" << QList<int> { 1, 0 };
    QTest::newRow("repeats once") << R"(["Beta","Alpha","Beta"])" << QList<int> { 1, 0 };
    // An unknown label is skipped by itself and the rest of the answer still counts.
    QTest::newRow("unknown text dropped") << R"(["Zeta","Alpha"])" << QList<int> { 0 };
    QTest::newRow("nothing") << "[]" << QList<int> {};
    // The limit of four is applied to the answer as well as stated in the schema: the fifth label,
    // Alpha, is dropped.
    QTest::newRow("four at most") << R"(["Epsilon","Delta","Gamma","Beta","Alpha"])" << QList<int> { 4, 3, 2, 1 };
    QTest::newRow("not a list") << R"({"folders":["Alpha"]})" << QList<int> {};
    // Unlike an unknown label, an item that is not text voids the whole answer, including the
    // valid "Alpha".
    QTest::newRow("not only texts") << R"(["Alpha",3])" << QList<int> {};
    QTest::newRow("not json") << "Alpha, Beta" << QList<int> {};
}

void tst_FolderIntelligence::searchAnswersAreMapped()
{
    QFETCH(QString, content);
    QFETCH(QList<int>, expected);

    Fixture f;
    QVERIFY(f.waitUntilReady());
    QList<FolderItem> folders;
    for (const char* name : { "Alpha", "Beta", "Gamma", "Delta", "Epsilon" })
        folders.append(folderAt(QStringLiteral("/data/") + name));
    LogCapture log;
    // chatAnswer sends the text as it is, which allows answers that are not JSON.
    f.server.enqueueChat(FakeModelServer::chatAnswer(content));
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("greek", folders, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QList<QUuid> ids;
    for (int index : expected)
        ids.append(folders[index].id);
    QCOMPARE(future.result(), ids);
    // Odd answers are simply empty ones.
    QCOMPARE(log.messages(kCategory), QStringList());
    QVERIFY(!f.intelligence->isWorking());
}

void tst_FolderIntelligence::searchOffersTheEightyMostVisited()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<FolderItem> folders;
    QStringList visited;
    QStringList unvisited;
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
        FolderItem folder = folderAt("/data/" + name);
        // Picks 2, 5, 8 and so on up to 119, so 40 folders have visits and 80 have none. Their
        // single visits are all at the same moment, so their order among each other must come from
        // the library.
        if (i % 3 == 2) {
            folder.visits.append(now.addDays(-2));
            visited.append(name);
        } else {
            unvisited.append(name);
        }
        // The most visited of all comes last in the library.
        if (i == 119)
            folder.visits = { now.addSecs(-3600), now.addSecs(-7200) };
        folders.append(folder);
    }
    // F119 is expected at the front, so it must not appear a second time among the visited ones.
    visited.removeAll("F119");
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonArray {}));
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("anything", folders, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    const QJsonArray offered = f.server.requests("/api/chat")
                                   .first()
                                   .json()
                                   .value("format")
                                   .toObject()
                                   .value("items")
                                   .toObject()
                                   .value("enum")
                                   .toArray();
    QStringList expected { "F119" };
    expected += visited;
    // One folder at the front and 39 visited ones make 40, so the first 40 unvisited folders, F000
    // to F058, fill the list up to 80.
    expected += unvisited.mid(0, 80 - expected.size());
    QCOMPARE(offered.size(), 80);
    QStringList labels;
    for (const QJsonValue& label : offered)
        labels.append(label.toString());
    QCOMPARE(labels, expected);
    // The prompt lists the folders in the same order as the schema's choices.
    QVERIFY(f.server.requests("/api/chat")
                .first()
                .message("user")
                .contains("Folders:\n- F119 \u2014 in data\n- F002 \u2014 in data\n"));
}

void tst_FolderIntelligence::searchSessionIsUsedOnceAndRenewed()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QList<FolderItem> folders { folderAt("/data/Taxes") };
    f.intelligence->prewarmSearch();
    const auto warmed = f.intelligence->searchSession();
    QVERIFY(warmed);

    QSignalSpy sessions(f.intelligence.get(), &FolderIntelligence::searchSessionChanged);
    FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonArray { "Taxes" });
    // Keeps the request open while the checks that follow look at the stored session.
    slow.delay = 300ms;
    f.server.enqueueChat(slow);
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("taxes", folders, {});
    // While the request runs no session is stored, so no other request reuses it.
    QVERIFY(!f.intelligence->searchSession());
    QCOMPARE(sessions.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(future.result(), QList<QUuid> { folders[0].id });

    const auto fresh = f.intelligence->searchSession();
    QVERIFY(fresh);
    QVERIFY(fresh != warmed);
    // One change for taking the warmed session and one for storing its replacement.
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(warmed->requestCount(), 1);
    QCOMPARE(fresh->requestCount(), 0);
    // The replacement is only created; it is not warmed until someone asks for it.
    QCOMPARE(fresh->prewarmCount(), 0);
    QCOMPARE(fresh->instructions(), kSearchInstructions);

    // The next search takes the fresh session and leaves another.
    f.server.enqueueChat(FakeModelServer::chatJson(QJsonArray {}));
    future = f.intelligence->findFolders("taxes", folders, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(fresh->requestCount(), 1);
    QVERIFY(f.intelligence->searchSession() != fresh);
    QCOMPARE(f.intelligence->searchSession()->requestCount(), 0);
}

void tst_FolderIntelligence::searchFailureIsLoggedOnce_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("short") << "boom"
                           << "Search failed: Model server error 500: boom";
    // A server's page of text is cut to what a log line can carry.
    QTest::newRow("100 KB") << QString(100000, QLatin1Char('e'))
                            << "Search failed: Model server error 500: "
            + QString(LanguageModel::kExcerptLength, QLatin1Char('e')) + QChar(0x2026);
}

void tst_FolderIntelligence::searchFailureIsLoggedOnce()
{
    QFETCH(QString, error);
    QFETCH(QString, line);
    Fixture f;
    QVERIFY(f.waitUntilReady());
    f.intelligence->prewarmSearch();
    const auto warmed = f.intelligence->searchSession();
    LogCapture log;
    f.server.enqueueChat(FakeModelServer::serverError(error));
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("taxes", { folderAt("/data/Taxes") }, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // Like a failed alias, a failed search gives its caller an empty result.
    QCOMPARE(future.result(), QList<QUuid>());
    QCOMPARE(log.messages(kCategory), QStringList { line });
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(!f.intelligence->isWorking());
    QVERIFY(f.intelligence->searchSession());
    // A session is used up even by a failed request, so a new and unused one takes its place.
    QVERIFY(f.intelligence->searchSession() != warmed);
    QCOMPARE(f.intelligence->searchSession()->requestCount(), 0);
}

void tst_FolderIntelligence::cancellingASearchStopsTheRequest()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    LogCapture log;
    FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonArray { "Taxes" });
    // Longer than the three seconds allowed for the drop below, so only the cancel can close the
    // connection in time.
    slow.delay = 5s;
    f.server.enqueueChat(slow);
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("taxes", { folderAt("/data/Taxes") }, {});
    // Waits until the request has reached the server, so that there is something to stop.
    QTRY_COMPARE(f.server.requests("/api/chat").size(), 1);
    QVERIFY(f.intelligence->isWorking());

    future.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.droppedConnections(), 1, 3000);
    QTRY_VERIFY(!f.intelligence->isWorking());
    QVERIFY(future.isCanceled());
    QCOMPARE(log.messages(kCategory), QStringList { "Search failed: The request was cancelled." });
    // A cancelled search also leaves a session ready for the next one.
    QVERIFY(f.intelligence->searchSession());
}

void tst_FolderIntelligence::modelRemovedDuringASearch()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    LogCapture log;
    // The service still believes it is ready, as nothing has told it about the change. The search
    // is therefore sent and the server refuses it.
    f.server.setModels({});
    QFuture<QList<QUuid>> future = f.intelligence->findFolders("taxes", { folderAt("/data/Taxes") }, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(future.result(), QList<QUuid>());
    QCOMPARE(log.messages(kCategory),
        QStringList { "Search failed: Model server error 404: model \"test-model:latest\" not found, try pulling it "
                      "first" });
    // The test does not call refreshStatus here: the failed search itself leads to the corrected
    // status.
    QTRY_COMPARE(f.intelligence->status(), Status::ModelNotReady);
}

// --- Working flag ---

void tst_FolderIntelligence::workingLastsUntilTheLastRequestEnds()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // Keeps the flag's value at each signal, so both a missing and an extra change would show.
    QList<bool> changes;
    connect(f.intelligence.get(), &FolderIntelligence::isWorkingChanged, this,
        [&] { changes.append(f.intelligence->isWorking()); });

    const QList<FolderItem> folders { folderAt("/data/Taxes") };
    FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonArray { "Taxes" });
    // Long enough for the alias request to start and finish while the search is still running.
    slow.delay = 4s;
    f.server.enqueueChat(slow);
    QFuture<QList<QUuid>> first = f.intelligence->findFolders("taxes", folders, {});
    // The slow answer must be taken by the search before the next one is queued, or the alias
    // request could receive it.
    QTRY_COMPARE(f.server.requests("/api/chat").size(), 1);

    f.server.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", "Clear" } }));
    QFuture<std::optional<QString>> second = f.intelligence->suggestAlias(folderAt(m_dir->path()));
    QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), 10000);
    QCOMPARE(second.result(), QStringLiteral("Clear"));
    QVERIFY(!first.isFinished());
    // The first request still runs.
    QVERIFY(f.intelligence->isWorking());
    // The alias request began and ended without a signal, because the search was keeping the flag
    // set.
    QCOMPARE(changes, QList<bool> { true });

    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), 10000);
    QVERIFY(!f.intelligence->isWorking());
    // The flag drops once, when the last of the two requests ends.
    QCOMPARE(changes, (QList<bool> { true, false }));
}

// Runs the tests with a QCoreApplication, which supplies the event loop without needing a display.
// The moc file is included below because the Q_OBJECT class is defined in a source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_FolderIntelligence)
#include "tst_FolderIntelligence.moc"
