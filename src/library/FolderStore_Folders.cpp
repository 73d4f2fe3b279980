// Folder lookups and folder changes of the store.

#include "library/FolderStore.h"

#include "platform/Bookmarks.h"
#include "platform/Files.h"

#include <QHash>
#include <QSet>
#include <algorithm>

// Finds kept folders and changes the list of them in memory. Adding runs in three steps: paths
// already kept are filtered out, the disk is asked about the rest, and the records that pass are
// appended. Most other changes edit a copy of the list, hand it to a setter and then schedule the
// debounced save; those that alter the arrangement also raise its version. List order matters,
// since it is the order of folders within a theme. Lookups by identifier scan from the front, so
// the first entry wins when one is held twice.
qsizetype FolderStore::folderIndex(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_folders.size(); ++i) {
        if (m_folders.at(i).id == id)
            return i;
    }
    return -1;
}

QList<FolderItem> FolderStore::unsortedFolders() const
{
    // Collecting the identifiers first keeps this to one pass over the folders. A folder whose
    // theme no longer exists counts as unsorted too, so it stays visible in the inbox.
    QSet<QUuid> themeIDs;
    themeIDs.reserve(m_themes.size());
    for (const Theme& theme : m_themes)
        themeIDs.insert(theme.id);
    QList<FolderItem> result;
    for (const FolderItem& folder : m_folders) {
        if (!folder.themeID || !themeIDs.contains(*folder.themeID))
            result.append(folder);
    }
    return result;
}

QList<FolderItem> FolderStore::folders(const QUuid& inTheme) const
{
    if (inTheme == Theme::inboxID())
        return unsortedFolders();
    QList<FolderItem> result;
    for (const FolderItem& folder : m_folders) {
        if (folder.themeID == inTheme)
            result.append(folder);
    }
    return result;
}

std::optional<FolderItem> FolderStore::folder(const QString& atPath) const
{
    const QString path = Files::standardizedPath(atPath);
    if (path.isEmpty())
        return std::nullopt;
    // Stored paths are compared as stored. Linux file systems keep composed and decomposed
    // spellings of a name apart, so the comparison is exact.
    for (const FolderItem& item : m_folders) {
        if (item.path == path)
            return item;
    }
    return std::nullopt;
}

QList<FolderItem> FolderStore::addFolders(const QStringList& paths, const std::optional<QUuid>& toTheme)
{
    // Kept paths are dropped first, so the disk is not read for them. A path repeated in the input
    // passes that step and is caught by checkFolders.
    return keepFolders(checkFolders(unknownPaths(paths), toTheme));
}

QStringList FolderStore::unknownPaths(const QStringList& paths) const
{
    QSet<QString> kept;
    kept.reserve(m_folders.size());
    for (const FolderItem& item : std::as_const(m_folders))
        kept.insert(item.path);
    QStringList unknown;
    for (const QString& given : paths) {
        const QString path = Files::standardizedPath(given);
        if (!path.isEmpty() && !kept.contains(path))
            unknown.append(path);
    }
    return unknown;
}

QList<FolderItem> FolderStore::checkFolders(const QStringList& paths, const std::optional<QUuid>& toTheme)
{
    QSet<QString> seen;
    QList<FolderItem> checked;
    for (const QString& given : paths) {
        const QString path = Files::standardizedPath(given);
        // The tests in memory come first, so a repeated path that was already accepted costs no
        // disk access.
        if (path.isEmpty() || seen.contains(path) || !Files::isDirectory(path) || Files::isPackage(path))
            continue;
        seen.insert(path);
        FolderItem item = FolderItem::make(path);
        item.bookmark = Bookmarks::make(path);
        item.themeID = toTheme;
        // A folder added straight into a theme counts as placed by hand, so applyThemePlan leaves
        // it there.
        item.isThemeLockedByUser = toTheme.has_value();
        checked.append(item);
    }
    return checked;
}

// Compares with the folders kept at the time of this call, not when the paths were checked: on a
// worker's batch, the library may have changed in between.
QList<FolderItem> FolderStore::keepFolders(const QList<FolderItem>& checked)
{
    // One pass over the kept paths: a drop of thousands onto a library of thousands must not
    // compare every path with every other.
    QSet<QString> kept;
    kept.reserve(m_folders.size() + checked.size());
    for (const FolderItem& item : std::as_const(m_folders))
        kept.insert(item.path);
    QList<qsizetype> keeping;
    keeping.reserve(checked.size());
    for (qsizetype i = 0; i < checked.size(); ++i) {
        // A path given twice is added once.
        if (kept.contains(checked.at(i).path))
            continue;
        kept.insert(checked.at(i).path);
        keeping.append(i);
    }
    // All of them new (the usual case): the list is shared, not copied item by item.
    QList<FolderItem> added;
    if (keeping.size() == checked.size()) {
        added = checked;
    } else {
        added.reserve(keeping.size());
        for (const qsizetype i : std::as_const(keeping))
            added.append(checked.at(i));
    }
    // With nothing new there is no signal, no new version and no save. The append goes straight to
    // m_folders, so the signal has to be emitted here.
    if (!added.isEmpty()) {
        m_folders.append(added);
        emit foldersChanged();
        bumpArrangementVersion();
        scheduleSave();
    }
    return added;
}

void FolderStore::moveFolderToTheme(const QUuid& id, const std::optional<QUuid>& themeID)
{
    moveFoldersToTheme({ id }, themeID);
}

// Splits the library into folders that stay and folders that move, then appends the movers in the
// order of `ids`. With A B C D and ids C, A: B D stay, the movers are found as A, C, and the
// result is B D C A.
void FolderStore::moveFoldersToTheme(const QList<QUuid>& ids, const std::optional<QUuid>& themeID)
{
    // Each folder leaves its place and goes last of its theme, in the order given, also when it
    // was in that theme already; all of them in one change.
    QHash<QUuid, qsizetype> wanted;
    wanted.reserve(ids.size());
    for (const QUuid& id : ids)
        wanted.insert(id, -1);
    QList<FolderItem> folders;
    folders.reserve(m_folders.size());
    QList<FolderItem> moving;
    for (const FolderItem& item : std::as_const(m_folders)) {
        const auto found = wanted.find(item.id);
        // Once the index is set, a second entry with the same identifier fails this test and stays
        // in place.
        if (found != wanted.end() && *found < 0) {
            *found = moving.size();
            moving.append(item);
        } else {
            folders.append(item);
        }
    }
    if (moving.isEmpty())
        return;
    const bool toInbox = !themeID || *themeID == Theme::inboxID();
    QSet<QUuid> appended;
    for (const QUuid& id : ids) {
        const qsizetype at = wanted.value(id, -1);
        // Skips identifiers that no folder has, and those given twice, which would otherwise put
        // the same folder in the list twice.
        if (at < 0 || appended.contains(id))
            continue;
        appended.insert(id);
        FolderItem item = moving.at(at);
        if (toInbox) {
            item.themeID.reset();
            item.isThemeLockedByUser = false;
        } else {
            // Not looked up: a theme that does not exist leaves the folder in the inbox.
            item.themeID = themeID;
            item.isThemeLockedByUser = true;
        }
        folders.append(item);
    }
    setFolders(folders);
    bumpArrangementVersion();
    scheduleSave();
}

// The moved folder takes the theme of the target as well as the place in front of it.
void FolderStore::moveFolderBefore(const QUuid& id, const QUuid& targetID)
{
    if (id == targetID)
        return;
    const qsizetype index = folderIndex(id);
    if (index < 0)
        return;
    const std::optional<FolderItem> target = folder(targetID);
    if (!target)
        return;

    QList<FolderItem> folders = m_folders;
    FolderItem item = folders.takeAt(index);
    if (target->themeID && themeIndex(*target->themeID) >= 0) {
        item.themeID = target->themeID;
        item.isThemeLockedByUser = true;
    } else {
        // Dropped among unsorted folders: back to the inbox, no longer placed by hand.
        item.themeID.reset();
        item.isThemeLockedByUser = false;
    }
    // The place is looked up after the folder was taken out, because that shifts those behind it.
    // Moving A before C in A B C leaves B C, so C is at 1 and the result is B A C; its old index 2
    // would put A last.
    qsizetype at = folders.size();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders.at(i).id == targetID) {
            at = i;
            break;
        }
    }
    folders.insert(at, item);
    setFolders(folders);
    bumpArrangementVersion();
    scheduleSave();
}

void FolderStore::updateFolder(const QUuid& id, const std::function<void(FolderItem&)>& change)
{
    const qsizetype index = folderIndex(id);
    if (index < 0)
        return;
    QList<FolderItem> folders = m_folders;
    // The callback edits a copy; m_folders keeps the old record until setFolders is called.
    change(folders[index]);
    setFolders(folders);
    scheduleSave();
}

void FolderStore::recordVisit(const QUuid& id, const QDateTime& now)
{
    static constexpr qsizetype keptVisits = 24;
    updateFolder(id, [&now](FolderItem& item) {
        item.visits.append(now.toUTC());
        // The oldest visits are at the front and go first: a 25th visit removes one, and a list
        // loaded with 30 loses seven on the next visit.
        if (item.visits.size() > keptVisits)
            item.visits.remove(0, item.visits.size() - keptVisits);
    });
}

void FolderStore::removeFolder(const QUuid& id)
{
    QList<FolderItem> folders = m_folders;
    folders.removeIf([&id](const FolderItem& item) { return item.id == id; });
    setFolders(folders);
    // Otherwise the identifier would stay listed as missing until the next disk check rebuilds the
    // set.
    QSet<QUuid> missing = m_missingFolderIDs;
    missing.remove(id);
    setMissingFolderIDs(missing);
    scheduleSave();
}

void FolderStore::dismissSuggestion(const QString& path)
{
    QSet<QString> paths = m_dismissedSuggestionPaths;
    // The path is stored as given, without being standardized.
    paths.insert(path);
    setDismissedSuggestionPaths(paths);
    scheduleSave();
}

void FolderStore::resetLibrary()
{
    setFolders({});
    setThemes({});
    setDismissedSuggestionPaths({});
    setHasCompletedOnboarding(false);
    setMissingFolderIDs({});
    // The version counts on instead of returning to zero, so the reset shows up as one more
    // arrangement change.
    bumpArrangementVersion();
    scheduleSave();
}
