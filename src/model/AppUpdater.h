#pragma once

#include "model/UpdateController.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The views' side of update checks: mirrors the controller's settings and its "can
// check now" state as observable properties, and remembers the version of an update that
// a scheduled check found while the person was busy elsewhere, until they attend to it.
// Made once at start-up; GUI thread only.
class AppUpdater : public QObject, private UpdateReminders {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool checksAutomatically READ checksAutomatically WRITE setChecksAutomatically NOTIFY
            checksAutomaticallyChanged)
    Q_PROPERTY(bool installsAutomatically READ installsAutomatically WRITE setInstallsAutomatically NOTIFY
            installsAutomaticallyChanged)

public:
    // With startingUpdater false no controller is made and no check ever runs.
    explicit AppUpdater(bool startingUpdater, QObject* parent = nullptr);
    AppUpdater(bool startingUpdater, UpdateController::Configuration configuration, QObject* parent = nullptr);
    ~AppUpdater() override;

    // The build's own feed, key and version (CMake options CUBBYHOLD_UPDATE_FEED_URL,
    // CUBBYHOLD_UPDATE_PUBLIC_KEY, CUBBYHOLD_BUILD_NUMBER).
    static UpdateController::Configuration defaultConfiguration();
    // Whether a configuration names a feed that checks can read: an allowed address and its key.
    static bool hasFeed(const UpdateController::Configuration& configuration);

    // Whether this build has an update feed at all. Without one no check is ever made, and
    // the views offer none: no updates section, no "Check for Updates…".
    bool hasFeed() const { return m_hasFeed; }

    // "1.2 (345)": the version and the build number, or the commit of a build from git
    // ("0.1.0 (54b1d33e0f12)"); a part that is not known is left out.
    static QString versionString();
    static QString versionString(const QString& shortVersion, const QString& buildNumber);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    const std::optional<QString>& pendingVersion() const { return m_pendingVersion; }
    void setPendingVersion(const std::optional<QString>& version);
    bool checksAutomatically() const { return m_checksAutomatically; }
    void setChecksAutomatically(bool enabled);
    // Kept for the views' binding only: the program never downloads or installs an update,
    // so this changes nothing else.
    bool installsAutomatically() const { return m_installsAutomatically; }
    void setInstallsAutomatically(bool enabled);

    UpdateController* controller() const { return m_controller.get(); }

signals:
    void canCheckForUpdatesChanged();
    void pendingVersionChanged();
    void checksAutomaticallyChanged();
    void installsAutomaticallyChanged();

private:
    void setCanCheckForUpdates(bool canCheck);

    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateFeed::Item& update, bool immediateFocus) override;
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateFeed::Item& update) override;
    void didBeginUserAttentionForUpdate(const UpdateFeed::Item& update) override;
    void willFinishUpdateSession() override;

    bool m_hasFeed = false;
    bool m_canCheckForUpdates = false;
    std::optional<QString> m_pendingVersion;
    bool m_checksAutomatically = false;
    bool m_installsAutomatically = false;
    std::unique_ptr<UpdateController> m_controller;
};
