/*
 * Runs FolderIntelligence::classify() against a scripted model server and checks what comes out of
 * it: the plan, the chat requests sent, the working signal and the log. Each test builds a
 * Fixture, queues the server's answers in the order the requests are expected, calls classify()
 * and waits for the future while the event loop runs. Expected prompts are put together from fixed
 * text plus folder lines from the service itself, and expected fallback plans come from
 * HeuristicClassifier. The folders are real directories, because their contents are sampled from
 * disk. The last test feeds a plan through a FolderStore, undoes it and reloads the library file.
 */
#include "intelligence/FolderIntelligence.h"
#include "intelligence/GeneratedSymbol.h"
#include "intelligence/GeneratedTint.h"
#include "intelligence/HeuristicClassifier.h"
#include "intelligence/IntelligenceTexts.h"
#include "intelligence/NewThemeIdeas.h"
#include "intelligence/ThemeIdeas.h"
#include "library/FolderStore.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelSession.h"

#include "support/FakeModelServer.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using Request = FakeModelServer::Request;
using Status = FolderIntelligence::Status;

namespace {

// Log checks filter by this category, so messages from Qt or the test support do not disturb the
// comparisons of whole message lists.
const QString kCategory = QStringLiteral("com.vantorel.Cubbyhold.intelligence");

// Compared as a whole with the system message of a filing request. A change of wording in the
// service has to be repeated here, or the tests of the request sequences fail.
const QString kFilingInstructions = QStringLiteral(
    "You file each folder into the theme that fits its purpose best. Think about what the folder is for and what "
    "each theme already holds. People find their folders by where they left them: keep a folder in its current theme "
    "unless another theme is clearly a much better fit.");
// Starts with a space because it is appended directly to kFilingInstructions. It belongs to the
// first filing pass over existing themes; once new themes have been designed, the instructions are
// sent without it.
const QString kNoneSentence
    = QStringLiteral(" When no theme clearly fits a folder, answer \u201CNone of these\u201D: a new theme will be made "
                     "for it.");
// Both forms of the design request carry this same text. What differs between them is the prompt
// and the answer schema.
const QString kDesignInstructions = QStringLiteral(
    "You design a few clear themes to organize a person's folders on their computer by purpose. Theme names in "
    "English, saying what the folders are for: never a place on the computer (Documents, Desktop, Downloads) and "
    "never a vague word (Files, Misc, Other). Themes must not overlap, and every folder must clearly fit one of them: "
    "if some folders are about private life (health, travel, family, home), make a personal theme for them.");

// Where the test folders live, and how their lines name that place.
QString sortRoot()
{
    // Has to stay directly below the home directory under this name, because kPlace spells out the
    // same place as the folder lines show it.
    return QDir::homePath() + QStringLiteral("/Sort");
}
const QString kPlace = QStringLiteral("in Home \u203A Sort");

// A model server, the model that talks to it, and the intelligence service.
struct Fixture {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // service goes before the model whose raw pointer it was given, and the server outlives both.
    FakeModelServer server;
    std::unique_ptr<LanguageModel> model;
    std::unique_ptr<FolderIntelligence> intelligence;

    // The defaults give a running server with one model, which is what waitUntilReady() needs. An
    // empty model list or serverRuns = false gives the two ways of not being ready.
    explicit Fixture(bool serverRuns = true, const QStringList& models = { QStringLiteral("test-model:latest") })
    {
        // The server gets its models and starts listening before the LanguageModel exists, so the
        // model's first check already meets the state the test asked for. The address is read
        // after listen() for the same reason.
        LanguageModel::Settings settings;
        server.setModels(models);
        if (serverRuns)
            server.listen();
        // Without a running server the model still gets a well-formed address, one where nobody
        // answers. A test can read the port back from the model's settings and start the server
        // there later.
        settings.baseUrl = serverRuns ? server.url() : FakeModelServer::unusedUrl();
        model = std::make_unique<LanguageModel>(settings);
        intelligence = std::make_unique<FolderIntelligence>(model.get());
    }

    // Waits for the end of the running check, whatever its outcome, so it also suits tests in
    // which the service must not become ready. Returns false after ten seconds.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !model->isRefreshing(); }, 10000);
    }
    // Waits for the Ready status itself, so a check that ends in another status makes this time
    // out and return false. Tests that queue model answers wait here first, since classify() would
    // otherwise turn to the rules.
    bool waitUntilReady()
    {
        return QTest::qWaitFor([this] { return intelligence->status() == Status::Ready; }, 10000);
    }
    // Leaves out the requests for the model list, so the size of this list is the number of filing
    // and design requests, in the order they arrived.
    QList<Request> chats() const { return server.requests(QStringLiteral("/api/chat")); }
};

// A real folder under the sort root with a few entries.
FolderItem makeFolder(const QString& name, const QStringList& entries = {}, std::optional<QUuid> themeID = std::nullopt)
{
    // The directory and its entries must exist before the folder is sorted, because
    // readSampleContents() takes paths and reads the disk. The entries are created as empty files;
    // their names are what appears in a folder line, as in "contains: q1.xlsx".
    const QString path = sortRoot() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    for (const QString& entry : entries) {
        QFile file(path + QLatin1Char('/') + entry);
        file.open(QIODevice::WriteOnly);
    }
    FolderItem folder = FolderItem::make(path);
    folder.themeID = themeID;
    return folder;
}

// Numbers start at 1 and follow the stem directly, so the stem brings its own space: "Project "
// with a count of 45 gives Project 1 to Project 45.
QList<FolderItem> makeFolders(const QString& stem, int count)
{
    QList<FolderItem> folders;
    for (int i = 1; i <= count; ++i)
        folders.append(makeFolder(stem + QString::number(i)));
    return folders;
}

// The default identifier is evaluated anew at each call, so two themes differ even when their
// names are equal. Pass an id to make two themes share one on purpose.
Theme makeTheme(const QString& name, const QString& symbol = QStringLiteral("folder.fill"),
    ThemeTint tint = ThemeTint::Blue, const QUuid& id = QUuid::createUuid())
{
    Theme theme;
    theme.id = id;
    theme.name = name;
    theme.symbol = symbol;
    theme.tint = tint;
    return theme;
}

// The defaults are for ideas whose looks do not matter to the test. If such an idea does receive
// folders, its row in the plan reads "archivebox.fill | brown".
ThemeIdea idea(const QString& name, const QString& purpose = QStringLiteral("Things"),
    GeneratedSymbol symbol = GeneratedSymbol::Archive, GeneratedTint tint = GeneratedTint::Brown)
{
    return { name, purpose, symbol, tint };
}

// A design answer; both design forms have the same shape.
FakeModelServer::Answer designAnswer(const QList<ThemeIdea>& ideas)
{
    // Goes through the same toContent() form that the service's schema describes, so an answer
    // stays valid when the fields of an idea change.
    return FakeModelServer::chatJson(ThemeIdeas { ideas }.toContent());
}

// A filing answer naming a theme for folder1, folder2 … in order.
FakeModelServer::Answer filingAnswer(const QStringList& choices)
{
    // Choices are matched to folders by key and not by position: the choice at index 0 becomes
    // folder1. QJsonObject sorts its keys, so folder10 is stored before folder2, which does no
    // harm here.
    QJsonObject answer;
    for (qsizetype i = 0; i < choices.size(); ++i)
        answer.insert(QStringLiteral("folder%1").arg(i + 1), choices.at(i));
    return FakeModelServer::chatJson(answer);
}

FakeModelServer::Answer filingAll(const QString& choice, int count)
{
    // Repeats one choice, so filingAll("Work", 3) answers Work for folder1, folder2 and folder3.
    // The count has to match the size of the batch the answer is meant for.
    return filingAnswer(QStringList(count, choice));
}

// The prompt of a request without the schema text that follows it; fails visibly when
// the schema text is not there.
QString promptOf(const Request& request)
{
    // Asking for the schema text of an empty prompt yields just the part that is appended. It is
    // built from the format the same request carried, so the comparison also proves that prompt
    // and format describe the same schema.
    const QString user = request.message(QStringLiteral("user"));
    const QString schemaText
        = LanguageModelSession::promptWithSchema(QString(), request.json().value(QLatin1String("format")).toObject());
    if (!user.endsWith(schemaText))
        return QStringLiteral("<no schema in the prompt>");
    return user.chopped(schemaText.size());
}

QString instructionsOf(const Request& request)
{
    return request.message(QStringLiteral("system"));
}

QJsonObject formatOf(const Request& request)
{
    return request.json().value(QLatin1String("format")).toObject();
}

double temperatureOf(const Request& request)
{
    // A request without a temperature reads as -1, which cannot be mistaken for the 0.0 that
    // filing requests must send.
    return request.json().value(QLatin1String("options")).toObject().value(QLatin1String("temperature")).toDouble(-1);
}

// The choices offered to folder1 of a filing request.
QStringList choicesOf(const Request& request)
{
    // Reads folder1 alone, as a sample of the request; the choices for the other folders are
    // checked in full where a test compares the whole schema. A request of another shape gives an
    // empty list.
    QStringList choices;
    const QJsonObject folder1
        = formatOf(request).value(QLatin1String("properties")).toObject().value(QLatin1String("folder1")).toObject();
    for (const QJsonValue& choice : folder1.value(QLatin1String("enum")).toArray())
        choices.append(choice.toString());
    return choices;
}

QStringList propertiesOf(const Request& request)
{
    // Uses the "required" array because an array keeps its order. The keys of "properties" come
    // out sorted once parsed, with folder10 before folder2.
    QStringList names;
    for (const QJsonValue& name : formatOf(request).value(QLatin1String("required")).toArray())
        names.append(name.toString());
    return names;
}

// The names matching `pattern` (one capture) in the order they appear in `text`.
QStringList propertyOrder(const QByteArray& text, const char* pattern)
{
    // Searches the raw text, since parsing it into a QJsonObject would sort the keys and lose the
    // very order that is to be checked.
    QStringList names;
    auto matches = QRegularExpression(QString::fromUtf8(pattern)).globalMatch(QString::fromUtf8(text));
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

QString folderLinesOf(const FolderIntelligence& intelligence, const QList<FolderItem>& folders, const QString& prefix,
    const QHash<QUuid, QString>& themeNames = {})
{
    // The samples are read once for all folders and then handed to each line. The lambda runs on
    // the spot and just collects the paths.
    const FolderIntelligence::SampleContents samples = FolderIntelligence::readSampleContents([&] {
        QStringList paths;
        for (const FolderItem& folder : folders)
            paths.append(folder.path);
        return paths;
    }());
    // The prefix may hold a %1 for the number of the folder, counted from 1: "folder%1: " gives
    // "folder1: ", "folder2: " and so on for a filing prompt. The "- " of a design prompt has no
    // such mark and is used as it stands.
    QString lines;
    for (qsizetype i = 0; i < folders.size(); ++i)
        lines += prefix.arg(i + 1) + intelligence.folderLine(folders.at(i), themeNames, samples) + QLatin1Char('\n');
    return lines;
}

// What the keyword rules make of the folders, with samples read from disk.
ThemePlanResult rulesPlan(const QList<FolderItem>& folders, const QList<Theme>& themes)
{
    // Calls the classifier directly with fresh samples, so tests can demand "the same as the
    // rules" without writing down what the rules decide. A change to the rules therefore does not
    // break the tests of the fallback.
    QStringList paths;
    for (const FolderItem& folder : folders)
        paths.append(folder.path);
    return HeuristicClassifier::classify(folders, themes, FolderIntelligence::readSampleContents(paths));
}

// A plan as readable rows: "name | symbol | tint | folder, folder".
QStringList rows(const ThemePlanResult& plan, const QList<FolderItem>& folders)
{
    // Plans hold identifiers, which say little in a failed comparison. An identifier that belongs
    // to none of the given folders is printed as it is, so a stray one shows up in the row instead
    // of vanishing.
    QHash<QUuid, QString> byID;
    for (const FolderItem& folder : folders)
        byID.insert(folder.id, folder.displayName());
    // Themes and folders keep the order of the plan, so comparing rows checks the order too. A row
    // looks like "Trips | airplane | teal | Rome, Oslo". Theme identifiers are not part of it; a
    // test that cares about them must compare them itself.
    QStringList result;
    for (const ThemePlanResult::Proposal& proposal : plan.themes) {
        QStringList held;
        for (const QUuid& id : proposal.folderIDs)
            held.append(byID.value(id, id.toString()));
        result.append(QStringList {
            proposal.name, proposal.symbol, ThemeTints::toString(proposal.tint), held.join(QStringLiteral(", ")) }
                          .join(QStringLiteral(" | ")));
    }
    return result;
}

// Joined with ", ", this list gives the last column of a row when one theme received all the
// folders in their original order.
QStringList names(const QList<FolderItem>& folders)
{
    QStringList result;
    for (const FolderItem& folder : folders)
        result.append(folder.displayName());
    return result;
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration; a slot ending in
// _data fills the table for the test of the same name, which then runs once per row. The tests
// share no state in the class: each builds its own Fixture and its own folders, so they can also
// be run one at a time.
class tst_ThemeSorting : public QObject {
    Q_OBJECT

private slots:
    void init();

    // Request sequences
    void emptyListGivesAnEmptyPlanAtOnce();
    void modelNotReadySortsByRulesAfterAPause_data();
    void modelNotReadySortsByRulesAfterAPause();
    void aModelBackSinceTheLastCheckSorts_data();
    void aModelBackSinceTheLastCheckSorts();
    void everyFolderFiledInTheFirstPass();
    void noCandidateThemesDesignsFirst();
    void leftOverFoldersGetNewThemes();
    void noUsableNewThemeLeavesTheCandidates();
    void failuresSortEverythingByRules_data();
    void failuresSortEverythingByRules();
    void cancellingASortStopsTheModel();

    // Filing
    void filingGoesTwentyFoldersAtATime();
    void filingAnswersMustNameAnOfferedTheme();
    void themesDifferingInCaseAreOfferedOnce();

    // Design
    void designAsksForAThirdOfTheFolders_data();
    void designAsksForAThirdOfTheFolders();
    void designPromptListsSixtyFolders();
    void designedThemesAreTrimmedAndDeduplicated();
    void designedNamesThatBreakLinesOrHideTextAreRefused();

    // With the library
    void aSortAppliedAndUndone();
};

void tst_ThemeSorting::init()
{
    // Pins the locale so that text which depends on it comes out in English, as the expected
    // strings are written, whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Runs before each test and each data row. Entries left by an earlier one would otherwise be
    // sampled as contents of a folder with the same name, and change both prompts and rule
    // results. The root is made anew right after.
    QDir(sortRoot()).removeRecursively();
    QVERIFY(QDir().mkpath(sortRoot()));
}

// --- Request sequences ---

void tst_ThemeSorting::emptyListGivesAnEmptyPlanAtOnce()
{
    // Covers a ready and an unready service, because the unready one pauses before it answers by
    // rules, and an empty list must skip that pause too.
    for (const bool ready : { true, false }) {
        Fixture f(true, ready ? QStringList { "test-model:latest" } : QStringList());
        QVERIFY(f.settle());
        QCOMPARE(f.intelligence->status() == Status::Ready, ready);
        QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
        LogCapture log;

        // Themes and an example are passed along, so that it is the empty folder list alone that
        // decides. The next line looks at the future without running the event loop, so the result
        // has to be there when classify() returns.
        QFuture<ThemePlanResult> future = f.intelligence->classify({}, { makeTheme("Work") }, {}, { { "a", "Work" } });
        QVERIFY(future.isFinished());
        QVERIFY(future.result().themes.isEmpty());
        // Gives a late signal or request time to arrive; without the wait, the checks below would
        // pass before anything queued had a chance to run.
        QTest::qWait(50);
        QCOMPARE(working.size(), 0);
        QVERIFY(f.chats().isEmpty());
        QVERIFY(log.messages(kCategory).isEmpty());
    }
}

void tst_ThemeSorting::modelNotReadySortsByRulesAfterAPause_data()
{
    // The first row has a working server and model and is held back just by the switch; the other
    // two cannot become ready at all. All three must end in the same quiet fallback.
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("switched off") << true << QStringList { "test-model:latest" } << true;
    QTest::newRow("no model") << true << QStringList() << false;
    QTest::newRow("no server") << false << QStringList() << false;
}

void tst_ThemeSorting::modelNotReadySortsByRulesAfterAPause()
{
    QFETCH(bool, serverRuns);
    QFETCH(QStringList, models);
    QFETCH(bool, switchedOff);

    Fixture f(serverRuns, models);
    // The first check must be over before the status is judged. While it still runs, the status
    // could be unready for a reason other than the one this row is about.
    QVERIFY(f.settle());
    if (switchedOff)
        f.intelligence->setIsEnabled(false);
    QVERIFY(f.intelligence->status() != Status::Ready);

    const Theme work = makeTheme("Work", "briefcase.fill");
    // One folder has entries for the samples and one is already in the theme, so the comparison
    // with the rules covers names, contents and current themes together.
    const QList<FolderItem> folders {
        makeFolder("Invoices 2024"),
        makeFolder("my-app", { "main.cpp", "CMakeLists.txt" }),
        makeFolder("Kept", {}, work.id),
        makeFolder("Zzz"),
    };
    QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
    LogCapture log;

    // Started before the call, so the measured time can only be longer than the pause itself. The
    // check sets a lower limit of 700 ms; the upper one is the timeout above it.
    QElapsedTimer clock;
    clock.start();
    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work }, {}, {});
    QVERIFY(f.intelligence->isWorking());
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));

    // The service must pass the rules the same folders, themes and samples as the direct call
    // does; leaving out the samples, for example, could change where my-app goes.
    QCOMPARE(rows(future.result(), folders), rows(rulesPlan(folders, { work }), folders));
    QVERIFY(!f.intelligence->isWorking());
    // One signal for the start and one for the end. That the log stays empty as well tells this
    // case apart from a failed request: being unready is an ordinary state and not an error.
    QCOMPARE(working.size(), 2);
    QVERIFY(f.chats().isEmpty());
    QVERIFY(log.messages(kCategory).isEmpty());
}

// A server started after the program, or a model downloaded since the last check, sorts
// the very next folders: the server is asked again before the rules answer.
void tst_ThemeSorting::aModelBackSinceTheLastCheckSorts_data()
{
    QTest::addColumn<bool>("serverRuns");
    QTest::newRow("server started later") << false;
    QTest::newRow("model downloaded later") << true;
}

void tst_ThemeSorting::aModelBackSinceTheLastCheckSorts()
{
    QFETCH(bool, serverRuns);
    // Each row lacks exactly one half: either the server runs without a model, or the model is
    // listed on a server that does not listen yet.
    Fixture f(serverRuns, serverRuns ? QStringList() : QStringList { "test-model:latest" });
    QVERIFY(f.settle());
    QCOMPARE(f.intelligence->status(), serverRuns ? Status::ModelNotReady : Status::ServerMissing);
    // The lacking half is added without telling the service, so its known status is now out of
    // date. The server started later must take the port that the model's settings already name, or
    // the model would never find it.
    if (serverRuns)
        f.server.setModels({ "test-model:latest" });
    else
        QVERIFY(f.server.listen(quint16(f.model->settings().baseUrl.port())));

    const QList<FolderItem> folders { makeFolder("Rome"), makeFolder("Oslo") };
    f.server.enqueueChat(designAnswer({ idea("Trips", "Journeys", GeneratedSymbol::Travel, GeneratedTint::Teal) }));
    f.server.enqueueChat(filingAll("Trips", 2));
    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // Counts the requests for the model list that reached the server. A running server saw the
    // first check and the repeated one, which makes 2; a server that was not listening during the
    // first check saw just the repeated one.
    QCOMPARE(f.server.requests("/api/tags").size(), serverRuns ? 2 : 1);
    QCOMPARE(f.chats().size(), 2);
    QCOMPARE(rows(future.result(), folders), QStringList { "Trips | airplane | teal | Rome, Oslo" });
    // The repeated check also updates the status, so the next sort starts from Ready.
    QCOMPARE(f.intelligence->status(), Status::Ready);
}

void tst_ThemeSorting::everyFolderFiledInTheFirstPass()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work", "briefcase.fill", ThemeTint::Indigo);
    const Theme photos = makeTheme("Photos", "photo.fill", ThemeTint::Pink);
    const Theme music = makeTheme("Music", "music.note", ThemeTint::Red);
    const QList<FolderItem> folders {
        makeFolder("Budget", { "q1.xlsx" }, work.id),
        makeFolder("Trip"),
        makeFolder("Acme"),
    };
    // Names the caller says are already in Work; they become "(holds: Acme Old, Budget 2023)" in
    // the prompt. Photos and Music have no entry and are listed by name alone.
    const QHash<QUuid, QStringList> holdings { { work.id, { "Acme Old", "Budget 2023" } } };
    // Budget and Acme go to Work and Trip to Photos. Music receives nothing, so it is offered to
    // the model but does not appear in the plan.
    f.server.enqueueChat(filingAnswer({ "Work", "Photos", "Work" }));

    QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
    // Notes the working state at the moment a request reaches the server. The signal count further
    // down cannot show this, as it only tells that the state changed twice.
    QList<bool> workingAtRequests;
    connect(&f.server, &FakeModelServer::requestReceived, this,
        [&] { workingAtRequests.append(f.intelligence->isWorking()); });
    LogCapture log;

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work, photos, music }, holdings, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // Candidate themes that received folders, in candidate order, as the caller gave them.
    QCOMPARE(rows(future.result(), folders),
        (QStringList { "Work | briefcase.fill | indigo | Budget, Acme", "Photos | photo.fill | pink | Trip" }));

    // One filing request allowing "None of these", and no design request.
    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 1);
    QCOMPARE(instructionsOf(chats[0]), kFilingInstructions + kNoneSentence);
    // The one folder of this test with both a current theme and contents, so its line shows every
    // part in its order: place, theme, contents. The other two lines stop after the place.
    const QString budgetLine = QStringLiteral("Budget (") + kPlace
        + QStringLiteral("; currently in theme \u201CWork\u201D; contains: q1.xlsx)");
    QCOMPARE(promptOf(chats[0]),
        QStringLiteral("Themes:\n- Work (holds: Acme Old, Budget 2023)\n- Photos\n- Music\nFolders:\n")
            + QStringLiteral("folder1: ") + budgetLine + QStringLiteral("\nfolder2: Trip (") + kPlace
            + QStringLiteral(")\nfolder3: Acme (") + kPlace + QStringLiteral(")\n"));
    QCOMPARE(temperatureOf(chats[0]), 0.0);

    // Written out by hand to pin down the whole shape of the schema. %1 is the full line of Budget
    // and %2 the place shared by the other two. Both are filled in by one arg() call, so text put
    // in for %1 is not searched for further marks.
    const QByteArray expectedSchema = QStringLiteral(R"({
        "title": "Filing", "type": "object", "additionalProperties": false,
        "required": ["folder1", "folder2", "folder3"],
        "properties": {
            "folder1": { "title": "Theme", "type": "string", "enum": ["Work", "Photos", "Music", "None of these"],
                         "description": "Theme for the folder “%1”" },
            "folder2": { "title": "Theme", "type": "string", "enum": ["Work", "Photos", "Music", "None of these"],
                         "description": "Theme for the folder “Trip (%2)”" },
            "folder3": { "title": "Theme", "type": "string", "enum": ["Work", "Photos", "Music", "None of these"],
                         "description": "Theme for the folder “Acme (%2)”" } } })")
                                          .arg(budgetLine, kPlace)
                                          .toUtf8();
    // Compared as parsed objects, so spacing and the order of keys do not count, while the order
    // of the choices and of the required folders does, since those are arrays.
    QCOMPARE(formatOf(chats[0]), QJsonDocument::fromJson(expectedSchema).object());

    QCOMPARE(workingAtRequests.first(), true);
    QCOMPARE(working.size(), 2);
    QVERIFY(!f.intelligence->isWorking());
    QVERIFY(log.messages(kCategory).isEmpty());
}

void tst_ThemeSorting::noCandidateThemesDesignsFirst()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QList<FolderItem> folders {
        makeFolder("Taxes"),
        makeFolder("Rome 2023"),
        makeFolder("Bills"),
        makeFolder("Guitar"),
    };
    f.server.enqueueChat(designAnswer({
        idea("Finance", "Bills and taxes", GeneratedSymbol::Money, GeneratedTint::Green),
        idea("Trips", "Journeys", GeneratedSymbol::Travel, GeneratedTint::Teal),
    }));
    // The last folder's answer names no offered theme: it is left to the rules.
    f.server.enqueueChat(filingAnswer({ "Finance", "Trips", "Finance", "Hobbies" }));
    LogCapture log;

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // Guitar is the folder left to the rules, and its rows come last, after the themes of the
    // model. The rules are asked about that one folder with no themes, as the caller gave none.
    const QStringList expected
        = QStringList { "Finance | eurosign.circle.fill | green | Taxes, Bills", "Trips | airplane | teal | Rome 2023" }
        + rows(rulesPlan({ folders[3] }, {}), folders);
    QCOMPARE(rows(future.result(), folders), expected);

    const QList<Request> chats = f.chats();
    // A design and one filing pass. The folder without a valid answer does not cause a second
    // design, because the themes were made for this very list.
    QCOMPARE(chats.size(), 2);
    // The design request for all folders, in its first form.
    QCOMPARE(instructionsOf(chats[0]), kDesignInstructions);
    // Four folders divided by three round to 1, which is raised to the least number asked for, 2.
    QCOMPARE(promptOf(chats[0]),
        QStringLiteral("Propose about 2 themes for these folders:\n")
            + folderLinesOf(*f.intelligence, folders, QStringLiteral("- ")));
    QCOMPARE(formatOf(chats[0]), ThemeIdeas::generationSchema());
    // Design requests are allowed a little variation, while filing requests are sent with 0.0.
    QCOMPARE(temperatureOf(chats[0]), 0.2);
    // Then every folder is filed into the new themes, with no way out.
    QCOMPARE(instructionsOf(chats[1]), kFilingInstructions);
    // The two designed themes are the complete list of choices, without "None of these", which
    // matches the shorter instructions checked above.
    QCOMPARE(choicesOf(chats[1]), (QStringList { "Finance", "Trips" }));
    QCOMPARE(promptOf(chats[1]),
        QStringLiteral("Themes:\n- Finance: Bills and taxes\n- Trips: Journeys\nFolders:\n")
            + folderLinesOf(*f.intelligence, folders, QStringLiteral("folder%1: ")));
    QCOMPARE(temperatureOf(chats[1]), 0.0);
    QVERIFY(log.messages(kCategory).isEmpty());
}

void tst_ThemeSorting::leftOverFoldersGetNewThemes()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work", "briefcase.fill", ThemeTint::Indigo);
    const QList<FolderItem> folders {
        makeFolder("Acme"),
        makeFolder("Rome"),
        makeFolder("Paris"),
        makeFolder("Clients"),
        makeFolder("Odd"),
    };
    const QHash<QUuid, QStringList> holdings { { work.id, { "Reports" } } };
    const QList<FolderIntelligence::FilingExample> examples { { "Reports", "Work" } };
    // This block opens each prompt of the sort, filing and design alike, so it is kept once and
    // put in front of the expected texts below.
    const QString examplesBlock
        = QStringLiteral("The person filed these folders themselves; follow their logic:\n- Reports \u2192 Work\n");

    // Acme and Clients are filed in Work at once. Rome, Paris and Odd remain and are the folders
    // that the design and the second filing pass are about.
    f.server.enqueueChat(filingAnswer({ "Work", "None of these", "None of these", "Work", "None of these" }));
    // The second idea loses its exclamation mark and then equals the existing Work but for case,
    // so it is dropped. Travel is the one new theme, as the choices of the third request show.
    f.server.enqueueChat(FakeModelServer::chatJson(NewThemeIdeas {
        {
            idea("Travel", "Trips away", GeneratedSymbol::Travel, GeneratedTint::Teal),
            idea("WORK!", "Jobs"),
        } }.toContent()));
    // Rome, Paris and Odd again, now as folder1 to folder3; "None of these" is no longer a choice.
    f.server.enqueueChat(filingAnswer({ "Travel", "Work", "None of these" }));
    LogCapture log;

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work }, holdings, examples);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // Paris stands after Clients although it comes first in the list, because the second pass adds
    // to what the first one filed. Odd was answered with a choice no longer offered, so its rows
    // come from the rules.
    const QStringList expected
        = QStringList { "Work | briefcase.fill | indigo | Acme, Clients, Paris", "Travel | airplane | teal | Rome" }
        + rows(rulesPlan({ folders[4] }, { work }), folders);
    QCOMPARE(rows(future.result(), folders), expected);

    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 3);
    QCOMPARE(instructionsOf(chats[0]), kFilingInstructions + kNoneSentence);
    QCOMPARE(choicesOf(chats[0]), (QStringList { "Work", "None of these" }));
    QVERIFY(promptOf(chats[0]).startsWith(examplesBlock + QStringLiteral("Themes:\n- Work (holds: Reports)\n")));

    // The design request's second form, for the left-over folders only.
    const QList<FolderItem> leftOver { folders[1], folders[2], folders[4] };
    QCOMPARE(instructionsOf(chats[1]), kDesignInstructions);
    QCOMPARE(promptOf(chats[1]),
        examplesBlock + QStringLiteral("The person already has these themes:\n- Work (holds: Reports)\n")
            + QStringLiteral("These folders fit none of them. Propose new themes for them, different from those:\n")
            + folderLinesOf(*f.intelligence, leftOver, QStringLiteral("- ")));
    // With existing themes the service asks for NewThemeIdeas, and without any for ThemeIdeas. The
    // two schemas have to match the prompt form that goes with them.
    QCOMPARE(formatOf(chats[1]), NewThemeIdeas::generationSchema());
    QCOMPARE(temperatureOf(chats[1]), 0.2);

    // The second filing pass: left-over folders, the new theme with its purpose, no way out.
    QCOMPARE(instructionsOf(chats[2]), kFilingInstructions);
    // Existing themes stay on offer in the second pass and come before the new ones. That is how
    // Paris could still go to Work after first being answered with "None of these".
    QCOMPARE(choicesOf(chats[2]), (QStringList { "Work", "Travel" }));
    QCOMPARE(promptOf(chats[2]),
        examplesBlock + QStringLiteral("Themes:\n- Work (holds: Reports)\n- Travel: Trips away\nFolders:\n")
            + folderLinesOf(*f.intelligence, leftOver, QStringLiteral("folder%1: ")));
    QCOMPARE(temperatureOf(chats[2]), 0.0);
    QVERIFY(log.messages(kCategory).isEmpty());
}

void tst_ThemeSorting::noUsableNewThemeLeavesTheCandidates()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work", "briefcase.fill");
    const QList<FolderItem> folders { makeFolder("Acme"), makeFolder("Rome") };
    f.server.enqueueChat(filingAnswer({ "Work", "None of these" }));
    // Neither idea can be used: "work" is the existing theme in another case, and " ... " has
    // nothing left once it is trimmed.
    f.server.enqueueChat(FakeModelServer::chatJson(NewThemeIdeas { { idea("work"), idea(" ... ") } }.toContent()));
    f.server.enqueueChat(filingAnswer({ "Work" }));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work }, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QCOMPARE(rows(future.result(), folders), (QStringList { "Work | briefcase.fill | blue | Acme, Rome" }));

    // The second filing pass takes place even without a new theme. Rome is asked about again, now
    // with Work as the single choice, and so ends up there instead of with the rules.
    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 3);
    QCOMPARE(choicesOf(chats[2]), QStringList { "Work" });
    QCOMPARE(instructionsOf(chats[2]), kFilingInstructions);
}

void tst_ThemeSorting::failuresSortEverythingByRules_data()
{
    // The answers of a row are used up one per request, so the position of the bad one decides
    // which step fails. withTheme = false makes the design the first request, because there is no
    // theme to file into.
    QTest::addColumn<bool>("withTheme");
    QTest::addColumn<QList<FakeModelServer::Answer>>("answers");
    QTest::addColumn<QString>("reason");

    const FakeModelServer::Answer boom = FakeModelServer::serverError("boom");
    // Leaves the third folder without a theme, which is what makes the sort go on to a design
    // request. A row that starts with this answer can therefore fail in the design or later.
    const FakeModelServer::Answer sorted = filingAnswer({ "Work", "Work", "None of these" });
    const FakeModelServer::Answer trips = designAnswer({ idea("Trips") });

    QTest::newRow("first filing pass") << true << QList { boom } << "Model server error 500: boom";
    QTest::newRow("design") << true << QList { sorted, boom } << "Model server error 500: boom";
    QTest::newRow("second filing pass") << true << QList { sorted, trips, boom } << "Model server error 500: boom";
    // The next two rows separate text that cannot be parsed from valid JSON of the wrong type; the
    // logged reason differs.
    QTest::newRow("filing answer is no JSON")
        << true << QList { FakeModelServer::chatAnswer("Work, Work") } << "The model's answer is not JSON.";
    QTest::newRow("filing answer is a list")
        << true << QList { FakeModelServer::chatJson(QJsonArray { "Work" }) } << "Expected an object for Filing";
    // Built from a valid idea with one field replaced, so the tint is the only thing the decoder
    // can object to.
    QJsonObject beige = idea("Trips").toContent();
    beige.insert("tint", "beige");
    QTest::newRow("design answer outside its words")
        << false << QList { FakeModelServer::chatJson(QJsonObject { { "themes", QJsonArray { beige } } }) }
        << "Unexpected rawValue \"beige\" for GeneratedTint";
    // An empty list breaks the schema and counts as a failure. A list whose names are all unusable
    // is a valid answer, which designAsksForAThirdOfTheFolders() shows to end in the rules without
    // a log line.
    QTest::newRow("design answer with no theme")
        << false << QList { FakeModelServer::chatJson(QJsonObject { { "themes", QJsonArray() } }) }
        << "Expected 1 to 8 elements for themes, got 0";
    QTest::newRow("filing after design") << false << QList { trips, boom } << "Model server error 500: boom";

    // Text from outside reaches the log cut short, on one line.
    const QString huge(100000, QLatin1Char('x'));
    // The kept part is exactly kExcerptLength characters long, and the ellipsis is added on top of
    // it.
    const QString cut = QString(LanguageModel::kExcerptLength, QLatin1Char('x')) + QChar(0x2026);
    QTest::newRow("long server error") << true << QList { FakeModelServer::serverError(huge) }
                                       << "Model server error 500: " + cut;
    // Each line break or direction mark becomes one space. After "out of" a single one is
    // replaced; after "memory" there are three in a row, the carriage return, the line feed and
    // the override, hence three spaces.
    QTest::newRow("server error over lines")
        << true << QList { FakeModelServer::serverError("out of\nmemory\r\n\u202Eagain") }
        << "Model server error 500: out of memory   again";
    // The same limit has to hold for words quoted from an answer, not just for error texts of the
    // server. The quotation mark and the type name after the cut must survive.
    QJsonObject longTint = idea("Trips").toContent();
    longTint.insert("tint", huge);
    QTest::newRow("long word outside its words")
        << false << QList { FakeModelServer::chatJson(QJsonObject { { "themes", QJsonArray { longTint } } }) }
        << "Unexpected rawValue \"" + cut + "\" for GeneratedTint";
}

void tst_ThemeSorting::failuresSortEverythingByRules()
{
    QFETCH(bool, withTheme);
    QFETCH(QList<FakeModelServer::Answer>, answers);
    QFETCH(QString, reason);

    Fixture f;
    QVERIFY(f.waitUntilReady());
    QList<Theme> themes;
    if (withTheme)
        themes.append(makeTheme("Work", "briefcase.fill"));
    // Folders the rules file differently from the model.
    const QList<FolderItem> folders {
        makeFolder("Invoices"),
        makeFolder("Photos 2020"),
        makeFolder("Rome"),
    };
    // Queued in the order of the requests; the last one is the answer that makes the sort fail.
    for (const FakeModelServer::Answer& answer : answers)
        f.server.enqueueChat(answer);
    QSignalSpy working(f.intelligence.get(), &FolderIntelligence::isWorkingChanged);
    LogCapture log;

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, themes, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // One failure discards all that the model had answered before. In the row "design" two folders
    // were already filed in Work, yet the plan must be the one the rules make for the complete
    // list.
    QCOMPARE(rows(future.result(), folders), rows(rulesPlan(folders, themes), folders));
    // As many requests as answers: the failed request is not repeated, and no further step is
    // started after it.
    QCOMPARE(f.chats().size(), answers.size());
    // The list is compared as a whole, so the failure has to be logged once and with nothing
    // beside it.
    QCOMPARE(log.messages(kCategory), QStringList { "Classification failed, using rules: " + reason });
    const QList<LogCapture::Line> lines = log.lines();
    // messages() yields the texts alone, so the severity is looked up in the full lines.
    QVERIFY(std::any_of(lines.begin(), lines.end(),
        [](const LogCapture::Line& line) { return line.category == kCategory && line.type == QtCriticalMsg; }));
    QCOMPARE(working.size(), 2);
    QVERIFY(!f.intelligence->isWorking());
}

void tst_ThemeSorting::cancellingASortStopsTheModel()
{
    using namespace std::chrono_literals;
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work");
    const QList<FolderItem> folders { makeFolder("Acme"), makeFolder("Rome") };
    LogCapture log;

    // Cancelled while the model works: its request stops, and the failure is logged once.
    FakeModelServer::Answer slow = filingAnswer({ "Work", "Work" });
    // Longer than the three seconds allowed below. If the connection is dropped within that time,
    // it was the cancelling that ended the request and not the arrival of the answer.
    slow.delay = 5s;
    f.server.enqueueChat(slow);
    QFuture<ThemePlanResult> late = f.intelligence->classify(folders, { work }, {}, {});
    // The request must have reached the server before the sort is cancelled; otherwise this would
    // test the second case, in which nothing is sent.
    QTRY_COMPARE(f.chats().size(), 1);
    late.cancel();
    // The server sees its connection closed, which shows that the model is really stopped and that
    // the result is not merely ignored.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.droppedConnections(), 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.intelligence->isWorking(), 3000);
    QCOMPARE(log.messages(kCategory), QStringList { "Classification failed, using rules: The request was cancelled." });

    // Cancelled before the first request: none is sent.
    log.clear();
    QFuture<ThemePlanResult> early = f.intelligence->classify(folders, { work }, {}, {});
    // Called before control returns to the event loop, so the sort is cancelled before its request
    // has gone out. It still has to end the working state and log the same message.
    early.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!f.intelligence->isWorking(), 3000);
    // Leaves time for a request that should not come. The count below is still 1 because it
    // includes the request from the first half of the test.
    QTest::qWait(100);
    QCOMPARE(f.chats().size(), 1);
    QCOMPARE(log.messages(kCategory), QStringList { "Classification failed, using rules: The request was cancelled." });
}

// --- Filing ---

void tst_ThemeSorting::filingGoesTwentyFoldersAtATime()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work", "briefcase.fill");
    // With 20 folders to a request, 45 make two full batches and a rest of 5, so both the limit
    // and a short last batch are covered.
    const QList<FolderItem> folders = makeFolders(QStringLiteral("Project "), 45);
    // Two more examples than a prompt takes. Hand 11 and Hand 12 must be missing from the expected
    // block, which therefore stops at 10: it is the first ones that are kept.
    QList<FolderIntelligence::FilingExample> examples;
    for (int i = 1; i <= 12; ++i)
        examples.append({ QStringLiteral("Hand %1").arg(i), QStringLiteral("Theme %1").arg(i) });
    QString examplesBlock = QStringLiteral("The person filed these folders themselves; follow their logic:\n");
    for (int i = 1; i <= 10; ++i)
        examplesBlock += QStringLiteral("- Hand %1 \u2192 Theme %1\n").arg(i);

    // One answer per batch. The folders are numbered from folder1 again in each, so the first two
    // answers can be equal.
    f.server.enqueueChat(filingAll("Work", 20));
    f.server.enqueueChat(filingAll("Work", 20));
    f.server.enqueueChat(filingAll("Work", 5));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work }, {}, examples);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // The batches are joined into a single theme that lists all 45 folders in the order of the
    // caller.
    QCOMPARE(
        rows(future.result(), folders), QStringList { "Work | briefcase.fill | blue | " + names(folders).join(", ") });

    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 3);
    const QList<qsizetype> sizes { 20, 20, 5 };
    // Index of the first folder of the current batch in the whole list; it takes the values 0, 20
    // and 40.
    qsizetype start = 0;
    for (int batch = 0; batch < 3; ++batch) {
        const Request& request = chats[batch];
        QStringList expectedProperties;
        for (qsizetype i = 1; i <= sizes[batch]; ++i)
            expectedProperties.append(QStringLiteral("folder%1").arg(i));
        QCOMPARE(propertiesOf(request), expectedProperties);
        // Each batch repeats the examples (ten at most) and the themes, in a session of its own.
        QCOMPARE(instructionsOf(request), kFilingInstructions + kNoneSentence);
        QCOMPARE(promptOf(request),
            examplesBlock + QStringLiteral("Themes:\n- Work\nFolders:\n")
                + folderLinesOf(*f.intelligence, folders.mid(start, sizes[batch]), QStringLiteral("folder%1: ")));
        QCOMPARE(temperatureOf(request), 0.0);
        // The schema, sent and in the prompt, lists the folders in batch order: servers
        // build their grammar in the order of the properties.
        QCOMPARE(propertyOrder(request.body, R"re((?<!\\)"(folder\d+)":\{)re"), expectedProperties);
        QCOMPARE(propertyOrder(request.message("user").toUtf8(), R"re("(folder\d+)":\{)re"), expectedProperties);
        start += sizes[batch];
    }
    // The last batch names its five folders folder1 to folder5.
    QVERIFY(promptOf(chats[2]).endsWith(QStringLiteral("folder5: Project 45 (") + kPlace + QStringLiteral(")\n")));
}

void tst_ThemeSorting::filingAnswersMustNameAnOfferedTheme()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // A theme may even be called "None of these": that answer still means no theme.
    const Theme none = makeTheme("None of these", "star.fill", ThemeTint::Yellow);
    const Theme photos = makeTheme("Photos", "photo.fill", ThemeTint::Pink);
    const Theme music = makeTheme("Music", "music.note", ThemeTint::Red);
    // The same item, with the same identifier, is put in the list twice below, as folder5 and
    // folder7.
    const FolderItem twice = makeFolder("Twice");
    const QList<FolderItem> folders {
        makeFolder("Lower"),
        makeFolder("Spaced"),
        makeFolder("Unknown"),
        makeFolder("Nothing"),
        twice,
        makeFolder("Good"),
        twice,
    };
    // In order: wrong case, a trailing space, a theme that is not offered, and the answer for no
    // theme, which leave four folders over. Twice is given Music first and Photos later, so Music
    // ends up empty and is absent from the plan.
    f.server.enqueueChat(filingAnswer({ "photos", "Photos ", "Travel", "None of these", "Music", "Photos", "Photos" }));
    f.server.enqueueChat(FakeModelServer::chatJson(NewThemeIdeas { { idea("Misc") } }.toContent()));
    // Four answers for Lower, Spaced, Unknown and Nothing. Twice is not asked about again, since
    // it has a theme.
    f.server.enqueueChat(filingAnswer({ "Misc", "Misc", "Misc", "Misc" }));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { none, photos, music }, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    // Only exact offered names file a folder; the later answer for a folder listed twice wins.
    QCOMPARE(rows(future.result(), folders),
        (QStringList { "Photos | photo.fill | pink | Twice, Good, Twice",
            "Misc | archivebox.fill | brown | Lower, Spaced, Unknown, Nothing" }));
    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 3);
    // The name appears at both ends: first as the caller's theme, last as the way out. In the
    // second pass the way out is gone, and the name remains once, as the theme.
    QCOMPARE(choicesOf(chats[0]), (QStringList { "None of these", "Photos", "Music", "None of these" }));
    QCOMPARE(propertiesOf(chats[0]).size(), 7);
    QCOMPARE(choicesOf(chats[2]), (QStringList { "None of these", "Photos", "Music", "Misc" }));
    QCOMPARE(propertiesOf(chats[2]).size(), 4);
}

void tst_ThemeSorting::themesDifferingInCaseAreOfferedOnce()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const Theme work = makeTheme("Work", "briefcase.fill", ThemeTint::Indigo);
    // Equal to Work but for case. The first of the two is the one offered, and the holdings of
    // this one, "Loud", do not reach the prompt.
    const Theme shouting = makeTheme("WORK", "star.fill", ThemeTint::Red);
    // Two themes sharing an identifier: folder lines name the first.
    const Theme jobs = makeTheme("Jobs", "hammer.fill", ThemeTint::Orange);
    const Theme sameID = makeTheme("Chores", "house.fill", ThemeTint::Green, jobs.id);
    const QList<FolderItem> folders { makeFolder("Acme", {}, jobs.id), makeFolder("Beta", {}, shouting.id) };
    const QHash<QUuid, QStringList> holdings { { work.id, { "Old" } }, { shouting.id, { "Loud" } } };
    // "WORK" is not among the choices, so Acme is left over even though a candidate has that very
    // name. Beta is filed in Work by the exact name.
    f.server.enqueueChat(filingAnswer({ "WORK", "Work" }));
    f.server.enqueueChat(FakeModelServer::chatJson(NewThemeIdeas { { idea("Clients") } }.toContent()));
    // Chores shares its identifier with Jobs, yet the folder must land in Chores with its own
    // symbol and tint. Answers therefore have to be resolved by name; a lookup by identifier could
    // return Jobs.
    f.server.enqueueChat(filingAnswer({ "Chores" }));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, { work, shouting, jobs, sameID }, holdings, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    QCOMPARE(rows(future.result(), folders),
        (QStringList { "Work | briefcase.fill | indigo | Beta", "Chores | house.fill | green | Acme" }));
    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 3);
    // Sharing an identifier does not remove a theme from the choices, while sharing a name in
    // another case does.
    QCOMPARE(choicesOf(chats[0]), (QStringList { "Work", "Jobs", "Chores", "None of these" }));
    QVERIFY(promptOf(chats[0]).startsWith("Themes:\n- Work (holds: Old)\n- Jobs\n- Chores\nFolders:\n"));
    QVERIFY(promptOf(chats[0]).contains(
        QStringLiteral("folder1: Acme (") + kPlace + QStringLiteral("; currently in theme \u201CJobs\u201D)\n")));
    // Folder lines name a theme by the candidate's own name, even one that is not offered.
    QVERIFY(promptOf(chats[0]).contains(
        QStringLiteral("folder2: Beta (") + kPlace + QStringLiteral("; currently in theme \u201CWORK\u201D)\n")));
}

// --- Design ---

void tst_ThemeSorting::designAsksForAThirdOfTheFolders_data()
{
    // The number asked for is a third of the folders, rounded to the nearest whole and kept
    // between 2 and 6. So 7 gives 2.33 and thus 2, 8 gives 2.67 and thus 3, 16 gives 5, 17 gives
    // 6, and 40 would give 13 but is held at 6.
    QTest::addColumn<int>("folderCount");
    QTest::addColumn<int>("themeCount");
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("7") << 7 << 2;
    QTest::newRow("8") << 8 << 3;
    QTest::newRow("12") << 12 << 4;
    QTest::newRow("14") << 14 << 5;
    QTest::newRow("16") << 16 << 5;
    QTest::newRow("17") << 17 << 6;
    QTest::newRow("40") << 40 << 6;
}

void tst_ThemeSorting::designAsksForAThirdOfTheFolders()
{
    QFETCH(int, folderCount);
    QFETCH(int, themeCount);

    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QList<FolderItem> folders = makeFolders(QStringLiteral("F"), folderCount);
    // Nothing usable comes back: with no candidate themes the rules sort everything,
    // and that is no failure.
    f.server.enqueueChat(designAnswer({ idea("...") }));
    LogCapture log;

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    const QList<Request> chats = f.chats();
    // With no theme to file into, no filing request follows the design.
    QCOMPARE(chats.size(), 1);
    QCOMPARE(promptOf(chats[0]),
        QStringLiteral("Propose about %1 themes for these folders:\n").arg(themeCount)
            + folderLinesOf(*f.intelligence, folders, QStringLiteral("- ")));
    QCOMPARE(rows(future.result(), folders), rows(rulesPlan(folders, {}), folders));
    QVERIFY(log.messages(kCategory).isEmpty());
}

void tst_ThemeSorting::designPromptListsSixtyFolders()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // More than the 60 that a design prompt lists. A third would be 25, so the prompt asks for the
    // upper limit of 6 themes.
    const QList<FolderItem> folders = makeFolders(QStringLiteral("Box "), 75);
    f.server.enqueueChat(designAnswer({ idea("Storage", "Boxes", GeneratedSymbol::Archive, GeneratedTint::Brown) }));
    // The sizes add up to 75: folders that were not listed for the design are filed as well, in
    // batches of 20 like any others.
    for (const int size : { 20, 20, 20, 15 })
        f.server.enqueueChat(filingAll("Storage", size));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 5);
    QCOMPARE(promptOf(chats[0]),
        QStringLiteral("Propose about 6 themes for these folders:\n")
            + folderLinesOf(*f.intelligence, folders.mid(0, 60), QStringLiteral("- ")));
    // All 75 are filed all the same.
    QCOMPARE(propertiesOf(chats[4]).size(), 15);
    QCOMPARE(rows(future.result(), folders),
        QStringList { "Storage | archivebox.fill | brown | " + names(folders).join(", ") });
}

void tst_ThemeSorting::designedThemesAreTrimmedAndDeduplicated()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QList<FolderItem> folders = makeFolders(QStringLiteral("Stuff "), 6);
    // Six ideas of which three survive. Spaces, punctuation and a line separator are trimmed from
    // the ends of a name, while the hyphen inside Well-being stays. Two ideas are empty after
    // that, and TRAVEL repeats the first one in another case, so the first keeps its purpose and
    // looks.
    f.server.enqueueChat(designAnswer({
        idea("  Travel! ", " Trips.\n", GeneratedSymbol::Travel, GeneratedTint::Teal),
        idea("...", "dots"),
        idea("TRAVEL", "again"),
        idea("\u00ABFamily\u00BB\u2028", "\u3000Kids, parents\u3000", GeneratedSymbol::Family, GeneratedTint::Pink),
        idea("Well-being", "Health", GeneratedSymbol::Health, GeneratedTint::Red),
        idea("\u00A0", "only a space"),
    }));
    // The answers use the trimmed names, since those are the ones offered. The raw "  Travel! "
    // would match no choice.
    f.server.enqueueChat(filingAnswer({ "Travel", "Family", "Well-being", "Travel", "Family", "Well-being" }));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    QCOMPARE(rows(future.result(), folders),
        (QStringList { "Travel | airplane | teal | Stuff 1, Stuff 4",
            "Family | person.3.fill | pink | Stuff 2, Stuff 5", "Well-being | heart.fill | red | Stuff 3, Stuff 6" }));
    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 2);
    // The themes keep the order of the design answer once the unusable ones are taken out.
    QCOMPARE(choicesOf(chats[1]), (QStringList { "Travel", "Family", "Well-being" }));
    // Purposes lose only surrounding spaces and line breaks.
    QVERIFY(promptOf(chats[1]).startsWith(
        "Themes:\n- Travel: Trips.\n- Family: Kids, parents\n- Well-being: Health\nFolders:\n"));
}

// A proposed name that would break a card's title or turn its text around is not offered;
// the folders meant for it go to the other themes or the rules.
void tst_ThemeSorting::designedNamesThatBreakLinesOrHideTextAreRefused()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    const QList<FolderItem> folders = makeFolders(QStringLiteral("Stuff "), 6);
    // Five of the names carry the character inside or, like the override, in front of visible
    // text, where trimming the ends does not help: line feed, override, zero-width space, line
    // separator and paragraph separator. Bell has a control character at its end. All six are
    // refused as a whole and not repaired.
    f.server.enqueueChat(designAnswer({
        idea("Tax\nPapers"),
        idea("\u202Elevart"),
        idea("Fam\u200Bily"),
        idea("Home\u2028Things"),
        idea("Paper\u2029Work"),
        idea("Bell\u0007"),
        idea("Well-being", "Health", GeneratedSymbol::Health, GeneratedTint::Red),
    }));
    // With one theme left there is one choice, and the six folders fit in a single batch.
    f.server.enqueueChat(filingAll("Well-being", 6));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, {}, {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);

    const QList<Request> chats = f.chats();
    QCOMPARE(chats.size(), 2);
    QCOMPARE(choicesOf(chats[1]), QStringList { "Well-being" });
    QCOMPARE(
        rows(future.result(), folders), QStringList { "Well-being | heart.fill | red | " + names(folders).join(", ") });
}

// --- With the library ---

// A library of thirty folders is sorted as the application does it: candidate themes,
// holdings and hand-filed examples from the store, the plan applied, then undone.
void tst_ThemeSorting::aSortAppliedAndUndone()
{
    Fixture f;
    QVERIFY(f.waitUntilReady());
    // Declared before the store, so the directory with the library file is removed only after the
    // store is gone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("library.json"));
    FolderStore store(file);

    QStringList paths;
    for (int i = 1; i <= 30; ++i)
        paths.append(makeFolder(QStringLiteral("Folder %1").arg(i)).path);
    const QList<FolderItem> added = store.addFolders(paths);
    QCOMPARE(added.size(), 30);
    // The last argument decides whether a theme is locked. Work is open and becomes a candidate;
    // Family is locked, so it is kept out of the list handed to the sort.
    const Theme work = store.addTheme("Work", "briefcase.fill", ThemeTint::Indigo, false);
    const Theme family = store.addTheme("Family", "person.3.fill", ThemeTint::Pink, true);
    // The numbers are those in the folder names, counted from 1, hence the index n - 1. These
    // folders get their theme without being marked as placed by hand, unlike Folder 4 below.
    for (const int n : { 1, 3, 6 })
        store.updateFolder(added[n - 1].id, [&](FolderItem& folder) { folder.themeID = work.id; });
    store.updateFolder(added[4].id, [&](FolderItem& folder) { folder.themeID = family.id; });
    store.moveFolderToTheme(added[3].id, work.id); // Folder 4, placed by hand

    // What the application hands the sort.
    QList<Theme> candidates;
    // Leaving out locked themes here means that the model never sees Family, although Folder 5 is
    // still among the folders to sort.
    for (const Theme& theme : store.themes()) {
        if (!theme.isLocked)
            candidates.append(theme);
    }
    QHash<QUuid, QStringList> holdings;
    QList<FolderIntelligence::FilingExample> examples;
    // Follows the order of the store, in which Folder 4 stands after Folder 6 once it has been
    // moved; the holdings in the prompt below show this. Only folders placed by hand become
    // examples, so there is a single one.
    for (const FolderItem& folder : store.folders()) {
        if (!folder.themeID)
            continue;
        holdings[*folder.themeID].append(folder.displayName());
        if (folder.isThemeLockedByUser)
            examples.append({ folder.displayName(), store.theme(folder.themeID)->name });
    }
    const QList<FolderItem> folders = store.folders();
    // Taken before the plan is applied. It is both what restore() gets and what the state
    // afterwards is compared with.
    const FolderStore::Arrangement before(store.folders(), store.themes());
    const qint64 version = store.arrangementVersion();

    // First pass: odd-numbered folders are work, the others fit nothing yet.
    auto number = [](const FolderItem& folder) { return folder.displayName().section(' ', 1).toInt(); };
    // The answers are worked out from the number in each name and not from the position, because
    // the store does not list the folders in numerical order.
    QStringList firstPass;
    QList<FolderItem> leftOver;
    for (const FolderItem& folder : folders) {
        const bool odd = number(folder) % 2 == 1;
        firstPass.append(odd ? "Work" : "None of these");
        if (!odd)
            leftOver.append(folder);
    }
    // Thirty folders make batches of 20 and 10, so the answers are cut at the same place. The 15
    // even-numbered folders are left over.
    f.server.enqueueChat(filingAnswer(firstPass.mid(0, 20)));
    f.server.enqueueChat(filingAnswer(firstPass.mid(20)));
    f.server.enqueueChat(FakeModelServer::chatJson(NewThemeIdeas {
        {
            idea("Travel", "Trips", GeneratedSymbol::Travel, GeneratedTint::Teal),
            idea("Finance", "Money", GeneratedSymbol::Money, GeneratedTint::Green),
        } }.toContent()));
    // Second pass: alternately Travel and Finance; the last one stays for the rules.
    QStringList secondPass;
    // Of the 15 folders, the first 14 alternate, which gives seven each to Travel and Finance. The
    // last gets a name that is not offered and so falls to the rules.
    for (qsizetype i = 0; i < leftOver.size(); ++i)
        secondPass.append(i + 1 == leftOver.size() ? "Nowhere" : i % 2 == 0 ? "Travel" : "Finance");
    f.server.enqueueChat(filingAnswer(secondPass));

    QFuture<ThemePlanResult> future = f.intelligence->classify(folders, candidates, holdings, examples);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    const ThemePlanResult plan = future.result();
    // Two filing batches, one design and one second pass, as 15 folders fit in a single request.
    QCOMPARE(f.chats().size(), 4);
    QVERIFY(promptOf(f.chats()[0])
                .startsWith(
                    "The person filed these folders themselves; follow their logic:\n- Folder 4 \u2192 Work\nThemes:\n"
                    "- Work (holds: Folder 1, Folder 3, Folder 6, Folder 4)\nFolders:\n"));
    QCOMPARE(plan.themes.size(), 4);
    QCOMPARE(plan.themes[0].name, "Work");
    QCOMPARE(plan.themes[1].name, "Travel");
    QCOMPARE(plan.themes[2].name, "Finance");
    // The fourth theme is the work of the rules and must hold the one folder without a valid
    // answer, and nothing else.
    QCOMPARE(plan.themes[3].folderIDs, QList<QUuid> { leftOver.last().id });

    store.applyThemePlan(plan, false);
    // Applying the plan counts as one change of the arrangement, however many folders and themes
    // it touches.
    QCOMPARE(store.arrangementVersion(), version + 1);
    QHash<QUuid, QString> themeOf;
    for (const FolderItem& folder : store.folders())
        themeOf.insert(folder.id, folder.themeID ? store.theme(folder.themeID)->name : QString());
    // Folder 4 was left over, so the plan has it in Travel, Finance or the theme of the rules, but
    // the store keeps it in Work. Folder 5 is odd and planned for Work, but stays in the locked
    // Family. All other folders must follow the plan.
    for (const ThemePlanResult::Proposal& proposal : plan.themes) {
        for (const QUuid& id : proposal.folderIDs) {
            // Hand placements and locked themes are kept.
            const QString expected = id == added[3].id ? "Work" : id == added[4].id ? "Family" : proposal.name;
            QCOMPARE(themeOf.value(id), expected);
        }
    }
    // New themes are created with the tint and symbol of the proposal. Work is matched to the
    // existing theme and keeps its identifier, so it is not created a second time.
    QCOMPARE(store.theme(QStringLiteral("Travel"))->tint, ThemeTint::Teal);
    QCOMPARE(store.theme(QStringLiteral("Finance"))->symbol, QStringLiteral("eurosign.circle.fill"));
    QCOMPARE(store.theme(QStringLiteral("Work"))->id, work.id);

    // Undone: every folder and theme as before, also in the library file.
    store.restore(before);
    // Undoing moves the version forward once more instead of setting it back to the old value, so
    // the restored state still counts as a change.
    QCOMPARE(store.arrangementVersion(), version + 2);
    QCOMPARE(store.folders(), before.folders());
    QCOMPARE(store.themes(), before.themes());
    store.save();
    // A second store reads the saved file from scratch, which shows that the undone state reached
    // the disk and not just the memory of the first store.
    FolderStore reloaded(file);
    QCOMPARE(reloaded.themes(), before.themes());
    QCOMPARE(reloaded.folders().size(), 30);
    // Compares by position, so the order of the folders must survive saving and loading, along
    // with their themes and the marks for hand placement.
    for (qsizetype i = 0; i < 30; ++i) {
        QCOMPARE(reloaded.folders()[i].id, before.folders()[i].id);
        QCOMPARE(reloaded.folders()[i].themeID, before.folders()[i].themeID);
        QCOMPARE(reloaded.folders()[i].isThemeLockedByUser, before.folders()[i].isThemeLockedByUser);
    }
}

// Provides a main() with an event loop but without a GUI, which the network traffic and the
// waiting need. The moc output is included after it because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(tst_ThemeSorting)
#include "tst_ThemeSorting.moc"
