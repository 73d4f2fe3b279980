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

    // What a sort may do beyond filing the folders it was given.
    struct Options {
        // Locked themes are offered too (folders just added may go into any theme; "Sort
        // All" leaves the person's own themes as they are).
        bool offersLockedThemes = false;
        // The report stays for the banner and its undo.
        bool recordsUndo = false;
    };

    // "Sort All": every folder not held by a lock; a beep when there is none.
    QFuture<void> sortAll();
    // Runs a sort to the end (classifier or pause, then the plan) and calls `done` after it.
    void run(const QList<FolderItem>& folders, Options options, std::function<void()> done);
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
    // Applies the plan of a sort that started at `before` (the store's version then
    // `versionBefore`): a report to undo only when nothing changed the arrangement meanwhile.
    void applySort(const ThemePlanResult& plan, Options options, const FolderStore::Arrangement& before,
        qint64 versionBefore);

    FolderStore* m_store;
    AppSettings* m_settings;
    FolderIntelligence* m_intelligence;
    ModelEnvironment m_environment;
    SortState* m_state;
};
