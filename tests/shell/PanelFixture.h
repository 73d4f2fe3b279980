#pragma once

// The panel controller on the real model and services (library, settings, insights,
// intelligence and updater) in a temporary folder, with recording fakes for the desktop,
// hosting a small stand-in for the panel root: a search field that mirrors its focus into
// the model and takes the focus when the model asks.

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MountWatcher.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"
#include "support/FakeModelServer.h"
#include "support/ModelFakes.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// What the panel root will be: here just the search field with its focus rules.
class StandInContent : public QWidget {
public:
    explicit StandInContent(AppModel& model)
        : m_model(&model)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(30, 30, 30, 30);
        search = new QLineEdit(this);
        search->setObjectName(QStringLiteral("search"));
        search->setPlaceholderText(QStringLiteral("Search folders"));
        layout->addWidget(search);
        layout->addStretch();
        search->installEventFilter(this);
        QObject::connect(&model, &AppModel::searchFocusRequestChanged, search, [this] { search->setFocus(); });
    }

    QLineEdit* search;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == search && m_model) {
            if (event->type() == QEvent::FocusIn)
                m_model->setIsSearchFocused(true);
            else if (event->type() == QEvent::FocusOut)
                m_model->setIsSearchFocused(false);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<AppModel> m_model;
};

struct PanelFixture {
    QTemporaryDir dir;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<FolderIntelligence> intelligence;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<FolderInsights> insights;

    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::shared_ptr<MountWatcher> mounts;

    std::unique_ptr<AppModel> model;
    std::unique_ptr<PanelController> controller;
    StandInContent* content = nullptr;

    // With `realClock` false the test moves time by hand (fakeScheduler()).
    explicit PanelFixture(bool realClock)
    {
        if (realClock)
            scheduler = std::make_shared<TimerScheduler>();
        else
            scheduler = std::make_shared<FakeScheduler>();
        QDir().mkpath(dir.filePath(QStringLiteral("Folders")));
        QFile table(dir.filePath(QStringLiteral("mountinfo")));
        if (table.open(QIODevice::WriteOnly))
            table.write("1 0 0:1 / / rw - ext4 /dev/root rw\n");
        table.close();
        store = std::make_unique<FolderStore>(dir.filePath(QStringLiteral("library.json")));
        settings = std::make_unique<AppSettings>(JsonSettingsFormat::open(dir.filePath(QStringLiteral("settings.json"))));
        LanguageModel::Settings modelSettings;
        modelSettings.baseUrl = FakeModelServer::unusedUrl();
        languageModel = std::make_unique<LanguageModel>(modelSettings);
        intelligence = std::make_unique<FolderIntelligence>(languageModel.get());
        updater = std::make_unique<AppUpdater>(false);
        insights = std::make_unique<FolderInsights>(dir.filePath(QStringLiteral("insights.json")),
            dir.filePath(QStringLiteral("Thumbnails")), dir.filePath(QStringLiteral("Covers")), nullptr,
            [](const QString&) -> std::optional<FolderInsight> { return FolderInsight {}; });
        mounts = std::make_shared<MountWatcher>(nullptr, dir.filePath(QStringLiteral("mountinfo")));

        ModelEnvironment environment;
        environment.scheduler = scheduler;
        environment.workspace = workspace;
        environment.feedback = feedback;
        environment.input = std::make_shared<FakeInputState>();
        environment.choosers = std::make_shared<FakeChoosers>();
        environment.sounds = std::make_shared<RecordingSounds>();
        environment.finder = std::make_shared<FakeFolderFinder>();
        environment.mountWatcher = mounts;
        model = std::make_unique<AppModel>(
            store.get(), settings.get(), intelligence.get(), updater.get(), insights.get(), environment);
        content = new StandInContent(*model);
        controller = std::make_unique<PanelController>(*model, content);
        // No authentication dialog unless a test says so.
        controller->systemAlertProbe = [this] { return alertOnScreen; };
    }

    ~PanelFixture()
    {
        controller.reset();
        model.reset();
        QTest::qWait(0);
    }

    FakeScheduler& fakeScheduler() { return static_cast<FakeScheduler&>(*scheduler); }
    FloatingPanel& panel() { return *controller->panel(); }

    // A kept folder, made on disk first.
    FolderItem keep(const QString& name)
    {
        const QString path = dir.filePath(QStringLiteral("Folders/") + name);
        QDir().mkpath(path);
        const QList<FolderItem> added = store->addFolders({ path }, std::nullopt);
        return added.isEmpty() ? FolderItem {} : added.first();
    }

    bool alertOnScreen = false;
};
