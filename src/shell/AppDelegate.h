#pragma once

#include "panel/SettingsView.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class AppModel;
class AppSettings;
class AppUpdater;
class FolderInsights;
class FolderIntelligence;
class FolderStore;
class HotKeyCenter;
class PanelController;
class StatusItemController;
class UpdateDialogPresenter;
class QWidget;

// What the toggle does for a panel in a given state (the hot key, a tray click and the
// menu's "Show Folders" share it): hide a visible panel that is not already closing;
// otherwise show it, unless a hide began 0.35 s ago or less, so that the press or click
// that closed the panel does not open it again. Times come from the continuous clock.
namespace ToggleRule {
enum class Action { hide, show, ignore };
constexpr Scheduler::Duration reopenWindow { 350 };
Action decide(bool isVisible, bool isHiding, std::optional<Scheduler::TimePoint> lastHideStart,
    Scheduler::TimePoint now);
} // namespace ToggleRule

// The spine of the program: builds every long-lived service and the model once, in a
// fixed order, then (unless the test variable is present) the panel, the tray icon and
// the hot key, and installs on the model the closures through which the model and the
// views reach the windows. Holds all of it for the life of the process. GUI thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // How the services are made; each empty member makes the program's own. Tests hand
    // in makers that record the order and build on temporary paths.
    struct Services {
        std::function<std::unique_ptr<AppSettings>()> settings;
        std::function<std::unique_ptr<FolderStore>()> store;
        std::function<std::unique_ptr<FolderIntelligence>()> intelligence;
        std::function<std::unique_ptr<AppUpdater>(bool startingUpdater)> updater;
        std::function<std::unique_ptr<FolderInsights>()> insights;
        std::function<std::unique_ptr<AppModel>(
            FolderStore*, AppSettings*, FolderIntelligence*, AppUpdater*, FolderInsights*)>
            model;
        // The hot-key centre; none: HotKeyCenter::shared().
        HotKeyCenter* hotKeys = nullptr;
        // The panel's content; none: the program's own.
        std::function<QWidget*(AppModel&)> panelContent;
        // The process environment as read once at start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    };

    // The variable whose mere presence (any value, even empty) marks a test run.
    static inline const QString testVariable = QStringLiteral("XCTestConfigurationFilePath");
    static constexpr Scheduler::Duration firstRunDelay { 400 };
    static constexpr Scheduler::Duration hintDelay { 400 };

    // Builds settings, library, intelligence, updater (started only without the test
    // variable), insights and the model, in this order.
    AppDelegate();
    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Once the event loop runs: the tray icon, the closures, the hot key, and on a first
    // run the panel 0.4 s later; the panel itself is built and drawn once in the next two
    // turns of the event loop, or at once when something shows it sooner. Nothing of it
    // in a test run.
    void applicationDidFinishLaunching();

    // The hot key's action: the toggle rule on the panel.
    void togglePanel();
    // The tray icon's rectangle on screen, if it is known.
    std::optional<QRectF> statusItemAnchor() const;
    // Hides the panel, then brings the settings window (made once) to the front.
    void openSettings();
    // Registers the stored hot key again; Ctrl+Shift+Space refused falls back once to
    // Super+Alt+Ctrl+Space, which then becomes the setting.
    void registerHotKey();
    // The model asked for the first-hide hint: shown 0.4 s later, after the panel has gone.
    void showMenuBarHint();
    void presentMenuBarHint();
    // Another start of the program: shows the panel (no toggle rule) with the keyboard, asked
    // for in the name of the launcher's startup id when it carries a time, else of the X
    // server's time now (the start came through no input of ours).
    void applicationShouldHandleReopen(const QByteArray& startupId = {});
    // The program ends: the library is written at once.
    void applicationWillTerminate();

    AppModel& model() const { return *m_model; }
    PanelController* panelController() const { return m_panelController.get(); }
    StatusItemController* statusItem() const { return m_statusItem.get(); }
    SettingsView* settingsWindow() const { return m_settingsWindow; }
    bool isTestRun() const { return m_isTestRun; }

signals:
    // The first-hide hint was handed to the tray icon; `shown` says whether it appeared.
    void menuBarHintPresented(bool shown);

private:
    void applyToggle(PanelController* controller);
    // The panel's content, made ahead of its window.
    void makePanelContent();
    // The panel, built now if it is not yet; none before launching or in a test run.
    PanelController* ensurePanel();
    // Shows the panel without the toggle rule.
    void showPanel();

    Services m_services;
    bool m_isTestRun = false;
    HotKeyCenter* m_hotKeys = nullptr;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<FolderStore> m_store;
    std::unique_ptr<FolderIntelligence> m_intelligence;
    std::unique_ptr<AppUpdater> m_updater;
    std::unique_ptr<UpdateDialogPresenter> m_updatePresenter;
    std::unique_ptr<FolderInsights> m_insights;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PanelController> m_panelController;
    QPointer<QWidget> m_panelContent;
    std::unique_ptr<StatusItemController> m_statusItem;
    QPointer<SettingsView> m_settingsWindow;
    ScheduledTask m_firstRunShow;
    ScheduledTask m_hintTask;
    bool m_launched = false;
    // The log has said that this desktop holds no global keys.
    bool m_saidNoHotKeys = false;
};

// The application object: the entry's whole work. Sets the program up (platform,
// names, one instance per user, translations), makes the delegate, answers later
// starts, quits in order on SIGTERM, SIGINT, SIGHUP and at the end of the session, and
// runs the event loop.
namespace CubbyholdApp {
int main(int argc, char* argv[]);
}
