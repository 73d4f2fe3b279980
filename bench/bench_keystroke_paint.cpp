// What a keystroke in the search field costs until the results are on screen: the key goes to
// the field, the model searches its kept folders, the results view rebuilds its tiles, the
// layout settles and the panel (header and results in their scroll area, 960 × 640) is
// painted offscreen. 200 and 2,000 kept folders in 40 themes.
//
// The switch between the board and the results is measured on the results' side only (the
// board is not part of this build): the first character (nothing → results) and Escape
// clearing the field (results → nothing).

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "panel/PanelHeader.h"
#include "panel/SearchResultsView.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/LanguageModel.h"
#include "platform/MountWatcher.h"
#include "support/ModelFakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include <ctime>

namespace {

const QStringList words = { "Invoices", "Clients", "Projects", "Photos", "Archive", "Reports", "Résumés", "Taxes",
    "Designs", "Drafts", "Contracts", "Music", "Scans", "Receipts", "Notes", "Proposals", "Acme Corp", "Prototypes",
    "backend_api", "Slides", "Research", "Travel", "Family", "Plans" };

// The model over a library of `folderCount` kept folders, and the panel's search views on it.
struct Panel {
    QTemporaryDir dir;
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<FolderIntelligence> intelligence;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<FolderInsights> insights;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    PanelHeader* header = nullptr;
    SearchResultsView* results = nullptr;
    QImage frame { QSize(960, 640), QImage::Format_ARGB32_Premultiplied };

    explicit Panel(int folderCount)
    {
        store = std::make_unique<FolderStore>(dir.filePath("library.json"));
        store->setColumnCount(4);
        QList<Theme> themes;
        for (int t = 0; t < 40; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = words.at(t % words.size()) + QStringLiteral(" %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            theme.tint = ThemeTints::allCases().at(t % ThemeTints::allCases().size());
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

        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(14, 10, 14, 0);
        header = new PanelHeader(model.get(), window.get());
        column->addWidget(header);
        auto* scroll = new QScrollArea(window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        results = new SearchResultsView(model.get());
        scroll->setWidget(results);
        column->addWidget(scroll, 1);
        // The panel root shows the results only while a search is active.
        QObject::connect(
            model.get(), &AppModel::isSearchingChanged, results, [this] { results->setVisible(model->isSearching()); });
        results->setVisible(false);
        window->resize(960, 640);
        window->show();
        header->searchField()->setFocus();
        settle();
    }

    ~Panel()
    {
        window.reset();
        model.reset();
    }

    // Layout settles and the panel is painted, as the next frame would.
    void settle()
    {
        // Tiles that left the results go, as the event loop would have them go between frames.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        window->render(&painter);
    }

    void key(Qt::Key key, char ascii = 0)
    {
        QTest::keyClick(header->searchField(), key, Qt::NoModifier);
        Q_UNUSED(ascii);
    }
    void type(QChar c) { QTest::keyClick(header->searchField(), c.toLatin1()); }
};

// CPU time of this thread in ms: what the GUI thread spends, free of the machine's other load.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void report(benchmark::State& state, std::vector<double>& samples, const std::string& prefix = {})
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    state.counters[prefix + "p50_ms"] = at(0.5);
    state.counters[prefix + "p95_ms"] = at(0.95);
    state.counters[prefix + "max_ms"] = samples.back();
}

const QStringList queries = { "pro", "invoices", "notes", "plans", "tax", "research", "clients", "music" };

// Every character after the first of each query, until the results are painted.
void BM_KeystrokePaint(benchmark::State& state)
{
    Panel panel(int(state.range(0)));
    std::vector<double> samples;
    std::vector<double> cpu;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (const QString& query : queries) {
            panel.type(query.at(0));
            panel.settle();
            for (qsizetype i = 1; i < query.size(); ++i) {
                clock.start();
                const double start = threadMs();
                panel.type(query.at(i));
                panel.settle();
                samples.push_back(clock.nsecsElapsed() / 1e6);
                cpu.push_back(threadMs() - start);
            }
            panel.key(Qt::Key_Escape);
            panel.settle();
        }
    }
    report(state, samples);
    report(state, cpu, "cpu_");
}
BENCHMARK(BM_KeystrokePaint)->Arg(200)->Arg(2000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The first character (nothing → results) and Escape (results → nothing), painted.
void BM_ResultsSwitch(benchmark::State& state)
{
    Panel panel(int(state.range(0)));
    std::vector<double> appear;
    std::vector<double> clear;
    std::vector<double> appearCpu;
    std::vector<double> clearCpu;
    QElapsedTimer clock;
    for (auto _ : state) {
        for (const QString& query : queries) {
            clock.start();
            double start = threadMs();
            panel.type(query.at(0));
            panel.settle();
            appear.push_back(clock.nsecsElapsed() / 1e6);
            appearCpu.push_back(threadMs() - start);
            panel.type(query.at(1));
            panel.settle();
            clock.start();
            start = threadMs();
            panel.key(Qt::Key_Escape);
            panel.settle();
            clear.push_back(clock.nsecsElapsed() / 1e6);
            clearCpu.push_back(threadMs() - start);
        }
    }
    report(state, appear, "to_results_");
    report(state, clear, "to_board_");
    report(state, appearCpu, "to_results_cpu_");
    report(state, clearCpu, "to_board_cpu_");
}
BENCHMARK(BM_ResultsSwitch)->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
