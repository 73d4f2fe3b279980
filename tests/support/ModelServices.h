#pragma once

// The program's services (library, settings, language model, intelligence, updater and
// insights) in a folder of their own, and the application model on them: the one place
// outside AppDelegate that wires them together. The model fixture, the gallery and the
// benchmarks build on it. Header only, so that a benchmark built without the tests'
// libraries can use it too.

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/ModelEnvironment.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <optional>

struct ModelServices {
    struct Options {
        // Where the language model is asked; the default is a port nothing answers on.
        QUrl languageModelUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // Insights kept in files in the folder; false: in memory only (covers still on disk).
        bool storedInsights = true;
        // What scanning a folder finds; none: the real scan.
        FolderInsights::Scanner scanner;
    };

    QTemporaryDir dir;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<FolderIntelligence> intelligence;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<FolderInsights> insights;
    std::unique_ptr<AppModel> model;

    // The library is open from the start, to be filled before the other services come.
    ModelServices() { store = std::make_unique<FolderStore>(file(QStringLiteral("library.json"))); }

    QString file(const QString& name) const { return dir.filePath(name); }

    // The settings file opened (again, as after a relaunch).
    void openSettings()
    {
        settings.reset();
        settings = std::make_unique<AppSettings>(JsonSettingsFormat::open(file(QStringLiteral("settings.json"))));
    }

    // Settings, the language model, intelligence, an updater that never starts, and insights.
    void startServices(const Options& options)
    {
        openSettings();
        LanguageModel::Settings modelSettings;
        modelSettings.baseUrl = options.languageModelUrl;
        languageModel = std::make_unique<LanguageModel>(modelSettings);
        intelligence = std::make_unique<FolderIntelligence>(languageModel.get());
        updater = std::make_unique<AppUpdater>(false);
        useInsights(options.storedInsights, options.scanner);
    }

    // An update feed as a build that has one is given; it is never read, since the updater
    // made with it does not start.
    static UpdateController::Configuration feedConfiguration(const QString& settingsFile)
    {
        UpdateController::Configuration configuration;
        configuration.feedURL = QUrl(QStringLiteral("https://updates.example.org/appcast.xml"));
        configuration.publicKey = QByteArray(32, 'k');
        configuration.shortVersion = QStringLiteral("1.0");
        configuration.settingsFile = settingsFile;
        return configuration;
    }

    // An updater (that never starts) of a build with an update feed, in place of the one of
    // this build. The model, which reads it, is made afresh after it.
    void useUpdateFeed()
    {
        model.reset();
        updater = std::make_unique<AppUpdater>(false, feedConfiguration(file(QStringLiteral("updates.ini"))));
    }

    // New insights in place of the old (the model, which reads them, goes first); each set
    // keeps its files apart from the ones before.
    void useInsights(bool stored, FolderInsights::Scanner scanner = {})
    {
        model.reset();
        insights.reset();
        const QString n = m_insightSets++ == 0 ? QString() : QString::number(m_insightSets);
        insights = stored ? std::make_unique<FolderInsights>(file(QStringLiteral("insights%1.json").arg(n)),
                                file(QStringLiteral("Thumbnails") + n), file(QStringLiteral("Covers") + n), nullptr,
                                std::move(scanner))
                          : std::make_unique<FolderInsights>(
                                std::nullopt, std::nullopt, file(QStringLiteral("Covers") + n), nullptr, std::move(scanner));
    }

    // A model on these services, as the program makes it at start.
    std::unique_ptr<AppModel> newModel(const ModelEnvironment& environment = {}) const
    {
        return std::make_unique<AppModel>(
            store.get(), settings.get(), intelligence.get(), updater.get(), insights.get(), environment);
    }

    // The services and `model` on them.
    void startModel(const ModelEnvironment& environment, const Options& options)
    {
        startServices(options);
        model = newModel(environment);
    }
    void startModel(const ModelEnvironment& environment = {}) { startModel(environment, Options {}); }

private:
    int m_insightSets = 0;
};
