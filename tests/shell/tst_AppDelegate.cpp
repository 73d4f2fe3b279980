// The start-up wiring on the real services in a temporary folder, with recording makers
// for the construction order, a hot-key backend that refuses what the test says, and a
// clock the test moves by hand.

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "kit/Palette.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/HotKeyCenter.h"
#include "panel/OnboardingView.h"
#include "panel/PanelHeader.h"
#include "platform/HotKeyBackend.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MountWatcher.h"
#include "platform/Symbols.h"
#include "panel/PanelRootView.h"
#include "shell/AppDelegate.h"
#include "shell/FloatingPanel.h"
#include "shell/MenuBarHintView.h"
#include "shell/PanelController.h"
#include "shell/AboutDialog.h"
#include "shell/StatusItemController.h"
#include "support/FakeModelServer.h"
#include "support/LogCapture.h"
#include "support/ModelFakes.h"
#include "support/ModelServices.h"
#include "support/ModelStaging.h"

#include <QDir>
#include <QIcon>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Holds whatever it is asked to, except the combinations listed as refused.
class FakeHotKeyBackend : public HotKeyBackend {
public:
    QSet<KeyCombo> refused;
    std::optional<KeyCombo> held;
    QList<KeyCombo> asked;

    bool grab(quint32 keyCode, quint64 modifiers) override
    {
        const KeyCombo combo { keyCode, modifiers };
        asked.append(combo);
        held.reset();
        if (!holds || refused.contains(combo))
            return false;
        held = combo;
        return true;
    }
    void release() override { held.reset(); }
    bool holdsKeys() const override { return holds; }
    void press() { emit pressed(); }
    // False: a desktop with no way to hold a global key (Wayland without the portal).
    bool holds = true;
};

struct Fixture {
    QTemporaryDir dir;
    QStringList order;
    std::optional<bool> updaterStarted;
    // Whether the build has an update feed.
    bool withFeed = true;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::unique_ptr<LanguageModel> languageModel;
    FakeHotKeyBackend* backend = nullptr;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<AppDelegate> delegate;
    // Set before start(): the library and settings as a previous run left them.
    std::function<void(FolderStore&)> prepareStore;
    std::function<void(AppSettings&)> prepareSettings;

    void start(bool testVariable = false, const QByteArray& variableValue = {})
    {
        auto fakeBackend = std::make_unique<FakeHotKeyBackend>();
        backend = fakeBackend.get();
        if (!refused.isEmpty())
            backend->refused = refused;
        backend->holds = holdsKeys;
        hotKeys = std::make_unique<HotKeyCenter>(std::move(fakeBackend));

        AppDelegate::Services services;
        services.settings = [this] {
            order << "settings";
            auto settings
                = std::make_unique<AppSettings>(JsonSettingsFormat::open(dir.filePath(QStringLiteral("settings.json"))));
            if (prepareSettings)
                prepareSettings(*settings);
            return settings;
        };
        services.store = [this] {
            order << "store";
            auto store = std::make_unique<FolderStore>(dir.filePath(QStringLiteral("library.json")));
            if (prepareStore)
                prepareStore(*store);
            return store;
        };
        services.intelligence = [this] {
            order << "intelligence";
            LanguageModel::Settings modelSettings;
            modelSettings.baseUrl = FakeModelServer::unusedUrl();
            languageModel = std::make_unique<LanguageModel>(modelSettings);
            return std::make_unique<FolderIntelligence>(languageModel.get());
        };
        services.updater = [this](bool starting) {
            order << "updater";
            updaterStarted = starting;
            // Never a real feed in tests: the updater is made without a controller.
            if (!withFeed)
                return std::make_unique<AppUpdater>(false);
            return std::make_unique<AppUpdater>(
                false, ModelServices::feedConfiguration(dir.filePath(QStringLiteral("updates.ini"))));
        };
        services.insights = [this] {
            order << "insights";
            return std::make_unique<FolderInsights>(dir.filePath(QStringLiteral("insights.json")),
                dir.filePath(QStringLiteral("Thumbnails")), dir.filePath(QStringLiteral("Covers")), nullptr,
                [](const QString&) -> std::optional<FolderInsight> { return FolderInsight {}; });
        };
        services.model = [this](FolderStore* store, AppSettings* settings, FolderIntelligence* intelligence,
                             AppUpdater* updater, FolderInsights* insights) {
            order << "model";
            QFile table(dir.filePath(QStringLiteral("mountinfo")));
            if (table.open(QIODevice::WriteOnly))
                table.write("1 0 0:1 / / rw - ext4 /dev/root rw\n");
            table.close();
            ModelEnvironment environment;
            environment.scheduler = scheduler;
            environment.workspace = std::make_shared<RecordingWorkspace>();
            environment.feedback = std::make_shared<RecordingFeedback>();
            environment.input = std::make_shared<FakeInputState>();
            environment.choosers = std::make_shared<FakeChoosers>();
            environment.sounds = std::make_shared<RecordingSounds>();
            environment.finder = std::make_shared<FakeFolderFinder>();
            environment.mountWatcher
                = std::make_shared<MountWatcher>(nullptr, dir.filePath(QStringLiteral("mountinfo")));
            return std::make_unique<AppModel>(store, settings, intelligence, updater, insights, environment);
        };
        services.hotKeys = hotKeys.get();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), dir.path());
        if (testVariable)
            environment.insert(AppDelegate::testVariable, QString::fromLatin1(variableValue));
        services.environment = environment;
        delegate = std::make_unique<AppDelegate>(std::move(services));
    }

    // Launches, and by default waits for the panel, which is built in the turns of the
    // event loop after the tray icon.
    void launch(bool waitForPanel = true)
    {
        delegate->applicationDidFinishLaunching();
        if (waitForPanel && !delegate->isTestRun())
            QTRY_VERIFY(delegate->panelController());
    }

    ~Fixture()
    {
        delegate.reset();
        QTest::qWait(0);
    }

    AppModel& model() { return delegate->model(); }
    PanelController& panel() { return *delegate->panelController(); }
    bool isShown() { return delegate->panelController() && panel().isPanelVisible() && !panel().isHiding(); }

    void keepFolder(FolderStore& store, const QString& name)
    {
        const QString path = dir.filePath(QStringLiteral("Folders/") + name);
        QDir().mkpath(path);
        store.addFolders({ path }, std::nullopt);
    }

    // A library of one folder, "Projects", after the first run's onboarding: the panel opens
    // straight to the board.
    void prepareOneFolderOnboarded()
    {
        prepareStore = [this](FolderStore& store) {
            keepFolder(store, QStringLiteral("Projects"));
            store.setHasCompletedOnboarding(true);
        };
    }

    QSet<KeyCombo> refused;
    bool holdsKeys = true;
};

const KeyCombo ctrlShiftSpace = KeyCombo::defaultHotKey();
const KeyCombo fallbackCombo { 49, 0x1C0000 };
const KeyCombo altSpace { 49, 0x80000 };

} // namespace

Q_DECLARE_METATYPE(std::optional<KeyCombo>)
Q_DECLARE_METATYPE(ToggleRule::Action)

class tst_AppDelegate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Hides end at once, so that the clock of the toggle rule is the test's alone.
        qputenv("CUBBYHOLD_REDUCE_MOTION", "1");
    }

    void buildsTheServicesInOrder()
    {
        Fixture f;
        f.start();
        QCOMPARE(f.order, (QStringList { "settings", "store", "intelligence", "updater", "insights", "model" }));
        QCOMPARE(f.updaterStarted, std::optional<bool>(true));
        // Nothing of the windows before launching has finished.
        QVERIFY(!f.delegate->panelController());
        QVERIFY(!f.delegate->statusItem());
        QVERIFY(!f.model().showPanel.isInstalled());
    }

    void testVariableKeepsWindowsAway_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("a path") << QByteArray("/tmp/some.xctestconfiguration");
        QTest::newRow("empty") << QByteArray();
    }

    void testVariableKeepsWindowsAway()
    {
        QFETCH(QByteArray, value);
        Fixture f;
        f.start(true, value);
        QCOMPARE(f.updaterStarted, std::optional<bool>(false));
        f.launch();
        QVERIFY(f.delegate->isTestRun());
        QVERIFY(!f.delegate->panelController());
        QVERIFY(!f.delegate->statusItem());
        QVERIFY(f.backend->asked.isEmpty());
        QVERIFY(!f.model().showPanel.isInstalled());
        QVERIFY(!f.model().registerHotKey.isInstalled());
        // No first-run panel either, however long one waits; reopening does nothing.
        f.scheduler->advance(2s);
        f.delegate->applicationShouldHandleReopen();
        QVERIFY(!f.delegate->panelController());
        // Quitting still writes the library.
        f.keepFolder(f.model().store(), QStringLiteral("Kept"));
        f.delegate->applicationWillTerminate();
        FolderStore reread(f.dir.filePath(QStringLiteral("library.json")));
        QCOMPARE(reread.folders().size(), 1);
    }

    void launchWiresTheClosures()
    {
        Fixture f;
        f.start();
        f.launch();
        QVERIFY(f.delegate->panelController());
        QVERIFY(f.delegate->statusItem());
        AppModel& model = f.model();
        for (bool installed : { model.openSettingsWindow.isInstalled(), model.showPanel.isInstalled(),
                 model.registerHotKey.isInstalled(), model.showMenuBarHint.isInstalled(), model.hidePanel.isInstalled(),
                 model.holdChanged.isInstalled(), model.cardsOverflowChanged.isInstalled() })
            QVERIFY(installed);
        // The stored default is held and the panel follows its presses.
        QCOMPARE(f.hotKeys->registered(), std::optional<KeyCombo>(ctrlShiftSpace));
        f.scheduler->advance(1s);
        QVERIFY(f.isShown());
        f.backend->press();
        QTRY_VERIFY(!f.panel().isPanelVisible());
        // The settings window is made once, and the panel hides first.
        f.scheduler->advance(1s);
        model.showPanel();
        QVERIFY(f.isShown());
        model.openSettingsWindow();
        QVERIFY(!f.isShown());
        SettingsView* settings = f.delegate->settingsWindow();
        QVERIFY(settings && settings->isVisible());
        settings->close();
        model.openSettingsWindow();
        QCOMPARE(f.delegate->settingsWindow(), settings);
        QVERIFY(settings->isVisible());
    }

    void iconComesBeforeThePanel()
    {
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch(false);
        // The icon, the closures and the hot key at once; the panel not yet.
        QVERIFY(f.delegate->statusItem());
        QVERIFY(f.model().showPanel.isInstalled());
        QCOMPARE(f.hotKeys->registered(), std::optional<KeyCombo>(ctrlShiftSpace));
        QVERIFY(!f.delegate->panelController());
        // It follows by itself, hidden, with its content and its anchor.
        QTRY_VERIFY(f.delegate->panelController());
        QVERIFY(!f.panel().isPanelVisible());
        QVERIFY(f.panel().panel()->content());
        QVERIFY(f.model().hidePanel.isInstalled());
        QCOMPARE(f.panel().anchorProvider(), f.delegate->statusItemAnchor());
    }

    void panelAskedForBeforeItIsBuiltShows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hot key") << "hot key";
        QTest::newRow("tray menu") << "tray menu";
        QTest::newRow("another start") << "another start";
        QTest::newRow("model") << "model";
    }

    void panelAskedForBeforeItIsBuiltShows()
    {
        QFETCH(QString, how);
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch(false);
        QVERIFY(!f.delegate->panelController());
        if (how == "hot key")
            f.backend->press();
        else if (how == "tray menu")
            f.delegate->statusItem()->menu()->actions().first()->trigger();
        else if (how == "another start")
            f.delegate->applicationShouldHandleReopen();
        else
            f.model().showPanel();
        // Built on the spot and shown.
        QVERIFY(f.delegate->panelController());
        PanelController* controller = f.delegate->panelController();
        QVERIFY(f.isShown());
        QVERIFY(f.panel().panel()->content());
        // The turns meant to build it later change nothing.
        QTest::qWait(50);
        QCOMPARE(f.delegate->panelController(), controller);
        QVERIFY(f.isShown());
        QCOMPARE(f.panel().panel()->findChildren<PanelRootView*>().size(), 1);
        // And the same key hides it again.
        f.scheduler->advance(1s);
        f.backend->press();
        QTRY_VERIFY(!f.panel().isPanelVisible());
    }

    void firstRunShowsThePanelOnce_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("withFolders");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first run") << false << false << true;
        QTest::newRow("folders, onboarding not done") << false << true << false;
        QTest::newRow("onboarded, empty library") << true << false << false;
        QTest::newRow("onboarded with folders") << true << true << false;
    }

    void firstRunShowsThePanelOnce()
    {
        QFETCH(bool, onboarded);
        QFETCH(bool, withFolders);
        QFETCH(bool, opens);
        Fixture f;
        f.prepareStore = [&](FolderStore& store) {
            if (withFolders)
                f.keepFolder(store, QStringLiteral("Projects"));
            if (onboarded)
                store.setHasCompletedOnboarding(true);
        };
        f.start();
        int opened = 0;
        connect(&f.model(), &AppModel::isPanelVisibleChanged, this, [&] { opened += f.model().isPanelVisible(); });
        f.launch();
        f.scheduler->advance(390ms);
        QVERIFY(!f.panel().isPanelVisible());
        f.scheduler->advance(20ms);
        QCOMPARE(f.panel().isPanelVisible(), opens);
        f.scheduler->advance(5s);
        QCOMPARE(opened, opens ? 1 : 0);
    }

    // The first start in its real order: the panel's views are made, the hot key is registered,
    // the panel opens by itself. Its onboarding names the hot key in force, and only that.
    void firstRunTipNamesTheHotKeyInForce_data()
    {
        QTest::addColumn<bool>("refusing");
        QTest::newRow("held") << false;
        QTest::newRow("refused") << true;
    }
    void firstRunTipNamesTheHotKeyInForce()
    {
        QFETCH(bool, refusing);
        Fixture f;
        if (refusing)
            f.refused = { ctrlShiftSpace, fallbackCombo };
        f.start();
        f.launch();
        f.scheduler->advance(410ms);
        QVERIFY(f.panel().isPanelVisible());
        auto* onboarding = f.panel().panel()->findChild<OnboardingView*>();
        QVERIFY(onboarding);
        QTRY_VERIFY(onboarding->isVisible());
        QCOMPARE(onboarding->tipTexts().contains(QStringLiteral("Or from the keyboard")), !refusing);
    }

    // Ctrl+, in the panel's search field opens the settings window. The panel makes way for it
    // unless it is held: pinned open, or sorting, it stays up beside the settings, also once
    // the settings window has the keyboard.
    void settingsKeyKeepsAHeldPanel_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("staysUp");
        QTest::newRow("not held") << QString() << false;
        QTest::newRow("pinned") << QStringLiteral("pin") << true;
        QTest::newRow("sorting") << QStringLiteral("sort") << true;
    }
    void settingsKeyKeepsAHeldPanel()
    {
        QFETCH(QString, hold);
        QFETCH(bool, staysUp);
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch();
        AppModel& model = f.model();
        model.showPanel();
        QVERIFY(f.isShown());
        if (hold == QLatin1String("pin"))
            model.setIsPinnedOpen(true);
        else if (hold == QLatin1String("sort"))
            ModelStaging::setIsSorting(model, true);
        auto* root = qobject_cast<PanelRootView*>(f.panel().panel()->content());
        QVERIFY(root);
        QLineEdit* search = root->header()->searchField();
        QTRY_VERIFY(search->hasFocus());

        QTest::keyClick(search, Qt::Key_Comma, Qt::ControlModifier);
        SettingsView* settings = f.delegate->settingsWindow();
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(f.isShown(), staysUp);
        // The check after the panel lost the keyboard to the settings window.
        f.scheduler->advance(1s);
        QCoreApplication::processEvents();
        QCOMPARE(f.isShown(), staysUp);
        QCOMPARE(model.isPinnedOpen(), hold == QLatin1String("pin"));
        if (hold == QLatin1String("sort"))
            ModelStaging::setIsSorting(model, false);
    }

    void toggleRule_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("hiding");
        QTest::addColumn<int>("msSinceHide"); // -1: never hidden
        QTest::addColumn<ToggleRule::Action>("expected");
        using A = ToggleRule::Action;
        QTest::newRow("never hidden") << false << false << -1 << A::show;
        QTest::newRow("visible") << true << false << 5000 << A::hide;
        QTest::newRow("visible, just shown again") << true << false << 100 << A::hide;
        QTest::newRow("closing, 0.1 s") << true << true << 100 << A::ignore;
        QTest::newRow("hidden 0.2 s ago") << false << false << 200 << A::ignore;
        QTest::newRow("hidden exactly 0.35 s ago") << false << false << 350 << A::ignore;
        QTest::newRow("hidden 0.351 s ago") << false << false << 351 << A::show;
        QTest::newRow("hidden 0.5 s ago") << false << false << 500 << A::show;
        QTest::newRow("closing for long") << true << true << 400 << A::show;
    }

    void toggleRule()
    {
        QFETCH(bool, visible);
        QFETCH(bool, hiding);
        QFETCH(int, msSinceHide);
        QFETCH(ToggleRule::Action, expected);
        const Scheduler::TimePoint now(std::chrono::hours(5));
        std::optional<Scheduler::TimePoint> last;
        if (msSinceHide >= 0)
            last = now - std::chrono::milliseconds(msSinceHide);
        QCOMPARE(ToggleRule::decide(visible, hiding, last, now), expected);
    }

    void toggleSharesOneWindowBetweenHotKeyAndTray()
    {
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch();
        QVERIFY(!f.panel().isPanelVisible());

        // The first press always shows.
        f.backend->press();
        QTRY_VERIFY(f.isShown());
        // Hot key hides; the same key 0.2 s later does nothing, 0.5 s later shows.
        f.scheduler->advance(1s);
        f.backend->press();
        QTRY_VERIFY(!f.panel().isPanelVisible());
        f.scheduler->advance(200ms);
        f.backend->press();
        QTest::qWait(20);
        QVERIFY(!f.panel().isPanelVisible());
        f.scheduler->advance(300ms);
        f.backend->press();
        QTRY_VERIFY(f.isShown());

        // A tray click ("Show Folders" takes the same path) 0.3 s after a hot-key hide:
        // nothing; 0.4 s after: shown.
        f.scheduler->advance(1s);
        f.backend->press();
        QTRY_VERIFY(!f.panel().isPanelVisible());
        QAction* showFolders = f.delegate->statusItem()->menu()->actions().first();
        f.scheduler->advance(300ms);
        showFolders->trigger();
        QVERIFY(!f.panel().isPanelVisible());
        f.scheduler->advance(100ms);
        showFolders->trigger();
        QVERIFY(f.isShown());

        // A second start shows the panel without the rule, also right after a hide.
        f.scheduler->advance(1s);
        f.delegate->togglePanel();
        QTRY_VERIFY(!f.panel().isPanelVisible());
        f.delegate->applicationShouldHandleReopen();
        QVERIFY(f.isShown());
    }

    void hotKeyFallback_data()
    {
        QTest::addColumn<std::optional<KeyCombo>>("stored");
        QTest::addColumn<QList<KeyCombo>>("refused");
        QTest::addColumn<std::optional<KeyCombo>>("inForce");
        QTest::addColumn<std::optional<KeyCombo>>("storedAfter");
        QTest::addColumn<int>("refusedLines");
        const std::optional<KeyCombo> none;
        QTest::newRow("default accepted") << std::optional(ctrlShiftSpace) << QList<KeyCombo> {}
                                          << std::optional(ctrlShiftSpace) << std::optional(ctrlShiftSpace) << 0;
        QTest::newRow("default refused, fallback taken")
            << std::optional(ctrlShiftSpace) << QList<KeyCombo> { ctrlShiftSpace } << std::optional(fallbackCombo)
            << std::optional(fallbackCombo) << 1;
        QTest::newRow("both refused") << std::optional(ctrlShiftSpace)
                                      << QList<KeyCombo> { ctrlShiftSpace, fallbackCombo } << none
                                      << std::optional(ctrlShiftSpace) << 2;
        QTest::newRow("another combination refused")
            << std::optional(altSpace) << QList<KeyCombo> { altSpace } << none << std::optional(altSpace) << 1;
        QTest::newRow("cleared") << none << QList<KeyCombo> {} << none << none << 0;
    }

    void hotKeyFallback()
    {
        QFETCH(std::optional<KeyCombo>, stored);
        QFETCH(QList<KeyCombo>, refused);
        QFETCH(std::optional<KeyCombo>, inForce);
        QFETCH(std::optional<KeyCombo>, storedAfter);
        QFETCH(int, refusedLines);
        Fixture f;
        f.refused = QSet<KeyCombo>(refused.begin(), refused.end());
        f.prepareSettings = [&](AppSettings& settings) { settings.setHotKey(stored); };
        f.start();
        LogCapture log;
        f.launch();
        QCOMPARE(f.hotKeys->registered(), inForce);
        QCOMPARE(f.model().settings().hotKey(), storedAfter);
        const QStringList lines = log.messages(QStringLiteral("com.vantorel.Cubbyhold.app"))
                                      .filter(QStringLiteral("Hot key refused: "));
        QCOMPARE(lines.size(), refusedLines);
        if (refusedLines)
            QCOMPARE(lines.first(), QStringLiteral("Hot key refused: ") + stored->displayString());

        // The model's closure registers the setting again: a new combination replaces the old.
        f.backend->refused.clear();
        f.model().settings().setHotKey(altSpace);
        f.model().registerHotKey();
        QCOMPARE(f.hotKeys->registered(), std::optional(altSpace));
    }

    // A desktop with no way to hold a global key (Wayland without the GlobalShortcuts
    // portal): no combination is refused one after the other; the log says once what to do
    // instead, and the setting stays.
    void desktopWithoutGlobalKeysSaysWhatToBind()
    {
        Fixture f;
        f.holdsKeys = false;
        f.prepareSettings = [](AppSettings& settings) { settings.setHotKey(ctrlShiftSpace); };
        f.start();
        LogCapture log;
        f.launch();
        f.model().registerHotKey();
        const QStringList lines = log.messages(QStringLiteral("com.vantorel.Cubbyhold.app"));
        QCOMPARE(lines.filter(QStringLiteral("Hot key refused")).size(), 0);
        const QStringList said = lines.filter(QStringLiteral("no global shortcuts"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("bind a key to the command \"")), qPrintable(said.first()));
        QVERIFY(said.first().contains(QCoreApplication::applicationFilePath()));
        QCOMPARE(f.hotKeys->registered(), std::nullopt);
        QCOMPARE(f.model().settings().hotKey(), std::optional(ctrlShiftSpace));
    }

    void hintIsOfferedOnceAndMarkedOnlyWhenShown()
    {
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch();
        QList<bool> presented;
        connect(f.delegate.get(), &AppDelegate::menuBarHintPresented, this, [&](bool shown) { presented << shown; });
        LogCapture log;
        for (int round = 0; round < 2; ++round) {
            f.model().showPanel();
            f.scheduler->advance(1s);
            f.model().hidePanel();
            QTRY_VERIFY(!f.panel().isPanelVisible());
            // Not before 0.4 s, so the hint comes after the panel has gone.
            f.scheduler->advance(390ms);
            QCOMPARE(presented.size(), 1 - (round == 0));
            f.scheduler->advance(20ms);
        }
        // Asked once in the run; with no tray here nothing was shown, so the setting
        // still offers it to a later run, and one line says why.
        QCOMPARE(presented, QList<bool> { false });
        QVERIFY(!f.model().settings().menuBarHintShown());
        QCOMPARE(log.messages(QStringLiteral("com.vantorel.Cubbyhold.app"))
                     .filter(QStringLiteral("first-hide hint is not shown"))
                     .size(),
            1);
    }

    // Opening and closing the panel is nothing a person needs to read about: no line at all
    // unless debug lines are asked for.
    void openingThePanelWritesNoLine()
    {
        Fixture f;
        f.prepareOneFolderOnboarded();
        f.start();
        f.launch();
        LogCapture log;
        for (int round = 0; round < 2; ++round) {
            f.model().showPanel();
            f.scheduler->advance(1s);
            QTRY_VERIFY(f.panel().isPanelVisible());
            f.model().hidePanel();
            QTRY_VERIFY(!f.panel().isPanelVisible());
        }
        QStringList ours;
        for (const LogCapture::Line& line : log.lines()) {
            if (line.category.startsWith(QStringLiteral("com.vantorel.Cubbyhold.")))
                ours.append(line.category + QStringLiteral(": ") + line.message);
        }
        QVERIFY2(ours.isEmpty(), qPrintable(ours.join(QLatin1Char('\n'))));
    }

    void hintTextNamesOnlyAShortcutInForce()
    {
        QCOMPARE(StatusItemController::hintBody(std::nullopt), "Click this folder to bring your folders back.");
        QCOMPARE(StatusItemController::hintBody(QStringLiteral("Ctrl+Shift+Space")),
            "Click this folder, or press Ctrl+Shift+Space in any app, to bring your folders back.");
        // Where a drag resting on the icon opens the panel, the hint says so too.
        QCOMPARE(StatusItemController::hintBody(std::nullopt, true),
            "Click this folder to bring your folders back. Dragging files? Rest them on this folder and your "
            "folders open.");
        MenuBarHintView view(StatusItemController::hintTitle(), StatusItemController::hintBody(std::nullopt),
            StatusItemController::hintWidth);
        QCOMPARE(view.title(), "Cubbyhold is up here");
        QCOMPARE(view.width(), 270);
    }

    void menuIsRebuiltEachTime()
    {
        Fixture f;
        f.start();
        f.launch();
        StatusItemController& item = *f.delegate->statusItem();
        QCOMPARE(item.trayIcon()->toolTip(), "Cubbyhold");
        auto titles = [&] {
            QStringList out;
            for (QAction* action : item.menu()->actions())
                out << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return out;
        };
        item.rebuildMenu();
        QCOMPARE(titles(),
            (QStringList { "Show Folders", "-", "About Cubbyhold", "Settings…", "Check for Updates…", "-",
                "Quit Cubbyhold" }));
        QVERIFY(item.menu()->actions().at(4)->icon().isNull());
        f.model().updater().setPendingVersion(QStringLiteral("2.1"));
        emit item.menu()->aboutToShow();
        QCOMPARE(titles().at(4), "Install Version 2.1…");
        QVERIFY(!item.menu()->actions().at(4)->icon().isNull());
        QCOMPARE(item.menu()->actions().at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(item.menu()->actions().at(6)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        // "About Cubbyhold" hides the panel first, then shows the credits.
        f.model().showPanel();
        QVERIFY(f.isShown());
        item.menu()->actions().at(2)->trigger();
        QTRY_VERIFY(!f.panel().isPanelVisible());
        auto findAbout = []() -> AboutDialog* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AboutDialog*>(w); dialog && dialog->isVisible())
                    return dialog;
            return nullptr;
        };
        QTRY_VERIFY(findAbout());
        AboutDialog* about = findAbout();
        QVERIFY(about->isVisible());
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("credits"))->text(), "Your folders, at hand.");
        about->close();
    }

    // A build without an update feed offers no "Check for Updates…".
    void noUpdateItemWithoutAFeed()
    {
        Fixture f;
        f.withFeed = false;
        f.start();
        f.launch();
        StatusItemController& item = *f.delegate->statusItem();
        item.rebuildMenu();
        QStringList titles;
        for (QAction* action : item.menu()->actions())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(titles,
            (QStringList { "Show Folders", "-", "About Cubbyhold", "Settings…", "-", "Quit Cubbyhold" }));
    }

    void iconIsTheFolderSymbol()
    {
        // Drawn from its outline, without the symbol font: the same picture as the font's glyph.
        const QImage icon = StatusItemController::iconPixmap(Qt::black, 1).toImage().convertToFormat(QImage::Format_ARGB32);
        QImage glyph(icon.size(), QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        {
            QPainter painter(&glyph);
            painter.setRenderHint(QPainter::Antialiasing);
            Symbols::draw(painter, QRectF(QPointF(), icon.size()), QStringLiteral("folder.fill"), Qt::black, 22 * 0.78);
        }
        int worst = 0;
        int covered = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                worst = std::max(worst, std::abs(qAlpha(icon.pixel(x, y)) - qAlpha(glyph.pixel(x, y))));
                covered += qAlpha(glyph.pixel(x, y)) > 128;
            }
        }
        QVERIFY(covered > 150);
        QVERIFY2(worst <= 40, qPrintable(QStringLiteral("alpha differs by up to %1").arg(worst)));
    }

    // Not every StatusNotifierItem host recolours the icon: swaybar draws the installed
    // symbolic icon, or the picture the item sends, as it is on its black bar. Both stand out
    // on a black bar and on a white one.
    void statusNotifierIconStandsOnAnyBar_data()
    {
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<QColor>("bar");
        const QImage sent = StatusItemController::statusNotifierPixmap(1).toImage();
        const QImage sentHiDpi = StatusItemController::statusNotifierPixmap(2).toImage();
        const QImage installed
            = QIcon(QStringLiteral(CUBBYHOLD_ICONS_DIR "/com.vantorel.Cubbyhold-symbolic.svg")).pixmap(22).toImage();
        for (const QColor bar : { QColor(Qt::black), QColor(Qt::white) }) {
            const QByteArray on = bar == Qt::black ? " on black" : " on white";
            QTest::newRow("sent picture" + on) << sent << bar;
            QTest::newRow("sent picture at 2x" + on) << sentHiDpi << bar;
            QTest::newRow("installed symbolic icon" + on) << installed << bar;
        }
    }
    void statusNotifierIconStandsOnAnyBar()
    {
        QFETCH(QImage, icon);
        QFETCH(QColor, bar);
        QVERIFY(!icon.isNull());
        // Pixel for pixel, whatever the picture's scale.
        icon.setDevicePixelRatio(1);
        QImage drawn(icon.size(), QImage::Format_RGB32);
        drawn.fill(bar);
        {
            QPainter painter(&drawn);
            painter.drawImage(0, 0, icon);
        }
        const QImage alpha = icon.convertToFormat(QImage::Format_ARGB32);
        int solid = 0;
        qreal worst = 21;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(alpha.pixel(x, y)) < 250)
                    continue;
                ++solid;
                worst = std::min(worst, Palette::contrast(drawn.pixelColor(x, y), bar));
            }
        }
        // The folder fills most of its square.
        QVERIFY2(solid > icon.width() * icon.height() / 3, qPrintable(QString::number(solid)));
        QVERIFY2(worst >= 3.0, qPrintable(QStringLiteral("contrast %1:1").arg(worst, 0, 'f', 2)));
    }

    void anchorIsNoneWithoutTrayGeometry()
    {
        Fixture f;
        f.start();
        f.launch();
        // Offscreen there is no tray and no click yet: the panel opens centred.
        QCOMPARE(f.delegate->statusItemAnchor(), std::optional<QRectF>());
        QCOMPARE(f.panel().anchorProvider(), std::optional<QRectF>());
    }
};

QTEST_MAIN(tst_AppDelegate)
#include "tst_AppDelegate.moc"
