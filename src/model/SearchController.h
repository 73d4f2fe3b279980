#pragma once

#include "insights/FolderSearch.h"
#include "library/Homonym.h"
#include "model/ModelEnvironment.h"
#include "model/SearchState.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class FolderIntelligence;
class FolderStore;

// The search pipeline behind the search field. Kept folders are searched at once on every
// change of the text, folders on disk after a short pause, and the language model after a
// longer one; each change calls off whatever is still pending, and a result that arrives
// for an older text is dropped. It alone writes the search's published state (state()).
//
// The selection belongs to the panel as a whole: the controller announces when the kept
// folders' results are in (keptResultsFound) and when a later list arrives
// (laterResultsFound), and the model chooses what to select.
class SearchController : public QObject {
    Q_OBJECT

public:
    // Timings and limits.
    static constexpr Scheduler::Duration diskSearchDelay { 160 };
    static constexpr Scheduler::Duration intelligenceSearchDelay { 450 };
    static constexpr int minimumDiskQueryLength = 2;
    static constexpr int singleWordFallbackLength = 4;
    static constexpr int subfolderIndexDepth = 2;
    static constexpr int subfolderIndexLimit = 6000;
    static constexpr int diskResultLimit = 12;
    static constexpr int intelligenceResultFilter = 6;
    static constexpr int shownSearchResults = 40;

    // The services are the model's and outlive the controller.
    SearchController(FolderStore* store, FolderIntelligence* intelligence, const ModelEnvironment& environment,
        QObject* parent = nullptr);

    const SearchState& state() const { return *m_state; }
    SearchState& state() { return *m_state; }

    // The query, trimmed of spaces and tabs, is not empty.
    bool isSearching() const;
    // Takes a new text; false when it is the one already there. run() searches for it.
    bool setQuery(const QString& query);
    // Searches for the current text, calling off every search still pending.
    void run();
    // Asks the search field to take the keyboard focus again.
    void requestFocus();
    // A new opening of the panel: its first language-model search warms the model again.
    void panelDidOpen();
    // The panel has closed: the next disk search indexes the library as it will be then.
    void panelDidClose();

    // Folders just kept, by their paths, leave the disk results and show among the kept ones.
    // Gives `selection`, or the kept folder when it was one of those disk results: Return
    // then opens what the person just added, where the result's identifier would open nothing.
    std::optional<QUuid> takeKeptFolders(const QHash<QString, QUuid>& keptPaths, const std::optional<QUuid>& selection);

    // A disk result by its identifier.
    std::optional<DiskFolder> diskResult(const QUuid& id) const;
    // The homonyms among the results shown.
    QHash<QString, Homonym> homonyms() const;

signals:
    // The kept folders' results for a new text are in; the disk and the language model's
    // results, if any, follow.
    void keptResultsFound();
    // Disk or language-model results arrived for the current text.
    void laterResultsFound();

private:
    void startDiskSearch(const QString& trimmedQuery);
    void startIntelligenceSearch(const QString& trimmedQuery);

    FolderStore* m_store;
    FolderIntelligence* m_intelligence;
    ModelEnvironment m_environment;
    SearchState* m_state;

    // Pending language-model search and disk search; each new one cancels the one before.
    ScheduledTask m_searchTask;
    FolderFinder::CancelFlag m_searchCancel;
    // Whether this opening of the panel has asked the model to get ready: once is enough.
    bool m_hasWarmedModel = false;
    ScheduledTask m_diskTask;
    FolderFinder::CancelFlag m_diskCancel;
    // The index of the kept folders' subfolders, built on the first disk search of an opening.
    // Stopped through m_subfolderIndexCancel, never by cancelling the future (it carries the
    // disk searches' continuations).
    std::optional<QFuture<QList<QUrl>>> m_subfolderIndex;
    FolderFinder::CancelFlag m_subfolderIndexCancel;
    // The kept folders prepared for the name search, made again after the library changes.
    std::optional<FolderSearch::Index> m_searchIndex;
};
