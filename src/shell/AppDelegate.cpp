#include "shell/AppDelegate.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/HotKeyCenter.h"
#include "model/KeyCombo.h"
#include "panel/GettingStartedBanner.h"
#include "panel/OnboardingView.h"
#include "panel/PanelRootView.h"
#include "panel/SettingsView.h"
#include "panel/UpdateDialogPresenter.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LeftoverJournal.h"
#include "platform/Logging.h"
#include "platform/MemoryRelease.h"
#include "platform/SingleInstance.h"
#include "platform/X11Windows.h"
#include "platform/StandardLocations.h"
#include "platform/TerminationSignals.h"
#include "shell/DesktopFeedback.h"
#include "shell/DialogChoosers.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"
#include "shell/StatusItemController.h"

#include <QApplication>
#include <QLocale>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <string_view>

namespace {

// The model's seams that need widgets; the model fills in the rest itself.
ModelEnvironment desktopEnvironment()
{
    ModelEnvironment environment;
    environment.feedback = std::make_shared<DesktopFeedback>();
    environment.choosers = std::make_shared<DialogChoosers>();
    return environment;
}

} // namespace

ToggleRule::Action ToggleRule::decide(
    bool isVisible, bool isHiding, std::optional<Scheduler::TimePoint> lastHideStart, Scheduler::TimePoint now)
{
    if (isVisible && !isHiding)
        return Action::hide;
    // No hide yet: the first toggle always shows.
    if (!lastHideStart || now - *lastHideStart > reopenWindow)
        return Action::show;
    return Action::ignore;
}

AppDelegate::AppDelegate()
    : AppDelegate(Services {})
{
}

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Settings come first: every other service may read them.
    m_settings = m_services.settings ? m_services.settings()
                                     : std::make_unique<AppSettings>(JsonSettingsFormat::openStandard());

    // Only the variable's presence counts, never its value.
    m_isTestRun = m_services.environment.contains(testVariable);

    m_store = m_services.store ? m_services.store() : std::make_unique<FolderStore>(FolderStore::defaultFileURL());
    m_intelligence = m_services.intelligence ? m_services.intelligence() : std::make_unique<FolderIntelligence>();
    m_updater = m_services.updater ? m_services.updater(!m_isTestRun) : std::make_unique<AppUpdater>(!m_isTestRun);
    if (UpdateController* controller = m_updater->controller()) {
        m_updatePresenter = std::make_unique<UpdateDialogPresenter>();
        controller->setPresenter(m_updatePresenter.get());
    }
    m_insights = m_services.insights ? m_services.insights()
                                     : std::make_unique<FolderInsights>(StandardLocations::insightsFile(),
                                         StandardLocations::thumbnailsDirectory(), StandardLocations::coversDirectory());
    m_model = m_services.model
        ? m_services.model(m_store.get(), m_settings.get(), m_intelligence.get(), m_updater.get(), m_insights.get())
        : std::make_unique<AppModel>(m_store.get(), m_settings.get(), m_intelligence.get(), m_updater.get(),
            m_insights.get(), desktopEnvironment());

    // The intelligence service follows the person's switch for the whole run.
    connect(m_settings.get(), &AppSettings::intelligenceEnabledChanged, m_intelligence.get(),
        [this] { m_intelligence->setIsEnabled(m_settings->intelligenceEnabled()); });
}

AppDelegate::~AppDelegate()
{
    m_firstRunShow.cancel();
    m_hintTask.cancel();
    if (m_hotKeys && m_launched)
        m_hotKeys->registerHotKey(std::nullopt, {});
    delete m_settingsWindow.data();
    m_statusItem.reset();
    m_panelController.reset();
    delete m_panelContent.data();
    m_model.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_isTestRun || m_launched)
        return;
    m_launched = true;
    m_hotKeys = m_services.hotKeys ? m_services.hotKeys : &HotKeyCenter::shared();
    // The onboarding's keyboard tip names the combination this centre holds.
    OnboardingView::setRegisteredHotKeyProvider(
        [hotKeys = QPointer<HotKeyCenter>(m_hotKeys)]() -> std::optional<KeyCombo> {
            return hotKeys ? hotKeys->registered() : std::nullopt;
        });

    // The tray icon comes first, so that it docks while the panel is still being built:
    // building the panel and drawing it once take as long as the rest of the start.
    // Whatever asks for the panel before then builds it on the spot.
    QPointer<AppDelegate> self(this);
    m_statusItem = std::make_unique<StatusItemController>(
        *m_model,
        [self] {
            if (self)
                self->applyToggle(self->ensurePanel());
        },
        // A drag resting on the icon, or folders dropped onto it: shown, whatever the toggle
        // rule would say.
        [self] {
            if (self)
                self->showPanel();
        });
    // The getting-started step about drops names the icon where a resting drag opens the panel.
    GettingStartedBanner::setSpringOpensProvider([item = QPointer<StatusItemController>(m_statusItem.get())] {
        return item && item->springOpens();
    });

    m_model->openSettingsWindow = [self] {
        if (self)
            self->openSettings();
    };
    m_model->showPanel = [self] {
        if (self)
            self->showPanel();
    };
    m_model->registerHotKey = [self] {
        if (self)
            self->registerHotKey();
    };
    m_model->showMenuBarHint = [self] {
        if (self)
            self->showMenuBarHint();
    };

    registerHotKey();
    // The icon's requests to the tray go out now, not when the event loop next waits: the
    // panel built in the next turns would hold them back for as long as it takes.
    QGuiApplication::sync();

    if (!m_store->hasCompletedOnboarding() && m_store->folders().isEmpty()) {
        m_firstRunShow = m_model->environment().scheduler->after(firstRunDelay, this, [self] {
            if (self)
                self->showPanel();
        });
    }

    // The panel's content in the next turn of the event loop, its window and first drawing
    // in the one after: the icon's requests have gone out to the tray by then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->m_panelController)
                return;
            self->makePanelContent();
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (!self)
                        return;
                    self->ensurePanel();
                    // What building and drawing it once left free goes back to the system: the
                    // program mostly waits hidden.
                    MemoryRelease::trim();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AppDelegate::makePanelContent()
{
    if (!m_panelContent && !m_panelController)
        m_panelContent = m_services.panelContent ? m_services.panelContent(*m_model) : new PanelRootView(m_model.get());
}

PanelController* AppDelegate::ensurePanel()
{
    if (m_panelController || !m_launched)
        return m_panelController.get();
    makePanelContent();
    m_panelController = std::make_unique<PanelController>(*m_model, m_panelContent.data());
    m_panelContent.clear();
    // Once the hidden panel's views have let go of their pictures (they do as it hides), the
    // heap they leave goes back to the system: the program mostly waits hidden.
    connect(m_panelController.get(), &PanelController::panelHidden, this,
        [] { QMetaObject::invokeMethod(qApp, [] { MemoryRelease::trim(); }, Qt::QueuedConnection); });
    QPointer<AppDelegate> self(this);
    m_panelController->anchorProvider = [self]() -> std::optional<QRectF> {
        return self ? self->statusItemAnchor() : std::nullopt;
    };
    return m_panelController.get();
}

void AppDelegate::applyToggle(PanelController* controller)
{
    if (!controller)
        return;
    const auto action = ToggleRule::decide(controller->isPanelVisible(), controller->isHiding(),
        controller->lastHideStart(), m_model->environment().scheduler->now());
    switch (action) {
    case ToggleRule::Action::hide: controller->hide(PanelController::HideCause::person); break;
    case ToggleRule::Action::show: controller->show(); break;
    case ToggleRule::Action::ignore: break;
    }
}

void AppDelegate::togglePanel()
{
    applyToggle(ensurePanel());
}

std::optional<QRectF> AppDelegate::statusItemAnchor() const
{
    return m_statusItem ? m_statusItem->anchorRect() : std::nullopt;
}

void AppDelegate::openSettings()
{
    // The settings window takes the keyboard: the panel makes way as when it loses it, so a
    // panel held up (pinned open, or sorting) stays beside the settings.
    if (m_panelController)
        m_panelController->hide(PanelController::HideCause::automatic);
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsView(*m_model);
        // Closing the window keeps it for the next time; the program runs on.
        m_settingsWindow->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void AppDelegate::registerHotKey()
{
    if (!m_hotKeys)
        return;
    QPointer<AppDelegate> self(this);
    auto action = [self] {
        if (self)
            self->togglePanel();
    };
    const std::optional<KeyCombo> combo = m_settings->hotKey();
    if (!m_hotKeys->canHoldKeys()) {
        // Nothing to refuse one combination after another: the person binds a key to a
        // second start, which shows the panel. Said once.
        m_hotKeys->registerHotKey(std::nullopt, action);
        if (!std::exchange(m_saidNoHotKeys, true)) {
            const QString program = QCoreApplication::applicationFilePath();
            const QString command
                = QStandardPaths::findExecutable(QStringLiteral("cubbyhold")) == program ? QStringLiteral("cubbyhold") : program;
            qCInfo(lcApp, "This desktop offers no global shortcuts (no GlobalShortcuts portal): bind a key to the "
                          "command \"%s\" in its keyboard settings; starting Cubbyhold again shows the panel",
                qUtf8Printable(command));
        }
        return;
    }
    if (!m_hotKeys->registerHotKey(combo, action)) {
        // A refused combination keeps its setting, but is never shown as working.
        qCInfo(lcApp, "Hot key refused: %s", qUtf8Printable(combo ? combo->displayString() : QString()));
        const std::optional<KeyCombo> stored = m_settings->hotKey();
        const KeyCombo fallback { 49, 0x1C0000 };
        if (stored && *stored == KeyCombo::defaultHotKey()) {
            if (m_hotKeys->registerHotKey(fallback, action))
                m_settings->setHotKey(fallback);
            else
                qCInfo(lcApp, "Hot key refused: %s", qUtf8Printable(fallback.displayString()));
        }
    }
}

void AppDelegate::showMenuBarHint()
{
    m_hintTask.cancel();
    QPointer<AppDelegate> self(this);
    m_hintTask = m_model->environment().scheduler->after(hintDelay, this, [self] {
        if (self)
            self->presentMenuBarHint();
    });
}

void AppDelegate::presentMenuBarHint()
{
    bool shown = false;
    // The panel came back within the delay: the hint has nothing to point out now.
    if (m_statusItem && !m_model->isPanelVisible()) {
        // Only a shortcut in force is named.
        std::optional<QString> shortcut;
        if (m_hotKeys && m_hotKeys->registered())
            shortcut = m_hotKeys->registered()->displayString();
        shown = m_statusItem->showMenuBarHint(shortcut);
    }
    // Marked as shown only once it was: otherwise a later run offers it again.
    if (!shown)
        m_settings->setMenuBarHintShown(false);
    emit menuBarHintPresented(shown);
}

void AppDelegate::showPanel()
{
    if (PanelController* panel = ensurePanel())
        panel->show();
}

void AppDelegate::applicationShouldHandleReopen(const QByteArray& startupId)
{
    PanelController* panel = ensurePanel();
    if (!panel)
        return;
    const quint32 launched = X11Windows::startupTime(startupId);
    panel->show(launched ? launched : X11Windows::serverTime());
}

void AppDelegate::applicationWillTerminate()
{
    m_store->save();
}

// ---- The entry ----

namespace {

// --version and --help are answered before anything else is made: no display, no second
// instance asking the running one for its panel, no tray icon.
std::optional<int> answerInformationRequest(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--version" || argument == "-v") {
            std::printf("Cubbyhold %s\n", CUBBYHOLD_PROJECT_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::printf("Usage: %s [options]\n"
                        "Keeps your favourite folders at hand from the tray: a click on its icon or the\n"
                        "global hot key (Ctrl+Shift+Space unless changed in Settings) opens the panel.\n"
                        "\n"
                        "Options:\n"
                        "  -h, --help     Shows this help and ends.\n"
                        "  -v, --version  Shows the version and ends.\n"
                        "\n"
                        "Starting Cubbyhold again while it runs shows its panel.\n",
                argc > 0 && argv[0] ? argv[0] : "cubbyhold");
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int CubbyholdApp::main(int argc, char* argv[])
{
    if (const std::optional<int> answered = answerInformationRequest(argc, argv))
        return *answered;

    // Native Wayland lets no window place itself under the tray icon: run through XWayland
    // unless the person chose a platform.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    MemoryRelease::configure();
    // The launcher's name for this start: Qt takes it out of the environment.
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("vantorel"));
    QApplication::setApplicationName(QStringLiteral("Cubbyhold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cubbyhold"));
    QApplication::setDesktopFileName(QStringLiteral("com.vantorel.Cubbyhold"));
    // A tray program: closing the settings or the About window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user: a later start asks the running one to show its panel and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        if (instance.sendWish(SingleInstance::showPanelWishFor(startupId)))
            return 0;
        qCCritical(lcApp) << "Could not reach the running instance";
        return 1;
    }
    // Only the one instance clears what a killed run left (a later start could take a running
    // drop's copy for a leftover), and before anything of this run writes.
    LeftoverJournal::cleanUpAtStart();

    // The translation installed beside the program (share/cubbyhold/translations) when there
    // is one, so that it can be updated on its own; else the one built into the program.
    QTranslator translator;
    const QString installed = QApplication::applicationDirPath() + QStringLiteral("/../share/cubbyhold/translations");
    if (translator.load(QLocale(), QStringLiteral("cubbyhold"), QStringLiteral("_"), installed)
        || translator.load(QLocale(), QStringLiteral("cubbyhold"), QStringLiteral("_"), QStringLiteral(":/translations")))
        QApplication::installTranslator(&translator);

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::showPanelRequested, &delegate, [&delegate](const QByteArray& launcherId) {
        qCDebug(lcApp) << "Another start asked to show the panel" << launcherId;
        delegate.applicationShouldHandleReopen(launcherId);
    });

    TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &TerminationSignals::terminationRequested, &app, [] { QApplication::quit(); });
    // Changes of the last moments are written at once when the program ends.
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
        [&delegate](QSessionManager&) { delegate.applicationWillTerminate(); });

    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
