/*
 * Drives the application model through openings and closings of the panel, onboarding, suggestions
 * and the tour, and checks the state it publishes and the calls it makes outward. Each test has
 * its own ModelFixture, where the services are real while the desktop, the folder finder and the
 * clock are fakes. A discovery stays pending in the fake finder until the test finishes it, and
 * its result reaches the model later, so such checks wait with QTRY macros. Time passes only when
 * the test advances the fake scheduler, except in the one test that uses a real timer.
 */
#include "support/ModelFixture.h"

#include "model/AnimationContext.h"
#include "support/ModelStaging.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

using Candidate = FolderDiscovery::Candidate;
using TourStep = AppModel::TourStep;

// The tests follow the life of the panel: construction, opening, closing, the hold, the hint, the
// tour and updates. ModelStaging puts the model into states that would otherwise need a real drag,
// sort or refresh.
class TestAppModel : public QObject {
    Q_OBJECT

private slots:
    // ---- Construction and publishing ----

    void constructionCopiesTheIntelligenceSetting()
    {
        // The setting is written before the model is made, because it is construction that hands
        // it to the intelligence service.
        ModelFixture f;
        f.settings->setIntelligenceEnabled(false);
        f.makeModel();
        QCOMPARE(f.intelligence->isEnabled(), false);

        // The service is the same object the first model switched off, so the second model has to
        // switch it on again and not merely leave it as found.
        f.settings->setIntelligenceEnabled(true);
        f.makeModel();
        QCOMPARE(f.intelligence->isEnabled(), true);
    }

    void closuresDoNothingUntilInstalled()
    {
        ModelFixture f;
        // This model gets the environment but none of the shell closures, unlike the fixture's own
        // model.
        const auto owned = f.newModel(f.environment());
        AppModel& bare = *owned;
        QVERIFY(!bare.hidePanel.isInstalled());
        // First the closures are called directly, then through the model: pinning reports the
        // hold, and checking for updates hides the panel. Neither path may require that somebody
        // installed them.
        bare.hidePanel();
        bare.holdChanged(true);
        bare.cardsOverflowChanged(12.5);
        bare.setIsPinnedOpen(true);
        bare.checkForUpdates();
        bare.panelDidClose();
        QCOMPARE(bare.isPinnedOpen(), false);
    }

    // Writing any published field its current value announces nothing, on the model and on
    // each of its areas.
    void sameValueAnnouncesNothing()
    {
        ModelFixture f;
        int checked = 0;
        for (QObject* object : std::initializer_list<QObject*> { f.model.get(), &f.model->search(),
                 &f.model->spreading(), &f.model->drag(), &f.model->sorting(), &f.model->onboarding() }) {
            const QMetaObject* meta = object->metaObject();
            // Starting at propertyOffset() leaves out inherited properties such as QObject's
            // objectName, so only those the class itself declares are tried.
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (!property.isWritable() || !property.hasNotifySignal())
                    continue;
                QSignalSpy spy(object, property.notifySignal());
                // write() returns false when the value cannot be set, so a property that refuses
                // its own value fails here and is not taken for a quiet one.
                QVERIFY(property.write(object, property.read(object)));
                QVERIFY2(spy.isEmpty(), property.name());
                ++checked;
            }
        }
        // The drag records are the drop controller's alone: not among the writable ones.
        QVERIFY(checked >= 9);
    }

    void realChangesAnnounceOnce()
    {
        ModelFixture f;
        QSignalSpy renaming(f.model.get(), &AppModel::renamingFolderIDChanged);
        QSignalSpy canSpread(f.model.get(), &AppModel::canSpreadChanged);
        const QUuid id = QUuid::createUuid();
        f.model->setRenamingFolderID(id);
        // The second write has the same value and must be silent, both for the field itself and
        // for canSpread, which is derived from it.
        f.model->setRenamingFolderID(id);
        QCOMPARE(renaming.count(), 1);
        // Renaming a folder rules out a spread, and the derived value says so once.
        QCOMPARE(canSpread.count(), 1);
        QCOMPARE(f.model->canSpread(), false);
        f.model->setRenamingFolderID(std::nullopt);
        // Ending the rename makes a spread possible again, which is the second real change of the
        // derived value.
        QCOMPARE(canSpread.count(), 2);
        QCOMPARE(f.model->canSpread(), true);
    }

    // ---- Opening: discovery or suggestions ----

    void openingWithoutFoldersDiscoversThenSuggests()
    {
        ModelFixture f;
        f.model->panelDidOpen();
        QCOMPARE(f.model->isPanelVisible(), true);
        // With no folder kept and no candidates yet, opening starts a discovery. The fake finder
        // only records the request, so isDiscovering stays true until the test answers.
        QCOMPARE(f.finder->discoveries.size(), 1);
        QCOMPARE(f.finder->discoveries[0].limit, OnboardingController::discoveryLimit);
        QVERIFY(f.finder->discoveries[0].excluding.isEmpty());
        QCOMPARE(f.model->onboarding().isDiscovering(), true);

        // Answers in the finder's place. The result does not reach the model within this call,
        // hence the wait on the next line.
        f.finder->discoveries[0].finish(f.candidates(3));
        QTRY_COMPARE(f.model->onboarding().isDiscovering(), false);
        QCOMPARE(f.model->onboarding().onboardingCandidates().size(), 3);

        // Onboarding is still incomplete, but candidates exist: suggestions this time.
        f.model->panelDidClose();
        f.model->panelDidOpen();
        QCOMPARE(f.finder->discoveries.size(), 2);
        QCOMPARE(f.finder->discoveries[1].limit, OnboardingController::suggestionLimit);
        // Suggestions are looked for quietly: the request is pending, but the onboarding view must
        // not go back to showing a discovery.
        QCOMPARE(f.model->onboarding().isDiscovering(), false);
    }

    void discoveryPreselectsTheFirstFourteen_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("selected");
        // The rows lie on both sides of the limit: 14 found are all selected, while of 24 found
        // the last ten are offered without being selected.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("ten") << 10 << 10;
        QTest::newRow("fourteen") << 14 << 14;
        QTest::newRow("twenty-four") << 24 << 14;
    }
    void discoveryPreselectsTheFirstFourteen()
    {
        QFETCH(int, found);
        QFETCH(int, selected);
        ModelFixture f;
        // The fixture makes these folders on disk with falling scores, 100, 99 and so on, so the
        // first fourteen are also the best fourteen.
        const QList<Candidate> candidates = f.candidates(found);

        // The change is announced inside the discovery's spring.
        QList<std::optional<Spring>> springs;
        // The lambda runs while the signal is being sent, the only moment at which the surrounding
        // animation can be read. After the change the context is empty again, as the last line
        // checks.
        connect(&f.model->onboarding(), &OnboardingState::onboardingSelectionChanged, this,
            [&springs] { springs.append(AnimationContext::current()); });

        f.model->onboardingController().discoverFolders();
        f.finder->discoveries[0].finish(candidates);
        QTRY_COMPARE(f.model->onboarding().isDiscovering(), false);

        // Every candidate is offered whatever the selection, so the limit cuts the selection and
        // not the list.
        QCOMPARE(f.model->onboarding().onboardingCandidates(), candidates);
        QSet<QString> expected;
        for (int i = 0; i < selected; ++i)
            expected.insert(candidates[i].url.toLocalFile());
        QCOMPARE(f.model->onboarding().onboardingSelection(), expected);
        // With nothing found the selection stays empty, so there is no change whose spring could
        // be checked.
        if (selected > 0) {
            QCOMPARE(springs.size(), 1);
            QCOMPARE(springs[0], std::optional<Spring>(Spring { 0.5, 1.0 }));
        }
        QCOMPARE(AnimationContext::current(), std::nullopt);
    }

    void suggestionsNeedAScoreOfForty()
    {
        ModelFixture f;
        f.onboard();
        const FolderItem kept = f.store->folders().first();
        // A declined suggestion has to be left out of the next search just like a kept folder, and
        // both appear in the request's excluded paths.
        f.store->dismissSuggestion(QStringLiteral("/declined"));

        f.model->panelDidOpen();
        QCOMPARE(f.finder->discoveries.size(), 1);
        const auto& request = f.finder->discoveries[0];
        QCOMPARE(request.limit, 6);
        QCOMPARE(request.excluding, (QSet<QString> { kept.path, QStringLiteral("/declined") }));

        const Candidate high = ModelFixture::candidate(f.makeFolder(QStringLiteral("High")), 80);
        // 39.9 falls just short and 40 is just enough, so the limit itself is included. The two
        // that remain keep the finder's order.
        const Candidate below = ModelFixture::candidate(f.makeFolder(QStringLiteral("Below")), 39.9);
        const Candidate exact = ModelFixture::candidate(f.makeFolder(QStringLiteral("Exact")), 40);
        f.finder->discoveries[0].finish({ high, below, exact });
        QTRY_COMPARE(f.model->onboarding().suggestions(), (QList<Candidate> { high, exact }));
    }

    // Openings are not cancelled: whichever refresh finishes last wins.
    void theLastRefreshToFinishWins()
    {
        ModelFixture f;
        f.onboard();
        f.model->panelDidOpen();
        f.model->panelDidClose();
        f.model->panelDidOpen();
        // Closing the panel does not withdraw the first request, so both are pending now and can
        // be answered in either order.
        QCOMPARE(f.finder->discoveries.size(), 2);
        const Candidate first = ModelFixture::candidate(f.makeFolder(QStringLiteral("First")), 90);
        const Candidate second = ModelFixture::candidate(f.makeFolder(QStringLiteral("Second")), 90);
        f.finder->discoveries[1].finish({ second });
        QTRY_COMPARE(f.model->onboarding().suggestions(), QList<Candidate> { second });
        // The older request answers last and replaces the newer result. Results are taken in order
        // of arrival, not in order of asking.
        f.finder->discoveries[0].finish({ first });
        QTRY_COMPARE(f.model->onboarding().suggestions(), QList<Candidate> { first });
    }

    // Hidden and shown again during onboarding, the panel suggests folders not kept yet;
    // once "Add These Folders" keeps one of them, it is no longer offered, whether the
    // suggestions came before or after, and they are worked out again.
    void noSuggestionOfAFolderKeptByOnboarding_data()
    {
        QTest::addColumn<bool>("answersLate");
        QTest::newRow("suggested before") << false;
        QTest::newRow("suggested after") << true;
    }
    void noSuggestionOfAFolderKeptByOnboarding()
    {
        QFETCH(bool, answersLate);
        ModelFixture f;
        const Candidate downloads = ModelFixture::candidate(f.makeFolder(QStringLiteral("Downloads")), 90);
        const Candidate music = ModelFixture::candidate(f.makeFolder(QStringLiteral("Music")), 80);
        // The first opening is a discovery, since nothing is kept or found yet. The second, a few
        // lines on, finds candidates present and asks for suggestions: that is the request the two
        // rows answer early or late.
        f.model->panelDidOpen();
        f.finder->discoveries[0].finish({ downloads, music });
        QTRY_COMPARE(f.model->onboarding().isDiscovering(), false);
        f.model->panelDidClose();
        f.model->panelDidOpen();
        QCOMPARE(f.finder->discoveries.size(), 2);
        if (!answersLate) {
            f.finder->discoveries[1].finish({ downloads, music });
            QTRY_COMPARE(f.model->onboarding().suggestions(), (QList<Candidate> { downloads, music }));
        }

        // Only Downloads is chosen, so Music has to remain as a suggestion in both rows.
        f.model->onboarding().setOnboardingSelection({ downloads.url.toLocalFile() });
        QFuture<void> done = f.model->finishOnboarding();
        // This late answer still lists Downloads, because it was asked for before the folder was
        // kept. Kept folders therefore have to be filtered out when a result arrives, not only
        // when it is requested.
        if (answersLate)
            f.finder->discoveries[1].finish({ downloads, music });
        QTRY_COMPARE(f.model->onboarding().suggestions(), QList<Candidate> { music });

        // Keeping a folder starts a third search, and that one leaves out Downloads from the
        // start.
        QCOMPARE(f.finder->discoveries.size(), 3);
        QCOMPARE(f.finder->discoveries[2].limit, OnboardingController::suggestionLimit);
        QVERIFY(f.finder->discoveries[2].excluding.contains(downloads.url.toLocalFile()));
        const Candidate photos = ModelFixture::candidate(f.makeFolder(QStringLiteral("Photos")), 70);
        f.finder->discoveries[2].finish({ music, photos });
        QTRY_COMPARE(f.model->onboarding().suggestions(), (QList<Candidate> { music, photos }));
        QVERIFY(f.passRulesPause());
        // Waits for the future so that the work of finishing onboarding is over before the fixture
        // is taken down.
        QTRY_VERIFY(done.isFinished());
    }

    // A folder kept another way (dropped onto the panel) leaves the suggestions at once.
    void aSuggestedFolderKeptOtherwiseIsNoLongerSuggested()
    {
        ModelFixture f;
        f.onboard();
        const Candidate downloads = ModelFixture::candidate(f.makeFolder(QStringLiteral("Downloads")), 90);
        const Candidate music = ModelFixture::candidate(f.makeFolder(QStringLiteral("Music")), 80);
        // Puts the suggestions in place without a search, so no pending answer can change them
        // later.
        ModelStaging::setSuggestions(*f.model, { downloads, music });
        f.model->addFolders({ music.url }, std::nullopt);
        // Compared without waiting: the folder has to leave the suggestions before addFolders
        // returns.
        QCOMPARE(f.model->onboarding().suggestions(), QList<Candidate> { downloads });
    }

    // A result arriving after the model is gone is dropped.
    void resultsAfterTheModelIsGoneDoNothing()
    {
        ModelFixture f;
        f.model->onboardingController().discoverFolders();
        // A copy of the request, so the test can still answer it once the model that asked is
        // gone.
        auto request = f.finder->discoveries[0];
        f.model.reset();
        request.finish(f.candidates(2));
        // Gives a queued delivery the chance to run. There is nothing to compare: the test passes
        // if the late answer touches nothing that was destroyed.
        QTest::qWait(10);
    }

    void openingRefreshesReachabilityThenInsights()
    {
        ModelFixture f;
        f.onboard();
        const FolderItem gone = f.keep(QStringLiteral("Gone"));
        // The folder is deleted behind the store's back, so the store learns that it is missing
        // only from a check of the disk.
        QVERIFY(QDir(gone.path).removeRecursively());

        f.model->panelDidOpen();
        QTRY_VERIFY(f.store->missingFolderIDs().contains(gone.id));
        // The missing folder is not scanned; the other one is.
        QTRY_COMPARE(f.scans->taken(), QStringList { f.store->folders().first().path });
    }

    // A model server that starts after the program (as with launch at login) is noticed when
    // the panel opens, in the background, and asked at most once every few seconds.
    void aModelServerStartedLaterIsNoticedWhenThePanelOpens()
    {
        // No model is made yet, because the language services are about to be replaced and a model
        // keeps using the ones it was made with.
        ModelFixture f({ .makesModel = false });
        const QUrl address = FakeModelServer::unusedUrl();
        LanguageModel::Settings settings;
        settings.baseUrl = address;
        // The intelligence service was built on the old language model, so it is dropped before
        // that model is replaced.
        f.intelligence.reset();
        f.languageModel = std::make_unique<LanguageModel>(settings);
        f.intelligence = std::make_unique<FolderIntelligence>(f.languageModel.get());
        f.makeModel();
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);

        // Nothing asks on its own while the panel stays closed, however long: a check under
        // way would show as a refresh in flight.
        QVERIFY(f.modelServer.listen(quint16(address.port())));
        f.scheduler->advance(3600.0);
        QVERIFY(!f.languageModel->isRefreshing());
        QCOMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);

        // The opening only starts the check: it returns with the question still in flight.
        f.model->panelDidOpen();
        QCOMPARE(f.model->isPanelVisible(), true);
        // Checked directly after the call: had the opening waited for the server, the refresh
        // would already be over and the status would be Ready.
        QVERIFY(f.languageModel->isRefreshing());
        QCOMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::Ready);
        // One request in all shows that the closed panel asked nothing during the hour that passed
        // on the fake clock.
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/tags")).size(), 1);

        // Opening again at once asks nothing; after the interval it asks again.
        f.model->panelDidClose();
        f.model->panelDidOpen();
        // No time has passed on the fake clock since the last question, so this opening is still
        // within the interval and sends nothing.
        QVERIFY(!f.languageModel->isRefreshing());
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/tags")).size(), 1);
        // The server is asked again 3 s after it last was.
        f.scheduler->advance(std::chrono::seconds(3));
        f.model->panelDidClose();
        f.model->panelDidOpen();
        QTRY_COMPARE(f.modelServer.requests(QStringLiteral("/api/tags")).size(), 2);
        f.model->panelDidClose();
    }

    void noInsightsWhileFolderContentsAreOff()
    {
        ModelFixture f;
        // The folder kept here exists on disk and would be scanned if contents were shown, which
        // is what gives the empty scan log its meaning.
        f.onboard();
        f.settings->setShowsFolderContents(false);
        const FolderItem gone = f.keep(QStringLiteral("Gone"));
        QVERIFY(QDir(gone.path).removeRecursively());

        f.model->panelDidOpen();
        // Reachability is checked even with contents switched off. Waiting for its result also
        // makes sure that the checks below come after it.
        QTRY_VERIFY(f.store->missingFolderIDs().contains(gone.id));
        // What follows the opening's disk check has run: a refresh it started would still be
        // under way, or would have scanned the folder that is there.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.insights->isRefreshing(), false);
        QVERIFY(f.scans->taken().isEmpty());
    }

    void aMountEventRechecksReachability()
    {
        ModelFixture f;
        f.onboard();
        const FolderItem gone = f.keep(QStringLiteral("Gone"));
        QVERIFY(QDir(gone.path).removeRecursively());
        // Deleting the folder goes unnoticed by itself. This shows that the later change comes
        // from the mount event.
        QVERIFY(f.store->missingFolderIDs().isEmpty());

        // The panel stays closed; a volume is mounted.
        f.writeMountTable("1 0 0:1 / / rw - ext4 /dev/root rw\n2 1 8:17 / /media/ann/Disk rw - vfat /dev/sdb1 rw\n");
        // Makes the watcher look at the table now, so the test does not depend on when it would
        // notice the changed file by itself.
        f.mounts->check();
        // The missing folder does not lie on the new volume, so a mount event rechecks kept
        // folders elsewhere too.
        QTRY_VERIFY(f.store->missingFolderIDs().contains(gone.id));
        // Reachability only: no insights, no search. A refresh started after the check
        // would still be under way, or would have scanned the folder that is there.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.insights->isRefreshing(), false);
        QVERIFY(f.scans->taken().isEmpty());
        QCOMPARE(f.model->isPanelVisible(), false);
    }

    // ---- Closing ----

    void closingResetsTheTransientState()
    {
        ModelFixture f;
        f.onboard();
        const QUuid id = f.store->folders().first().id;
        f.model->panelDidOpen();
        // Each field is given a value other than its resting one, or the checks after closing
        // would pass without any reset.
        f.model->setRenamingFolderID(id);
        f.model->setEditingThemeID(QUuid::createUuid());
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { id, QStringLiteral("Clearer") });
        f.model->spreading().setIsDraggingFromSpread(true);
        f.model->setHoveredFolderID(id);
        ModelStaging::setDragRecords(
            *f.model, id, QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp")));
        ModelStaging::setColumnDropTarget(*f.model, 2);
        f.model->setSelection(id);
        ModelStaging::setFreshFolderIDs(*f.model, { id });
        f.model->setSwallowingFolderID(id);
        ModelStaging::setIsReceivingFolders(*f.model, true);
        // Raises the focus request count to 1. It is a counter and not a state, so closing must
        // not set it back.
        f.model->searchController().requestFocus();

        f.model->panelDidClose();

        QCOMPARE(f.model->isPanelVisible(), false);
        QCOMPARE(f.model->renamingFolderID(), std::nullopt);
        QCOMPARE(f.model->editingThemeID(), std::nullopt);
        QCOMPARE(f.model->aliasSuggestion(), std::nullopt);
        QCOMPARE(f.model->spreading().isDraggingFromSpread(), false);
        QCOMPARE(f.model->hoveredFolderID(), std::nullopt);
        QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
        QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt);
        QCOMPARE(f.model->drag().draggingDiskURL(), std::nullopt);
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
        QCOMPARE(f.model->selection(), std::nullopt);
        // Left as they were.
        QCOMPARE(f.model->sorting().freshFolderIDs(), QSet<QUuid> { id });
        QCOMPARE(f.model->swallowingFolderID(), std::optional<QUuid>(id));
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        QCOMPARE(f.model->search().searchFocusRequest(), 1);
    }

    void closingEmptiesTheQueryOnce_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("changes");
        // An empty query is already what closing would set, so nothing is announced; "abc" is
        // cleared with a single announcement.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("abc") << QStringLiteral("abc") << 1;
    }
    void closingEmptiesTheQueryOnce()
    {
        QFETCH(QString, query);
        QFETCH(int, changes);
        ModelFixture f;
        f.onboard();
        f.model->panelDidOpen();
        f.model->setQuery(query);
        // Attached after the query is set, so only the change made by closing is counted.
        QSignalSpy spy(&f.model->search(), &SearchState::queryChanged);
        f.model->panelDidClose();
        QCOMPARE(spy.count(), changes);
        QCOMPARE(f.model->search().query(), QString());
        QVERIFY(f.model->search().searchResults().isEmpty());
    }

    // ---- The hold ----

    void theHoldIsReportedOnRealChanges()
    {
        ModelFixture f;
        f.model->setIsPinnedOpen(true);
        // Pinning again changes nothing and is not reported.
        f.model->setIsPinnedOpen(true);
        QCOMPARE(f.holdChanges, QList<bool> { true });
        ModelStaging::setIsSorting(*f.model, true);
        // The reported value is whether the panel is pinned or sorting. It is reported whenever
        // either part changes, even if the result stays true, as it does here and on unpinning.
        // Only when the sort ends as well does false follow.
        QCOMPARE(f.holdChanges, (QList<bool> { true, true }));
        f.model->setIsPinnedOpen(false);
        QCOMPARE(f.holdChanges, (QList<bool> { true, true, true }));
        ModelStaging::setIsSorting(*f.model, false);
        QCOMPARE(f.holdChanges, (QList<bool> { true, true, true, false }));
    }

    void closingUnpins_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("sorting");
        QTest::addColumn<QList<bool>>("reported");
        // The value expected is the hold that remains after unpinning: false alone, true while a
        // sort goes on. The last two rows expect no report, because there is no pin to remove.
        QTest::newRow("pinned") << true << false << QList<bool> { false };
        QTest::newRow("pinned while sorting") << true << true << QList<bool> { true };
        QTest::newRow("not pinned") << false << false << QList<bool> {};
        QTest::newRow("sorting only") << false << true << QList<bool> {};
    }
    void closingUnpins()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, sorting);
        QFETCH(QList<bool>, reported);
        ModelFixture f;
        f.model->panelDidOpen();
        f.model->setIsPinnedOpen(pinned);
        ModelStaging::setIsSorting(*f.model, sorting);
        // Drops what the setup above reported, leaving only the reports made by closing.
        f.holdChanges.clear();
        f.model->panelDidClose();
        QCOMPARE(f.holdChanges, reported);
        QCOMPARE(f.model->isPinnedOpen(), false);
    }

    // ---- The menu-bar hint and recall ----

    void theHintIsShownOncePerInstallation()
    {
        ModelFixture f;
        // Closing before onboarding shows nothing.
        f.model->panelDidOpen();
        f.model->panelDidClose();
        QCOMPARE(f.menuBarHintCalls, 0);
        // A close before onboarding does not count as the first hiding, so the hint is still due
        // after the real one.
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), false);

        f.onboard();
        f.model->panelDidOpen();
        f.model->panelDidClose();
        QCOMPARE(f.menuBarHintCalls, 1);
        QCOMPARE(f.settings->menuBarHintShown(), true);
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), true);

        f.model->panelDidOpen();
        f.model->panelDidClose();
        // The second close finds the hint already recorded in the settings and does not show it
        // again.
        QCOMPARE(f.menuBarHintCalls, 1);

        // After a relaunch the settings still say it was shown.
        f.openSettings();
        // The new model begins with no memory of an earlier hiding, so the count staying at 1
        // rests on the stored setting alone. The close that follows still marks the panel as
        // hidden since onboarding.
        f.makeModel();
        f.model->panelDidOpen();
        f.model->panelDidClose();
        QCOMPARE(f.menuBarHintCalls, 1);
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), true);
    }

    void noHintOnceRecallIsDone()
    {
        ModelFixture f;
        f.onboard();
        // Somebody who has already brought the panel back needs no hint about how to do it.
        f.settings->setTourDone({ QStringLiteral("recall") });
        f.model->panelDidOpen();
        f.model->panelDidClose();
        QCOMPARE(f.menuBarHintCalls, 0);
        // The hint is skipped, not used up: the setting stays false. The hiding itself is recorded
        // all the same.
        QCOMPARE(f.settings->menuBarHintShown(), false);
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), true);
    }

    void reopeningAfterAQualifyingCloseRecordsRecall()
    {
        ModelFixture f;
        f.onboard();
        f.model->panelDidOpen();
        // The first opening is no recall, because the panel has not yet been hidden since
        // onboarding. Only a close followed by another opening completes the step.
        QVERIFY(!f.settings->tourDone().contains(QStringLiteral("recall")));
        f.model->panelDidClose();
        f.model->panelDidOpen();
        QCOMPARE(f.settings->tourDone(), QSet<QString> { QStringLiteral("recall") });

        // After a relaunch: the first close qualifies again; recall is already done.
        f.makeModel();
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), false);
        // Clears the feedback of the first recall, so the empty list at the end shows that
        // repeating a finished step gives none.
        f.feedback->haptics.clear();
        f.model->panelDidOpen();
        f.model->panelDidClose();
        QCOMPARE(f.model->onboarding().hasHiddenSinceOnboarding(), true);
        f.model->panelDidOpen();
        QVERIFY(f.feedback->haptics.isEmpty());
    }

    // ---- The tour ----

    void tourStepNames()
    {
        // Every step has to survive the way to text and back, because the settings store finished
        // steps by these names.
        for (const TourStep step : OnboardingController::allTourSteps())
            QCOMPARE(OnboardingController::tourStepFromString(OnboardingController::toString(step)),
                std::optional<TourStep>(step));
        QCOMPARE(OnboardingController::toString(TourStep::recall), QStringLiteral("recall"));
        // The lookup is exact: a capital letter or an empty text gives no step instead of a near
        // match.
        QCOMPARE(OnboardingController::tourStepFromString(QStringLiteral("Open")), std::nullopt);
        QCOMPARE(OnboardingController::tourStepFromString(QString()), std::nullopt);
    }

    void tourIsActiveOnlyAfterOnboardingWithFolders()
    {
        ModelFixture f;
        QCOMPARE(f.model->isTourActive(), false);
        // A step completed while the tour is inactive is ignored altogether, with neither a record
        // nor a haptic.
        f.model->onboardingController().completeTourStep(TourStep::open);
        QVERIFY(f.settings->tourDone().isEmpty());
        QVERIFY(f.feedback->haptics.isEmpty());

        QSignalSpy active(f.model.get(), &AppModel::isTourActiveChanged);
        f.onboard();
        QCOMPARE(f.model->isTourActive(), true);
        // Onboarding here makes two changes, a kept folder and the completion flag. The tour needs
        // both, so only the second makes it active and there is one announcement.
        QCOMPARE(active.count(), 1);
        f.model->onboardingController().dismissTour();
        QCOMPARE(f.model->isTourActive(), false);
        QCOMPARE(active.count(), 2);
        QCOMPARE(f.settings->tourDismissed(), true);
    }

    void aStepIsRecordedOnce()
    {
        ModelFixture f;
        f.onboard();
        std::optional<Spring> spring;
        // Reads the spring while the change of the setting is being announced, since it is gone
        // again afterwards.
        connect(
            f.settings.get(), &AppSettings::tourDoneChanged, this, [&spring] { spring = AnimationContext::current(); });
        f.model->onboardingController().completeTourStep(TourStep::peek);
        f.model->onboardingController().completeTourStep(TourStep::peek);
        QCOMPARE(f.settings->tourDone(), QSet<QString> { QStringLiteral("peek") });
        // One haptic for two calls: the second finds the step already recorded and stops before
        // giving feedback.
        QCOMPARE(f.feedback->haptics, QList<Feedback::HapticPattern> { Feedback::HapticPattern::generic });
        QCOMPARE(spring, std::optional<Spring>(Spring { 0.5, 0.85 }));
        // Three steps are still open, so no dismissal may have been scheduled.
        QCOMPARE(f.scheduler->pendingCount(), 0);
    }

    void theTourGoesTwoAndAHalfSecondsAfterTheLastStep()
    {
        ModelFixture f;
        f.onboard();
        // Three of the four steps, not in the order of the tour, show that the end depends on all
        // being done and not on which comes last.
        for (const TourStep step : { TourStep::recall, TourStep::open, TourStep::drop })
            f.model->onboardingController().completeTourStep(step);
        QCOMPARE(f.scheduler->pendingCount(), 0);
        f.model->onboardingController().completeTourStep(TourStep::peek);
        QCOMPARE(f.scheduler->pendingCount(), 1);

        std::optional<Spring> spring;
        connect(f.settings.get(), &AppSettings::tourDismissedChanged, this,
            [&spring] { spring = AnimationContext::current(); });
        // The two advances lie on either side of 2.5 seconds: at 2.49 the tour is still there, at
        // 2.51 it is gone.
        f.scheduler->advance(2.49);
        QCOMPARE(f.model->isTourActive(), true);
        QCOMPARE(f.settings->tourDismissed(), false);
        f.scheduler->advance(0.02);
        QCOMPARE(f.settings->tourDismissed(), true);
        QCOMPARE(f.model->isTourActive(), false);
        QCOMPARE(spring, std::optional<Spring>(Spring { 0.5, 1.0 }));
    }

    // The real timer once, at its real length.
    void theDismissalWaitsOnTheRealClock()
    {
        ModelFixture f;
        f.onboard();
        // Takes the fixture's environment and changes only the clock, so everything else about
        // this second model stays faked.
        ModelEnvironment environment = f.model->environment();
        environment.scheduler = std::make_shared<TimerScheduler>();
        const auto owned = f.newModel(environment);
        AppModel& model = *owned;
        // Three steps are written straight into the settings, so the single call below completes
        // the tour and starts the wait.
        f.settings->setTourDone({ QStringLiteral("open"), QStringLiteral("peek"), QStringLiteral("drop") });
        QElapsedTimer clock;
        clock.start();
        model.onboardingController().completeTourStep(TourStep::recall);
        // Ten seconds is only the longest the test will wait; it goes on as soon as the setting
        // changes. The fixture's own model cannot be the cause, because its fake clock is never
        // advanced.
        QTRY_VERIFY_WITH_TIMEOUT(f.settings->tourDismissed(), 10000);
        // The limit is a little under 2.5 seconds, which leaves room for a timer that fires
        // slightly early.
        QVERIFY(clock.elapsed() >= 2400);
    }

    // ---- Updates ----

    void checkingForUpdatesWithoutAControllerOnlyHides()
    {
        ModelFixture f;
        // Makes sure of the case under test: with no controller there is nothing to ask, yet the
        // panel must still be hidden once.
        QVERIFY(!f.updater->controller());
        f.model->checkForUpdates();
        QCOMPARE(f.hidePanelCalls, 1);
    }
};

// QTEST_MAIN provides the application object whose event processing the queued results, timers and
// waits above rely on.
QTEST_MAIN(TestAppModel)
#include "tst_AppModel.moc"
