// Dropping files onto a folder, through the drop worker as the program does it:
//  - 1,000 small files moved within one file system (target: under 1 s);
//  - how late a GUI event loop's timer (ticking every 4 ms) runs while 1 GB is copied onto
//    another file system (target: never more than 50 ms late): from the disk onto a tmpfs,
//    from a tmpfs onto the disk, and moved from a tmpfs onto the disk (flushed before the
//    source goes); beside it the same timer with nothing else to do, for the machine's own
//    noise.
//  - copies from the disk onto the other file system beside `cp -a` of the same folder in
//    the same run, as a ratio of the two (medians of several rounds, taken in turns): a
//    folder of 10,000 small files of 1-16 KB (target: at most 0.6 of cp's time) and a 1 GB
//    folder of 64 files (target: at most 1.05).
// The other file system is a tmpfs mounted in a private mount namespace (as root), else
// /dev/shm when it is another device. CUBBYHOLD_BENCH_COPY_MB sets the size of the copy
// (1024 by default; less when the disk or memory is short).

#include "platform/DropWorker.h"

#include "NoiseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_privateNamespace = false;

dev_t deviceOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

QTemporaryDir& diskDir()
{
    static QTemporaryDir dir;
    return dir;
}

qint64 copyMegabytes()
{
    static const qint64 mb = [] {
        bool given = false;
        qint64 wanted = qEnvironmentVariableIntValue("CUBBYHOLD_BENCH_COPY_MB", &given);
        if (!given || wanted <= 0)
            wanted = 1024;
        // The source and its copy side by side, with room to spare.
        const qint64 free = QStorageInfo(diskDir().path()).bytesAvailable() / (1 << 20);
        const qint64 fits = std::max<qint64>(16, free / 4);
        if (wanted > fits) {
            std::printf(
                "copy scaled down from %lld MB to %lld MB: the disk is short\n", (long long)wanted, (long long)fits);
            wanted = fits;
        }
        return wanted;
    }();
    return mb;
}

// A folder on another file system than the temporary folder, and what it is.
struct OtherFileSystem {
    QString root;
    QString kind;
    bool mounted = false;
    ~OtherFileSystem()
    {
        if (mounted)
            ::umount2(QFile::encodeName(root).constData(), MNT_DETACH);
        else if (!root.isEmpty())
            QDir(root).removeRecursively();
    }
};

OtherFileSystem& otherFileSystem()
{
    static OtherFileSystem other = [] {
        OtherFileSystem fs;
        const QString point = diskDir().filePath(QStringLiteral("other"));
        QDir().mkpath(point);
        const QByteArray size = "size=" + QByteArray::number(copyMegabytes() * 2 + 256) + "m";
        if (g_privateNamespace
            && ::mount("cubbyhold-bench", QFile::encodeName(point).constData(), "tmpfs", 0, size.constData()) == 0) {
            fs.root = point;
            fs.mounted = true;
            fs.kind = QStringLiteral("tmpfs in a private mount namespace");
        } else if (deviceOf(QStringLiteral("/dev/shm")) != deviceOf(diskDir().path())) {
            fs.root = QStringLiteral("/dev/shm/cubbyhold-bench-%1").arg(::getpid());
            QDir().mkpath(fs.root);
            fs.kind = QStringLiteral("/dev/shm");
        }
        return fs;
    }();
    return other;
}

bool writeBigFile(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return writeNoise(file, megabytes) && file.flush();
}

// Runs one drop through the worker while a 4 ms timer measures how late the loop answers.
struct Measured {
    double seconds = 0;
    double maxLateMs = 0;
    double p95LateMs = 0;
    double p50LateMs = 0;
    int ticksOver50Ms = 0;
    int ticks = 0;
    int landed = 0;
};

Measured dropWhileTicking(DropWorker& worker, const FileOperations::DropRequest& request)
{
    constexpr qint64 tickNs = 4'000'000;
    QObject context;
    QEventLoop loop;
    Measured measured;
    std::vector<double> late;
    late.reserve(100'000);
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(4);
    qint64 last = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max<qint64>(0, now - last - tickNs) / 1e6);
        last = now;
    });
    clock.start();
    ticker.start();
    worker.drop(request, &context, [&](const FileOperations::DropResult& result) {
        measured.seconds = clock.nsecsElapsed() / 1e9;
        measured.landed = result.landedCount();
        loop.quit();
    });
    loop.exec();
    ticker.stop();
    if (!late.empty()) {
        std::sort(late.begin(), late.end());
        measured.maxLateMs = late.back();
        measured.p95LateMs = late[size_t(late.size() * 0.95)];
        measured.p50LateMs = late[late.size() / 2];
        measured.ticks = int(late.size());
        measured.ticksOver50Ms = int(std::count_if(late.begin(), late.end(), [](double ms) { return ms > 50; }));
    }
    return measured;
}

void BM_MoveSmallFiles(benchmark::State& state)
{
    const int count = int(state.range(0));
    DropWorker worker;
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString from = dir.filePath(QStringLiteral("from-%1").arg(round));
        const QString to = dir.filePath(QStringLiteral("to-%1").arg(round));
        ++round;
        QDir().mkpath(from);
        QDir().mkpath(to);
        QStringList items;
        const QByteArray bytes(1024, 'x');
        for (int i = 0; i < count; ++i) {
            const QString path = from + QStringLiteral("/file %1.txt").arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            items.append(path);
        }
        state.ResumeTiming();

        const Measured measured = dropWhileTicking(worker, { items, to, Qt::NoModifier });

        state.PauseTiming();
        if (measured.landed != count)
            state.SkipWithError("not every file was moved");
        state.SetIterationTime(measured.seconds);
        state.counters["max_late_ms"] = measured.maxLateMs;
        QDir(from).removeRecursively();
        QDir(to).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["files"] = count;
}
BENCHMARK(BM_MoveSmallFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same timer with nothing to do for 2 s: how late the loop runs on this machine anyway.
void BM_EventLoopIdle(benchmark::State& state)
{
    double maxMs = 0;
    double p95Ms = 0;
    int over = 0;
    int ticks = 0;
    for (auto _ : state) {
        constexpr qint64 tickNs = 4'000'000;
        std::vector<double> late;
        late.reserve(1000);
        QElapsedTimer clock;
        QTimer ticker;
        QEventLoop loop;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(4);
        qint64 last = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            late.push_back(std::max<qint64>(0, now - last - tickNs) / 1e6);
            last = now;
        });
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        clock.start();
        ticker.start();
        loop.exec();
        std::sort(late.begin(), late.end());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        maxMs = std::max(maxMs, late.back());
        p95Ms = std::max(p95Ms, late[size_t(late.size() * 0.95)]);
        over += int(std::count_if(late.begin(), late.end(), [](double ms) { return ms > 50; }));
        ticks += int(late.size());
    }
    state.counters["max_ms"] = maxMs;
    state.counters["p95_ms"] = p95Ms;
    state.counters["ticks_over_50ms"] = over;
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_EventLoopIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Drops `folder` onto `into` through the worker and waits: the seconds it took, or -1 when
// it did not land.
double dropSeconds(DropWorker& worker, const QString& folder, const QString& into)
{
    QObject context;
    QEventLoop loop;
    QElapsedTimer clock;
    bool landed = false;
    clock.start();
    worker.drop({ { folder }, into, Qt::NoModifier }, &context, [&](const FileOperations::DropResult& result) {
        landed = result.landedCount() == 1;
        loop.quit();
    });
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return landed ? seconds : -1;
}

// `cp -a folder into/`, timed from its start to its end; -1 when it failed.
double cpSeconds(const QString& folder, const QString& into)
{
    QElapsedTimer clock;
    clock.start();
    const int status
        = QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), QStringLiteral("--"), folder, into });
    const double seconds = clock.nsecsElapsed() / 1e9;
    return status == 0 ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The folder to copy, on the disk: range(0) 0 is 10,000 files of 1-16 KB, 1 is 64 files
// making up the copy size (1 GB by default).
QString folderToCopy(int kind)
{
    const QString folder = diskDir().filePath(kind == 0 ? QStringLiteral("small-files") : QStringLiteral("big-folder"));
    if (QFileInfo::exists(folder))
        return folder;
    QDir().mkpath(folder);
    if (kind == 0) {
        quint32 x = 88172645u;
        QByteArray bytes(16 << 10, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 + (i >> 7));
        for (int i = 0; i < 10'000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            QFile file(folder + QStringLiteral("/note %1.txt").arg(i, 5, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes.constData(), 1024 + x % (15 << 10)) < 0)
                return QString();
        }
    } else {
        const qint64 each = std::max<qint64>(1, copyMegabytes() / 64);
        for (int i = 0; i < 64; ++i) {
            if (!writeBigFile(folder + QStringLiteral("/part %1.bin").arg(i, 2, 10, QLatin1Char('0')), each))
                return QString();
        }
    }
    ::sync();
    return folder;
}

// Our copy of a folder from the disk onto the other file system beside cp -a of the same
// folder, in turns, so that both meet the same caches and the same machine.
void BM_CopyBesideCp(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const OtherFileSystem& other = otherFileSystem();
    if (other.root.isEmpty()) {
        state.SkipWithError("no second file system (needs root to mount a tmpfs, or /dev/shm on another device)");
        return;
    }
    const QString folder = folderToCopy(kind);
    if (folder.isEmpty()) {
        state.SkipWithError("could not write the folder to copy");
        return;
    }
    const QString name = QFileInfo(folder).fileName();
    const QString ours = other.root + QStringLiteral("/ours");
    const QString theirs = other.root + QStringLiteral("/cp");
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    DropWorker worker;
    // A first round of each, untimed, warms the caches and the worker's thread.
    dropSeconds(worker, folder, ours);
    cpSeconds(folder, theirs);
    std::vector<double> oursSeconds;
    std::vector<double> cpRuns;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(ours + QLatin1Char('/') + name).removeRecursively();
        QDir(theirs + QLatin1Char('/') + name).removeRecursively();
        double dropped = 0;
        double copied = 0;
        if (round++ % 2 == 0) {
            dropped = dropSeconds(worker, folder, ours);
            copied = cpSeconds(folder, theirs);
        } else {
            copied = cpSeconds(folder, theirs);
            dropped = dropSeconds(worker, folder, ours);
        }
        if (dropped < 0 || copied < 0) {
            state.SkipWithError(dropped < 0 ? "the drop failed" : "cp -a failed");
            break;
        }
        state.SetIterationTime(dropped);
        oursSeconds.push_back(dropped);
        cpRuns.push_back(copied);
        state.ResumeTiming();
    }
    QDir(ours).removeRecursively();
    QDir(theirs).removeRecursively();
    const double oursMedian = median(oursSeconds);
    const double cpMedian = median(cpRuns);
    const double ratio = cpMedian > 0 ? oursMedian / cpMedian : 0;
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["cp_ms"] = cpMedian * 1e3;
    state.counters["ratio"] = ratio;
    const QString what = kind == 0 ? QStringLiteral("10,000 files of 1-16 KB")
                                   : QStringLiteral("a %1 MB folder of 64 files").arg(copyMegabytes());
    state.SetLabel(QStringLiteral("%1, disk to %2").arg(what, other.kind).toStdString());
    std::printf("copy of %s, disk to %s: drop %.1f ms, cp -a %.1f ms, ratio %.3f (target %s)\n", qPrintable(what),
        qPrintable(other.kind), oursMedian * 1e3, cpMedian * 1e3, ratio, kind == 0 ? "0.6" : "1.05");
}
BENCHMARK(BM_CopyBesideCp)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("folder")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// range(0): 0 copies from the disk onto the other file system, 1 copies from the other file
// system onto the disk, 2 moves (Ctrl) from the other file system onto the disk: a copy that is
// flushed to the disk before its source goes.
void BM_EventLoopDuringCopy(benchmark::State& state)
{
    const qint64 megabytes = copyMegabytes();
    const bool ontoDisk = state.range(0) >= 1;
    const bool move = state.range(0) == 2;
    const OtherFileSystem& other = otherFileSystem();
    if (other.root.isEmpty()) {
        state.SkipWithError("no second file system (needs root to mount a tmpfs, or /dev/shm on another device)");
        return;
    }
    const QString diskSide = diskDir().filePath(QStringLiteral("disk-side"));
    const QString otherSide = other.root + QStringLiteral("/other-side");
    QDir().mkpath(diskSide);
    QDir().mkpath(otherSide);
    const QString source = (ontoDisk ? otherSide : diskSide) + QStringLiteral("/big.bin");
    const QString target = ontoDisk ? diskSide : otherSide;
    if (!writeBigFile(source, megabytes)) {
        state.SkipWithError("could not write the file to copy");
        return;
    }
    DropWorker worker;
    Measured worst;
    for (auto _ : state) {
        state.PauseTiming();
        if (!QFile::exists(source) && !writeBigFile(source, megabytes))
            state.SkipWithError("could not write the file to move");
        state.ResumeTiming();
        const Measured measured
            = dropWhileTicking(worker, { { source }, target, move ? Qt::ControlModifier : Qt::NoModifier });
        if (measured.landed != 1)
            state.SkipWithError("the copy failed");
        state.SetIterationTime(measured.seconds);
        worst.seconds = measured.seconds;
        worst.maxLateMs = std::max(worst.maxLateMs, measured.maxLateMs);
        worst.p95LateMs = std::max(worst.p95LateMs, measured.p95LateMs);
        worst.p50LateMs = std::max(worst.p50LateMs, measured.p50LateMs);
        worst.ticks += measured.ticks;
        worst.ticksOver50Ms += measured.ticksOver50Ms;
        state.PauseTiming();
        QFile::remove(target + QStringLiteral("/big.bin"));
        ::sync();
        state.ResumeTiming();
    }
    QFile::remove(source);
    state.counters["MB"] = double(megabytes);
    state.counters["MB_per_s"] = megabytes / std::max(worst.seconds, 1e-9);
    state.counters["max_ms"] = worst.maxLateMs;
    state.counters["p95_ms"] = worst.p95LateMs;
    state.counters["p50_ms"] = worst.p50LateMs;
    state.counters["ticks_over_50ms"] = worst.ticksOver50Ms;
    state.counters["ticks"] = worst.ticks;
    state.SetLabel(QStringLiteral("%1, %2")
                       .arg(move          ? "moved from tmpfs to disk"
                               : ontoDisk ? "copied from tmpfs to disk"
                                          : "copied from disk to other fs",
                           other.kind)
                       .toStdString());
}
BENCHMARK(BM_EventLoopDuringCopy)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("way")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists: mounts of this process's own, gone when it ends.
    g_privateNamespace = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    std::printf("targets: 1,000 small files moved in under 1 s; the event loop never more than 50 ms late during "
                "the copy (max_ms); copies from the disk onto another file system at most 0.6 of cp -a's time for "
                "10,000 small files and 1.05 for a 1 GB folder (ratio)\n");
    std::printf("copy size: %lld MB\n", (long long)copyMegabytes());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
