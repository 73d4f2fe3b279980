/*
 * Checks what AppModel does to the folder library when a person adds, themes, names, covers or
 * dismisses folders, and when onboarding runs. Every test builds its own ModelFixture, calls the
 * model, and then reads the store and the calls that the fakes recorded. Requests to a chooser or
 * to the folder finder stay open until the test answers them through done() or finish(), while
 * replies of the fake model server are queued before they are asked for. Delays measured by the
 * model are passed with scheduler->advance(), and work that finishes on the event loop is awaited
 * with qWaitFor() or QTRY macros. Spies and version numbers must be taken before the call they
 * measure.
 */
#include "support/ModelFixture.h"

#include "insights/InsightDate.h"
#include "model/AnimationContext.h"
#include "support/ModelStaging.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using Candidate = FolderDiscovery::Candidate;
using Haptic = Feedback::HapticPattern;

namespace {

// Turns paths into file URLs, the form in which dropped folders reach the model. Order and
// duplicates are kept, and an empty list gives an empty list.
QList<QUrl> urls(const QStringList& paths)
{
    QList<QUrl> list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// Writes a real, decodable PNG and hands the path back, so that the call can stand directly inside
// a chooser's answer. The fill matters because a new QImage starts with uninitialised pixels.
QString savePicture(const QString& path)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Those pairs must keep matching names, or
// QFETCH finds no columns.
class TestAppModelLibrary : public QObject {
    Q_OBJECT

private slots:
    // ---- The spoken summary of a folder ----

    void contentsSummary_data()
    {
        // The count is passed separately from the kinds, and its column type must match the QFETCH
        // type exactly. The rows therefore wrap it in qint64().
        QTest::addColumn<qint64>("items");
        QTest::addColumn<QList<int>>("kindCounts"); // folders, images, documents, other
        QTest::addColumn<int>("arrivals");
        QTest::addColumn<QString>("summary");
        // Items of the kind Other count towards the total but are not named, so five of them read
        // just "5 items".
        QTest::newRow("only other files") << qint64(5) << QList<int> { 0, 0, 0, 5 } << 0 << "5 items";
        QTest::newRow("one item") << qint64(1) << QList<int> { 0, 0, 0, 1 } << 0 << "1 item";
        // The 12 items are 2 folders, 6 images, 3 documents and 1 other. The summary names the two
        // largest kinds, images and documents, and leaves the 2 folders out.
        QTest::newRow("two kinds and new")
            << qint64(12) << QList<int> { 2, 6, 3, 1 } << 3 << "12 items, images and documents, 3 new";
        QTest::newRow("one kind") << qint64(4) << QList<int> { 0, 4, 0, 0 } << 0 << "4 items, images";
        QTest::newRow("empty") << qint64(0) << QList<int> { 0, 0, 0, 0 } << 0 << "0 items";
    }
    // Feeds a prepared insight through a real FolderInsights object and checks that the summary
    // depends on both the setting and an insight having arrived.
    void contentsSummary()
    {
        QFETCH(qint64, items);
        QFETCH(QList<int>, kindCounts);
        QFETCH(int, arrivals);
        QFETCH(QString, summary);
        ModelFixture f;
        FolderInsight record;
        record.itemCount = items;
        const ContentKind kinds[]
            = { ContentKind::Folders, ContentKind::Images, ContentKind::Documents, ContentKind::Other };
        // A kind with a count of zero is left out of the record altogether instead of being stored
        // as 0. The index ties kindCounts to kinds[], so both must keep the same order.
        for (int i = 0; i < 4; ++i) {
            if (kindCounts[i] > 0)
                record.kinds.insert(kinds[i], kindCounts[i]);
        }
        // Arrivals after the folder was added count as new.
        for (int i = 0; i < arrivals; ++i)
            record.arrivals.append(InsightDate::now() + 3600 - i);
        // The model goes first, then the insights are replaced, then makeModel() builds a new
        // model. In this order no model is left holding on to insights that have been destroyed.
        f.model.reset();
        // The reader passed here returns the same record for whatever path it is given, so the
        // contents of the folder on disk play no part.
        f.insights
            = std::make_unique<FolderInsights>(std::nullopt, std::nullopt, f.dir.filePath(QStringLiteral("Covers")),
                nullptr, [record](const QString&) { return std::optional<FolderInsight>(record); });
        f.makeModel();
        f.settings->setShowsFolderContents(true);
        const FolderItem folder = f.keep(QStringLiteral("Mixed"));
        // The setting is on, but no insight has been read yet, so there is no summary at all
        // rather than "0 items".
        QCOMPARE(f.model->contentsSummary(folder), std::nullopt);

        // The insight arrives after refresh() has returned, hence the wait before the summary is
        // compared.
        f.insights->refresh(f.store->folders(), {}, true);
        QVERIFY(QTest::qWaitFor([&] { return f.insights->insight(folder).has_value(); }, 5000));
        QCOMPARE(f.model->contentsSummary(folder), std::optional<QString>(summary));

        // The insight is still held at this point, so it is the setting alone that takes the
        // summary away.
        f.settings->setShowsFolderContents(false);
        QCOMPARE(f.model->contentsSummary(folder), std::nullopt);
    }

    // ---- Covers ----

    void choosingACover()
    {
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Holidays"));
        f.model->setAlias(folder.id, QStringLiteral("Summer"));
        // Kept to show at the end that a new cover does not count as a change of arrangement.
        const qint64 version = f.store->arrangementVersion();

        // Opening the chooser hides the panel once. The request then waits in the fake until the
        // test calls its done().
        f.model->chooseCover(folder.id);
        QCOMPARE(f.hidePanelCalls, 1);
        QCOMPARE(f.choosers->pictureRequests.size(), 1);
        const FakeChoosers::PictureRequest request = f.choosers->pictureRequests.first();
        QCOMPARE(request.directory, folder.path);
        QCOMPARE(request.prompt, QStringLiteral("Use as Cover"));
        // The message uses the alias "Summer", not the folder name "Holidays". U+2068 and U+2069
        // isolate the name's text direction, so a right-to-left name cannot reorder the quotes
        // around it.
        QCOMPARE(request.message, QStringLiteral("Choose a picture for the folder \u201C\u2068Summer\u2069\u201D."));
        QCOMPARE(f.showPanelCalls, 0);

        // The panel returns as soon as the chooser answers, while the picture is taken over later.
        // That is why the first check needs no wait and the second does.
        request.done(savePicture(folder.path + QStringLiteral("/beach.png")));
        QCOMPARE(f.showPanelCalls, 1);
        QVERIFY(QTest::qWaitFor([&] { return f.store->folder(folder.id)->cover == CoverChoice::Custom; }, 5000));
        QVERIFY(QFile::exists(f.insights->customCoverPath(folder.id)));
        QCOMPARE(f.store->arrangementVersion(), version);
        QCOMPARE(f.feedback->beeps, 0);
    }

    // Both rows must leave the cover unset; they differ in whether the person hears a beep.
    void aCancelledOrUnusablePictureChangesNothing_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancelled") << true;
        QTest::newRow("not a picture") << false;
    }
    void aCancelledOrUnusablePictureChangesNothing()
    {
        QFETCH(bool, cancelled);
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Holidays"));
        f.model->chooseCover(folder.id);
        const QString notAPicture = folder.path + QStringLiteral("/notes.png");
        QFile file(notAPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is plain text, so the file has to be turned down
        // for what it holds, not for its extension.
        file.write("not a picture");
        file.close();
        // An answer of nullopt means that the person cancelled.
        f.choosers->pictureRequests.first().done(cancelled ? std::nullopt : std::optional<QString>(notAPicture));
        QCOMPARE(f.showPanelCalls, 1);
        // An unusable picture is reported by a beep that comes later. Cancelling gives no signal
        // to wait for, so that row goes straight to the short pause.
        if (!cancelled)
            QVERIFY(QTest::qWaitFor([&] { return f.feedback->beeps == 1; }, 5000));
        // Leaves time for a late cover change or a second beep to show up before the final checks.
        QTest::qWait(20);
        QCOMPARE(f.store->folder(folder.id)->cover, std::nullopt);
        QCOMPARE(f.feedback->beeps, cancelled ? 0 : 1);
    }

    // With an ID that matches no folder the panel must stay up, because no chooser opens whose
    // answer would bring it back.
    void aCoverForAnUnknownFolderOpensNothing()
    {
        ModelFixture f;
        f.model->chooseCover(QUuid::createUuid());
        QCOMPARE(f.hidePanelCalls, 0);
        QVERIFY(f.choosers->pictureRequests.isEmpty());
    }

    // The chooser answers after the model is gone: nothing happens.
    void aChooserAnsweringLateDoesNothing()
    {
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Holidays"));
        f.model->chooseCover(folder.id);
        f.model->chooseFoldersToAdd(std::nullopt);
        // The fake choosers still hold both callbacks after the model is destroyed, so the two
        // calls below run code that must cope without it.
        f.model.reset();
        f.choosers->pictureRequests.first().done(savePicture(folder.path + QStringLiteral("/beach.png")));
        f.choosers->folderRequests.first().done({ f.makeFolder(QStringLiteral("Late")) });
        QCOMPARE(f.showPanelCalls, 0);
        QCOMPARE(f.store->folders().size(), 1);
    }

    // Moves a folder from a custom cover to Hidden and then to no choice, checking the stored
    // choice and the picture file on the way.
    void noCoverDeletesTheCustomPicture()
    {
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Holidays"));
        f.model->chooseCover(folder.id);
        f.choosers->pictureRequests.first().done(savePicture(folder.path + QStringLiteral("/beach.png")));
        QVERIFY(QTest::qWaitFor([&] { return f.store->folder(folder.id)->cover == CoverChoice::Custom; }, 5000));
        // The path is noted while the picture exists, so that the same file can be looked for
        // after the change.
        const QString custom = f.insights->customCoverPath(folder.id);
        QVERIFY(QFile::exists(custom));
        const qint64 version = f.store->arrangementVersion();

        // The picture file is gone by the time the call returns; the check below does not wait.
        f.model->setCoverChoice(CoverChoice::Hidden, folder.id);
        QCOMPARE(f.store->folder(folder.id)->cover, std::optional<CoverChoice>(CoverChoice::Hidden));
        QVERIFY(!QFile::exists(custom));
        f.model->setCoverChoice(std::nullopt, folder.id);
        QCOMPARE(f.store->folder(folder.id)->cover, std::nullopt);
        // A cover change has to be saved, yet it leaves the arrangement version alone.
        QCOMPARE(f.store->arrangementVersion(), version);
        QVERIFY(f.store->hasPendingSave());

        // An unknown folder changes nothing.
        f.model->setCoverChoice(CoverChoice::Hidden, QUuid::createUuid());
        QCOMPARE(f.store->folders().size(), 1);
    }

    // ---- Themes ----

    void creatingATheme()
    {
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Loose"));
        // The handler reads the animation context while the signal is being emitted, which
        // captures the spring in force at the moment of the change.
        QList<std::optional<Spring>> springs;
        connect(f.model.get(), &AppModel::editingThemeIDChanged, this,
            [&springs] { springs.append(AnimationContext::current()); });

        // No column is given, but a folder is: the new theme takes the folder in and opens for
        // editing.
        f.model->createTheme(std::nullopt, folder.id);
        QCOMPARE(f.store->themes().size(), 1);
        const Theme theme = f.store->themes().first();
        QCOMPARE(theme.name, QStringLiteral("New Theme"));
        QCOMPARE(theme.isPlaceholder, true);
        QCOMPARE(f.store->folder(folder.id)->themeID, std::optional<QUuid>(theme.id));
        // Putting the folder into a theme by hand locks it there.
        QCOMPARE(f.store->folder(folder.id)->isThemeLockedByUser, true);
        QCOMPARE(f.model->editingThemeID(), std::optional<QUuid>(theme.id));
        QCOMPARE(f.feedback->haptics, QList<Haptic> { Haptic::generic });
        // One entry means that the edited theme changed once, and that it did so with this spring.
        QCOMPARE(springs, (QList<std::optional<Spring>> { Spring { 0.55, 0.78 } }));

        f.store->setColumnCount(3);
        // Columns count from 0, so 2 is the last of three. "New Theme" is already taken, so the
        // second theme becomes "New Theme 2".
        f.model->createTheme(2, std::nullopt);
        QCOMPARE(f.store->themes().size(), 2);
        QCOMPARE(f.store->themes().last().name, QStringLiteral("New Theme 2"));
        QCOMPARE(f.store->themes().last().column, std::optional<qint64>(2));
    }

    void aNarrowerPanelPlacesThemesInItsColumns()
    {
        ModelFixture f;
        f.store->setColumnCount(3);
        // Themes from a library written before columns existed.
        QList<Theme> themes;
        // The four themes differ in name and position and have no column, which leaves their order
        // as the basis for placing them.
        for (int i = 0; i < 4; ++i)
            themes.append(Theme { QUuid::createUuid(), QStringLiteral("Theme %1").arg(i), QStringLiteral("folder"),
                ThemeTint::Blue, i, false, std::nullopt });
        f.store->setThemes(themes);

        f.model->setColumnCount(2);
        QCOMPARE(f.store->columnCount(), 2);
        // Dealt across the two columns, left to right in turn.
        QList<qint64> columns;
        // A theme still without a column shows up as -1, which matches none of the expected
        // values. Themes 0 to 3 land in columns 0, 1, 0, 1.
        for (const Theme& theme : f.store->sortedThemes())
            columns.append(theme.column.value_or(-1));
        QCOMPARE(columns, (QList<qint64> { 0, 1, 0, 1 }));
        QVERIFY(f.store->hasPendingSave());
    }

    void foldersDroppedOnTheNewThemeZone()
    {
        ModelFixture f;
        f.store->setColumnCount(3);
        // An empty drop must not leave an empty theme behind.
        f.model->dropFoldersOnNewTheme({}, 1);
        QVERIFY(f.store->themes().isEmpty());

        const FolderItem kept = f.keep(QStringLiteral("Kept"));
        const QString fresh = f.makeFolder(QStringLiteral("Fresh"));
        // One folder is already in the library and the other is new. Both end up in the theme,
        // which opens for editing.
        f.model->dropFoldersOnNewTheme(urls({ kept.path, fresh }), 1);
        QCOMPARE(f.store->themes().size(), 1);
        const Theme theme = f.store->themes().first();
        QCOMPARE(theme.column, std::optional<qint64>(1));
        QCOMPARE(f.store->folders(theme.id).size(), 2);
        QCOMPARE(f.model->editingThemeID(), std::optional<QUuid>(theme.id));
        // The drop itself has decided where the folders belong, so no sort is started.
        QCOMPARE(f.model->sorting().isSorting(), false);
    }

    void choosingFoldersToAdd()
    {
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        // The theme is named when the chooser opens, and it is remembered until the folders are
        // added.
        f.model->chooseFoldersToAdd(work.id);
        QCOMPARE(f.hidePanelCalls, 1);
        QCOMPARE(f.choosers->folderRequests.size(), 1);
        QCOMPARE(f.choosers->folderRequests.first().prompt, QStringLiteral("Add"));
        QCOMPARE(f.choosers->folderRequests.first().message, QStringLiteral("Choose the folders you want at hand."));

        const QString a = f.makeFolder(QStringLiteral("A"));
        const QString b = f.makeFolder(QStringLiteral("B"));
        f.choosers->folderRequests.first().done({ a, b });
        // The panel comes back first, the folders a quarter of a second later.
        QCOMPARE(f.showPanelCalls, 1);
        QVERIFY(f.store->folders().isEmpty());
        // 0.24 s is just short of the delay and the next 0.01 s completes the 0.25 s. The
        // scheduler's clock is moved by hand, so no real time passes.
        f.scheduler->advance(0.24);
        QVERIFY(f.store->folders().isEmpty());
        f.scheduler->advance(0.01);
        QCOMPARE(f.store->folders(work.id).size(), 2);
        QCOMPARE(f.model->sorting().isSorting(), false);
    }

    void cancellingTheFolderChooserOnlyShowsThePanel()
    {
        ModelFixture f;
        f.model->chooseFoldersToAdd(std::nullopt);
        // For folders, cancelling arrives as an empty list, unlike the nullopt of the picture
        // chooser.
        f.choosers->folderRequests.first().done({});
        QCOMPARE(f.showPanelCalls, 1);
        // Nothing is queued at all, so the library cannot change later either.
        QCOMPARE(f.scheduler->pendingCount(), 0);
        QVERIFY(f.store->folders().isEmpty());
    }

    // The last column tells whether the rename counts as a change, which decides the version, the
    // save and the lock together.
    void renamingATheme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changes");
        QTest::newRow("new name, trimmed") << " \tPlans\n"
                                           << "Plans" << true;
        QTest::newRow("blank") << " \n\t "
                               << "Work" << false;
        QTest::newRow("empty") << ""
                               << "Work" << false;
        // Trimming comes before the comparison: "Work " becomes "Work", which equals the present
        // name, so nothing changes.
        QTest::newRow("its own name") << "Work "
                                      << "Work" << false;
        // The comparison is case-sensitive, so going from "Work" to "work" is a real rename.
        QTest::newRow("another case") << "work"
                                      << "work" << true;
    }
    void renamingATheme()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(bool, changes);
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        // Settles whatever adding the theme left to be saved. The version and the spy are taken
        // afterwards, so they measure the rename alone.
        f.store->save();
        const qint64 version = f.store->arrangementVersion();
        QSignalSpy saves(f.store.get(), &FolderStore::saveScheduled);

        f.model->renameTheme(work.id, name);
        QCOMPARE(f.store->theme(work.id)->name, expected);
        QCOMPARE(f.store->arrangementVersion(), version + (changes ? 1 : 0));
        QCOMPARE(saves.isEmpty(), !changes);
        // A rename that takes effect also locks the theme; a blank or identical name leaves it
        // unlocked.
        QCOMPARE(f.store->theme(work.id)->isLocked, changes);
    }

    // ---- Clearer names ----

    void aClearerNameThatCannotBeFoundBeeps()
    {
        // This fixture is built without a model server, so the request ends with a beep and no
        // suggestion.
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("proj_x_final2"));
        QFuture<void> done = f.model->suggestAlias(folder.id);
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
        QCOMPARE(f.feedback->beeps, 1);
        QCOMPARE(f.model->aliasSuggestion(), std::nullopt);

        // An unknown folder gives a future that is already finished. The beep count stays at 1,
        // the one from the request above.
        QFuture<void> unknown = f.model->suggestAlias(QUuid::createUuid());
        QVERIFY(unknown.isFinished());
        QCOMPARE(f.feedback->beeps, 1);
    }

    void aClearerNameIsOfferedAndAccepted()
    {
        ModelFixture f({ .modelServer = true });
        // The server must be known to be ready first, since the suggestion depends on it.
        QVERIFY(f.waitUntilModelIsReady());
        const FolderItem folder = f.keep(QStringLiteral("proj_x_final2"));
        // Queued before the request so that the reply is there when the model asks.
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "name", "Project X" } }));

        QFuture<void> done = f.model->suggestAlias(folder.id);
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
        QCOMPARE(f.feedback->beeps, 0);
        QVERIFY(f.model->aliasSuggestion());
        QCOMPARE(f.model->aliasSuggestion()->folderID, folder.id);
        // The offered name is read back instead of being compared with the reply. What matters is
        // that accepting stores exactly the name that was offered.
        const QString name = f.model->aliasSuggestion()->name;
        QVERIFY(!name.isEmpty());

        const qint64 version = f.store->arrangementVersion();
        f.model->acceptAliasSuggestion();
        QCOMPARE(f.store->folder(folder.id)->alias, std::optional<QString>(name));
        QCOMPARE(f.model->aliasSuggestion(), std::nullopt);
        QCOMPARE(f.store->arrangementVersion(), version);
    }

    void acceptingWithoutAFolderOnlyClearsTheSuggestion()
    {
        ModelFixture f;
        const FolderItem folder = f.keep(QStringLiteral("Kept"));
        f.model->acceptAliasSuggestion(); // nothing to accept
        // The suggestion points to a folder that is not in the library. Accepting clears it and
        // must not give the alias to the folder that is there.
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { QUuid::createUuid(), QStringLiteral("Elsewhere") });
        f.model->acceptAliasSuggestion();
        QCOMPARE(f.model->aliasSuggestion(), std::nullopt);
        QCOMPARE(f.store->folder(folder.id)->alias, std::nullopt);

        // Taken exactly as proposed, blanks and all.
        f.model->setAliasSuggestion(AppModel::AliasSuggestion { folder.id, QStringLiteral(" Spaced ") });
        f.model->acceptAliasSuggestion();
        QCOMPARE(f.store->folder(folder.id)->alias, std::optional<QString>(QStringLiteral(" Spaced ")));
    }

    // ---- Suggestions ----

    void removingASuggestion()
    {
        ModelFixture f;
        const Candidate a = ModelFixture::candidate(QStringLiteral("/a"), 50);
        const Candidate aOther = ModelFixture::candidate(QStringLiteral("/a"), 60);
        const Candidate b = ModelFixture::candidate(QStringLiteral("/b"), 50);
        // Both entries equal to a go, the first and the last. aOther has the same path but a
        // different second value and stays, so whole candidates are compared, not paths.
        ModelStaging::setSuggestions(*f.model, { a, b, aOther, a });
        f.model->onboardingController().removeSuggestion(a);
        QCOMPARE(f.model->onboarding().suggestions(), (QList<Candidate> { b, aOther }));
    }

    void dismissingASuggestionKeepsItAway()
    {
        ModelFixture f;
        f.onboard();
        const Candidate a = ModelFixture::candidate(QStringLiteral("/a"), 50);
        const Candidate b = ModelFixture::candidate(QStringLiteral("/b"), 50);
        ModelStaging::setSuggestions(*f.model, { a, b });
        f.model->onboardingController().dismissSuggestion(a);
        QCOMPARE(f.model->onboarding().suggestions(), (QList<Candidate> { b }));
        // The dismissed path is kept in the store and marked for saving, so it outlasts the list
        // of suggestions.
        QCOMPARE(f.store->dismissedSuggestionPaths(), (QSet<QString> { QStringLiteral("/a") }));
        QVERIFY(f.store->hasPendingSave());

        // The next round of suggestions leaves it out.
        f.model->panelDidOpen();
        // A count of one also shows that the dismissal itself started no search.
        QCOMPARE(f.finder->discoveries.size(), 1);
        QVERIFY(f.finder->discoveries[0].excluding.contains(QStringLiteral("/a")));
    }

    // ---- Onboarding ----

    void findingMyFoldersAgain_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("theme");
        QTest::newRow("empty library") << false << false;
        QTest::newRow("a folder arrived") << true << false;
        // A theme without folders is enough to make the library count as not empty.
        QTest::newRow("only a theme") << false << true;
    }
    void findingMyFoldersAgain()
    {
        QFETCH(bool, folder);
        QFETCH(bool, theme);
        ModelFixture f;
        // Both values start out set, so the checks below can tell a reset from a call that left
        // them alone.
        f.store->setHasCompletedOnboarding(true);
        f.store->dismissSuggestion(QStringLiteral("/dismissed"));
        if (folder)
            f.keep(QStringLiteral("Projects"));
        if (theme)
            f.model->createTheme(0, std::nullopt);
        // Copies for comparison: looking for folders again must not touch the library, whether or
        // not the search starts.
        const QList<FolderItem> folders = f.store->folders();
        const QList<Theme> themes = f.store->themes();

        // The search, the return to onboarding and the forgetting of dismissed suggestions happen
        // together, and just for an empty library.
        const bool empty = !folder && !theme;
        QCOMPARE(f.model->findMyFolders(), empty);
        QCOMPARE(f.store->hasCompletedOnboarding(), !empty);
        QCOMPARE(f.store->dismissedSuggestionPaths().isEmpty(), empty);
        QCOMPARE(f.store->folders(), folders);
        QCOMPARE(f.store->themes(), themes);
        QCOMPARE(f.model->onboarding().isDiscovering(), empty);
        QCOMPARE(f.finder->discoveries.size(), empty ? 1 : 0);
        // The other rows started no search, so there is no discoveries[0] to answer.
        if (!empty)
            return;
        QCOMPARE(f.finder->discoveries[0].limit, OnboardingController::discoveryLimit);
        f.finder->discoveries[0].finish(f.candidates(3));
        QTRY_COMPARE(f.model->onboarding().isDiscovering(), false);
        QCOMPARE(f.model->onboarding().onboardingCandidates().size(), 3);
    }


    void finishingOnboarding()
    {
        ModelFixture f;
        const QList<Candidate> found = f.candidates(4);
        ModelStaging::setOnboardingCandidates(*f.model, found);
        f.model->onboarding().setOnboardingSelection({ found[2].url.toLocalFile(), found[0].url.toLocalFile() });
        QSignalSpy focus(&f.model->search(), &SearchState::searchFocusRequestChanged);

        // Completion, the added folders and the start of the sort are in place when the call
        // returns; the future finishes with the sort.
        QFuture<void> done = f.model->finishOnboarding();
        QCOMPARE(f.store->hasCompletedOnboarding(), true);
        QVERIFY(f.store->hasPendingSave());
        QCOMPARE(f.store->folders().size(), 2);
        // The selection lists found[2] before found[0], but the folders are stored in the order in
        // which they were found.
        QCOMPARE(f.store->folders()[0].path, found[0].url.toLocalFile());
        QCOMPARE(f.store->folders()[1].path, found[2].url.toLocalFile());
        QCOMPARE(f.model->sorting().freshFolderIDs().size(), 2);
        QCOMPARE(f.model->sorting().isSorting(), true);
        // Search receives the focus once the sort is over, not while it runs.
        QVERIFY(focus.isEmpty());

        // The keyword rules answer after their pause on the model's clock.
        QVERIFY(f.passRulesPause());
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
        QCOMPARE(f.model->sorting().isSorting(), false);
        QCOMPARE(focus.count(), 1);
        // The sort made by onboarding is not recorded as the last sort.
        QCOMPARE(f.model->sorting().lastSort(), std::nullopt);
        for (const FolderItem& folder : f.store->folders())
            QVERIFY(f.store->theme(folder.themeID));
        // The highlight lasts 4 s beyond the sort.
        QCOMPARE(f.model->sorting().freshFolderIDs().size(), 2);
        f.scheduler->advance(3.99);
        QCOMPARE(f.model->sorting().freshFolderIDs().size(), 2);
        f.scheduler->advance(0.01);
        QVERIFY(f.model->sorting().freshFolderIDs().isEmpty());
    }

    // First start without a model server: the person starts one before choosing the folders,
    // and "Add These Folders" sorts them with its model rather than the keyword rules.
    void aModelServerStartedDuringOnboardingSortsTheFolders()
    {
        ModelFixture f;
        // Remembers the port that the model asks, so that a server started later can listen
        // exactly there.
        const quint16 port = quint16(f.languageModel->settings().baseUrl.port());
        f.model->panelDidOpen();
        // Both waits are needed before the server starts: the model must have noticed that there
        // is no server, and its check must have ended.
        QTRY_COMPARE(f.intelligence->status(), FolderIntelligence::Status::ServerMissing);
        QTRY_VERIFY(!f.languageModel->isRefreshing());
        const QList<Candidate> found = f.candidates(2);
        f.finder->discoveries[0].finish(found);
        QTRY_COMPARE(f.model->onboarding().isDiscovering(), false);

        QVERIFY(f.modelServer.listen(port));
        const QJsonObject trips { { "name", "Trips" }, { "purpose", "Journeys" }, { "symbol", "travel" },
            { "tint", "teal" } };
        // The replies are used in the order they are queued: first the themes, then the theme for
        // folder1 and folder2, the two candidates found above.
        f.modelServer.enqueueChat(FakeModelServer::chatJson(QJsonObject { { "themes", QJsonArray { trips } } }));
        f.modelServer.enqueueChat(
            FakeModelServer::chatJson(QJsonObject { { "folder1", "Trips" }, { "folder2", "Trips" } }));
        // The opening asked a moment ago; the person takes a few seconds to choose (the server
        // is asked again 3 s after it last was).
        f.scheduler->advance(std::chrono::seconds(3));
        QFuture<void> done = f.model->finishOnboarding();
        // The sort ends without passRulesPause(), which the keyword rules in finishingOnboarding()
        // need.
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));

        // One request proposes the themes and one assigns the folders, matching the two queued
        // replies.
        QCOMPARE(f.modelServer.requests(QStringLiteral("/api/chat")).size(), 2);
        QCOMPARE(f.store->folders().size(), 2);
        for (const FolderItem& folder : f.store->folders()) {
            const std::optional<Theme> theme = f.store->theme(folder.themeID);
            QVERIFY(theme);
            QCOMPARE(theme->name, QStringLiteral("Trips"));
            // The reply's "travel" is not used as it stands; the theme carries the symbol
            // "airplane" for it.
            QCOMPARE(theme->symbol, QStringLiteral("airplane"));
        }
    }

    void finishingOnboardingWithNothingSelected()
    {
        ModelFixture f;
        ModelStaging::setOnboardingCandidates(*f.model, f.candidates(3));
        f.model->onboarding().setOnboardingSelection({});
        const qint64 focus = f.model->search().searchFocusRequest();
        QFuture<void> done = f.model->finishOnboarding();
        // With nothing selected there is nothing to sort, so the future is finished on return and
        // the focus request follows at once.
        QVERIFY(done.isFinished());
        QCOMPARE(f.store->hasCompletedOnboarding(), true);
        QVERIFY(f.store->folders().isEmpty());
        QCOMPARE(f.model->search().searchFocusRequest(), focus + 1);
        QCOMPARE(f.model->sorting().isSorting(), false);
    }

    void skippingOnboarding()
    {
        ModelFixture f;
        ModelStaging::setOnboardingCandidates(*f.model, f.candidates(3));
        // One folder is selected on purpose, so that the empty library below shows that skipping
        // ignores the selection.
        f.model->onboarding().setOnboardingSelection(
            { f.model->onboarding().onboardingCandidates().first().url.toLocalFile() });
        const qint64 focus = f.model->search().searchFocusRequest();
        f.model->onboardingController().completeOnboarding();
        QCOMPARE(f.store->hasCompletedOnboarding(), true);
        QVERIFY(f.store->hasPendingSave());
        QVERIFY(f.store->folders().isEmpty());
        // Skipping completes onboarding but asks for no search focus, unlike finishing with an
        // empty selection.
        QCOMPARE(f.model->search().searchFocusRequest(), focus);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the generated moc code is included
// below it, where the full class is known.
QTEST_MAIN(TestAppModelLibrary)
#include "tst_AppModelLibrary.moc"
