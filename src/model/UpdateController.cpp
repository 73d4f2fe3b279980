/*
 * Runs one update check at a time and turns its outcome into a notice, a reminder or just a log
 * line. startCheck() records who asked and starts the feed reader; onFeedRead() picks the newest
 * item above the running version, presents it or leaves it to the reminders, and plans the next
 * check. m_checking and the presenter's visibility together decide whether a check may start, and
 * refreshCanCheck() caches that answer, so it has to run after either changes. An update session
 * begun by a finished check ends when its window closes, or at once when there is no presenter.
 */
#include "model/UpdateController.h"

#include "platform/Logging.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace {
// These strings are the keys inside the saved ini file. With a changed key the stored value would
// no longer be found and the default would apply.
const QString automaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");
const QString lastCheckKey = QStringLiteral("lastUpdateCheckDate");
} // namespace

UpdateController::UpdateController(Configuration configuration, UpdateReminders* reminders, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_reminders(reminders)
{
    // The three optional parts of the configuration are filled in here, so later code uses them
    // without testing for empty.
    if (m_configuration.settingsFile.isEmpty()) {
        m_configuration.settingsFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/vantorel/Cubbyhold-updates.ini");
    }
    if (!m_configuration.isInImmediateFocus) {
        m_configuration.isInImmediateFocus
            = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    }
    if (!m_configuration.scheduler)
        m_configuration.scheduler = std::make_shared<TimerScheduler>();

    // The saved state has to be loaded before scheduleNextCheck() below, which reads both the
    // switch and the last date. Without a stored switch automatic checks stay off; a missing or
    // unreadable date leaves m_lastCheck empty, which makes a check due at once.
    m_keepsSettings = settingsFileOpens();
    if (m_keepsSettings) {
        QSettings settings(m_configuration.settingsFile, QSettings::IniFormat);
        m_automaticallyChecks = settings.value(automaticChecksKey, false).toBool();
        const QDateTime last = QDateTime::fromString(settings.value(lastCheckKey).toString(), Qt::ISODate);
        if (last.isValid())
            m_lastCheck = last;
    }

    connect(&m_reader, &UpdateFeedReader::finished, this, &UpdateController::onFeedRead);

    if (!isConfigured())
        qCInfo(lcApp, "Update checks are off: this build has no signed update feed");
    refreshCanCheck();
    scheduleNextCheck();
}

UpdateController::~UpdateController()
{
    // Disconnecting comes first so that a closed signal caused by dismiss() does not call
    // windowClosed() on an object being destroyed.
    if (m_presenter) {
        disconnect(m_presenter, nullptr, this, nullptr);
        m_presenter->dismiss();
    }
}

void UpdateController::setPresenter(UpdatePresenter* presenter)
{
    if (m_presenter)
        disconnect(m_presenter, nullptr, this, nullptr);
    m_presenter = presenter;
    if (presenter)
        connect(presenter, &UpdatePresenter::closed, this, &UpdateController::windowClosed);
    refreshCanCheck();
}

bool UpdateController::isConfigured() const
{
    return UpdateFeed::isAllowedURL(m_configuration.feedURL) && m_configuration.publicKey.size() == 32;
}

QString UpdateController::currentVersion() const
{
    return m_configuration.buildNumber.isEmpty() ? m_configuration.shortVersion : m_configuration.buildNumber;
}

void UpdateController::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (m_automaticallyChecks == enabled)
        return;
    // The new value is set first because both calls below read it. Switching off cancels the
    // waiting check; switching on plans one from the time of the last.
    m_automaticallyChecks = enabled;
    writeSettings();
    scheduleNextCheck();
}

void UpdateController::checkForUpdates()
{
    if (!isConfigured()) {
        // No check ran, so closing this window must not report the end of an update session.
        present({ std::nullopt, {}, tr("Update checks are off"),
                    tr("This copy of Cubbyhold was built without an update feed, so it does not "
                       "check for updates.") },
            false);
        return;
    }
    if (m_checking) {
        // A scheduled check is on its way; its answer will be shown.
        m_checking = CheckKind::userInitiated;
        return;
    }
    if (m_presenter && m_presenter->isShowing()) {
        m_presenter->bringToFront();
        return;
    }
    startCheck(CheckKind::userInitiated);
}

void UpdateController::startCheck(CheckKind kind)
{
    // Set before the fetch so that onFeedRead() finds the kind and no second check can start
    // meanwhile.
    m_checking = kind;
    refreshCanCheck();
    m_reader.fetch({ m_configuration.feedURL, m_configuration.publicKey, m_configuration.maxFeedSize,
        m_configuration.transferTimeout });
}

void UpdateController::onFeedRead(const UpdateFeedReader::Result& result)
{
    const CheckKind kind = m_checking.value_or(CheckKind::scheduled);
    m_checking.reset();
    // The time is recorded whether or not the feed could be read, so a failed check also waits a
    // full interval before the next scheduled one.
    m_lastCheck = QDateTime::currentDateTimeUtc();
    m_lastCheckInRun = m_configuration.scheduler->now();
    writeSettings();

    std::optional<UpdateFeed::Item> update;
    if (result.ok) {
        // A build without a number compares the versions people see.
        const bool byBuild = !m_configuration.buildNumber.isEmpty();
        auto version = [byBuild](const UpdateFeed::Item& item) { return byBuild ? item.version : item.displayVersion; };
        // Keeps the highest version above the running one, whatever the feed's order. With build
        // 345 running and items 344, 350 and 347, the first is skipped, 350 is taken and 347 does
        // not replace it. Of two equal versions the earlier item stays.
        for (const UpdateFeed::Item& item : result.items) {
            if (UpdateFeed::compareVersions(version(item), currentVersion()) <= 0)
                continue;
            if (!update || UpdateFeed::compareVersions(version(item), version(*update)) > 0)
                update = item;
        }
    } else {
        qCWarning(lcApp, "Update check failed: %s", qUtf8Printable(result.error));
    }

    const QString shownVersion = m_configuration.shortVersion;
    if (kind == CheckKind::userInitiated) {
        if (update) {
            m_reminders->willHandleShowingUpdate(true, *update);
            present({ *update, shownVersion, {}, {} }, true);
            m_reminders->didBeginUserAttentionForUpdate(*update);
        } else if (result.ok) {
            present({ std::nullopt, shownVersion, tr("You're up to date!"),
                        tr("Cubbyhold %1 is the newest version available.").arg(shownVersion) },
                true);
        } else {
            present({ std::nullopt, shownVersion, tr("Update Error!"),
                        tr("Cubbyhold could not check for updates: %1").arg(result.error) },
                true);
        }
    } else if (update) {
        const bool immediateFocus = m_configuration.isInImmediateFocus();
        // The reminders are asked only if they support gentle reminders; otherwise the controller
        // shows the update itself. A scheduled check that fails or finds nothing opens no window.
        const bool showItself = !m_reminders->supportsGentleScheduledUpdateReminders()
            || m_reminders->shouldHandleShowingScheduledUpdate(*update, immediateFocus);
        // Told even when the answer is false, since no window follows then and this call is what
        // hands the update over.
        m_reminders->willHandleShowingUpdate(showItself, *update);
        if (showItself) {
            present({ *update, shownVersion, {}, {} }, true);
            m_reminders->didBeginUserAttentionForUpdate(*update);
        }
    }

    refreshCanCheck();
    scheduleNextCheck();
}

void UpdateController::present(const UpdateNotice& notice, bool endsSession)
{
    if (!m_presenter) {
        qCInfo(lcApp, "Update: %s", qUtf8Printable(notice.update ? notice.update->displayVersion : notice.heading));
        if (endsSession)
            m_reminders->willFinishUpdateSession();
        refreshCanCheck();
        return;
    }
    // A window already shown closes first and ends its own session.
    m_presenter->present(notice);
    // Set only after present(), because closing the previous window in there may run
    // windowClosed(), which takes and clears the flag. Set earlier, the new session would be ended
    // by the old window.
    m_windowEndsSession = endsSession;
    refreshCanCheck();
}

void UpdateController::windowClosed()
{
    // Taking and clearing the flag in one step ends a session once, even if closed arrives again.
    // The refresh is queued so that isShowing() is read after the window's signal has returned.
    if (std::exchange(m_windowEndsSession, false))
        m_reminders->willFinishUpdateSession();
    // The window no longer blocks a check.
    QMetaObject::invokeMethod(this, &UpdateController::refreshCanCheck, Qt::QueuedConnection);
}

void UpdateController::scheduleNextCheck()
{
    m_scheduledCheck.cancel();
    if (!isConfigured() || !m_automaticallyChecks)
        return;
    // A check of this run counts on the steady clock, which the system's time setting does not
    // move; one of an earlier run only has its date.
    std::chrono::milliseconds since { m_configuration.checkInterval };
    if (m_lastCheckInRun) {
        since = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_configuration.scheduler->now() - *m_lastCheckInRun);
    } else if (m_lastCheck) {
        since = std::chrono::milliseconds(m_lastCheck->msecsTo(QDateTime::currentDateTimeUtc()));
    }
    // With an interval of 24 hours, a check 5 hours ago gives a delay of 19 hours and one 30 hours
    // ago gives 0. A stored date 2 hours in the future would give 26 hours and is held to 24. With
    // no earlier check, since equals the interval and the delay is 0.
    scheduleCheck(std::clamp(
        m_configuration.checkInterval - since, std::chrono::milliseconds(0), m_configuration.checkInterval));
}

void UpdateController::scheduleCheck(Scheduler::Duration delay)
{
    m_scheduledCheck.cancel();
    // If a window or another check is in the way when the time comes, this attempt is dropped and
    // a full interval is waited again.
    m_scheduledCheck = m_configuration.scheduler->after(delay, this, [this] {
        if (m_canCheckForUpdates)
            startCheck(CheckKind::scheduled);
        else
            scheduleCheck(m_configuration.checkInterval);
    });
}

void UpdateController::refreshCanCheck()
{
    const bool canCheck = isConfigured() && !m_checking && !(m_presenter && m_presenter->isShowing());
    if (canCheck == m_canCheckForUpdates)
        return;
    // Stored before the signal goes out, so a slot that asks canCheckForUpdates() gets the new
    // value.
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

// QSettings opens its file with a plain blocking open and read: a named pipe there would hold
// up start-up for good. Anything but a regular file (or no file yet) is left alone.
bool UpdateController::settingsFileOpens() const
{
    const QString& fileName = m_configuration.settingsFile;
    // A file that does not exist yet counts as usable, which lets the first save create it.
    if (!QFileInfo::exists(fileName))
        return true;
    QFile file;
    QString error;
    if (RegularFile::openForReading(file, fileName, &error))
        return true;
    qCWarning(lcApp).noquote() << "Could not open the update settings file" << fileName << "(" + error + ");"
                               << "the defaults apply and changes made now are not saved";
    return false;
}

void UpdateController::writeSettings()
{
    if (!m_keepsSettings)
        return;
    // Something else may have come to stand at the file's place since start-up.
    m_keepsSettings = settingsFileOpens();
    if (!m_keepsSettings)
        return;
    // The folder may not exist before the first save.
    QDir().mkpath(QFileInfo(m_configuration.settingsFile).absolutePath());
    QSettings settings(m_configuration.settingsFile, QSettings::IniFormat);
    settings.setValue(automaticChecksKey, m_automaticallyChecks);
    if (m_lastCheck)
        settings.setValue(lastCheckKey, m_lastCheck->toUTC().toString(Qt::ISODateWithMs));
    settings.sync();
}
