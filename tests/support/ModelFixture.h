#pragma once

// The application model on its real services (library, settings, insights, intelligence
// and updater; support/ModelServices.h) in a temporary folder, with recording fakes for the
// desktop and a clock the test drives.

#include "intelligence/FolderIntelligence.h"
#include "platform/MountWatcher.h"
#include "support/FakeModelServer.h"
#include "support/ModelFakes.h"
#include "support/ModelServices.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <functional>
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

// What a ModelFixture sets up besides the services: `ModelFixture f({ .modelServer = true })`.
struct ModelFixtureSetup {
    // The language model's server listens and answers; else the model's address reaches nobody.
    bool modelServer = false;
    // The model is made at once; false leaves making it (makeModel()) to the fixture's user.
    bool makesModel = true;
};

struct ModelFixture : ModelServices {
    // The language model's server: answers only when the fixture was asked for it.
    FakeModelServer modelServer;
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

    // What the shell closures were called with.
    int hidePanelCalls = 0;
    int showPanelCalls = 0;
    int menuBarHintCalls = 0;
    QList<bool> holdChanges;

    // Moves the model's clock past the keyword rules' pause. A sort without the model asks
    // the server once more first, and only that answer puts the pause on the clock: the check
    // ends before the clock moves. False when the check never ended.
    bool passRulesPause()
    {
        const bool checked = QTest::qWaitFor([this] { return !languageModel->isRefreshing(); }, 10000);
        scheduler->advance(FolderIntelligence::kRulesDelay);
        return checked;
    }

    explicit ModelFixture(ModelFixtureSetup setup = {})
    {
        m_foldersRoot = file(QStringLiteral("Folders"));
        QDir().mkpath(foldersRoot());
        writeMountTable("1 0 0:1 / / rw - ext4 /dev/root rw\n");
        Options options;
        options.languageModelUrl
            = setup.modelServer && modelServer.listen() ? modelServer.url() : FakeModelServer::unusedUrl();
        options.scanner = recordingScanner();
        startServices(options);
        if (setup.makesModel)
            makeModel();
    }

    ~ModelFixture()
    {
        model.reset();
        // Let reachability checks and scans still on their way finish before the services go.
        QTest::qWait(0);
        if (m_removeFoldersRoot)
            QDir(m_foldersRoot).removeRecursively();
    }

    // A scanner that logs the folders it was asked for and finds nothing in them.
    FolderInsights::Scanner recordingScanner() const
    {
        return [log = scans](const QString& path) -> std::optional<FolderInsight> {
            QMutexLocker lock(&log->mutex);
            log->paths.append(path);
            return FolderInsight {};
        };
    }

    // Folders made from now on go to `root` (made now, and removed with the fixture when it
    // did not exist before): pictures that show where a folder lives need a path that is
    // the same on every run.
    void placeFoldersIn(const QString& root)
    {
        m_foldersRoot = root;
        m_removeFoldersRoot = !QFileInfo::exists(root) && QDir().mkpath(root);
    }

    bool waitUntilModelIsReady()
    {
        return QTest::qWaitFor([this] { return intelligence->status() == FolderIntelligence::Status::Ready; }, 10000);
    }

    QString foldersRoot() const { return m_foldersRoot; }
    QString mountTable() const { return file(QStringLiteral("mountinfo")); }

    void writeMountTable(const QByteArray& contents)
    {
        QFile table(mountTable());
        if (table.open(QIODevice::WriteOnly | QIODevice::Truncate))
            table.write(contents);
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

    // A new model on the same services, as after a relaunch, with the volumes read afresh;
    // `adjust` changes the fakes' environment first (another clock, a spread loader).
    void makeModel(const std::function<void(ModelEnvironment&)>& adjust = {})
    {
        model.reset();
        mounts = std::make_shared<MountWatcher>(nullptr, mountTable());
        ModelEnvironment fakes = environment();
        if (adjust)
            adjust(fakes);
        model = newModel(fakes);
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

private:
    QString m_foldersRoot;
    bool m_removeFoldersRoot = false;
};
