// The desktop's record of recently used files (recently-used.xbel), written by every
// application that opens a file.

#include "FuzzSupport.h"

#include "platform/RecentlyUsed.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

// The same bytes are parsed twice, once from memory and once through a file, and the entries from
// memory then feed the two folder summaries checked below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = Fuzz::bytes(data, size);
    const QList<RecentlyUsed::Entry> entries = RecentlyUsed::parse(xml);
    const QString file = Fuzz::writeFile(QStringLiteral("recently-used.xbel"), xml);
    // Compares the number of entries, not their contents.
    Fuzz::check(RecentlyUsed::read(file).size() == entries.size(), "the file reads otherwise than its bytes");

    for (const RecentlyUsed::Entry& entry : entries) {
        Fuzz::check(entry.path.startsWith(QLatin1Char('/')), "an entry without an absolute path", QString(), entry.path);
        Fuzz::check(entry.count >= 0, "an entry was opened a negative number of times", QString(),
            QString::number(entry.count));
        (void)entry.latest();
    }

    // Seen from the first days of 2026: the seeds are of December 2025.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    // The limit given here and the one in the check must stay equal, as must the 400 below.
    const QStringList folders = RecentlyUsed::recentFolders(entries, 20);
    Fuzz::check(folders.size() <= 20, "more recent folders than asked for");
    const QList<RecentlyUsed::FolderUse> uses = RecentlyUsed::folderUses(entries, now, 60, 400);
    Fuzz::check(uses.size() <= 400, "more folder uses than asked for");
    for (const RecentlyUsed::FolderUse& use : uses) {
        Fuzz::check(use.useCount >= 0, "a folder was used a negative number of times", use.path,
            QString::number(use.useCount));
        // The order of the tests matters: first() needs a list that is not empty, and lastUsed is
        // read only once it is known to be set.
        Fuzz::check(!use.days.isEmpty() && use.lastUsed && *use.lastUsed == use.days.first(),
            "a folder use without its latest day first", use.path);
        // Starts at 1 so that each day has one before it; a single day passes without a
        // comparison. The test is strict, so the same day listed twice fails too.
        for (qsizetype i = 1; i < use.days.size(); ++i)
            Fuzz::check(use.days.at(i) < use.days.at(i - 1), "the days of a folder's use are not newest first",
                use.path);
    }
    return 0;
}
