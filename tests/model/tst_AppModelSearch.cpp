/*
 * Drives an AppModel through typed queries, panel openings and selections, and checks the kept,
 * disk and model results, what gets opened, and how themes fall into columns. Each test builds its
 * own ModelFixture, whose fakes record what the model asked of them and whose scheduler is a clock
 * that moves only when told. Typing starts a subfolder index; once the 0.16 s pause is over and
 * that index is finished, the finder is searched, and its answer returns through the event loop.
 * Descriptions go to the language model after a 0.45 s pause. Tests therefore advance the clock
 * first, then finish the fake's request, then wait for the outcome with QTRY macros.
 */
#include "support/ModelFixture.h"

#include "model/AnimationContext.h"
#include "support/LogCapture.h"
#include "support/ModelStaging.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using Call = RecordingWorkspace::Call;
using OpenMode = AppModel::OpenMode;

namespace {

// Keeps the order of the results, so callers can compare against an exact ranking or take the
// first.
QList<QUuid> ids(const QList<FolderSearch::Result>& results)
{
    QList<QUuid> out;
    for (const auto& result : results)
        out.append(result.id);
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies the rows for the slot
// of the same name. answerDisk stands outside the slots section so that it is not run as a test.
class TestAppModelSearch : public QObject {
    Q_OBJECT

    // Answers the disk search that is waiting: the index first, then the search.
    static void answerDisk(ModelFixture& f, const QList<QUrl>& found, const QList<QUrl>& index = {})
    {
        // A failing QVERIFY in a helper returns from the helper only: the test is marked failed,
        // but the calling slot carries on with its next line.
        QVERIFY(!f.finder->subfolderRequests.isEmpty());
        // Searches of one opening share an index, so an earlier call may already have finished it;
        // a finished one is left alone.
        if (!f.finder->subfolderRequests.last().isFinished())
            f.finder->subfolderRequests.last().finish(index);
        // The search is requested by a continuation of the index, hence the wait. This wait runs
        // the event loop but not the scheduler, so the caller must already have advanced past 0.16
        // s, or the search never shows up and the wait times out.
        QTRY_VERIFY(!f.finder->searches.isEmpty() && !f.finder->searches.last().isFinished());
        f.finder->searches.last().finish(found);
    }

private slots:
    // ---- Typing ----

    void oneCharacterSearchesKeptFoldersOnly()
    {
        // The model server is up and ready, so the empty list of chat requests at the end shows
        // that one letter does not ask the model, not merely that there was no model to ask.
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        const FolderItem plans = f.keep(QStringLiteral("Plans"));
        f.keep(QStringLiteral("Music"));
        f.model->setQuery(QStringLiteral("pl"));
        f.scheduler->advance(0.2);
        // Leaves one disk result from the two-letter text, so that the shorter text below has
        // something to clear.
        answerDisk(f, { QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Planets"))) });
        QTRY_COMPARE(f.model->search().diskResults().size(), 1);

        // Starts out holding a spring on purpose. Ending as nullopt then proves both that
        // diskResultsChanged fired and that no animation was current; an empty start would pass
        // even if the signal never came.
        std::optional<Spring> spring = Spring {};
        connect(
            &f.model->search(), &SearchState::diskResultsChanged, this, [&] { spring = AnimationContext::current(); });
        f.model->setQuery(QStringLiteral("p"));
        QCOMPARE(ids(f.model->search().searchResults()).first(), plans.id);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(plans.id));
        // Emptied at once, without animation.
        QVERIFY(f.model->search().diskResults().isEmpty());
        QCOMPARE(spring, std::nullopt);
        // One second is well beyond both the disk and the model pause. The finder's count stays at
        // 1, the search made earlier for "pl".
        f.scheduler->advance(1.0);
        QTest::qWait(20);
        QCOMPARE(f.finder->searches.size(), 1);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        QVERIFY(f.modelServer.requests(QStringLiteral("/api/chat")).isEmpty());
    }

    void theDiskIsSearchedAfterAPause()
    {
        ModelFixture f;
        const FolderItem kept = f.keep(QStringLiteral("Projects"));
        f.model->panelDidOpen();
        // The blanks around the word are trimmed before the search: "  invo " reaches the finder
        // as "invo".
        f.model->setQuery(QStringLiteral("  invo "));
        // The index is started at once, once per opening, from the kept folders.
        QCOMPARE(f.finder->subfolderRequests.size(), 1);
        QCOMPARE(f.finder->subfolderRequests[0].roots, QList<QUrl> { QUrl::fromLocalFile(kept.path) });
        QCOMPARE(f.finder->subfolderRequests[0].maxDepth, 2);
        QCOMPARE(f.finder->subfolderRequests[0].limit, 6000);
        // 0.159 s and then 0.161 s in total lie on either side of the 0.16 s pause. A search also
        // needs the index, which is finished only after both steps.
        f.scheduler->advance(0.159);
        QCOMPARE(f.finder->searches.size(), 0);
        f.scheduler->advance(0.002);
        const QUrl sub = QUrl::fromLocalFile(kept.path + QStringLiteral("/Invoices"));
        f.finder->subfolderRequests[0].finish({ sub });
        QTRY_COMPARE(f.finder->searches.size(), 1);
        // A reference into the finder's list: use it only before the next search is recorded,
        // since adding to the list may move its elements.
        const auto& search = f.finder->searches[0];
        QCOMPARE(search.query, QStringLiteral("invo"));
        QCOMPARE(search.known, QList<QUrl> { sub });
        // The kept folder itself is excluded, because it is already offered as a kept result,
        // while the subfolder found by the index is handed over as known.
        QCOMPARE(search.excluding, QSet<QString> { kept.path });
        QCOMPARE(search.limit, 12);

        // Starts empty here, the reverse of the one-letter test: a value is expected, so the check
        // fails if the signal does not come or comes without an animation.
        std::optional<Spring> spring;
        connect(
            &f.model->search(), &SearchState::diskResultsChanged, this, [&] { spring = AnimationContext::current(); });
        const QString found = f.makeFolder(QStringLiteral("Invoices 2024"));
        f.finder->searches[0].finish({ QUrl::fromLocalFile(found) });
        QTRY_COMPARE(f.model->search().diskResults().size(), 1);
        const DiskFolder disk = f.model->search().diskResults().first();
        QCOMPARE(disk.url, QUrl::fromLocalFile(found));
        QCOMPARE(disk.location, FolderLocation::cached(found));
        QCOMPARE(spring, std::optional<Spring>(Spring { 0.3, 1.0 }));
        // Nothing kept matched: the disk result is selected.
        QCOMPARE(f.model->selection(), std::optional<QUuid>(disk.id));
        QCOMPARE(f.model->name(disk.id), std::optional<QString>(QStringLiteral("Invoices 2024")));

        // A second search of the same opening reuses the index.
        f.model->setQuery(QStringLiteral("invoices"));
        f.scheduler->advance(0.2);
        QTRY_COMPARE(f.finder->searches.size(), 2);
        QCOMPARE(f.finder->subfolderRequests.size(), 1);

        // Closing drops it; the next opening indexes afresh.
        f.model->panelDidClose();
        // The flag is raised on closing even though this index finished long ago.
        QVERIFY(f.finder->subfolderRequests[0].cancelled->load());
        f.model->panelDidOpen();
        f.model->setQuery(QStringLiteral("invoices"));
        // The clock has not moved since the text was set: the index does not wait for the typing
        // pause, only the search does.
        QCOMPARE(f.finder->subfolderRequests.size(), 2);
    }

    // An older text can be overtaken at two points, while its pause is still running and while the
    // finder is already at work. Both are covered here, in that order.
    void olderResultsAreNeverApplied()
    {
        ModelFixture f;
        f.model->setQuery(QStringLiteral("pla"));
        f.scheduler->advance(0.1);
        f.model->setQuery(QStringLiteral("plan"));
        // Now 0.2 s have passed since "pla" but only 0.1 s since "plan". A pause for "pla" left
        // running would have ended by now, and its search would be the first one recorded below.
        f.scheduler->advance(0.1);
        // The first pause was called off.
        f.finder->subfolderRequests[0].finish({});
        f.scheduler->advance(0.1);
        QTRY_COMPARE(f.finder->searches.size(), 1);
        QCOMPARE(f.finder->searches[0].query, QStringLiteral("plan"));

        f.model->setQuery(QStringLiteral("plans"));
        // Raised within setQuery itself, with no clock step or event loop turn in between.
        QVERIFY(f.finder->searches[0].cancelled->load());
        // The finder answers although its flag is up, as a search already past its last look at
        // the flag would. The model has to drop such an answer on arrival.
        f.finder->searches[0].finish({ QUrl::fromLocalFile(f.makeFolder(QStringLiteral("Planets"))) });
        // An absence cannot be waited for with QTRY, so the event loop gets 20 ms to deliver the
        // answer before the list is checked.
        QTest::qWait(20);
        QVERIFY(f.model->search().diskResults().isEmpty());
    }

    // Search, then leave the panel the ways a person does, several times over. Each disk search
    // hangs a continuation on the opening's subfolder index; closing the panel stops that index
    // through its flag only, since cancelling a future that carries continuations reaches into
    // continuations that have already run and been freed. Every visit is kept.
    void closingAfterASearchStopsTheIndexAndKeepsTheVisits_data()
    {
        QTest::addColumn<QString>("ending");
        // Visits expected on "Plans" after all three cycles: one per cycle where the folder is
        // opened, none where the panel is merely left.
        QTest::addColumn<int>("visits");
        QTest::newRow("return") << QStringLiteral("return") << 3;
        QTest::newRow("ctrl+1") << QStringLiteral("number") << 3;
        QTest::newRow("escape twice") << QStringLiteral("escape") << 0;
        QTest::newRow("closed before the index is done") << QStringLiteral("early") << 0;
    }
    void closingAfterASearchStopsTheIndexAndKeepsTheVisits()
    {
        QFETCH(QString, ending);
        QFETCH(int, visits);
        ModelFixture f;
        f.onboard();
        const FolderItem plans = f.keep(QStringLiteral("Plans"));
        const QString found = f.makeFolder(QStringLiteral("Old plans"));
        for (int cycle = 0; cycle < 3; ++cycle) {
            f.model->panelDidOpen();
            f.model->setQuery(QStringLiteral("plans"));
            f.scheduler->advance(0.2);
            // One index per opening: the count grows by one per cycle, although up to two texts
            // are typed in it.
            QCOMPARE(f.finder->subfolderRequests.size(), cycle + 1);
            // A copy, so that later requests in the finder's list cannot invalidate it. The flag
            // and the promise are reached through pointers, so the copy still sees what happens to
            // them after the panel closes.
            const FakeFolderFinder::SubfolderRequest index = f.finder->subfolderRequests.last();
            // Taken while the index is unfinished, so this opening's search is not counted yet.
            // The two texts below bring the number to searches + 2; in the "early" case it must
            // stay as it is.
            const qsizetype searches = f.finder->searches.size();
            if (ending != QLatin1String("early")) {
                answerDisk(f, { QUrl::fromLocalFile(found) });
                QTRY_COMPARE(f.model->search().diskResults().size(), 1);
                // A second text of the same opening hangs another continuation on the index.
                f.model->setQuery(QStringLiteral("plan"));
                f.scheduler->advance(0.2);
                QTRY_COMPARE(f.finder->searches.size(), searches + 2);
                f.finder->searches.last().finish({ QUrl::fromLocalFile(found) });
                QTRY_COMPARE(f.model->search().diskResults().size(), 1);
                // With both a kept and a disk match the kept one is selected, which is why Return
                // opens "Plans" and adds a visit to it.
                QCOMPARE(f.model->selection(), std::optional<QUuid>(plans.id));
            }
            // The counter runs on over the cycles, so the check below is for one more hide
            // request, not for a fixed number.
            const int hidden = f.hidePanelCalls;
            if (ending == QLatin1String("return")) {
                QVERIFY(f.model->openSelection(Qt::NoModifier));
            } else if (ending == QLatin1String("number")) {
                // Numbers start at 1, so this is the first result, "Plans".
                f.model->openItem(1);
            } else if (ending == QLatin1String("escape")) {
                f.model->setQuery(QString());
                f.model->hidePanel();
            } else {
                f.model->hidePanel();
            }
            QCOMPARE(f.hidePanelCalls, hidden + 1);
            // The fixture only counts the requests to hide; the test has to report the closing
            // itself, as the window would.
            f.model->panelDidClose();

            QVERIFY(index.cancelled->load());
            QVERIFY(!index.promise->future().isCanceled());
            if (ending == QLatin1String("early")) {
                // The index ends after all: its waiting search stays called off.
                FakeFolderFinder::SubfolderRequest(index).finish({ QUrl::fromLocalFile(found) });
                QTest::qWait(20);
                QCOMPARE(f.finder->searches.size(), searches);
                QVERIFY(f.model->search().diskResults().isEmpty());
            }
        }
        QCOMPARE(f.store->folder(plans.id)->visits.size(), visits);
        f.store->save();
        // A second store reads the saved file, which shows that the visits reached the disk and
        // not only the store in memory.
        FolderStore reread(f.dir.filePath(QStringLiteral("library.json")));
        QCOMPARE(reread.folder(plans.id)->visits.size(), visits);
    }

    // ---- The language model ----

    void aLongSingleWordFallsBackToTheModel()
    {
        // The fallback in full: "receipts" is one word of eight letters, matches nothing kept, and
        // the disk finds nothing either. Only then, and after a further 0.45 s, is the model
        // asked.
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        const FolderItem taxes = f.keep(QStringLiteral("Taxes"));
        // The model answers with folder names, which are matched to kept folders and come out as
        // their ids. The answer must be queued before the request is made.
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray { QStringLiteral("Taxes") }));

        f.model->setQuery(QStringLiteral("receipts"));
        f.scheduler->advance(0.16);
        answerDisk(f, {});
        QTRY_VERIFY(f.model->search().diskResults().isEmpty() && f.finder->searches[0].isFinished());
        // The empty disk answer has to be delivered before the clock moves on, because the
        // fallback's pause counts from that answer and not from the typing.
        QTest::qWait(20);
        // 0.16 + 0.449 = 0.609 s since the text was set and still no model search, so the 0.45 s
        // began with the disk's answer. The next 0.002 s take it to 0.451 s.
        f.scheduler->advance(0.449);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        f.scheduler->advance(0.002);
        QCOMPARE(f.model->search().isIntelligenceSearching(), true);
        // The search began in the clock step above; its end needs the server's reply, and so the
        // event loop.
        QTRY_COMPARE(f.model->search().isIntelligenceSearching(), false);
        QCOMPARE(f.model->search().intelligenceResults(), QList<QUuid> { taxes.id });
        QCOMPARE(f.model->selection(), std::optional<QUuid>(taxes.id));
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
    }

    void noFallbackWhenSomethingWasFoundOrTheWordIsShort_data()
    {
        QTest::addColumn<QString>("query");
        // Each row breaks one condition of the fallback: "projects" is long enough but matches a
        // kept folder, "xyz" matches nothing but has only three letters.
        QTest::newRow("kept match") << QStringLiteral("projects");
        QTest::newRow("three letters") << QStringLiteral("xyz");
    }
    void noFallbackWhenSomethingWasFoundOrTheWordIsShort()
    {
        QFETCH(QString, query);
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        f.keep(QStringLiteral("Projects"));
        f.model->setQuery(query);
        f.scheduler->advance(0.16);
        answerDisk(f, {});
        QTRY_VERIFY(f.finder->searches[0].isFinished());
        QTest::qWait(20);
        // More than twice the fallback's 0.45 s pause, so a fallback that had been set going would
        // have started by now.
        f.scheduler->advance(1.0);
        QTest::qWait(20);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        QVERIFY(f.modelServer.requests(QStringLiteral("/api/chat")).isEmpty());
    }

    void twoWordsAskTheModelWhateverTheDiskFinds_data()
    {
        QTest::addColumn<QString>("query");
        // Splitting at the plain space alone would take the tab and no-break space rows for single
        // words, and they would not reach the model this way.
        QTest::newRow("space") << QStringLiteral("tax papers");
        QTest::newRow("tab") << QStringLiteral("tax\tpapers");
        QTest::newRow("no-break space") << QStringLiteral("tax\u00A0papers");
    }
    void twoWordsAskTheModelWhateverTheDiskFinds()
    {
        QFETCH(QString, query);
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        f.keep(QStringLiteral("Projects"));
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray {}));
        // A single word first, replaced 0.3 s later. The pause must start again with the
        // description: 0.449 s after it, 0.749 s have passed since "tax" and no model search has
        // begun.
        f.model->setQuery(QStringLiteral("tax"));
        f.scheduler->advance(0.3);
        f.model->setQuery(query);
        f.scheduler->advance(0.449);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        // The disk's index is left unanswered throughout, so the model search for a description
        // does not wait for the disk.
        f.scheduler->advance(0.002);
        QCOMPARE(f.model->search().isIntelligenceSearching(), true);
        QTRY_COMPARE(f.model->search().isIntelligenceSearching(), false);
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
    }

    // A description that finds nothing anywhere asks the model once: the single-word
    // fallback of the disk search is for one word, whatever white space parts the words.
    void aDescriptionThatFindsNothingAsksTheModelOnce_data() { twoWordsAskTheModelWhateverTheDiskFinds_data(); }
    void aDescriptionThatFindsNothingAsksTheModelOnce()
    {
        QFETCH(QString, query);
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        f.keep(QStringLiteral("Music"));
        // Two answers are queued although one request is expected, so that an unwanted second
        // request would be answered too and show up in the count.
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray {}));
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray {}));
        f.model->setQuery(query);
        // No kept match, and later no disk match: apart from the number of words, the single-word
        // fallback would apply.
        QVERIFY(f.model->search().searchResults().isEmpty());
        // Passes the 0.45 s pause and with it the disk's 0.16 s. The disk search now waits for its
        // index alone, so it can be answered below without another clock step.
        f.scheduler->advance(0.46);
        QTRY_COMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
        QTRY_COMPARE(f.model->search().isIntelligenceSearching(), false);

        // The disk answers after the model: nothing there either.
        answerDisk(f, {});
        QTRY_VERIFY(f.finder->searches[0].isFinished());
        QTest::qWait(20);
        // A fallback would need both kinds of time: 1.0 s on the scheduler for its pause, then
        // real time for its request to reach the server.
        f.scheduler->advance(1.0);
        QTest::qWait(200);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
    }

    // The model server stops and starts again while the program runs: the search it missed
    // is logged, and the next description asks the server again and is answered by it.
    void aModelServerThatComesBackServesTheNextSearch()
    {
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        const FolderItem receipts = f.keep(QStringLiteral("Receipts"));
        // Read while the server still listens: it has to come back on the same port, the one the
        // program's client goes on calling.
        const quint16 port = quint16(f.modelServer.url().port());
        f.modelServer.close();
        // Set up before the failing search so that its log line is caught.
        LogCapture log;

        f.model->setQuery(QStringLiteral("tax papers"));
        f.scheduler->advance(0.46);
        // The search begins although nothing listens any more. The failed request then ends the
        // searching state, leaves one log line, and the status turns to ServerMissing.
        QCOMPARE(f.model->search().isIntelligenceSearching(), true);
        QTRY_COMPARE(f.model->search().isIntelligenceSearching(), false);
        const QStringList lines = log.messages(QStringLiteral("com.vantorel.Cubbyhold.intelligence"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Search failed: Could not reach the model server")),
            qPrintable(lines[0]));
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);

        QVERIFY(f.modelServer.listen(port));
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray { QStringLiteral("Receipts") }));
        // Typing this text sets off the check that finds the server again. Ready is awaited before
        // the clock moves, so that the model is available when the 0.45 s pause ends.
        f.model->setQuery(QStringLiteral("tax papers 2024"));
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::Ready);
        f.scheduler->advance(0.46);
        QCOMPARE(f.model->search().isIntelligenceSearching(), true);
        QTRY_COMPARE(f.model->search().intelligenceResults(), QList<QUuid> { receipts.id });
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        // Only the second search is counted, since the first never reached the server.
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
    }

    // A model server started after the program is found by a description typed later. While
    // it is missing it is asked at most every three seconds, however much is typed meanwhile.
    void anAbsentModelServerIsAskedAgainEveryThreeSeconds()
    {
        // No server is started here. The check made at start is waited out first, so that the
        // refresh seen below can only come from typing.
        ModelFixture f;
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);
        QVERIFY(!f.languageModel->isRefreshing());
        // The port comes from the client's own settings, because the fake server must later appear
        // exactly where the client looks.
        const quint16 port = quint16(f.languageModel->settings().baseUrl.port());
        const FolderItem receipts = f.keep(QStringLiteral("Receipts"));

        // Asked, and still nothing there.
        f.model->setQuery(QStringLiteral("tax papers"));
        // The check made at start does not hold this one back: the clock has not moved since, and
        // the first description asks at once. The three seconds count from here.
        QVERIFY(f.languageModel->isRefreshing());
        QTRY_VERIFY(!f.languageModel->isRefreshing());
        QCOMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);

        // The server starts; descriptions typed within three seconds of that check do not ask.
        QVERIFY(f.modelServer.listen(port));
        // Counted from that check, the texts come at 2.0 s and 2.999 s, both too early to ask. The
        // clock then goes on to 3.999 s with nothing typed, and still no check is made: passing
        // time does not ask by itself, the next text does.
        f.scheduler->advance(2.0);
        f.model->setQuery(QStringLiteral("tax papers 2"));
        f.scheduler->advance(0.999);
        f.model->setQuery(QStringLiteral("tax papers 20"));
        QVERIFY(!f.languageModel->isRefreshing());
        f.scheduler->advance(1.0);
        // Nothing in flight: neither a check nor a search.
        QVERIFY(!f.languageModel->isRefreshing());
        QVERIFY(!f.intelligence->isWorking());
        // No path is given, so this covers requests of any kind, checks included.
        QVERIFY(f.modelServer.requests().isEmpty());
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);

        // Three seconds on, the next one asks, finds the model and uses it.
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray { QStringLiteral("Receipts") }));
        f.model->setQuery(QStringLiteral("tax papers 202"));
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::Ready);
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/tags")).size(), 1);
        // The clock moves only after the status is Ready, so the pause ends with a model to ask.
        f.scheduler->advance(0.46);
        QTRY_COMPARE(f.model->search().intelligenceResults(), QList<QUuid> { receipts.id });
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
    }

    // Typing a description key by key warms the model once per opening of the panel.
    void theModelIsWarmedOncePerOpening()
    {
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        f.keep(QStringLiteral("Projects"));
        // 27 characters, so an opening sets 27 different texts, and only one of them may lead to a
        // warming.
        const QString description = QStringLiteral("tax papers from last spring");
        int warmed = 0;
        for (int opening = 1; opening <= 2; ++opening) {
            f.model->panelDidOpen();
            // May be null on the first opening. Later on the session and its count carry over, so
            // the warmings are checked as a difference.
            const std::shared_ptr<LanguageModelSession> before = f.intelligence->searchSession();
            const int warmedBefore = before ? before->prewarmCount() : 0;
            for (qsizetype length = 1; length <= description.size(); ++length)
                f.model->setQuery(description.left(length));
            // Every key's search has asked for its warming by now (the searches themselves wait
            // on the clock): the session counts what was asked, the server what arrived.
            const std::shared_ptr<LanguageModelSession> session = f.intelligence->searchSession();
            QVERIFY(session);
            // Once there is a session it is reused; a new one would start its count afresh and
            // make the difference below meaningless.
            QVERIFY(!before || session == before);
            QCOMPARE(session->prewarmCount() - warmedBefore, 1);
            ++warmed;
            // The server's record runs over both openings, so 1 and then 2 are expected. Waiting
            // before the panel closes lets the request arrive within its own opening.
            QTRY_COMPARE(f.modelServer.requests(QStringLiteral("/api/generate")).size(), warmed);
            f.model->panelDidClose();
        }
    }

    // The answer to an older text is dropped, even when it arrives after the new text.
    void aStaleModelAnswerIsDropped()
    {
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        const FolderItem taxes = f.keep(QStringLiteral("Taxes"));
        FakeModelServer::Answer slow = FakeModelServer::chatJson(QJsonArray { QStringLiteral("Taxes") });
        // Real time, not scheduler time: it leaves room to change the text after the request has
        // arrived and before the reply goes out.
        slow.delay = std::chrono::milliseconds(300);
        f.modelServer.enqueueChat(slow);
        f.model->setQuery(QStringLiteral("tax papers"));
        f.scheduler->advance(0.46);
        QCOMPARE(f.model->search().isIntelligenceSearching(), true);
        // Makes sure the old request is really under way; otherwise the new text would only call
        // off a search that had not been sent.
        QTRY_COMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 1);
        // The clock stands still from here on, so the new text's own pause never ends, and a
        // result appearing below could only come from the old answer.
        f.model->setQuery(QStringLiteral("tax paper"));
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        // The older answer has come and been read; what it hands on has been delivered.
        QVERIFY(f.intelligence->isWorking());
        QTRY_VERIFY(!f.intelligence->isWorking());
        QCoreApplication::sendPostedEvents();
        // "Taxes" is a kept folder, so the old answer would have put one result here had it been
        // applied.
        QVERIFY(f.model->search().intelligenceResults().isEmpty());
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        Q_UNUSED(taxes);
    }

    void noModelSearchWhenTheModelIsOff()
    {
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        // Switched off only after the model was ready, so it is the setting that prevents the
        // search and not a missing server.
        f.intelligence->setIsEnabled(false);
        f.model->setQuery(QStringLiteral("tax papers"));
        f.scheduler->advance(1.0);
        QCOMPARE(f.model->search().isIntelligenceSearching(), false);
        QTest::qWait(20);
        QVERIFY(f.modelServer.requests(QStringLiteral("/api/chat")).isEmpty());
    }

    // Finds among the first six kept results are not listed twice; from the seventh on they are.
    void modelFindsAmongTheLeadingResultsAreDropped_data()
    {
        QTest::addColumn<int>("rank"); // among the kept results, from 1
        QTest::addColumn<bool>("listed");
        QTest::newRow("third") << 3 << false;
        QTest::newRow("sixth") << 6 << false;
        QTest::newRow("seventh") << 7 << true;
        QTest::newRow("eighth") << 8 << true;
    }
    void modelFindsAmongTheLeadingResultsAreDropped()
    {
        QFETCH(int, rank);
        QFETCH(bool, listed);
        ModelFixture f({ .modelServer = true });
        QVERIFY(f.waitUntilModelIsReady());
        QList<FolderItem> kept;
        // Nine matches: ranks up to the eighth for the pick, and a ninth that lies beyond the
        // first six and so is listed in every row.
        for (int i = 1; i <= 9; ++i)
            kept.append(f.keep(QStringLiteral("Tax report %1").arg(i)));
        f.model->setQuery(QStringLiteral("tax report"));
        // Ranks are taken from the results, not from the order in which the folders were added,
        // since it is the place in the list that decides.
        const QList<QUuid> local = ids(f.model->search().searchResults());
        QCOMPARE(local.size(), 9);
        // The last kept result comes along, so that the answer is seen to have arrived.
        const QUuid pick = local[rank - 1];
        const QUuid last = local[8];
        auto nameOf = [&](const QUuid& id) { return f.store->folder(id)->displayName(); };
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonArray { nameOf(pick), nameOf(last) }));
        f.scheduler->advance(0.46);
        QTRY_COMPARE(f.model->search().isIntelligenceSearching(), false);
        // With rank 3 the pick is dropped and only the ninth remains; with rank 7 both are listed,
        // in the order the model named them.
        const QList<QUuid> expected = listed ? QList<QUuid> { pick, last } : QList<QUuid> { last };
        QCOMPARE(f.model->search().intelligenceResults(), expected);
        // Holds for ranks 7 and 8 as well, where the pick is in both the kept and the model
        // results: the walk passes it only once, at its place among the kept ones.
        QCOMPARE(f.model->navigableIDs().count(pick), 1);
        QCOMPARE(f.model->navigableIDs().mid(0, local.size()), local);
    }

    // ---- Walking and opening ----

    void theSelectionWalksAllResults()
    {
        ModelFixture f;
        // Padded to two digits, "Case 00" to "Case 49".
        for (int i = 0; i < 50; ++i)
            f.keep(QStringLiteral("Case %1").arg(i, 2, 10, QLatin1Char('0')));
        f.model->setQuery(QStringLiteral("case"));
        QCOMPARE(f.model->search().searchResults().size(), 50);
        const QList<QUuid> walk = f.model->navigableIDs();
        // The first result is selected by the search itself, so 44 steps end at index 44; five
        // more reach 49, the last. One step further wraps to 0, and one back returns to 49.
        for (int i = 0; i < 44; ++i)
            f.model->moveSelection(1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk[44]));
        f.model->moveSelection(5);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk[49]));
        f.model->moveSelection(1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk[0]));
        f.model->moveSelection(-1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk[49]));

        // Without a selection a step back starts from the end. An id that is not in the walk
        // counts as no selection, so a step forward then lands on the first.
        f.model->setSelection(std::nullopt);
        f.model->moveSelection(-1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk.last()));
        f.model->setSelection(QUuid::createUuid());
        f.model->moveSelection(1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(walk.first()));
    }

    void withoutASearchTheColumnsAreWalked()
    {
        ModelFixture f;
        f.store->setColumnCount(2);
        // The last argument is the column. Themes and folders are added out of order on purpose,
        // so that the walk can match only by going column by column, with the unsorted folder
        // last.
        const Theme right
            = f.store->addTheme(QStringLiteral("Right"), QStringLiteral("star.fill"), ThemeTint::Blue, false, 1);
        const Theme left
            = f.store->addTheme(QStringLiteral("Left"), QStringLiteral("star.fill"), ThemeTint::Red, false, 0);
        const FolderItem inRight = f.keep(QStringLiteral("B"), right.id);
        const FolderItem unsorted = f.keep(QStringLiteral("C"));
        const FolderItem inLeft = f.keep(QStringLiteral("A"), left.id);
        QCOMPARE(f.model->navigableIDs(), (QList<QUuid> { inLeft.id, inRight.id, unsorted.id }));
        // One step back ends on the last item, whether nothing was selected or the first item was.
        f.model->moveSelection(-1);
        QCOMPARE(f.model->selection(), std::optional<QUuid>(unsorted.id));
    }

    void numberedItemsOpenPlainly()
    {
        ModelFixture f;
        QList<FolderItem> kept;
        for (int i = 0; i < 4; ++i)
            kept.append(f.keep(QStringLiteral("Item %1").arg(i)));
        // With the terminal installed and Alt held, opening by modifiers would use that
        // application; the plain open expected below shows that numbered items ignore the held
        // keys.
        f.workspace->installedApplications.insert(f.settings->terminalBundleID());
        f.input->heldModifiers = Qt::AltModifier;
        // Four items are numbered 1 to 4, so 5 and 0 are both out of range and do nothing.
        f.model->openItem(5);
        f.model->openItem(0);
        QVERIFY(f.workspace->calls.isEmpty());
        f.model->openItem(1);
        QCOMPARE(f.workspace->calls, (QList<Call> { { Call::Kind::open, { kept[0].path }, {} } }));
    }

    void openModesFollowTheModifiers_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("kind");
        QTest::newRow("plain") << int(Qt::NoModifier) << true << int(Call::Kind::open);
        QTest::newRow("ctrl reveals") << int(Qt::ControlModifier) << true << int(Call::Kind::reveal);
        QTest::newRow("alt") << int(Qt::AltModifier) << true << int(Call::Kind::openWithApplication);
        QTest::newRow("ctrl+alt: alt wins")
            << int(Qt::AltModifier | Qt::ControlModifier) << true << int(Call::Kind::openWithApplication);
        // Without the application Alt falls back to a plain open instead of failing.
        QTest::newRow("alt, no such application") << int(Qt::AltModifier) << false << int(Call::Kind::open);
    }
    void openModesFollowTheModifiers()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, installed);
        QFETCH(int, kind);
        ModelFixture f;
        f.onboard();
        const FolderItem folder = f.store->folders().first();
        f.settings->setTerminalBundleID(QStringLiteral("org.example.Terminal.desktop"));
        if (installed)
            f.workspace->installedApplications.insert(QStringLiteral("org.example.Terminal.desktop"));
        f.model->setSelection(folder.id);
        QVERIFY(f.model->openSelection(Qt::KeyboardModifiers(modifiers)));
        QCOMPARE(f.workspace->calls.size(), 1);
        QCOMPARE(int(f.workspace->calls[0].kind), kind);
        QCOMPARE(f.workspace->calls[0].paths, QStringList { folder.path });
        if (kind == int(Call::Kind::openWithApplication))
            QCOMPARE(f.workspace->calls[0].applicationID, QStringLiteral("org.example.Terminal.desktop"));
        QCOMPARE(f.hidePanelCalls, 1);
        // A visit is recorded in every row, also when the folder is only revealed.
        QCOMPARE(f.store->folder(folder.id)->visits.size(), 1);
        QVERIFY(f.settings->tourDone().contains(QStringLiteral("open")));
    }

    void openingADiskResultRecordsNoVisit()
    {
        ModelFixture f;
        f.onboard();
        f.model->setIsPinnedOpen(true);
        // Two letters are enough for a disk search, unlike the single one in the first test.
        f.model->setQuery(QStringLiteral("zz"));
        f.scheduler->advance(0.2);
        const QString found = f.makeFolder(QStringLiteral("Zzz"));
        answerDisk(f, { QUrl::fromLocalFile(found) });
        QTRY_COMPARE(f.model->search().diskResults().size(), 1);
        f.model->open(f.model->search().diskResults().first().id, OpenMode::reveal);
        QCOMPARE(f.workspace->calls, (QList<Call> { { Call::Kind::reveal, { found }, {} } }));
        // The found folder is not in the library, so there is no entry to hold a visit; the folder
        // that is there must not receive it either.
        QVERIFY(f.store->folders().first().visits.isEmpty());
        QVERIFY(f.settings->tourDone().contains(QStringLiteral("open")));
        // Pinned: the panel stays.
        QCOMPARE(f.hidePanelCalls, 0);
    }

    void whatCannotBeOpenedBeeps()
    {
        ModelFixture f;
        f.onboard();
        const FolderItem gone = f.keep(QStringLiteral("Gone"));
        const FolderItem vanished = f.keep(QStringLiteral("Vanished"));
        // Removed before the disk check, so the store already lists this folder as missing when it
        // is opened.
        QVERIFY(QDir(gone.path).removeRecursively());
        f.store->refreshDiskStatus();
        QTRY_VERIFY(f.store->missingFolderIDs().contains(gone.id));
        // Removed after the check, so the store still takes it for present, and only the attempt
        // to open it can find out.
        QVERIFY(QDir(vanished.path).removeRecursively());

        f.model->open(gone.id, OpenMode::open);
        f.model->open(vanished.id, OpenMode::open);
        QCOMPARE(f.feedback->beeps, 2);
        // An id that belongs to nothing is ignored in silence, so the count stays at 2.
        f.model->open(QUuid::createUuid(), OpenMode::open);
        QCOMPARE(f.feedback->beeps, 2);
        QVERIFY(f.workspace->calls.isEmpty());
        QCOMPARE(f.hidePanelCalls, 0);
        QVERIFY(!f.settings->tourDone().contains(QStringLiteral("open")));
        QVERIFY(f.store->folder(vanished.id)->visits.isEmpty());
    }

    void nothingToOpen()
    {
        ModelFixture f;
        QCOMPARE(f.model->openSelection(Qt::NoModifier), false);
        // The test selects nothing and types nothing, yet the one kept folder is opened.
        f.keep(QStringLiteral("Only"));
        QCOMPARE(f.model->openSelection(Qt::NoModifier), true);
        QCOMPARE(f.workspace->calls.size(), 1);
    }

    // ---- Columns, names and collisions ----

    void themesBeyondTheLastColumnJoinIt()
    {
        ModelFixture f;
        f.store->setColumnCount(3);
        // With three columns the valid indexes are 0 to 2, so a stored 5 is shown in column 2.
        // Column 1 stays empty but is still returned.
        const Theme b = f.store->addTheme(QStringLiteral("B"), QStringLiteral("star.fill"), ThemeTint::Blue, false, 5);
        const Theme a = f.store->addTheme(QStringLiteral("A"), QStringLiteral("star.fill"), ThemeTint::Red, false, 5);
        const Theme first
            = f.store->addTheme(QStringLiteral("First"), QStringLiteral("star.fill"), ThemeTint::Red, false, 0);
        // Kept inside a theme, so that no folder is unsorted yet and the inbox stays away from the
        // first set of columns.
        f.keep(QStringLiteral("In B"), b.id);
        auto names = [](const QList<Theme>& column) {
            QStringList out;
            for (const Theme& theme : column)
                out.append(theme.name);
            return out;
        };
        QList<QList<Theme>> columns = f.model->themeColumns();
        QCOMPARE(columns.size(), 3);
        QCOMPARE(names(columns[0]), QStringList { first.name });
        QVERIFY(columns[1].isEmpty());
        // Both themes have the same stored column, so only their presence is checked and not their
        // order.
        QCOMPARE(names(columns[2]).size(), 2);
        QVERIFY(names(columns[2]).contains(a.name) && names(columns[2]).contains(b.name));

        // One unsorted folder brings the inbox to the end of the last column.
        f.keep(QStringLiteral("Loose"));
        columns = f.model->themeColumns();
        QCOMPARE(columns[2].size(), 3);
        QVERIFY(columns[2].last().isInbox());
    }

    // A theme whose stored column is negative stays on the board with its folders.
    void aNegativeColumnIsTheFirst()
    {
        ModelFixture f;
        Theme stray;
        stray.id = QUuid::createUuid();
        stray.name = QStringLiteral("Stray");
        stray.symbol = QStringLiteral("star.fill");
        // Used as an index, -2 would lie before the first column; it has to count as 0, or the
        // theme and its folder would drop out of the board and the walk.
        stray.column = -2;
        f.store->setThemes({ stray });
        const FolderItem inside = f.keep(QStringLiteral("Inside"), stray.id);
        const QList<QList<Theme>> columns = f.model->themeColumns();
        QCOMPARE(columns.first().size(), 1);
        QCOMPARE(columns.first().first().id, stray.id);
        QCOMPARE(f.model->navigableIDs(), QList<QUuid> { inside.id });
    }

    // Kept results follow the library as it is when the text changes.
    void resultsFollowTheLibrary()
    {
        ModelFixture f;
        const FolderItem plans = f.keep(QStringLiteral("Plans"));
        f.model->setQuery(QStringLiteral("pla"));
        QCOMPARE(ids(f.model->search().searchResults()), QList<QUuid> { plans.id });
        // Library changes are made between texts, and the next setQuery has to search the library
        // afresh: "plan" finds both folders, and after "Plans" is removed "pla" finds only
        // "Planets".
        const FolderItem planets = f.keep(QStringLiteral("Planets"));
        f.model->setQuery(QStringLiteral("plan"));
        QCOMPARE(f.model->search().searchResults().size(), 2);
        f.store->removeFolder(plans.id);
        f.model->setQuery(QStringLiteral("pla"));
        QCOMPARE(ids(f.model->search().searchResults()), QList<QUuid> { planets.id });
        // Only blanks count as no query, so the search ends rather than matching everything.
        f.model->setQuery(QStringLiteral("  "));
        QVERIFY(f.model->search().searchResults().isEmpty());
        QCOMPARE(f.model->isSearching(), false);
    }

    void namesAndLocations()
    {
        ModelFixture f;
        FolderItem kept = f.keep(QStringLiteral("Plans"));
        // The alias takes precedence over the folder's own name, while the location still follows
        // the path.
        f.store->updateFolder(kept.id, [](FolderItem& item) { item.alias = QStringLiteral("Our plans"); });
        QCOMPARE(f.model->name(kept.id), std::optional<QString>(QStringLiteral("Our plans")));
        QCOMPARE(f.model->location(kept.id), std::optional<FolderLocation>(FolderLocation::cached(kept.path)));
        QCOMPARE(f.model->name(QUuid::createUuid()), std::nullopt);
        QCOMPARE(f.model->location(QUuid::createUuid()), std::nullopt);
    }

    void suggestionsThatCollideAreToldApart()
    {
        ModelFixture f;
        // Two folders that share the last part of their path, one kept and one only suggested.
        const FolderItem kept = f.keep(QStringLiteral("A/Work"));
        const QString other = f.makeFolder(QStringLiteral("B/Work"));
        // Puts the suggestion in place directly, so the test does not depend on how suggestions
        // are found.
        ModelStaging::setSuggestions(*f.model, { ModelFixture::candidate(other) });
        const QHash<QString, Homonym> homonyms = f.model->suggestionHomonyms();
        // The result is keyed by path and includes the kept folder too, although only the other
        // one is a suggestion. Onboarding has its own set, which stays empty.
        QVERIFY(homonyms.contains(kept.path));
        QVERIFY(homonyms.contains(other));
        QVERIFY(f.model->onboardingHomonyms().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output must be included here, after the
// class; without it the meta-object would be undefined at link time.
QTEST_MAIN(TestAppModelSearch)
#include "tst_AppModelSearch.moc"
