#pragma once

// The application model on its real services (library, settings, insights, intelligence
// and updater) in a temporary folder, with recording fakes for the desktop and a clock
// the test drives.

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MountWatcher.h"
#include "support/FakeModelServer.h"
#include "support/ModelFakes.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The folders the insights store was asked to scan, from its worker threads.
struct ScanLog {
    QMutex mutex;
    QStringList paths;

    QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return paths;
    }
};

struct ModelFixture {
    QTemporaryDir dir;
    // The language model's server: answers only when the fixture was asked for it.
    FakeModelServer modelServer;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<FolderIntelligence> intelligence;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<FolderInsights> insights;
    std::shared_ptr<ScanLog> scans = std::make_shared<ScanLog>();

    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::shared_ptr<FakeInputState> input = std::make_shared<FakeInputState>();
    std::shared_ptr<FakeChoosers> choosers = std::make_shared<FakeChoosers>();
    std::shared_ptr<RecordingSounds> sounds = std::make_shared<RecordingSounds>();
    std::shared_ptr<FakeFolderFinder> finder = std::make_shared<FakeFolderFinder>();
    std::shared_ptr<MountWatcher> mounts;
    // Makes steps of dropped-file moves and copies fail; set before makeModel().
    FileOperations::FaultHook dropFault;
    // Our own drags: `run` answers in QDrag::exec's place (a real drag would wait for the
    // pointer); an unset one drops nowhere.
    std::shared_ptr<DragRunner> drags = std::make_shared<DragRunner>();

    std::unique_ptr<AppModel> model;

    // What the shell closures were called with.
    int hidePanelCalls = 0;
    int showPanelCalls = 0;
    int menuBarHintCalls = 0;
    QList<bool> holdChanges;

    // With `startModel` false the fixture leaves making the model to its user.
    explicit ModelFixture(bool withModelServer = false, bool startModel = true)
    {
        QDir().mkpath(foldersRoot());
        writeMountTable("1 0 0:1 / / rw - ext4 /dev/root rw\n");
        store = std::make_unique<FolderStore>(dir.filePath(QStringLiteral("library.json")));
        openSettings();
        LanguageModel::Settings modelSettings;
        modelSettings.baseUrl
            = withModelServer && modelServer.listen() ? modelServer.url() : FakeModelServer::unusedUrl();
        languageModel = std::make_unique<LanguageModel>(modelSettings);
        intelligence = std::make_unique<FolderIntelligence>(languageModel.get());
        updater = std::make_unique<AppUpdater>(false);
        auto log = scans;
        insights = std::make_unique<FolderInsights>(dir.filePath(QStringLiteral("insights.json")),
            dir.filePath(QStringLiteral("Thumbnails")), dir.filePath(QStringLiteral("Covers")), nullptr,
            [log](const QString& path) -> std::optional<FolderInsight> {
                QMutexLocker lock(&log->mutex);
                log->paths.append(path);
                return FolderInsight {};
            });
        if (startModel)
            makeModel();
    }

    ~ModelFixture()
    {
        model.reset();
        // Let reachability checks and scans still on their way finish before the services go.
        QTest::qWait(0);
    }

    bool waitUntilModelIsReady()
    {
        return QTest::qWaitFor([this] { return intelligence->status() == FolderIntelligence::Status::Ready; }, 10000);
    }

    QString foldersRoot() const { return dir.filePath(QStringLiteral("Folders")); }
    QString mountTable() const { return dir.filePath(QStringLiteral("mountinfo")); }

    void writeMountTable(const QByteArray& contents)
    {
        QFile file(mountTable());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

    void openSettings()
    {
        settings.reset();
        settings
            = std::make_unique<AppSettings>(JsonSettingsFormat::open(dir.filePath(QStringLiteral("settings.json"))));
    }

    // The desktop fakes as the model sees them; `clock` takes the fake scheduler's place.
    ModelEnvironment environment(std::shared_ptr<Scheduler> clock = nullptr) const
    {
        ModelEnvironment environment;
        environment.scheduler = clock ? std::move(clock) : scheduler;
        environment.workspace = workspace;
        environment.feedback = feedback;
        environment.input = input;
        environment.choosers = choosers;
        environment.sounds = sounds;
        environment.finder = finder;
        environment.mountWatcher = mounts;
        environment.dropFault = dropFault;
        environment.runDrag = [drags = drags](QDrag* drag, Qt::DropActions actions) {
            return *drags ? (*drags)(drag, actions) : Qt::IgnoreAction;
        };
        return environment;
    }

    // A new model on the same services, as after a relaunch.
    void makeModel()
    {
        model.reset();
        mounts = std::make_shared<MountWatcher>(nullptr, mountTable());
        model = std::make_unique<AppModel>(
            store.get(), settings.get(), intelligence.get(), updater.get(), insights.get(), environment());
        model->hidePanel = [this] { ++hidePanelCalls; };
        model->showPanel = [this] { ++showPanelCalls; };
        model->showMenuBarHint = [this] { ++menuBarHintCalls; };
        model->holdChanged = [this](bool held) { holdChanges.append(held); };
    }

    // A real folder on disk (not kept).
    QString makeFolder(const QString& name)
    {
        const QString path = foldersRoot() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // A kept folder, made on disk first.
    FolderItem keep(const QString& name, const std::optional<QUuid>& theme = std::nullopt)
    {
        const QList<FolderItem> added = store->addFolders({ makeFolder(name) }, theme);
        return added.isEmpty() ? FolderItem {} : added.first();
    }

    // Onboarding finished with one kept folder: the state in which the tour is shown.
    void onboard()
    {
        keep(QStringLiteral("Projects"));
        store->setHasCompletedOnboarding(true);
    }

    static FolderDiscovery::Candidate candidate(const QString& path, double score = 50)
    {
        return { QUrl::fromLocalFile(path), score };
    }

    QList<FolderDiscovery::Candidate> candidates(int count)
    {
        QList<FolderDiscovery::Candidate> list;
        for (int i = 0; i < count; ++i)
            list.append(candidate(makeFolder(QStringLiteral("Found %1").arg(i)), 100 - i));
        return list;
    }
};
