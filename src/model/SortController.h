#pragma once

#include "library/FolderItem.h"
#include "library/FolderStore.h"
#include "library/ThemePlanResult.h"
#include "model/ModelEnvironment.h"
#include "model/SortState.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class AppSettings;
class FolderIntelligence;

// Sorting folders into themes: the classifier's run (or a short pause for well-known
// folders alone), applying its plan, the report of what it changed and undoing it, and the
// highlight of folders that have just arrived. It alone writes the sort's published state
// (state()).
//
// The panel is held while a sort runs; the controller says when that changes
// (isSortingChanged) and the model tells the shell.
class SortController : public QObject {
    Q_OBJECT

public:
    // Timings.
    // A sort of well-known folders only asks nobody and pauses this long instead.
    static constexpr Scheduler::Duration wellKnownSortPause { 600 };
    // How long folders just added stay highlighted.
    static constexpr Scheduler::Duration freshDuration { 4000 };

    // The services are the model's and outlive the controller.
    SortController(FolderStore* store, AppSettings* settings, FolderIntelligence* intelligence,
        const ModelEnvironment& environment, QObject* parent = nullptr);

    const SortState& state() const { return *m_state; }
    SortState& state() { return *m_state; }

    // "Sort All": every folder not held by a lock; a beep when there is none.
    QFuture<void> sortAll();
    QFuture<void> sortAllFolders(const QList<FolderItem>& folders, bool includeLockedThemes, bool recordsUndo);
    // Runs a sort to the end (classifier or pause, then the plan) and calls `done` after it.
    void run(const QList<FolderItem>& folders, bool includeLockedThemes, bool recordsUndo, std::function<void()> done);
    void applySort(const ThemePlanResult& plan, bool includeLockedThemes, bool recordsUndo, bool changedMeanwhile,
        const FolderStore::Arrangement& before);
    static SortReport makeSortReport(const FolderStore::Arrangement& before, const FolderStore& after);
    // What the sort banner says of a report: the moved count, the new themes and the removed ones.
    QString sortReportText(const SortReport& report) const;
    // lastSort while nothing has changed the arrangement since.
    std::optional<SortReport> undoableSort() const;
    void undoSort();
    void dismissSortReport();

    // Folders just added are highlighted until scheduleFreshRemoval's time is over.
    void addFreshFolders(const QSet<QUuid>& ids);
    // Takes exactly these folders out of freshFolderIDs once their highlight is over.
    void scheduleFreshRemoval(const QSet<QUuid>& ids);
    // The library was emptied: no last sort, no highlights.
    void forget();

signals:
    // Whether a sort runs has changed (after the state announced it).
    void isSortingChanged();

private:
    // Tests stage a sort running through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    void setIsSorting(bool sorting);

    FolderStore* m_store;
    AppSettings* m_settings;
    FolderIntelligence* m_intelligence;
    ModelEnvironment m_environment;
    SortState* m_state;
};
