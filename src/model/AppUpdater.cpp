/*
 * Mirrors an UpdateController's state in members that signal their changes, and answers the
 * controller's reminder calls. The constructor takes the starting values from the controller;
 * after that a new choice about automatic checks is passed on to it, while its can-check state
 * comes back through queued calls. A pending version is recorded when the controller is not going
 * to show an update, and cleared once the person attends to it or the session finishes. Without a
 * controller the setters work on the members alone.
 */
#include "model/AppUpdater.h"

#include "model/BuildCommit.h"
#include "model/UpdateBuildConfig.h"
#include "platform/UpdateFeed.h"

#include <QPointer>

AppUpdater::AppUpdater(bool startingUpdater, QObject* parent)
    : AppUpdater(startingUpdater, defaultConfiguration(), parent)
{
}

// The feed test runs in the initializer list, before the body moves the configuration away, so
// hasFeed() also answers when no controller is made.
AppUpdater::AppUpdater(bool startingUpdater, UpdateController::Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_hasFeed(hasFeed(configuration))
{
    if (!startingUpdater)
        return;
    // UpdateReminders is a private base, so the conversion has to happen here; make_unique has no
    // access to it.
    m_controller
        = std::make_unique<UpdateController>(std::move(configuration), static_cast<UpdateReminders*>(this));
    // Through the setters, which write the same values back.
    setChecksAutomatically(m_controller->automaticallyChecksForUpdates());
    setInstallsAutomatically(m_controller->automaticallyDownloadsUpdates());

    // The controller's state arrives a moment later on the event loop, as every change does.
    QPointer<AppUpdater> self(this);
    // Each queued call carries the value it was sent with, and calls run in the order sent, so the
    // latest state wins.
    auto follow = [self](bool canCheck) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, canCheck] {
                if (self)
                    self->setCanCheckForUpdates(canCheck);
            },
            Qt::QueuedConnection);
    };
    connect(m_controller.get(), &UpdateController::canCheckForUpdatesChanged, this, follow);
    // The signal tells of changes only, so the state at the start is sent by hand along the same
    // path.
    follow(m_controller->canCheckForUpdates());
}

AppUpdater::~AppUpdater() = default;

UpdateController::Configuration AppUpdater::defaultConfiguration()
{
    UpdateController::Configuration configuration;
    configuration.feedURL = QUrl(QStringLiteral(CUBBYHOLD_UPDATE_FEED_URL_TEXT));
    configuration.publicKey = QByteArray::fromBase64(QByteArrayLiteral(CUBBYHOLD_UPDATE_PUBLIC_KEY_TEXT));
    configuration.shortVersion = QStringLiteral(CUBBYHOLD_VERSION_TEXT);
    configuration.buildNumber = QStringLiteral(CUBBYHOLD_BUILD_NUMBER_TEXT);
    return configuration;
}

bool AppUpdater::hasFeed(const UpdateController::Configuration& configuration)
{
    // The size is that of the decoded key: an allowed address with a key of any other length
    // counts as no feed.
    return UpdateFeed::isAllowedURL(configuration.feedURL) && configuration.publicKey.size() == 32;
}

QString AppUpdater::versionString()
{
    // A build without a build number of its own names the commit it was made from.
    const QString buildNumber = QStringLiteral(CUBBYHOLD_BUILD_NUMBER_TEXT);
    return versionString(QStringLiteral(CUBBYHOLD_VERSION_TEXT),
        buildNumber.isEmpty() ? QStringLiteral(CUBBYHOLD_BUILD_COMMIT_TEXT) : buildNumber);
}

// With no version, build 345 gives "(345)" without a leading space; with neither part the result
// is empty.
QString AppUpdater::versionString(const QString& shortVersion, const QString& buildNumber)
{
    // What is not known is left out.
    if (buildNumber.isEmpty())
        return shortVersion;
    const QString build = QStringLiteral("(%1)").arg(buildNumber);
    return shortVersion.isEmpty() ? build : shortVersion + QLatin1Char(' ') + build;
}

void AppUpdater::setPendingVersion(const std::optional<QString>& version)
{
    // Attention and the end of a session both clear the version, so the second of them emits
    // nothing.
    if (m_pendingVersion == version)
        return;
    m_pendingVersion = version;
    emit pendingVersionChanged();
}

void AppUpdater::setChecksAutomatically(bool enabled)
{
    if (m_checksAutomatically != enabled) {
        m_checksAutomatically = enabled;
        emit checksAutomaticallyChanged();
    }
    // Outside the test above, so the controller gets the value even when the member already held
    // it.
    if (m_controller)
        m_controller->setAutomaticallyChecksForUpdates(enabled);
}

void AppUpdater::setInstallsAutomatically(bool enabled)
{
    if (m_installsAutomatically != enabled) {
        m_installsAutomatically = enabled;
        emit installsAutomaticallyChanged();
    }
}

void AppUpdater::setCanCheckForUpdates(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged();
}

bool AppUpdater::shouldHandleShowingScheduledUpdate(const UpdateFeed::Item&, bool immediateFocus)
{
    // Someone busy in another application gets a reminder in the menus instead of a window.
    return immediateFocus;
}

void AppUpdater::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateFeed::Item& update)
{
    // When the update is shown, an earlier pending version stays until one of the two calls below
    // clears it.
    if (!handleShowingUpdate)
        setPendingVersion(update.displayVersion);
}

void AppUpdater::didBeginUserAttentionForUpdate(const UpdateFeed::Item&)
{
    setPendingVersion(std::nullopt);
}

void AppUpdater::willFinishUpdateSession()
{
    setPendingVersion(std::nullopt);
}
