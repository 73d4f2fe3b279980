#pragma once

#include "model/UpdateNotice.h"
#include "model/UpdatePresenter.h"
#include "model/UpdateReminders.h"
#include "platform/Scheduler.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Checks the signed update feed, on request and on a schedule, and presents what it
// finds in the update window. It only ever tells: a found update opens its download
// page in the browser, and nothing is downloaded, installed or run by the program.
// Keeps its own two settings (automatic checks, time of the last check) in a small file
// beside the program's settings. GUI thread only.
class UpdateController : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        QUrl feedURL;
        QByteArray publicKey; // Ed25519, 32 raw bytes
        QString shortVersion; // this program's version ("1.2")
        QString buildNumber; // this program's build ("345"); may be empty
        std::chrono::milliseconds checkInterval { std::chrono::hours(24) };
        QString settingsFile; // empty: ~/.config/vantorel/Cubbyhold-updates.ini
        qint64 maxFeedSize = 1024 * 1024;
        std::chrono::milliseconds transferTimeout { 30000 };
        // Whether the program is the application the person is working in; empty: the
        // application is active.
        std::function<bool()> isInImmediateFocus;
        // What the scheduled checks wait on; empty: the real clock.
        std::shared_ptr<Scheduler> scheduler;
    };

    UpdateController(Configuration configuration, UpdateReminders* reminders, QObject* parent = nullptr);
    ~UpdateController() override;

    // A feed address (https, or http on this machine) and a public key: without both,
    // no check is ever made.
    bool isConfigured() const;
    // Whether a check can start now: configured, and no check or update window open.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

    bool automaticallyChecksForUpdates() const { return m_automaticallyChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled);
    // Updates are never downloaded or installed by the program, so there is no such setting.
    bool automaticallyDownloadsUpdates() const { return false; }

    // The person asked: the answer always comes in the update window.
    void checkForUpdates();

    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastCheck; }
    bool isCheckScheduled() const { return m_scheduledCheck.isPending(); }
    bool isChecking() const { return m_checking.has_value(); }
    // Where notices are shown; without one they are only logged.
    void setPresenter(UpdatePresenter* presenter);

    // The version compared with the feed's: the build number, else the short version.
    QString currentVersion() const;

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    enum class CheckKind { userInitiated, scheduled };
    void startCheck(CheckKind kind);
    void onFeedRead(const UpdateFeedReader::Result& result);
    void scheduleNextCheck();
    void scheduleCheck(Scheduler::Duration delay);
    void present(const UpdateNotice& notice, bool endsSession);
    void windowClosed();
    void refreshCanCheck();
    void writeSettings();
    bool settingsFileOpens() const;

    Configuration m_configuration;
    UpdateReminders* m_reminders;
    UpdateFeedReader m_reader;
    ScheduledTask m_scheduledCheck;
    bool m_automaticallyChecks = false;
    std::optional<QDateTime> m_lastCheck;
    // When the last check of this run ended, on the scheduler's clock.
    std::optional<Scheduler::TimePoint> m_lastCheckInRun;
    std::optional<CheckKind> m_checking;
    QPointer<UpdatePresenter> m_presenter;
    // Whether closing the window shown now ends an update session.
    bool m_windowEndsSession = false;
    bool m_canCheckForUpdates = false;
    // False once the settings file was found to be something that cannot be opened (a pipe,
    // a folder, no permission): it is then neither read nor written for the rest of the run.
    bool m_keepsSettings = true;
};
