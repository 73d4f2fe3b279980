// Bookmark records: the identity of a kept folder (path, device, inode, filesystem and
// mount), stored in the library file and resolved against the disks as they are now.
// Resolving only looks (statx, directory listings); it never mounts or writes anything.

#include "FuzzSupport.h"

#include "platform/Bookmarks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bookmarks::SearchStats stats;
    const auto resolution = Bookmarks::resolve(Fuzz::bytes(data, size), &stats);
    Fuzz::check(stats.entriesExamined <= Bookmarks::searchEntryBudget, "the search went past its budget", QString(),
        QString::number(stats.entriesExamined));
    if (!resolution)
        return 0;
    Fuzz::check(resolution->path.startsWith(QLatin1Char('/')), "a bookmark resolved to a relative path", QString(),
        resolution->path);
    Fuzz::check(!Bookmarks::isInTrash(resolution->path), "a bookmark resolved into a trash", QString(),
        resolution->path);

    // A bookmark made for the folder found resolves to it, fresh.
    if (const auto made = Bookmarks::make(resolution->path)) {
        const auto again = Bookmarks::resolve(*made);
        Fuzz::check(again && again->path == resolution->path && !again->isStale,
            "a bookmark made for a folder does not resolve to it", resolution->path,
            again ? again->path + (again->isStale ? QStringLiteral(" (stale)") : QString()) : QStringLiteral("(none)"));
    }
    return 0;
}
