// The sort from keyword rules alone: 1,000 folders with 20 sample entry names each, against
// a dozen existing themes. It runs on the GUI thread whenever the language model cannot be
// used, so it must stay well inside a frame or two (target: under 30 ms).

#include "intelligence/HeuristicClassifier.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

namespace {

struct Input {
    QList<FolderItem> folders;
    QList<Theme> themes;
    QHash<QString, QStringList> contents;
};

// Names that hit a rule, names that only their parent or contents can place, and names
// nothing places, mixed with French and accented spellings.
const QStringList folderNames = {
    "Factures 2024",
    "Acme",
    "Projets clients",
    "Misc",
    "Photos Été",
    "src",
    "Old stuff",
    "Réunions",
    "Q3",
    "Design system",
    "Archive",
    "Budget",
    "Vacances",
    "Notes",
    "My Apps",
    "Inbox",
    "Podcast",
    "Stuff 2",
    "École",
    "Taxonomy",
    "Devices",
    "Mockups",
    "Shared",
    "Scans",
    "Website",
    "Santé",
    "2019",
    "Temp",
};
const QStringList parentNames = { "Documents", "Work", "Clients", "Desktop", "Perso", "Dev", "Backup", "Library" };
const QStringList sampleStems = { "IMG_", "DSC", "report-", "notes", "main", "index", "draft", "scan", "invoice-",
    "todo", "Screenshot ", "logo", "data", "readme", "export" };
const QStringList sampleExtensions
    = { "HEIC", "jpg", "pdf", "txt", "cpp", "py", "md", "svg", "mov", "docx", "psd", "", "xlsx", "mp3", "zip" };

Input makeInput(int count, const QString& tag)
{
    Input input;
    const QStringList themeNames = { "Factures clients", "Travail", "Média", "Family", "Code", "Reading", "Garden",
        "Side projects", "Admin", "Music", "Writing", "Folders" };
    for (const QString& name : themeNames) {
        Theme theme;
        theme.id = QUuid::createUuid();
        theme.name = name;
        theme.symbol = QStringLiteral("folder.fill");
        input.themes.append(theme);
    }
    const QString home = QDir::homePath();
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/%2/%3 %4/%5 %6")
                                 .arg(home, parentNames.at(i % parentNames.size()), tag)
                                 .arg(i / 50)
                                 .arg(folderNames.at(i % folderNames.size()))
                                 .arg(i);
        FolderItem item = FolderItem::make(path);
        if (i % 5 == 0) // a fifth are filed already
            item.themeID = input.themes.at(i % input.themes.size()).id;
        input.folders.append(item);
        QStringList samples;
        for (int s = 0; s < 20; ++s) {
            const int k = (i * 7 + s * 3) % sampleStems.size();
            const QString& ext = sampleExtensions.at((i + s * 5) % sampleExtensions.size());
            samples.append(sampleStems.at(k) + QString::number(1000 + s) + (ext.isEmpty() ? QString() : "." + ext));
        }
        input.contents.insert(path, samples);
    }
    return input;
}

// Locations already cached, as they are once the panel has shown the folders.
void BM_Classify1000(benchmark::State& state)
{
    const Input input = makeInput(1000, QStringLiteral("warm"));
    HeuristicClassifier::classify(input.folders, input.themes, input.contents);
    std::size_t proposals = 0;
    for (auto _ : state) {
        const ThemePlanResult plan = HeuristicClassifier::classify(input.folders, input.themes, input.contents);
        proposals = plan.themes.size();
        benchmark::DoNotOptimize(proposals);
    }
    state.counters["proposals"] = double(proposals);
}
BENCHMARK(BM_Classify1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every folder's location computed on first use.
void BM_Classify1000ColdLocations(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Input input = makeInput(1000, QStringLiteral("cold%1").arg(round++));
        state.ResumeTiming();
        const ThemePlanResult plan = HeuristicClassifier::classify(input.folders, input.themes, input.contents);
        benchmark::DoNotOptimize(plan.themes.size());
    }
}
BENCHMARK(BM_Classify1000ColdLocations)->Unit(benchmark::kMillisecond)->Iterations(30);

// The test the sort makes first, once per folder.
void BM_WellKnown1000(benchmark::State& state)
{
    const Input input = makeInput(1000, QStringLiteral("known"));
    for (auto _ : state) {
        int known = 0;
        for (const FolderItem& folder : input.folders)
            known += HeuristicClassifier::isWellKnownLocation(folder.path) ? 1 : 0;
        benchmark::DoNotOptimize(known);
    }
}
BENCHMARK(BM_WellKnown1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
