// Folder discovery and the disk search.
//  - The subfolder index over 200 roots of 100 folders each (each with a little deeper
//    noise), warm cache: depth 2 with the panel's limit of 6,000, and the whole walk.
//  - The first phase of a folder search over 6,000 known folders.
//  - Suggestions from a recently-used list of 2,000 entries.

#include "insights/FolderDiscovery.h"
#include "platform/RecentlyUsed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Makes the tree on the first call and hands the same one to later callers; the static
// QTemporaryDir removes it when the program ends. It holds 200 × 100 = 20,000 folders, each with
// src, src/deep, src/deep/deeper and docs inside: with the roots, 100,200 directories and 20,000
// empty files.
QTemporaryDir& tree()
{
    // Inside the home, as a person's folders are: outside it, /tmp is a system folder.
    static QTemporaryDir dir(QDir::homePath() + QStringLiteral("/bench-tree-XXXXXX"));
    static bool made = false;
    if (!made) {
        for (int r = 0; r < 200; ++r) {
            for (int f = 0; f < 100; ++f) {
                const QString folder = QStringLiteral("%1/root%2/Folder %3").arg(dir.path()).arg(r).arg(f);
                // mkpath makes the missing parents too, so this one call yields the root, the
                // folder and all three levels of src.
                QDir().mkpath(folder + QStringLiteral("/src/deep/deeper"));
                QDir().mkpath(folder + QStringLiteral("/docs"));
                QFile(folder + QStringLiteral("/readme.txt")).open(QIODevice::WriteOnly);
            }
        }
        made = true;
    }
    return dir;
}

// The first call also pays for making the tree, so it belongs before a timed loop, never inside
// one.
QList<QUrl> roots()
{
    QList<QUrl> out;
    for (int r = 0; r < 200; ++r)
        out.append(QUrl::fromLocalFile(QStringLiteral("%1/root%2").arg(tree().path()).arg(r)));
    return out;
}

void BM_SubfolderIndex(benchmark::State& state)
{
    const QList<QUrl> all = roots();
    // The limit of 1,000,000 is above the 100,200 directories of the tree, so it cannot cut the
    // walk short; 6,000 can.
    const int limit = int(state.range(0));
    FolderDiscovery::subfolders(all, 2, limit); // warm the cache
    qsizetype found = 0;
    for (auto _ : state)
        found = FolderDiscovery::subfolders(all, 2, limit).size();
    state.SetLabel(std::to_string(found) + " folders");
}
BENCHMARK(BM_SubfolderIndex)->Arg(6000)->Arg(1'000'000)->ArgNames({ "limit" })->Unit(benchmark::kMillisecond);

void BM_SearchKnownFolders(benchmark::State& state)
{
    // Collected once outside the loop, so the time is the search's alone. The label gives the
    // number really found.
    const QList<QUrl> known = FolderDiscovery::subfolders(roots(), 2, 6000);
    const std::atomic_bool skipIndex { true }; // the known-folder phase only
    // Apart from case, "fo" begins the name of every numbered folder, while "folder 42" is the
    // full name of just one in each root.
    const QString query = QString::fromLatin1(state.range(0) == 0 ? "fo" : "folder 42");
    qsizetype found = 0;
    for (auto _ : state)
        found = FolderDiscovery::searchFolders(query, known, {}, 12, &skipIndex).size();
    state.SetLabel(
        QStringLiteral("%1 known, query \"%2\", %3 found").arg(known.size()).arg(query).arg(found).toStdString());
}
BENCHMARK(BM_SearchKnownFolders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DiscoverCandidates(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    // These variables hold for the whole process and outlast `dir`. A first call of tree() after
    // this would look for its place under a home that is gone, so the benchmarks that use the tree
    // are registered before this one.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    for (const char* name : { "Desktop", "Documents", "Downloads", "Projects" })
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(name));

    // 2,000 entries: folders and files in 300 folders, used over the last 90 days.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                                 "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                                 "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (int i = 0; i < 2000; ++i) {
        const QString folder = QStringLiteral("%1/Projects/Client %2/Area %3").arg(home).arg(i % 60).arg(i % 5);
        QDir().mkpath(folder);
        const bool isFolder = i % 4 == 0;
        // Three entries in four name a text file that is not made on the disk; only its folder is.
        const QString path = isFolder ? folder : folder + QStringLiteral("/file %1.txt").arg(i);
        // Steps of 65 minutes back from now: the last entry, 1999, is 7,796,100 s old, a little
        // over 90 days.
        const QString stamp = now.addSecs(-qint64(i) * 3900).toString(Qt::ISODateWithMs);
        // The three-argument arg() fills %1 to %3 in one pass, so the %20 of an encoded space in
        // the link is not taken for a place. The last arg() fills the lowest number left, and %4
        // comes before %20, so the link stays whole.
        xml += QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"><info><metadata "
                              "owner=\"http://freedesktop.org\"><mime:mime-type type=\"%3\"/><bookmark:applications>"
                              "<bookmark:application name=\"app\" exec=\"&apos;app %u&apos;\" modified=\"%2\" "
                              "count=\"%4\"/></bookmark:applications></metadata></info></bookmark>\n")
                   .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), stamp,
                       isFolder ? QStringLiteral("inode/directory") : QStringLiteral("text/plain"))
                   .arg(1 + i % 7);
    }
    xml += QStringLiteral("</xbel>\n");
    // Asked for only now, with the environment above already pointing into `dir`, to keep the
    // person's own list out of it.
    QFile file(RecentlyUsed::defaultFile());
    file.open(QIODevice::WriteOnly);
    file.write(xml.toUtf8());
    // `file` lives on until the function ends, so it is closed here to flush the list before the
    // loop reads it.
    file.close();

    qsizetype found = 0;
    for (auto _ : state)
        found = FolderDiscovery::discoverCandidates({}, 24).size();
    state.SetLabel(std::to_string(found) + " candidates");
}
BENCHMARK(BM_DiscoverCandidates)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
