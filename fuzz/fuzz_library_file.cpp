// The library file (library.json): read at start, written after every change.

#include "FuzzSupport.h"

#include "library/FolderStore.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file that does not read is set aside next to it: a folder of its own, emptied each run.
    QDir folder(Fuzz::workDirectory() + QStringLiteral("/library"));
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    const QString path = Fuzz::writeFile(QStringLiteral("library/library.json"), Fuzz::bytes(data, size));

    FolderStore first(path, nullptr, std::chrono::hours(1));
    if (!first.loadedCleanly())
        return 0;
    const QDateTime reference = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC); // 2026-01-01
    for (const FolderItem& item : first.folders()) {
        (void)item.displayName();
        (void)item.visitScore(reference);
        (void)item.volumePath();
    }

    // What was read is written, and reads back the same.
    first.save();
    FolderStore second(path, nullptr, std::chrono::hours(1));
    Fuzz::check(second.loadedCleanly(), "the library written from a library read cleanly does not read back");
    Fuzz::check(second.folders() == first.folders(), "the folders differ after writing and reading back");
    Fuzz::check(second.themes() == first.themes(), "the themes differ after writing and reading back");
    Fuzz::check(second.dismissedSuggestionPaths() == first.dismissedSuggestionPaths(),
        "the dismissed suggestions differ after writing and reading back");
    Fuzz::check(second.hasCompletedOnboarding() == first.hasCompletedOnboarding(),
        "the onboarding flag differs after writing and reading back");
    return 0;
}
