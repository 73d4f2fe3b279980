/*
 * Flattens either the theme board or the current search results into one list of folder IDs, and
 * selects, steps through and opens folders by that list. navigableIDs() sets the order for the
 * selection, the arrow steps and opening by number, so a change there shifts all three. An ID is
 * looked up in the store first and among the disk results second, in open(), location() and name()
 * alike. The list is rebuilt on each call from the store and the search, so a position in it
 * should not be kept between calls.
 */
#include "model/AppModel.h"

#include "model/AppSettings.h"
#include "platform/Files.h"

#include <QFuture>

// The selection and what the keyboard walks, opening folders, and what the views ask of
// kept folders and disk results alike. The search itself runs in SearchController.

bool AppModel::isSearching() const
{
    return m_searchController->isSearching();
}

void AppModel::selectFirstNavigable()
{
    const QList<QUuid> ids = navigableIDs();
    setSelection(ids.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.first()));
}

QList<QUuid> AppModel::navigableIDs() const
{
    QList<QUuid> ids;
    if (isSearching()) {
        QSet<QUuid> kept;
        for (const FolderSearch::Result& result : search().searchResults()) {
            ids.append(result.id);
            kept.insert(result.id);
        }
        // A folder can be both a text match and a model result; it keeps its earlier place, so
        // stepping does not meet it twice.
        for (const QUuid& id : search().intelligenceResults()) {
            if (!kept.contains(id))
                ids.append(id);
        }
        for (const DiskFolder& folder : search().diskResults())
            ids.append(folder.id);
        return ids;
    }
    // The folders of each theme in library order, gathered in one pass; those of no
    // stored theme are the inbox's.
    QSet<QUuid> stored;
    for (const Theme& theme : m_store->themes())
        stored.insert(theme.id);
    QHash<QUuid, QList<QUuid>> byTheme;
    for (const FolderItem& folder : m_store->folders()) {
        // A theme ID that is set but no longer stored is treated like no theme, which keeps such a
        // folder reachable through the inbox.
        const QUuid theme = folder.themeID && stored.contains(*folder.themeID) ? *folder.themeID : Theme::inboxID();
        byTheme[theme].append(folder.id);
    }
    for (const QList<Theme>& column : themeColumns()) {
        for (const Theme& theme : column)
            ids.append(byTheme.value(theme.id));
    }
    return ids;
}

void AppModel::moveSelection(int step)
{
    const QList<QUuid> ids = navigableIDs();
    if (ids.isEmpty())
        return;
    // An index of -1 covers both no selection and a selected folder that has left the list; either
    // way the step enters at the end it comes from.
    const qsizetype index = m_selection ? ids.indexOf(*m_selection) : -1;
    if (index < 0) {
        setSelection(step < 0 ? ids.last() : ids.first());
        return;
    }
    const qsizetype n = ids.size();
    // The remainder of a negative number is negative in C++, hence the added n. With 5 folders,
    // index 0 and step -1 give -1, then 4, the last folder; index 4 and step 1 give 5, then 0.
    setSelection(ids[((index + step) % n + n) % n]);
}

bool AppModel::openSelection(Qt::KeyboardModifiers modifiers)
{
    // An item focused inside the spread goes before the folder it belongs to; without a focused
    // item the folder of the spread is opened below.
    if (spreading().spread() && openSpreadFocus(modifiers))
        return true;
    std::optional<QUuid> id;
    if (spreading().spread()) {
        id = spreading().spread()->folderID;
    } else if (m_selection) {
        id = m_selection;
    } else {
        const QList<QUuid> ids = navigableIDs();
        if (!ids.isEmpty())
            id = ids.first();
    }
    if (!id)
        return false;
    open(*id, openMode(modifiers));
    return true;
}

void AppModel::openItem(int number)
{
    const QList<QUuid> ids = navigableIDs();
    // Numbers count from 1, so 3 opens ids[2]; a number past the end does nothing.
    if (number < 1 || number > ids.size())
        return;
    open(ids[number - 1], OpenMode::open);
}

void AppModel::open(const QUuid& id, OpenMode mode)
{
    if (m_store->missingFolderIDs().contains(id)) {
        m_environment.feedback->beep();
        return;
    }
    QString path;
    const std::optional<FolderItem> folder = m_store->folder(id);
    if (folder) {
        path = folder->path;
    } else {
        const std::optional<DiskFolder> disk = m_searchController->diskResult(id);
        if (!disk)
            return;
        path = disk->url.toLocalFile();
    }
    Workspace& workspace = *m_environment.workspace;
    if (!workspace.fileExists(path)) {
        m_environment.feedback->beep();
        return;
    }
    if (folder)
        m_store->recordVisit(id);
    // Reached only after the path was found to exist, so a failed attempt neither records a visit
    // nor completes the step.
    m_onboardingController->completeTourStep(TourStep::open);
    switch (mode) {
    case OpenMode::open: workspace.open(path); break;
    case OpenMode::reveal: workspace.reveal({ path }); break;
    case OpenMode::alternateApp:
        if (!workspace.openWithApplication(m_settings->terminalBundleID(), path))
            workspace.open(path);
        break;
    }
    if (!m_isPinnedOpen)
        hidePanel();
}

AppModel::OpenMode AppModel::openMode(Qt::KeyboardModifiers modifiers)
{
    // Alt is tested first and wins when both keys are held.
    if (modifiers & Qt::AltModifier)
        return OpenMode::alternateApp;
    if (modifiers & Qt::ControlModifier)
        return OpenMode::reveal;
    return OpenMode::open;
}

QList<QList<Theme>> AppModel::themeColumns() const
{
    // The store reads a missing or negative column as the first and one past the last
    // as the last, so that no theme falls out of the board with its folders.
    const qint64 count = std::max<qint64>(m_store->columnCount(), 1);
    QList<QList<Theme>> columns;
    for (qint64 column = 0; column < count; ++column)
        columns.append(m_store->themes(column));
    // The inbox is no stored theme, so it joins the last column here, and only while it has
    // folders. The minimum of one column above guarantees that last() has a list to return.
    if (!m_store->unsortedFolders().isEmpty())
        columns.last().append(Theme::inbox());
    return columns;
}

std::optional<FolderLocation> AppModel::location(const QUuid& id) const
{
    if (const auto folder = m_store->folder(id))
        return FolderLocation::cached(folder->path);
    if (const auto disk = m_searchController->diskResult(id))
        return disk->location;
    return std::nullopt;
}

std::optional<QString> AppModel::name(const QUuid& id) const
{
    if (const auto folder = m_store->folder(id))
        return folder->displayName();
    if (const auto disk = m_searchController->diskResult(id))
        return disk->location.name;
    return std::nullopt;
}

namespace {

using PathsAndNames = QList<std::pair<QString, QString>>;

void appendCandidates(PathsAndNames& pairs, const QList<FolderDiscovery::Candidate>& candidates)
{
    for (const auto& candidate : candidates) {
        const QString path = candidate.url.toLocalFile();
        // The path stays as the candidate gave it, while the name is taken from its standardized
        // form.
        pairs.append({ path, FolderLocation::cached(Files::standardizedPath(path)).name });
    }
}

} // namespace

QHash<QString, Homonym> AppModel::suggestionHomonyms() const
{
    PathsAndNames pairs;
    // Kept folders go into the same list as the suggestions, so that names are compared across
    // both groups.
    for (const FolderItem& folder : m_store->folders())
        pairs.append({ folder.path, folder.displayName() });
    appendCandidates(pairs, onboarding().suggestions());
    return Homonym::homonyms(pairs);
}

QHash<QString, Homonym> AppModel::onboardingHomonyms() const
{
    PathsAndNames pairs;
    appendCandidates(pairs, onboarding().onboardingCandidates());
    return Homonym::homonyms(pairs);
}
