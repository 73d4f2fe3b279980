/*
 * Runs AppUpdater and its UpdateController against a loopback HTTP server that holds an update
 * feed and its detached signature. Outcomes are read from the dialog, the signals, the captured
 * log, the server's request list and the settings file. The fixture renews the server and the
 * temporary directory around every test, and configuration() ties both to the updater, so a test
 * sets up its feed and focus state before it constructs one. Timing tests hand in a fake scheduler
 * that moves when advanced, while HTTP replies still arrive in real time and have to be awaited
 * through the event loop.
 */
#include "model/AppUpdater.h"
#include "panel/UpdateDialogPresenter.h"
#include "support/Ed25519TestKey.h"
#include "support/FakeScheduler.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/StuckFiles.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QScopeGuard>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The log assertions look for messages under this category, so it has to equal the one the updater
// logs to.
const QString appCategory = QStringLiteral("com.vantorel.Cubbyhold.app");

// Builds a feed with a single item. Both values go in through one arg() call, so a percent sign
// inside the first is not taken for a placeholder of the second. They are not XML-escaped and must
// be plain text. For example, "346" and "1.3" give version 346, short version 1.3 and a link
// ending in /1.3.
QByteArray feedFor(const QString& build, const QString& display)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                          "<channel><title>Cubbyhold</title>"
                          "<item><title>Cubbyhold %2</title>"
                          "<sparkle:version>%1</sparkle:version>"
                          "<sparkle:shortVersionString>%2</sparkle:shortVersionString>"
                          "<description>Folders open faster.</description>"
                          "<link>https://example.org/cubbyhold/%2</link>"
                          "<enclosure url=\"https://example.org/Cubbyhold-%2.tar.gz\"/>"
                          "</item></channel></rss>")
        .arg(build, display)
        .toUtf8();
}

// Takes the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by method name, so this has to stay an invokable slot
    // that takes one QUrl, and the name must match the string given to setUrlHandler.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus _data. Helpers therefore belong in the plain private section, where they are not run
// as tests.
class TestAppUpdater : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and again before every data row, so rows share no requests or
    // settings.
    void init()
    {
        // Request counts are compared as absolute numbers, which works because a new server starts
        // with none.
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_dir = std::make_unique<QTemporaryDir>();
        // One test sets this to true; without the reset, later tests would see windows where they
        // expect reminders.
        m_focus = false;
    }
    void cleanup()
    {
        // The pointer is already null after the "no server" row, and resetting it again does
        // nothing.
        m_server.reset();
        // Deleting the directory object also removes the settings file, so nothing carries over to
        // the next test.
        m_dir.reset();
    }

    void versionString_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << "1.2"
                              << "345"
                              << "1.2 (345)";
        QTest::newRow("no build number") << "1.2"
                                         << ""
                                         << "1.2";
        // The space belongs to the pair, not to the build number: with an empty version the result
        // is "(345)" without a leading blank.
        QTest::newRow("no version") << ""
                                    << "345"
                                    << "(345)";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void versionString()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(AppUpdater::versionString(shortVersion, build), text);
    }

    // The program's own version: the project's, and the commit when built from git; never a
    // question mark.
    void theBuildsOwnVersion()
    {
        const QString shown = AppUpdater::versionString();
        QVERIFY2(!shown.contains(QLatin1Char('?')), qPrintable(shown));
        QVERIFY2(shown.startsWith(AppUpdater::defaultConfiguration().shortVersion), qPrintable(shown));
        QVERIFY(!AppUpdater::defaultConfiguration().shortVersion.isEmpty());
        // A configured build number takes the place of the commit, so the form checked below
        // applies only when it is empty.
        if (!AppUpdater::defaultConfiguration().buildNumber.isEmpty())
            return;
        // Twelve lowercase hex digits are required, and group 1 holds them without the
        // parentheses: "1.2 (0123456789ab)" captures 0123456789ab.
        const QRegularExpression form(QStringLiteral("^[0-9.]+ \\(([0-9a-f]{12})\\)$"));
        const QRegularExpressionMatch match = form.match(shown);
        QProcess git;
        git.start(QStringLiteral("git"), { QStringLiteral("-C"), QStringLiteral(QT_TESTCASE_SOURCEDIR),
            QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree") });
        // A missing git program, a timeout, a crash and a nonzero exit all end in a skip, because
        // none of them shows that the version ought to name a commit.
        if (!git.waitForFinished(10000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
            QSKIP("the sources are not a git checkout here");
        // Checked only once the checkout is confirmed, since a build from plain sources may
        // rightly show no commit.
        QVERIFY2(match.hasMatch(), qPrintable(shown));
        // A commit of this checkout (the one built, which may be older than the newest).
        git.start(QStringLiteral("git"), { QStringLiteral("-C"), QStringLiteral(QT_TESTCASE_SOURCEDIR),
            QStringLiteral("cat-file"), QStringLiteral("-e"), match.captured(1) + QStringLiteral("^{commit}") });
        // With -e, cat-file answers through its exit code alone, and the ^{commit} suffix makes it
        // fail for an abbreviation that names some other kind of object.
        QVERIFY(git.waitForFinished(10000));
        QVERIFY2(git.exitCode() == 0, qPrintable(shown + " names no commit of the sources"));
    }

    // Without the updater nothing checks, and the settings are only properties: nothing waits
    // to check, however long the clock runs.
    void withoutUpdaterNothingChecks()
    {
        // The feed offers a newer build, so a stray check would leave requests behind and an
        // update to report.
        serve("346", "1.3");
        auto clock = std::make_shared<FakeScheduler>();
        AppUpdater updater(false, configuration(200ms, clock));
        QVERIFY(!updater.controller());
        QSignalSpy checksChanged(&updater, &AppUpdater::checksAutomaticallyChanged);
        QSignalSpy installsChanged(&updater, &AppUpdater::installsAutomaticallyChanged);
        updater.setChecksAutomatically(true);
        // Setting the same value again must not emit the signal, hence the count of 1 after two
        // calls.
        updater.setChecksAutomatically(true);
        updater.setInstallsAutomatically(true);
        QCOMPARE(checksChanged.count(), 1);
        QCOMPARE(installsChanged.count(), 1);
        QVERIFY(updater.checksAutomatically());
        QVERIFY(updater.installsAutomatically());
        QCOMPARE(clock->pendingCount(), 0);
        // A day is far beyond the 200 ms interval, so a forgotten timer would have come due many
        // times.
        clock->advance(24h);
        QCOMPARE(clock->pendingCount(), 0);
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(!updater.pendingVersion());
        QVERIFY(m_server->requests().isEmpty());
        // Without the updater the two settings live in memory only, and the file is not even
        // created.
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // No feed address, or no key to check it with: checks are off and say so.
    void withoutFeedChecksAreOff_data()
    {
        QTest::addColumn<bool>("hasFeed");
        QTest::addColumn<bool>("hasKey");
        QTest::newRow("no feed address") << false << true;
        QTest::newRow("no public key") << true << false;
    }
    // Each row removes exactly one of the two requirements, which shows that the feed address and
    // the key are each needed on their own.
    void withoutFeedChecksAreOff()
    {
        QFETCH(bool, hasFeed);
        QFETCH(bool, hasKey);
        serve("346", "1.3");
        auto clock = std::make_shared<FakeScheduler>();
        UpdateController::Configuration config = configuration(200ms, clock);
        if (!hasFeed)
            config.feedURL = QUrl();
        if (!hasKey)
            config.publicKey.clear();
        // The capture starts before the updater exists, so that a message logged during
        // construction is caught too.
        LogCapture log;
        AppUpdater updater(true, config);
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QVERIFY(updater.controller());
        QVERIFY(!updater.controller()->isConfigured());
        QVERIFY(log.messages(appCategory).contains("Update checks are off: this build has no signed update feed"));
        // The setting may be turned on, but an unconfigured controller must not schedule anything
        // from it.
        updater.setChecksAutomatically(true);
        QVERIFY(!updater.controller()->isCheckScheduled());
        clock->advance(24h);
        QCOMPARE(clock->pendingCount(), 0);
        QVERIFY(!updater.controller()->isChecking());
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(m_server->requests().isEmpty());

        // Called although canCheckForUpdates() is false: the controller has to answer with a
        // window rather than ignore the request. The dialog is read right after the call, without
        // waiting, since no network reply is involved.
        updater.controller()->checkForUpdates();
        UpdateDialog* dialog = windows.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->heading(), "Update checks are off");
        QVERIFY(!dialog->downloadButton());
        QVERIFY(m_server->requests().isEmpty());
        dialog->reject();
    }

    void checkOnRequest_data()
    {
        QTest::addColumn<QString>("buildNumber");
        QTest::addColumn<QString>("feedBuild");
        QTest::addColumn<QString>("feedVersion");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer") << "345"
                               << "346"
                               << "1.3" << true;
        QTest::newRow("same") << "345"
                              << "345"
                              << "1.2" << false;
        QTest::newRow("older") << "345"
                               << "300"
                               << "1.1" << false;
        // The build number decides, not the shown version.
        QTest::newRow("newer build, same shown version") << "345"
                                                         << "350"
                                                         << "1.2" << true;
        // Without a build number of its own, the program compares shown versions: 1.3 beats 1.2
        // even though the feed's build is only 1.
        QTest::newRow("no build number: newer version") << ""
                                                        << "1"
                                                        << "1.3" << true;
        // The counterpart: build 999 counts for nothing when both shown versions are 1.2.
        QTest::newRow("no build number: same version") << ""
                                                       << "999"
                                                       << "1.2" << false;
    }
    void checkOnRequest()
    {
        QFETCH(QString, buildNumber);
        QFETCH(QString, feedBuild);
        QFETCH(QString, feedVersion);
        QFETCH(bool, offered);
        serve(feedBuild, feedVersion);
        UpdateController::Configuration config = configuration();
        config.buildNumber = buildNumber;
        AppUpdater updater(true, config);
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QTRY_VERIFY(updater.canCheckForUpdates());
        QSignalSpy pending(&updater, &AppUpdater::pendingVersionChanged);

        updater.controller()->checkForUpdates();
        // Read without waiting, so the check has to be under way when checkForUpdates() returns.
        QVERIFY(updater.controller()->isChecking());
        QTRY_VERIFY(!updater.canCheckForUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(windows.dialog(), 10000);
        UpdateDialog* dialog = windows.dialog();
        QVERIFY(dialog->isVisible());
        if (offered) {
            QVERIFY(dialog->update());
            QCOMPARE(dialog->update()->displayVersion, feedVersion);
            QCOMPARE(dialog->message(), QString("Cubbyhold %1 is now available; you have 1.2.").arg(feedVersion));
            QCOMPARE(dialog->notes(), "Folders open faster.");
            QVERIFY(dialog->downloadButton()->isVisible());
        } else {
            QVERIFY(!dialog->update());
            QCOMPARE(dialog->heading(), "You're up to date!");
            QCOMPARE(dialog->message(), "Cubbyhold 1.2 is the newest version available.");
        }
        // Shown at once: never a pending reminder.
        QCOMPARE(pending.count(), 0);
        // No new check while the window is open.
        QTest::qWait(100);
        // The wait before this gives the event loop time to run, so a check that is wrongly
        // allowed again shortly after the window opens is noticed.
        QVERIFY(!updater.canCheckForUpdates());
        dialog->reject();
        QTRY_VERIFY(updater.canCheckForUpdates());
        // The date is recorded whether or not an update was offered.
        QVERIFY(updater.controller()->lastUpdateCheckDate());
    }

    void failedChecksAreShown_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("reason");
        QTest::newRow("bad signature") << "signature"
                                       << "the signature does not match the feed";
        QTest::newRow("malformed feed") << "malformed"
                                        << "not well-formed";
        QTest::newRow("no server") << "offline"
                                   << "Connection refused";
    }
    void failedChecksAreShown()
    {
        QFETCH(QString, problem);
        QFETCH(QString, reason);
        UpdateController::Configuration config = configuration();
        // The feed itself is intact, but it is signed by a separate key object while the
        // configuration carries the public key of m_key, so the failure can come only from the
        // signature.
        if (problem == "signature") {
            const QByteArray feed = feedFor("346", "1.3");
            m_server->setBody("/appcast.xml", feed);
            m_server->setBody("/appcast.xml.sig", Ed25519TestKey().sign(feed).toBase64());
        } else if (problem == "malformed") {
            // The cut-off feed carries a matching signature; otherwise the check would stop at the
            // signature and not reach the XML error this row is about.
            const QByteArray feed = "<rss version=\"2.0\"><channel><item><sparkle:version>9";
            m_server->setBody("/appcast.xml", feed);
            m_server->setBody("/appcast.xml.sig", m_key.sign(feed).toBase64());
        } else {
            // The address has to be taken while the server still exists. Once it is destroyed
            // nothing listens on that port, and the connection is refused.
            const QUrl url = m_server->url("/appcast.xml");
            m_server.reset();
            config.feedURL = url;
        }
        LogCapture log;
        AppUpdater updater(true, config);
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QTRY_VERIFY(updater.canCheckForUpdates());
        updater.controller()->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(windows.dialog(), 10000);
        UpdateDialog* dialog = windows.dialog();
        QCOMPARE(dialog->heading(), "Update Error!");
        QVERIFY2(dialog->message().contains(reason), qPrintable(dialog->message()));
        QVERIFY(!dialog->update());
        // A failed check must not leave a reminder in the menus.
        QVERIFY(!updater.pendingVersion());
        // Kept in one list so that begin and end below belong to the same container.
        const QStringList messages = log.messages(appCategory);
        QVERIFY(std::any_of(
            messages.begin(), messages.end(), [](const QString& m) { return m.startsWith("Update check failed: "); }));
        dialog->reject();
    }

    // "Download…" hands the release's page to the browser; the program fetches nothing more.
    void downloadOpensTheReleasePage()
    {
        serve("346", "1.3");
        UrlCatcher catcher;
        // Takes over https links for the whole process, so the click reaches the catcher and no
        // browser starts.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        AppUpdater updater(true, configuration());
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QTRY_VERIFY(updater.canCheckForUpdates());
        updater.controller()->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(windows.dialog(), 10000);
        // A QPointer turns null when its object is deleted, which lets the test wait for the
        // dialog's deletion and not merely for its closing.
        QPointer<UpdateDialog> dialog = windows.dialog();
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        // Removed right after the click, ahead of comparisons that leave the test on failure. The
        // page therefore has to be opened within the click itself.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl("https://example.org/cubbyhold/1.3") });
        QTRY_VERIFY(!dialog);
        // The full list in order: the feed, then its signature, both from the check. A download by
        // the program would add a third entry.
        QCOMPARE(m_server->requests(), (QStringList { "/appcast.xml", "/appcast.xml.sig" }));
        QTRY_VERIFY(updater.canCheckForUpdates());
    }

    // Found by a scheduled check while the person works elsewhere: a reminder in the menus
    // (the pending version) instead of a window, until they look at it.
    void scheduledUpdateWhileBusyElsewhereWaits()
    {
        serve("346", "1.3");
        AppUpdater updater(true, configuration());
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QSignalSpy pending(&updater, &AppUpdater::pendingVersionChanged);
        // Turning checks on starts the first one at once, so the default interval of 24 hours does
        // not delay this test even on the real clock.
        updater.setChecksAutomatically(true);
        QTRY_COMPARE_WITH_TIMEOUT(updater.pendingVersion(), std::optional<QString>("1.3"), 10000);
        QVERIFY(!windows.dialog());
        QTRY_VERIFY(updater.canCheckForUpdates());

        // The menu's "Install Version 1.3…" runs the check the person asked for.
        updater.controller()->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(windows.dialog(), 10000);
        QCOMPARE(windows.dialog()->update()->displayVersion, "1.3");
        QCOMPARE(updater.pendingVersion(), std::nullopt);
        windows.dialog()->reject();
        QCOMPARE(updater.pendingVersion(), std::nullopt);
        // The two changes are from none to "1.3" when the scheduled check finds it, and back to
        // none when the window shows it. Closing the window adds no third.
        QCOMPARE(pending.count(), 2);
    }

    void scheduledUpdateInFocusIsShownAtOnce()
    {
        serve("346", "1.3");
        // The configuration's callback reads this member when it is called, so the value counts at
        // that moment and not when the updater is built.
        m_focus = true;
        AppUpdater updater(true, configuration());
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QSignalSpy pending(&updater, &AppUpdater::pendingVersionChanged);
        updater.setChecksAutomatically(true);
        QTRY_VERIFY_WITH_TIMEOUT(windows.dialog(), 10000);
        QCOMPARE(windows.dialog()->update()->displayVersion, "1.3");
        // An update shown directly must not pass through the pending state, not even briefly, or
        // the menus would flicker.
        QCOMPARE(pending.count(), 0);
        windows.dialog()->reject();
        QCOMPARE(pending.count(), 0);
    }

    // While automatic checks are on, one check runs at once and then one per interval, counted
    // from the end of the last one; none once they are turned off.
    void automaticChecksFollowTheInterval()
    {
        serve("345", "1.2");
        auto clock = std::make_shared<FakeScheduler>();
        AppUpdater updater(true, configuration(800ms, clock));
        UpdateController* controller = updater.controller();
        UpdateDialogPresenter windows;
        controller->setPresenter(&windows);
        clock->advance(5s);
        QVERIFY(!controller->isCheckScheduled());
        QVERIFY(!controller->isChecking());

        updater.setChecksAutomatically(true);
        QVERIFY(controller->isCheckScheduled());
        // The first check is queued with no delay rather than started inside the setter, so the
        // fake clock has to run what is already due.
        clock->advance(0ms);
        QVERIFY(controller->isChecking());
        // The reply comes in real time while the fake clock stands still, so the next interval
        // starts at the very time the check began.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isChecking(), 10000);
        QCOMPARE(m_server->requestCount("/appcast.xml"), 1);
        // The steps pin the interval to the millisecond: 799 ms after a check nothing runs, and at
        // 800 ms the next one starts. The request count equals the loop variable, 2 and then 3.
        for (int check = 2; check <= 3; ++check) {
            clock->advance(799ms);
            QVERIFY(!controller->isChecking());
            QVERIFY(controller->isCheckScheduled());
            clock->advance(1ms);
            QVERIFY(controller->isChecking());
            QTRY_VERIFY_WITH_TIMEOUT(!controller->isChecking(), 10000);
            QCOMPARE(m_server->requestCount("/appcast.xml"), check);
        }
        // The feed holds the installed build 345, and a scheduled check that finds nothing new
        // stays silent, unlike one the person asked for.
        QVERIFY(!windows.dialog());

        updater.setChecksAutomatically(false);
        QVERIFY(!controller->isCheckScheduled());
        // Ten seconds cover twelve intervals of 800 ms, so a timer left behind would show up as a
        // fourth request.
        clock->advance(10s);
        QVERIFY(!controller->isChecking());
        QCOMPARE(m_server->requestCount("/appcast.xml"), 3);
    }

    // The next check counts from the last one, across restarts.
    void scheduleResumesFromTheLastCheck()
    {
        serve("345", "1.2");
        {
            // The inner scope matters: the destructor of QSettings writes the file, which has to
            // happen before the updater reads it.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue("automaticallyChecksForUpdates", true);
            settings.setValue(
                "lastUpdateCheckDate", QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs));
        }
        auto clock = std::make_shared<FakeScheduler>();
        // The last check lies one hour back and the interval is two hours, so one hour of waiting
        // is left on the fake clock.
        AppUpdater updater(true, configuration(2h, clock));
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QVERIFY(updater.checksAutomatically());
        QVERIFY(updater.controller()->isCheckScheduled());
        clock->advance(59min);
        QVERIFY(!updater.controller()->isChecking());
        QCOMPARE(m_server->requestCount("/appcast.xml"), 0);
        // This brings the clock to 61 minutes, past the 60 that remained. The minute on either
        // side absorbs the real time spent between writing the date and reading it.
        clock->advance(2min);
        QVERIFY(updater.controller()->isChecking());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.controller()->isChecking(), 10000);
        QCOMPARE(m_server->requestCount("/appcast.xml"), 1);

        // Both settings are kept for the next run.
        AppUpdater again(true, configuration(2h, clock));
        // The first updater is still alive here, so the settings must have been stored when they
        // changed and not only on destruction.
        QVERIFY(again.checksAutomatically());
        QVERIFY(again.controller()->lastUpdateCheckDate());
        // Within ten seconds of now, the date can only be that of the check just made and not the
        // hour-old one written at the start.
        QVERIFY(*again.controller()->lastUpdateCheckDate() > QDateTime::currentDateTimeUtc().addSecs(-10));
        QVERIFY(again.controller()->isCheckScheduled());
        // Both updaters share this clock and both count two hours from the same check, so at 119
        // minutes neither is due.
        clock->advance(119min);
        QVERIFY(!again.controller()->isChecking());
    }

    void automaticInstallHasNoEffect()
    {
        serve("346", "1.3");
        auto clock = std::make_shared<FakeScheduler>();
        AppUpdater updater(true, configuration(24h, clock));
        UpdateDialogPresenter windows;
        updater.controller()->setPresenter(&windows);
        QVERIFY(!updater.installsAutomatically());
        // The value is kept and reported back, but the controller neither downloads nor schedules
        // because of it. Automatic checks stay off here, so two full intervals pass without a
        // request.
        updater.setInstallsAutomatically(true);
        QVERIFY(updater.installsAutomatically());
        QVERIFY(!updater.controller()->automaticallyDownloadsUpdates());
        clock->advance(48h);
        QCOMPARE(clock->pendingCount(), 0);
        QVERIFY(!updater.controller()->isChecking());
        QVERIFY(m_server->requests().isEmpty());
    }

    // A named pipe where the settings file goes would never answer a read: the settings are
    // the defaults, changes live for the run only, the pipe stays as it is, and the log says
    // so once.
    void aPipeAtTheSettingsFileDoesNotBlock()
    {
        // The pipe has to be in place before the updater is constructed. The path is kept in the
        // file system's encoding for the lstat() call below.
        const QByteArray path = QFile::encodeName(StuckFiles::makeFifo(settingsFile()));
        // A read waiting in the pipe goes on when a writer comes and goes: the test then ends
        // and fails, rather than hanging.
        std::atomic<bool> done { false };
        // The thread gets its own copy of the path and so does not touch the fixture. It holds a
        // reference to the flag, which is fine because the flag is declared earlier and the thread
        // is joined before it goes away.
        std::thread watchdog([&done, fifo = settingsFile()] {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!done) {
                // After the deadline the release is repeated every 20 ms, since the updater may
                // block on the pipe more than once.
                if (std::chrono::steady_clock::now() > deadline)
                    StuckFiles::release(fifo);
                std::this_thread::sleep_for(20ms);
            }
        });
        // Covers every way out of the test, including a failed assertion: destroying a std::thread
        // that has not been joined ends the process.
        const auto stopWatchdog = qScopeGuard([&] {
            done = true;
            watchdog.join();
        });

        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        {
            // The updater lives in an inner scope so that the measured time also includes its
            // destructor, where a late save could block as well.
            AppUpdater updater(true, configuration());
            QVERIFY(!updater.checksAutomatically());
            updater.setChecksAutomatically(true);
            QVERIFY(updater.checksAutomatically());
            QVERIFY(updater.controller()->automaticallyChecksForUpdates());
        }
        // The limit lies below the watchdog's 10 seconds, so a run that went on only because the
        // pipe was released still fails.
        QVERIFY2(clock.elapsed() < 8000, "the update settings waited on the pipe");
        struct stat status { };
        // lstat() does not follow links, so the check looks at the entry itself. A save that
        // replaced the pipe with a regular file or a link would show here.
        QCOMPARE(::lstat(path.constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // Only messages that mention the path are counted. There must be exactly one, although the
        // updater both loads the settings and is given a change to store.
        const QStringList said = log.messages(appCategory).filter(settingsFile());
        QCOMPARE(said.size(), 1);
    }

private:
    // `clock`: what scheduled checks wait on; none, the real clock.
    UpdateController::Configuration configuration(
        std::chrono::milliseconds interval = 24h, std::shared_ptr<Scheduler> clock = nullptr)
    {
        UpdateController::Configuration config;
        config.feedURL = m_server->url("/appcast.xml");
        config.publicKey = m_key.publicKey();
        config.shortVersion = "1.2";
        config.buildNumber = "345";
        config.checkInterval = interval;
        config.settingsFile = settingsFile();
        config.isInImmediateFocus = [this] { return m_focus; };
        config.scheduler = std::move(clock);
        return config;
    }

    // The same path throughout one test, which lets a second updater act as a restart. Nothing is
    // created at it here.
    QString settingsFile() const { return m_dir->filePath("updates.ini"); }

    // Signs exactly the bytes that are served, so the feed must not be altered after signing. A
    // second call replaces both files together.
    void serve(const QString& build, const QString& display)
    {
        const QByteArray feed = feedFor(build, display);
        m_server->setBody("/appcast.xml", feed);
        m_server->setBody("/appcast.xml.sig", m_key.sign(feed).toBase64());
    }

    // Not renewed by init(): serve() signs with the same key whose public half configuration()
    // hands out, and the two have to match.
    Ed25519TestKey m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_focus = false;
};

// The .moc file after this is needed because the Q_OBJECT classes are defined in a source file and
// not in a header.
QTEST_MAIN(TestAppUpdater)
#include "tst_AppUpdater.moc"
