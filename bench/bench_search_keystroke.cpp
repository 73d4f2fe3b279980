// What a keystroke in the search field costs the GUI thread: the query is set and the
// kept-folder results are published (the disk and model searches are only scheduled).
// 3,000 kept folders in 40 themes, queries of 1 to 12 characters; and walking the board
// without a query (navigableIDs and moveSelection) over the same library.

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MountWatcher.h"
#include "support/ModelFakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QStringList words = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés", "Taxes",
    "Designs", "Drafts", "Contracts", "Music", "Scans", "Receipts", "Notes", "Été 2024", "Acme Corp", "my-project",
    "backend_api", "Slides", "Research", "Travel", "Family", "Plans" };

struct Board {
    QTemporaryDir dir;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<FolderIntelligence> intelligence;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<FolderInsights> insights;
    std::unique_ptr<AppModel> model;

    explicit Board(int folderCount)
    {
        store = std::make_unique<FolderStore>(dir.filePath("library.json"));
        store->setColumnCount(4);
        QList<Theme> themes;
        for (int t = 0; t < 40; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = words.at(t % words.size()) + QStringLiteral(" %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            theme.order = t;
            theme.column = t % 4;
            themes.append(theme);
        }
        store->setThemes(themes);
        QRandomGenerator random(7);
        QList<FolderItem> folders;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int f = 0; f < folderCount; ++f) {
            auto word = [&] { return words.at(random.bounded(words.size())); };
            FolderItem item
                = FolderItem::make(QStringLiteral("/home/ann/%1/%2/%3 %4").arg(word(), word(), word()).arg(f), now);
            item.themeID = themes.at(f % themes.size()).id;
            folders.append(item);
        }
        store->setFolders(folders);
        settings = std::make_unique<AppSettings>(JsonSettingsFormat::open(dir.filePath("settings.json")));
        LanguageModel::Settings off;
        off.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        languageModel = std::make_unique<LanguageModel>(off);
        intelligence = std::make_unique<FolderIntelligence>(languageModel.get());
        updater = std::make_unique<AppUpdater>(false);
        insights = std::make_unique<FolderInsights>(
            dir.filePath("insights.json"), dir.filePath("Thumbnails"), dir.filePath("Covers"));
        ModelEnvironment environment;
        environment.scheduler = std::make_shared<FakeScheduler>();
        environment.workspace = std::make_shared<RecordingWorkspace>();
        environment.feedback = std::make_shared<RecordingFeedback>();
        environment.input = std::make_shared<FakeInputState>();
        environment.choosers = std::make_shared<FakeChoosers>();
        environment.sounds = std::make_shared<RecordingSounds>();
        environment.finder = std::make_shared<FakeFolderFinder>();
        environment.mountWatcher = std::make_shared<MountWatcher>(nullptr, dir.filePath("mountinfo"));
        model = std::make_unique<AppModel>(
            store.get(), settings.get(), intelligence.get(), updater.get(), insights.get(), environment);
    }
};

void report(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = samples.back();
}

// Types "project notes" one character at a time, then clears the field.
void BM_SearchKeystroke(benchmark::State& state)
{
    Board board(int(state.range(0)));
    const QString text = QStringLiteral("project notes");
    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (int length = 1; length <= 12; ++length) {
            clock.start();
            board.model->setQuery(text.left(length));
            benchmark::DoNotOptimize(board.model->searchResults().size());
            samples.push_back(clock.nsecsElapsed() / 1e6);
        }
        board.model->setQuery(QString());
    }
    report(state, samples);
}
BENCHMARK(BM_SearchKeystroke)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_WalkBoard(benchmark::State& state)
{
    Board board(int(state.range(0)));
    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        board.model->moveSelection(1);
        benchmark::DoNotOptimize(board.model->selection());
        samples.push_back(clock.nsecsElapsed() / 1e6);
    }
    report(state, samples);
}
BENCHMARK(BM_WalkBoard)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
