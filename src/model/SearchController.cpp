/*
 * Turns the typed text into the three result lists in SearchState. run() fills the kept folders'
 * list at once, then passes the trimmed text to the disk search and, for two words or more, to the
 * language model. Both wait on the scheduler and deliver from continuations, which check a cancel
 * flag and the current text before they write results. setQuery() only stores the text, so run()
 * has to follow it. The disk searches of one opening share a subfolder index, which
 * panelDidClose() drops.
 */
#include "model/SearchController.h"

#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace {

QHash<QUuid, QString> themeNames(const FolderStore& store)
{
    QHash<QUuid, QString> names;
    for (const Theme& theme : store.themes()) {
        // A library that holds an identifier twice keeps the first name; a plain insert would let
        // the last one win.
        if (!names.contains(theme.id))
            names.insert(theme.id, theme.name);
    }
    return names;
}

qsizetype characterCount(const QString& text)
{
    // Counted as FolderSearch divides the text, not by QString::size(), which counts UTF-16 units
    // and can give 2 for one emoji.
    return FolderSearch::characters(text).size();
}

void raise(const FolderFinder::CancelFlag& flag)
{
    // The flag is null until a first search of its kind has started.
    if (flag)
        flag->store(true);
}

// Words as the search tells them apart: split at any white space, tabs and no-break
// spaces included.
qsizetype wordCount(const QString& text)
{
    // Built once, since run() counts words on every change. Without the Unicode option a no-break
    // space would not separate words.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

} // namespace

SearchController::SearchController(
    FolderStore* store, FolderIntelligence* intelligence, const ModelEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_intelligence(intelligence)
    , m_environment(environment)
    , m_state(new SearchState(this))
{
    // The name search prepares the library once per change of it, not once per keystroke.
    connect(m_store, &FolderStore::foldersChanged, this, [this] { m_searchIndex.reset(); });
    // The index holds theme names too, so a theme change makes it stale even when no folder
    // changed.
    connect(m_store, &FolderStore::themesChanged, this, [this] { m_searchIndex.reset(); });
}

bool SearchController::isSearching() const
{
    return !FolderSearch::trimmedQuery(m_state->query()).isEmpty();
}

bool SearchController::setQuery(const QString& query)
{
    return m_state->setQuery(query);
}

void SearchController::requestFocus()
{
    // A counter gives each request a new value, so two in a row are told apart, which a flag
    // already true could not do.
    m_state->setSearchFocusRequest(m_state->searchFocusRequest() + 1);
}

void SearchController::panelDidOpen()
{
    m_hasWarmedModel = false;
}

void SearchController::panelDidClose()
{
    // The flag alone stops the index: the disk searches hang their continuations on its
    // future, and Qt 6.4's cancel() walks the data of continuations that have already run
    // and been freed.
    if (m_subfolderIndexCancel)
        m_subfolderIndexCancel->store(true);
    // A disk search already waiting holds its own copy of the future, so forgetting this one does
    // not take the index from under it.
    m_subfolderIndex.reset();
    m_subfolderIndexCancel.reset();
}

void SearchController::run()
{
    // The waiting searches carry this trimmed text and compare it with the query trimmed again;
    // raw text with a space at its edge would never match.
    const QString trimmed = FolderSearch::trimmedQuery(m_state->query());
    if (trimmed.isEmpty()) {
        m_state->setSearchResults({});
    } else {
        if (!m_searchIndex)
            m_searchIndex = FolderSearch::Index(m_store->folders(), themeNames(*m_store));
        // The time goes in with each search, as the index may have been built long before.
        m_state->setSearchResults(m_searchIndex->search(m_state->query(), QDateTime::currentDateTimeUtc()));
    }
    // Listeners run while the disk and language-model lists still hold the results of the earlier
    // text.
    emit keptResultsFound();

    m_state->setIntelligenceResults({});
    // Cancelling the task stops a search still in its pause; the flag makes one already asking the
    // model drop its answer. A dropped answer returns without clearing the busy state, so that is
    // done here.
    m_searchTask.cancel();
    raise(m_searchCancel);
    m_state->setIsIntelligenceSearching(false);

    // Called for an empty text too: it is under the minimum length, so the pending disk search is
    // called off and its list emptied.
    startDiskSearch(trimmed);

    // "tax forms" goes to the model directly; "invoices" goes there only if the kept and disk
    // lists both come back empty.
    if (wordCount(trimmed) > 1)
        startIntelligenceSearch(trimmed);
}

void SearchController::startDiskSearch(const QString& query)
{
    m_diskTask.cancel();
    raise(m_diskCancel);
    // With a minimum of 2, "a" ends here with an empty list. A longer text leaves the previous
    // disk results in place until its own arrive.
    if (characterCount(query) < minimumDiskQueryLength) {
        m_state->setDiskResults({});
        return;
    }

    // One index per opening of the panel, of the library as it was then.
    if (!m_subfolderIndex) {
        QList<QUrl> roots;
        for (const FolderItem& folder : m_store->folders())
            roots.append(QUrl::fromLocalFile(folder.path));
        // The index has a flag of its own: each new text raises m_diskCancel, which must end one
        // search and not the index that later ones share.
        m_subfolderIndexCancel = std::make_shared<std::atomic_bool>(false);
        m_subfolderIndex
            = m_environment.finder->subfolders(roots, subfolderIndexDepth, subfolderIndexLimit, m_subfolderIndexCancel);
    }
    QFuture<QList<QUrl>> index = *m_subfolderIndex;
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_diskCancel = cancelled;

    // Three waits in a row: the pause, the index, then the search itself. The index is requested
    // before the pause, so it can progress meanwhile.
    m_diskTask = m_environment.scheduler->after(diskSearchDelay, this, [this, index, query, cancelled] {
        // Folders kept by now are no disk results, however recently they were added.
        QSet<QString> known;
        for (const FolderItem& folder : m_store->folders())
            known.insert(folder.path);
        // The captured future is const in this lambda and then() is not, hence the copy. With
        // `this` as context, the continuation runs in the controller's thread.
        QFuture<QList<QUrl>>(index).then(this, [this, query, known, cancelled](const QList<QUrl>& folders) {
            // A text typed while the index was being built ends the chain here, before a search is
            // started for nothing.
            if (*cancelled)
                return;
            m_environment.finder->searchFolders(query, folders, known, diskResultLimit, cancelled)
                .then(this, [this, query, cancelled](const QList<QUrl>& found) {
                    // The flag catches a newer run(); the comparison catches a text stored by
                    // setQuery() whose run() has yet to come.
                    if (*cancelled || FolderSearch::trimmedQuery(m_state->query()) != query)
                        return;
                    QList<DiskFolder> results;
                    for (const QUrl& url : found) {
                        const QString path = Files::standardizedPath(url.toLocalFile());
                        results.append({ QUuid::createUuid(), url, FolderLocation::cached(path) });
                    }
                    {
                        AnimationContext animation(Springs::diskResults);
                        m_state->setDiskResults(results);
                    }
                    emit laterResultsFound();
                    // A single word that finds nothing anywhere may still be a description.
                    if (m_state->searchResults().isEmpty() && m_state->diskResults().isEmpty()
                        && characterCount(query) >= singleWordFallbackLength && wordCount(query) == 1)
                        startIntelligenceSearch(query);
                });
        });
    });
}

void SearchController::startIntelligenceSearch(const QString& query)
{
    if (m_intelligence->status() != FolderIntelligence::Status::Ready) {
        // Last seen unavailable: the server is asked again, and a model that came back
        // serves this text if it is still the one typed.
        m_intelligence->checkStatus(this, [this, query](FolderIntelligence::Status status) {
            // Only the text is compared, as this search has no cancel flag until the status is
            // Ready and the code below creates one.
            if (status == FolderIntelligence::Status::Ready && FolderSearch::trimmedQuery(m_state->query()) == query)
                startIntelligenceSearch(query);
        });
        return;
    }
    // Asked for before the pause, so that the model can use that time to get ready.
    if (!m_hasWarmedModel) {
        m_hasWarmedModel = true;
        m_intelligence->prewarmSearch();
    }
    const QList<FolderItem> folders = m_store->folders();
    const QHash<QUuid, QString> names = themeNames(*m_store);

    // run() has cancelled already, but the single-word fallback and the status check come in later
    // and may find another search waiting.
    m_searchTask.cancel();
    raise(m_searchCancel);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_searchCancel = cancelled;
    m_searchTask
        = m_environment.scheduler->after(intelligenceSearchDelay, this, [this, query, folders, names, cancelled] {
              // Set only after the pause, so typing without a break never turns the busy state on.
              m_state->setIsIntelligenceSearching(true);
              m_intelligence->findFolders(query, folders, names)
                  .then(this, [this, query, cancelled](const QList<QUuid>& ids) {
                      // A newer text leaves the busy state to its own search.
                      if (*cancelled || FolderSearch::trimmedQuery(m_state->query()) != query)
                          return;
                      // The model's list leaves out what the first six kept results already show:
                      // of folders in places 3 and 9, only the one in place 9 is listed again.
                      QSet<QUuid> leading;
                      for (qsizetype i = 0; i < m_state->searchResults().size() && i < intelligenceResultFilter; ++i)
                          leading.insert(m_state->searchResults()[i].id);
                      QList<QUuid> results;
                      for (const QUuid& id : ids) {
                          if (!leading.contains(id))
                              results.append(id);
                      }
                      {
                          AnimationContext animation(Springs::intelligenceResults);
                          m_state->setIntelligenceResults(results);
                          m_state->setIsIntelligenceSearching(false);
                      }
                      // An empty answer is announced too, once the busy state is cleared.
                      emit laterResultsFound();
                  });
          });
}

// The disk results' paths are standardized before the lookup, so the keys of `keptPaths` must have
// that form or the folder stays in the disk list.
std::optional<QUuid> SearchController::takeKeptFolders(
    const QHash<QString, QUuid>& keptPaths, const std::optional<QUuid>& selection)
{
    QList<DiskFolder> remaining;
    // Changes only when the selected disk result has been kept: selection D, whose path maps to K,
    // gives K. No selection stays no selection.
    std::optional<QUuid> kept = selection;
    for (const DiskFolder& found : std::as_const(m_state->diskResults())) {
        const auto folder = keptPaths.constFind(Files::standardizedPath(found.url.toLocalFile()));
        if (folder == keptPaths.cend())
            remaining.append(found);
        else if (kept == found.id)
            kept = *folder;
    }
    m_state->setDiskResults(remaining);
    // Searched straight from the store, so the new folders appear whether or not m_searchIndex has
    // been reset yet.
    m_state->setSearchResults(FolderSearch::search(
        m_state->query(), m_store->folders(), themeNames(*m_store), QDateTime::currentDateTimeUtc()));
    return kept;
}

std::optional<DiskFolder> SearchController::diskResult(const QUuid& id) const
{
    for (const DiskFolder& result : m_state->diskResults()) {
        if (result.id == id)
            return result;
    }
    return std::nullopt;
}

QHash<QString, Homonym> SearchController::homonyms() const
{
    // All three lists go in together, so a kept folder and a disk result with the same name are
    // compared as well.
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < m_state->searchResults().size() && i < shownSearchResults; ++i) {
        if (const auto folder = m_store->folder(m_state->searchResults()[i].id))
            pairs.append({ folder->path, folder->displayName() });
    }
    for (const QUuid& id : m_state->intelligenceResults()) {
        // A folder removed since the search is no longer in the store and is passed over.
        if (const auto folder = m_store->folder(id))
            pairs.append({ folder->path, folder->displayName() });
    }
    for (const DiskFolder& result : m_state->diskResults())
        pairs.append({ result.url.toLocalFile(), result.location.name });
    return Homonym::homonyms(pairs);
}
