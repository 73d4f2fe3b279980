#pragma once

// What the benchmarks share: frame times reported as percentiles, and the real model on
// its services in a temporary folder.

#include "support/ModelServices.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QRandomGenerator>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <QtWidgets/qtestsupport_widgets.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

// The stand-ins come with the tests' support library, which the benchmarks of the model and
// the views link (bench/CMakeLists.txt).
#ifdef CUBBYHOLD_BENCH_STAND_INS
#include "platform/MountWatcher.h"
#include "support/ModelFakes.h"
#endif

// Runs the benchmarks the command line names; the application must exist already.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The panel's font, so text measures as it does in the panel.
inline void usePanelFont()
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

// How a quantile picks its sample among n sorted ones.
enum class Rank {
    Floor, // the sample at floor(q * n)
    Nearest, // the sample nearest to q * (n - 1)
};

// Sorts `ms` and reports its p50_ms, p95_ms and max_ms, each name after `prefix`.
inline void reportPercentiles(
    benchmark::State& state, std::vector<double>& ms, Rank rank = Rank::Nearest, const std::string& prefix = {})
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        const size_t index
            = rank == Rank::Floor ? size_t(q * double(ms.size())) : size_t(q * double(ms.size() - 1) + 0.5);
        return ms[std::min(ms.size() - 1, index)];
    };
    state.counters[prefix + "p50_ms"] = at(0.5);
    state.counters[prefix + "p95_ms"] = at(0.95);
    state.counters[prefix + "max_ms"] = ms.back();
}

// Shows the panel and waits until it is on screen. A window mapped while the window manager of
// a fresh test display is still starting may never be exposed: it is shown once more then.
inline bool expose(QWidget& panel)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        panel.show();
        if (QTest::qWaitForWindowExposed(&panel, 5000))
            return true;
        panel.hide();
    }
    return false;
}

// The program's services in a temporary folder and the model on them (the tests'
// support/ModelServices.h), with a board to fill them and the tests' stand-ins for the desktop.
struct BenchServices : ModelServices {
    // A board of 40 themes in 4 columns and `folderCount` folders named from `words` (always
    // the same ones), spread over the themes; `tinted` gives the themes their tints in turn.
    void fillBoard(const QStringList& words, int folderCount, bool tinted)
    {
        store->setColumnCount(4);
        QList<Theme> themes;
        for (int t = 0; t < 40; ++t) {
            Theme theme;
            theme.id = QUuid::createUuid();
            theme.name = words.at(t % words.size()) + QStringLiteral(" %1").arg(t);
            theme.symbol = QStringLiteral("folder.fill");
            if (tinted)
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
    }

#ifdef CUBBYHOLD_BENCH_STAND_INS
    // The tests' stand-ins for the desktop, with the volumes read from a table in the folder.
    ModelEnvironment standIns() const
    {
        ModelEnvironment environment;
        environment.scheduler = std::make_shared<FakeScheduler>();
        environment.workspace = std::make_shared<RecordingWorkspace>();
        environment.feedback = std::make_shared<RecordingFeedback>();
        environment.input = std::make_shared<FakeInputState>();
        environment.choosers = std::make_shared<FakeChoosers>();
        environment.sounds = std::make_shared<RecordingSounds>();
        environment.finder = std::make_shared<FakeFolderFinder>();
        environment.mountWatcher = std::make_shared<MountWatcher>(nullptr, file(QStringLiteral("mountinfo")));
        return environment;
    }
#endif
};
