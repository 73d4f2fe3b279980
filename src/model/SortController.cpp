/*
 * Files folders under themes and keeps what is needed to report and undo that. sortAll() gathers
 * the folders that may move; run() sets the well-known ones apart, has the classifier place the
 * rest and hands the joined plan to applySort(). A snapshot of the arrangement and its version,
 * taken before the classifier is asked, travel with the sort and decide whether it can be undone.
 * The report keeps the version after the sort, which undoableSort() compares with the store's. A
 * count of pending sorts holds the sorting state while runs overlap.
 */
#include "model/SortController.h"

#include "intelligence/FolderIntelligence.h"
#include "intelligence/HeuristicClassifier.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/SoundEffects.h"
#include "model/Springs.h"
#include "model/WhenFinished.h"
#include "platform/Feedback.h"

#include <QPromise>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

// One name per theme identifier; a damaged library holding an identifier twice keeps the first.
QHash<QUuid, QString> themeNameMap(const QList<Theme>& themes)
{
    QHash<QUuid, QString> names;
    for (const Theme& theme : themes) {
        if (!names.contains(theme.id))
            names.insert(theme.id, theme.name);
    }
    return names;
}

} // namespace

SortController::SortController(FolderStore* store, AppSettings* settings, FolderIntelligence* intelligence,
    const ModelEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_intelligence(intelligence)
    , m_environment(environment)
    , m_state(new SortState(this))
{
}

void SortController::setIsSorting(bool sorting)
{
    // The state's setter tells whether the value changed, so a second overlapping sort does not
    // announce it again.
    if (m_state->setIsSorting(sorting))
        emit isSortingChanged();
}

QFuture<void> SortController::sortAll()
{
    QList<FolderItem> candidates;
    for (const FolderItem& folder : m_store->folders()) {
        if (folder.isThemeLockedByUser)
            continue;
        // A folder without a theme, or whose theme is not found, stays a candidate: there is no
        // theme lock to respect.
        const std::optional<Theme> theme = m_store->theme(folder.themeID);
        if (theme && theme->isLocked)
            continue;
        candidates.append(folder);
    }
    if (candidates.isEmpty()) {
        // With no folder free to move, the future is already finished and the last report stays as
        // it was.
        m_environment.feedback->beep();
        return QtFuture::makeReadyFuture();
    }
    // std::function needs a callable that can be copied and QPromise can only be moved, hence the
    // shared pointer. The future finishes after the plan is applied.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    run(candidates, { .offersLockedThemes = false, .recordsUndo = true }, [promise] { promise->finish(); });
    return promise->future();
}

void SortController::run(const QList<FolderItem>& folders, Options options, std::function<void()> done)
{
    // Nothing to sort counts as done within this call, before any state, sound or pending count is
    // touched.
    if (folders.isEmpty()) {
        if (done)
            done();
        return;
    }

    const FolderStore::Arrangement before(m_store->folders(), m_store->themes());
    // Read together with the snapshot: if the version is the same when the answer arrives,
    // `before` is still the arrangement the plan is applied to.
    const qint64 versionBefore = m_store->arrangementVersion();

    // Sorts may overlap (a background sort of added folders and a "Sort All"): the panel
    // stays held until the last of them is applied.
    ++m_state->m_pendingSorts;
    {
        AnimationContext animation(Springs::contentSettle);
        setIsSorting(true);
    }
    if (m_settings->soundsEnabled())
        m_environment.sounds->play(SoundEffects::Effect::shimmer);

    // The desktop's user folders are read once for the whole sort, not once a folder; and
    // where none of the folders is one of them (a whole tree dropped at once), the list is
    // shared rather than copied.
    const HeuristicClassifier::WellKnownLocations wellKnownLocations;
    QList<FolderItem> wellKnown;
    QList<FolderItem> rest = folders;
    if (std::any_of(folders.cbegin(), folders.cend(),
            [&wellKnownLocations](const FolderItem& folder) { return wellKnownLocations.contains(folder.path); })) {
        rest.clear();
        for (const FolderItem& folder : folders)
            (wellKnownLocations.contains(folder.path) ? wellKnown : rest).append(folder);
    }

    // A placeholder theme is offered only while it holds a folder, and a locked one only when the
    // options allow it.
    QList<Theme> offered;
    for (const Theme& theme : m_store->themes()) {
        if (theme.isLocked && !options.offersLockedThemes)
            continue;
        if (theme.isPlaceholder && m_store->folders(theme.id).isEmpty())
            continue;
        offered.append(theme);
    }

    // Folders locked to their theme by the person become filing examples. The member lists take in
    // each folder that has a theme, including those now being sorted.
    QList<FolderIntelligence::FilingExample> filings;
    QHash<QUuid, QStringList> members;
    for (const FolderItem& folder : m_store->folders()) {
        if (folder.isThemeLockedByUser) {
            if (const std::optional<Theme> theme = m_store->theme(folder.themeID))
                filings.append({ folder.displayName(), theme->name });
        }
        if (folder.themeID)
            members[*folder.themeID].append(folder.displayName());
    }

    // Both ways to a plan end here. Everything is captured by value, since run() may have returned
    // by then, and `plan` is a copy that can be added to.
    const auto apply = [this, wellKnown, before, versionBefore, options, done](ThemePlanResult plan) {
        if (!wellKnown.isEmpty())
            plan.themes.prepend(HeuristicClassifier::essentials(wellKnown));
        {
            AnimationContext animation(Springs::sortApplied);
            applySort(plan, options, before, versionBefore);
        }
        if (m_settings->soundsEnabled())
            m_environment.sounds->play(SoundEffects::Effect::chime);
        m_environment.feedback->haptic(Feedback::HapticPattern::levelChange);
        if (done)
            done();
    };

    // Of five folders with two well known, three go to the classifier; with all five well known,
    // it is not asked.
    if (!rest.isEmpty()) {
        // The classifier never fails; should its answer be lost all the same, the sort
        // still ends, with the well-known folders alone.
        whenFinished(m_intelligence->classify(rest, offered, members, filings), this,
            [apply](const std::optional<ThemePlanResult>& plan) { apply(plan.value_or(ThemePlanResult {})); });
    } else {
        // Nothing to ask: a short pause lets the person see that a sort took place.
        m_environment.scheduler->after(wellKnownSortPause, this, [apply] { apply(ThemePlanResult {}); });
    }
}

void SortController::applySort(const ThemePlanResult& plan, Options options, const FolderStore::Arrangement& before,
    qint64 versionBefore)
{
    // Compared before the plan is applied, because applying it may itself change the version and
    // make the sort look disturbed.
    const bool changedMeanwhile = m_store->arrangementVersion() != versionBefore;
    m_store->applyThemePlan(plan, options.offersLockedThemes);
    // With two overlapping sorts the count goes from 2 to 1 to 0, and the sorting state ends only
    // at 0.
    if (m_state->m_pendingSorts > 0)
        --m_state->m_pendingSorts;
    setIsSorting(m_state->m_pendingSorts > 0);
    // If the arrangement changed during the wait, restoring `before` would take that change back
    // too, so no undo is offered. An earlier sort's report is cleared as well, since its snapshot
    // is older still.
    if (options.recordsUndo && !changedMeanwhile)
        m_state->setLastSort(makeSortReport(before, *m_store));
    else
        m_state->setLastSort(std::nullopt);
}

// Folders and themes are matched by identifier, so a theme that was merely renamed counts as
// neither new nor removed.
SortReport SortController::makeSortReport(const FolderStore::Arrangement& before, const FolderStore& after)
{
    SortReport report;
    report.before = before;
    report.version = after.arrangementVersion();

    // An empty value means the folder was there without a theme; a missing key means it was not
    // there, and such a folder is not reported as moved.
    QHash<QUuid, std::optional<QUuid>> previousTheme;
    for (const FolderItem& folder : before.folders()) {
        if (!previousTheme.contains(folder.id))
            previousTheme.insert(folder.id, folder.themeID);
    }
    const QHash<QUuid, QString> previousNames = themeNameMap(before.themes());
    const QString inboxName = Theme::inbox().name;

    for (const FolderItem& folder : after.folders()) {
        const auto previous = previousTheme.constFind(folder.id);
        if (previous == previousTheme.cend() || *previous == folder.themeID)
            continue;
        const std::optional<QUuid>& old = *previous;
        // A folder that left "Work" is recorded under that name; one that had no theme, or a theme
        // absent from the snapshot, is recorded as coming from the inbox.
        report.movedFrom.insert(folder.id, old && previousNames.contains(*old) ? previousNames.value(*old) : inboxName);
    }

    QSet<QUuid> themesBefore;
    for (const Theme& theme : before.themes())
        themesBefore.insert(theme.id);
    QSet<QUuid> themesAfter;
    for (const Theme& theme : after.themes()) {
        themesAfter.insert(theme.id);
        if (!themesBefore.contains(theme.id))
            report.newThemeIDs.insert(theme.id);
    }
    // Removed themes are kept by name, as their identifiers can no longer be looked up in the
    // store.
    for (const Theme& theme : before.themes()) {
        if (!themesAfter.contains(theme.id))
            report.removedThemeNames.append(theme.name);
    }
    return report;
}

QString SortController::sortReportText(const SortReport& report) const
{
    // Up to three parts are joined: three folders moved and a new theme "Travel" give "3 folders
    // moved · new: Travel".
    QStringList parts;
    if (!report.movedFrom.isEmpty())
        // The singular is a text of its own, so that English never reads "1 folders".
        parts.append(report.movedFrom.size() == 1 ? tr("1 folder moved")
                                                  : tr("%n folders moved", nullptr, int(report.movedFrom.size())));
    if (!report.newThemeIDs.isEmpty()) {
        // In the order the themes are shown.
        QStringList names;
        // Names come from the store as it is now, so a new theme renamed since shows its present
        // name and one since deleted is left out.
        for (const Theme& theme : m_store->sortedThemes()) {
            if (report.newThemeIDs.contains(theme.id) && !names.contains(theme.name))
                names.append(theme.name);
        }
        if (!names.isEmpty())
            parts.append(tr("new: ") + names.join(QStringLiteral(", ")));
    }
    if (!report.removedThemeNames.isEmpty())
        parts.append(tr("removed: ") + report.removedThemeNames.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return tr("Everything was already in its place.");
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<SortReport> SortController::undoableSort() const
{
    // When the versions differ the undo is withheld, though the report itself stays.
    if (m_state->lastSort() && m_state->lastSort()->version == m_store->arrangementVersion())
        return m_state->lastSort();
    return std::nullopt;
}

void SortController::undoSort()
{
    // The check is made again here, so a late call does nothing. The copy keeps the snapshot alive
    // even if a listener clears the last sort during restore().
    const std::optional<SortReport> report = undoableSort();
    if (!report)
        return;
    {
        AnimationContext animation(Springs::sortUndone);
        m_store->restore(report->before);
        m_state->setLastSort(std::nullopt);
    }
    m_environment.feedback->haptic(Feedback::HapticPattern::levelChange);
}

void SortController::dismissSortReport()
{
    // The sorted arrangement stays, but without the report undoSort() has nothing to put back.
    m_state->setLastSort(std::nullopt);
}

void SortController::addFreshFolders(const QSet<QUuid>& ids)
{
    // A union, so folders from an earlier addition keep their mark.
    m_state->setFreshFolderIDs(m_state->freshFolderIDs() + ids);
}

void SortController::scheduleFreshRemoval(const QSet<QUuid>& ids)
{
    // Not kept and never cancelled: each addition takes out only its own folders.
    m_environment.scheduler->after(freshDuration, this, [this, ids] {
        AnimationContext animation(Springs::contentSettle);
        // With A and B marked, A's removal leaves B. Identifiers already gone, for example after
        // forget(), are simply not found.
        m_state->setFreshFolderIDs(m_state->freshFolderIDs() - ids);
    });
}

void SortController::forget()
{
    // Sorts under way are not stopped: the pending count and the sorting state are left to
    // applySort().
    m_state->setLastSort(std::nullopt);
    m_state->setFreshFolderIDs({});
}
