/*
 * Runs a changed query through three sources of results and offers what they find for selecting,
 * opening and naming. refreshSearch() is the entry: it fills the kept results synchronously, then
 * hands the trimmed text to startDiskSearch() and, for several words, to
 * startIntelligenceSearch(). Those two wait on the scheduler and continue in future callbacks, so
 * each has a task handle to stop the wait and a shared flag to stop what has already begun. Their
 * callbacks set a selection only when there is none, and take it from navigableIDs(), which also
 * orders stepping and opening.
 */
#include "model/AppModel.h"

#include "intelligence/FolderIntelligence.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QFuture>
#include <QRegularExpression>

// The search pipeline and opening folders. Kept folders are searched at once on every
// change of the text, folders on disk after a short pause, and the language model after
// a longer one; each change calls off whatever is still pending, and a result that
// arrives for an older text is dropped.

namespace {

QHash<QUuid, QString> themeNames(const FolderStore& store)
{
    QHash<QUuid, QString> names;
    for (const Theme& theme : store.themes()) {
        // The first theme with a given ID supplies the name; a later duplicate is ignored.
        if (!names.contains(theme.id))
            names.insert(theme.id, theme.name);
    }
    return names;
}

qsizetype characterCount(const QString& text)
{
    // Counts the pieces FolderSearch works with and not QString::size(), which counts UTF-16 units
    // and gives 2 for a single emoji outside the basic plane.
    return FolderSearch::characters(text).size();
}

void raise(const FolderFinder::CancelFlag& flag)
{
    // The flag is null until a first search has created one, and refreshSearch() raises it
    // regardless.
    if (flag)
        flag->store(true);
}

// Words as the search tells them apart: split at any white space, tabs and no-break
// spaces included.
qsizetype wordCount(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Empty parts are skipped because white space at either end would otherwise add to the count:
    // "  tax 2023 " splits into four parts, two of them empty, and counts as 2.
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

} // namespace

bool AppModel::isSearching() const
{
    // A text that trims to nothing is no search, and navigableIDs() then walks the theme board.
    return !FolderSearch::trimmedQuery(m_search->query()).isEmpty();
}

// Must run after the query has changed, since it reads the text from m_search. The kept results
// and the selection are settled before the slower stages start, so their callbacks can tell from
// an empty selection that no kept folder matched.
void AppModel::refreshSearch()
{
    const QString trimmed = FolderSearch::trimmedQuery(m_search->query());
    if (trimmed.isEmpty()) {
        m_search->setSearchResults({});
    } else {
        // Built at the first text that needs it and reused by later calls for as long as
        // m_searchIndex holds one.
        if (!m_searchIndex)
            m_searchIndex = FolderSearch::Index(m_store->folders(), themeNames(*m_store));
        m_search->setSearchResults(m_searchIndex->search(m_search->query(), QDateTime::currentDateTimeUtc()));
    }
    // Each refresh moves the selection to the best kept match, or clears it; a selection made for
    // the previous text does not survive.
    setSelection(m_search->searchResults().isEmpty() ? std::nullopt
                                                     : std::optional<QUuid>(m_search->searchResults().first().id));

    m_search->setIntelligenceResults({});
    // Cancelling the task stops a search still waiting out its delay; raising the flag makes one
    // that is past the delay drop its result. The busy state is reset here because a dropped
    // result returns before it would do so.
    m_searchTask.cancel();
    raise(m_searchCancel);
    m_search->setIsIntelligenceSearching(false);

    startDiskSearch(trimmed);

    // A single word does not go to the model from here; startDiskSearch() may still send it there
    // once the disk has answered.
    if (wordCount(trimmed) > 1)
        startIntelligenceSearch(trimmed);
}

// Works in three stages: the delay, the subfolder index, then the search through that index. The
// flag created for this call travels through all of them. Earlier disk results stay in place until
// the new ones arrive, unless the text is too short for a disk search.
void AppModel::startDiskSearch(const QString& query)
{
    m_diskTask.cancel();
    raise(m_diskCancel);
    if (characterCount(query) < minimumDiskQueryLength) {
        m_search->setDiskResults({});
        return;
    }

    // One index per opening of the panel, of the library as it was then.
    if (!m_subfolderIndex) {
        QList<QUrl> roots;
        for (const FolderItem& folder : m_store->folders())
            roots.append(QUrl::fromLocalFile(folder.path));
        // The index has a flag of its own, apart from m_diskCancel: it is shared by successive
        // queries, and a newly typed letter must not stop it from being built.
        m_subfolderIndexCancel = std::make_shared<std::atomic_bool>(false);
        m_subfolderIndex
            = m_environment.finder->subfolders(roots, subfolderIndexDepth, subfolderIndexLimit, m_subfolderIndexCancel);
    }
    // The callback keeps its own handle to the index, so it does not depend on what
    // m_subfolderIndex holds when the delay ends.
    QFuture<QList<QUrl>> index = *m_subfolderIndex;
    // A new flag for each call, never the old one lowered again: callbacks of the earlier query
    // still hold theirs and must go on seeing it raised.
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_diskCancel = cancelled;

    m_diskTask = m_environment.scheduler->after(diskSearchDelay, this, [this, index, query, cancelled] {
        // Folders kept by now are no disk results, however recently they were added.
        QSet<QString> known;
        for (const FolderItem& folder : m_store->folders())
            known.insert(folder.path);
        // The captured future is const inside this lambda and then() is not a const method, hence
        // the copy. Passing this as context runs the continuation in the thread of the model.
        QFuture<QList<QUrl>>(index).then(this, [this, query, known, cancelled](const QList<QUrl>& folders) {
            // The index may take a while; a query replaced in the meantime ends here, before any
            // search of the folders starts.
            if (*cancelled)
                return;
            m_environment.finder->searchFolders(query, folders, known, diskResultLimit, cancelled)
                .then(this, [this, query, cancelled](const QList<QUrl>& found) {
                    // The flag tells of a newer search, the comparison of a text that has changed
                    // without one having been started yet.
                    if (*cancelled || FolderSearch::trimmedQuery(m_search->query()) != query)
                        return;
                    QList<DiskFolder> results;
                    for (const QUrl& url : found) {
                        const QString path = Files::standardizedPath(url.toLocalFile());
                        // Every result gets a fresh ID, even for a folder that was listed before,
                        // so an ID from an earlier list finds nothing in the new one. The URL is
                        // kept as found, while the location comes from the standardized path.
                        results.append({ QUuid::createUuid(), url, FolderLocation::cached(path) });
                    }
                    {
                        // The block ends the animation context right after the results are set;
                        // the selection that follows lies outside it.
                        AnimationContext animation(Springs::diskResults);
                        m_search->setDiskResults(results);
                    }
                    // Kept matches have already set a selection, and it is not taken away from the
                    // user when disk results come in.
                    if (!m_selection)
                        selectFirstNavigable();
                    // A single word that finds nothing anywhere may still be a description.
                    if (m_search->searchResults().isEmpty() && m_search->diskResults().isEmpty()
                        && characterCount(query) >= singleWordFallbackLength && wordCount(query) == 1)
                        startIntelligenceSearch(query);
                });
        });
    });
}

// Reached from refreshSearch(), from the fallback of the disk search, and from its own status
// callback. It therefore calls off a pending model search itself and does not count on the caller
// having done so.
void AppModel::startIntelligenceSearch(const QString& query)
{
    if (m_intelligence->status() != FolderIntelligence::Status::Ready) {
        // Last seen unavailable: the server is asked again, and a model that came back
        // serves this text if it is still the one typed.
        m_intelligence->checkStatus(this, [this, query](FolderIntelligence::Status status) {
            if (status == FolderIntelligence::Status::Ready && FolderSearch::trimmedQuery(m_search->query()) == query)
                startIntelligenceSearch(query);
        });
        return;
    }
    // The flag is set on the first search that finds the model ready, so later searches do not
    // warm it again.
    if (!m_hasWarmedModel) {
        m_hasWarmedModel = true;
        m_intelligence->prewarmSearch();
    }
    // Taken before the delay and captured by value: the model is asked about the library as it was
    // when this call was made. The disk search differs, reading the kept folders after its delay.
    const QList<FolderItem> folders = m_store->folders();
    const QHash<QUuid, QString> names = themeNames(*m_store);

    m_searchTask.cancel();
    raise(m_searchCancel);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_searchCancel = cancelled;
    m_searchTask
        = m_environment.scheduler->after(intelligenceSearchDelay, this, [this, query, folders, names, cancelled] {
              // Set only once the delay is over, so the busy state does not flicker with each
              // letter typed.
              m_search->setIsIntelligenceSearching(true);
              m_intelligence->findFolders(query, folders, names)
                  .then(this, [this, query, cancelled](const QList<QUuid>& ids) {
                      // A newer text leaves the busy state to its own search.
                      if (*cancelled || FolderSearch::trimmedQuery(m_search->query()) != query)
                          return;
                      // Drops only those model results that are already among the first
                      // intelligenceResultFilter kept ones. Were that 3, a folder ranked fourth by
                      // text would still be listed as a model result; navigableIDs() then skips
                      // it, as it already holds every kept result.
                      QSet<QUuid> leading;
                      for (qsizetype i = 0; i < m_search->searchResults().size() && i < intelligenceResultFilter; ++i)
                          leading.insert(m_search->searchResults()[i].id);
                      QList<QUuid> results;
                      for (const QUuid& id : ids) {
                          if (!leading.contains(id))
                              results.append(id);
                      }
                      {
                          AnimationContext animation(Springs::intelligenceResults);
                          m_search->setIntelligenceResults(results);
                          // Inside the same block as the results, so that both changes fall under
                          // one animation.
                          m_search->setIsIntelligenceSearching(false);
                      }
                      if (!m_selection)
                          selectFirstNavigable();
                  });
          });
}

void AppModel::selectFirstNavigable()
{
    const QList<QUuid> ids = navigableIDs();
    setSelection(ids.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.first()));
}

// Follows the order kept, model, disk while searching, and column by column otherwise. Callers
// pick by position, so the order has to match what is on screen.
QList<QUuid> AppModel::navigableIDs() const
{
    QList<QUuid> ids;
    if (isSearching()) {
        QSet<QUuid> kept;
        for (const FolderSearch::Result& result : m_search->searchResults()) {
            ids.append(result.id);
            kept.insert(result.id);
        }
        for (const QUuid& id : m_search->intelligenceResults()) {
            if (!kept.contains(id))
                ids.append(id);
        }
        for (const DiskFolder& folder : m_search->diskResults())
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
        const QUuid theme = folder.themeID && stored.contains(*folder.themeID) ? *folder.themeID : Theme::inboxID();
        byTheme[theme].append(folder.id);
    }
    for (const QList<Theme>& column : themeColumns()) {
        // value() gives an empty list for a theme without folders, which adds nothing and leaves
        // the hash unchanged.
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
    const qsizetype index = m_selection ? ids.indexOf(*m_selection) : -1;
    // With nothing valid selected, a step back starts at the last entry and any other step at the
    // first.
    if (index < 0) {
        setSelection(step < 0 ? ids.last() : ids.first());
        return;
    }
    const qsizetype n = ids.size();
    setSelection(ids[((index + step) % n + n) % n]);
}

// Returns false only when there is nothing to open. True means an attempt was made, even if open()
// just beeped because the folder is gone.
bool AppModel::openSelection(Qt::KeyboardModifiers modifiers)
{
    if (m_spreading->spread() && openSpreadFocus(modifiers))
        return true;
    std::optional<QUuid> id;
    if (m_spreading->spread()) {
        id = m_spreading->spread()->folderID;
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
    if (number < 1 || number > ids.size())
        return;
    open(ids[number - 1], OpenMode::open);
}

void AppModel::open(const QUuid& id, OpenMode mode)
{
    // Folders the store already lists as missing are refused before the path is looked up; the
    // later fileExists() catches those that have vanished without being listed.
    if (m_store->missingFolderIDs().contains(id)) {
        m_environment.feedback->beep();
        return;
    }
    QString path;
    const std::optional<FolderItem> folder = m_store->folder(id);
    if (folder) {
        path = folder->path;
    } else {
        const auto disk = std::find_if(m_search->diskResults().begin(), m_search->diskResults().end(),
            [&id](const DiskFolder& result) { return result.id == id; });
        if (disk == m_search->diskResults().end())
            return;
        path = disk->url.toLocalFile();
    }
    Workspace& workspace = *m_environment.workspace;
    if (!workspace.fileExists(path)) {
        m_environment.feedback->beep();
        return;
    }
    // Disk results have no entry in the store, so a visit is recorded for kept folders alone.
    if (folder)
        m_store->recordVisit(id);
    completeTourStep(TourStep::open);
    switch (mode) {
    case OpenMode::open: workspace.open(path); break;
    case OpenMode::reveal: workspace.reveal({ path }); break;
    case OpenMode::alternateApp:
        // If the chosen terminal cannot be started, the folder is opened the ordinary way.
        if (!workspace.openWithApplication(m_settings->terminalBundleID(), path))
            workspace.open(path);
        break;
    }
    if (!m_isPinnedOpen)
        hidePanel();
}

AppModel::OpenMode AppModel::openMode(Qt::KeyboardModifiers modifiers)
{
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
    if (!m_store->unsortedFolders().isEmpty())
        columns.last().append(Theme::inbox());
    return columns;
}

// Disk results live only as long as the current list, so an ID held from an earlier search gives
// nullopt; callers have to handle that.
std::optional<FolderLocation> AppModel::location(const QUuid& id) const
{
    if (const auto folder = m_store->folder(id))
        return FolderLocation::cached(folder->path);
    for (const DiskFolder& result : m_search->diskResults()) {
        if (result.id == id)
            return result.location;
    }
    return std::nullopt;
}

std::optional<QString> AppModel::name(const QUuid& id) const
{
    if (const auto folder = m_store->folder(id))
        return folder->displayName();
    for (const DiskFolder& result : m_search->diskResults()) {
        if (result.id == id)
            return result.location.name;
    }
    return std::nullopt;
}

namespace {

using PathsAndNames = QList<std::pair<QString, QString>>;

void appendCandidates(PathsAndNames& pairs, const QList<FolderDiscovery::Candidate>& candidates)
{
    for (const auto& candidate : candidates) {
        const QString path = candidate.url.toLocalFile();
        pairs.append({ path, FolderLocation::cached(Files::standardizedPath(path)).name });
    }
}

} // namespace

QHash<QString, Homonym> AppModel::suggestionHomonyms() const
{
    PathsAndNames pairs;
    for (const FolderItem& folder : m_store->folders())
        pairs.append({ folder.path, folder.displayName() });
    appendCandidates(pairs, m_onboarding->suggestions());
    return Homonym::homonyms(pairs);
}

// Gathers the folders of all three result groups into one list, so that equal names are found
// across groups and not just within one.
QHash<QString, Homonym> AppModel::searchHomonyms() const
{
    PathsAndNames pairs;
    // Kept results beyond shownSearchResults are left out, so a name shared only with one of those
    // does not count.
    for (qsizetype i = 0; i < m_search->searchResults().size() && i < shownSearchResults; ++i) {
        // The results hold IDs, and a folder may have left the store since the search ran; it is
        // skipped.
        if (const auto folder = m_store->folder(m_search->searchResults()[i].id))
            pairs.append({ folder->path, folder->displayName() });
    }
    for (const QUuid& id : m_search->intelligenceResults()) {
        if (const auto folder = m_store->folder(id))
            pairs.append({ folder->path, folder->displayName() });
    }
    for (const DiskFolder& result : m_search->diskResults())
        pairs.append({ result.url.toLocalFile(), result.location.name });
    return Homonym::homonyms(pairs);
}

QHash<QString, Homonym> AppModel::onboardingHomonyms() const
{
    PathsAndNames pairs;
    // Compares the candidates among themselves only; kept folders take no part, unlike in
    // suggestionHomonyms().
    appendCandidates(pairs, m_onboarding->onboardingCandidates());
    return Homonym::homonyms(pairs);
}
