// The library file (library.json): read at start, written after every change.

#include "FuzzSupport.h"

#include "library/FolderStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The library's folder when it was made on the memory file system: removed at exit.
QString s_folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(s_folder).toStdString(), ignored);
}

// The folder the library is read from and written to. Every save is synced to the disk, which
// on a disk takes far longer than all the reading: on a memory file system, when there is one,
// the runs go to the reader.
QString libraryFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()) {
        const QString folder = memory + QStringLiteral("/cubbyhold-fuzz-library-%1").arg(::getpid());
        if (QDir().mkpath(folder)) {
            s_folder = folder;
            std::atexit(removeFolder);
            return folder;
        }
    }
    return Fuzz::workDirectory() + QStringLiteral("/library");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folderPath = libraryFolder();
    // A file that does not read is set aside next to it: a folder of its own, emptied each run.
    QDir folder(folderPath);
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    const QString path = folderPath + QStringLiteral("/library.json");
    {
        QFile file(path);
        const QByteArray bytes = Fuzz::bytes(data, size);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Fuzz::fail("the library file could not be written");
    }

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
