/*
 * Drives the first choice of folders, the suggestions offered afterwards and the getting-started
 * tour. Folder searches go to the finder and come back as futures, whose continuations write the
 * results into OnboardingState for the views; lasting choices go to FolderStore and AppSettings.
 * The tour and the menu bar hint both stay off until the store records onboarding as completed and
 * holds at least one folder.
 */
#include "model/OnboardingController.h"

#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/Feedback.h"
#include "platform/Files.h"

QString OnboardingController::toString(TourStep step)
{
    switch (step) {
    case TourStep::open: return QStringLiteral("open");
    case TourStep::peek: return QStringLiteral("peek");
    case TourStep::drop: return QStringLiteral("drop");
    case TourStep::recall: return QStringLiteral("recall");
    }
    return {};
}

std::optional<OnboardingController::TourStep> OnboardingController::tourStepFromString(const QString& raw)
{
    // Matches against toString, so the two directions cannot disagree; text that names no step
    // gives no value.
    for (const TourStep step : allTourSteps()) {
        if (toString(step) == raw)
            return step;
    }
    return std::nullopt;
}

QList<OnboardingController::TourStep> OnboardingController::allTourSteps()
{
    // A step left out here could not be read back from its name, and completeTourStep, which
    // compares against this list's size, would end the tour one step early.
    return { TourStep::open, TourStep::peek, TourStep::drop, TourStep::recall };
}

OnboardingController::OnboardingController(
    FolderStore* store, AppSettings* settings, const ModelEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_environment(environment)
    , m_state(new OnboardingState(this))
{
    // A folder kept by any way is no longer suggested.
    connect(m_store, &FolderStore::foldersChanged, this, [this] {
        const QList<FolderDiscovery::Candidate> kept = suggestable(m_state->suggestions());
        // suggestable only removes entries, so an equal size means that nothing changed and the
        // state can be left alone.
        if (kept.size() != m_state->suggestions().size())
            m_state->setSuggestions(kept);
    });
}

// ---- Onboarding ----

QFuture<void> OnboardingController::discoverFolders()
{
    m_state->setIsDiscovering(true);
    // Nothing is excluded here, unlike in refreshSuggestions. With this object as context, the
    // continuation runs on the controller's thread and may touch the state.
    return m_environment.finder->discoverCandidates({}, discoveryLimit)
        .then(this, [this](const QList<FolderDiscovery::Candidate>& found) {
            AnimationContext animation(Springs::contentSettle);
            m_state->setOnboardingCandidates(found);
            QSet<QString> selected;
            // A result shorter than preselectedCount is selected in full, and an empty one leaves
            // the selection empty.
            for (qsizetype i = 0; i < found.size() && i < preselectedCount; ++i)
                selected.insert(found[i].url.toLocalFile());
            m_state->setOnboardingSelection(selected);
            m_state->setIsDiscovering(false);
        });
}

QList<QUrl> OnboardingController::chosenFolders() const
{
    QList<QUrl> urls;
    // Walks the candidates rather than the selection, because a QSet has no order and the result
    // should keep the one the finder gave.
    for (const FolderDiscovery::Candidate& candidate : std::as_const(m_state->onboardingCandidates())) {
        if (m_state->onboardingSelection().contains(candidate.url.toLocalFile()))
            urls.append(candidate.url);
    }
    return urls;
}

void OnboardingController::recordCompleted()
{
    m_store->setHasCompletedOnboarding(true);
    m_store->scheduleSave();
}

void OnboardingController::completeOnboarding()
{
    recordCompleted();
    refreshSuggestions();
}

// ---- Suggestions ----

QSet<QString> OnboardingController::unsuggestablePaths() const
{
    QSet<QString> paths = m_store->dismissedSuggestionPaths();
    for (const FolderItem& folder : m_store->folders())
        paths.insert(folder.path);
    return paths;
}

QList<FolderDiscovery::Candidate> OnboardingController::suggestable(
    const QList<FolderDiscovery::Candidate>& candidates) const
{
    const QSet<QString> excluded = unsuggestablePaths();
    QList<FolderDiscovery::Candidate> offered;
    for (const FolderDiscovery::Candidate& candidate : candidates) {
        const QString path = candidate.url.toLocalFile();
        // A match in either spelling, as the URL gives it or standardized, is enough to drop the
        // candidate.
        if (!excluded.contains(path) && !excluded.contains(Files::standardizedPath(path)))
            offered.append(candidate);
    }
    return offered;
}

QFuture<void> OnboardingController::refreshSuggestions()
{
    // The exclusions are a snapshot taken now. The finder applies the limit before the score
    // filter below, so fewer than suggestionLimit may remain even when more good folders exist.
    return m_environment.finder->discoverCandidates(unsuggestablePaths(), suggestionLimit)
        .then(this, [this](const QList<FolderDiscovery::Candidate>& found) {
            QList<FolderDiscovery::Candidate> kept;
            for (const auto& candidate : found) {
                if (candidate.score >= suggestionMinimumScore)
                    kept.append(candidate);
            }
            AnimationContext animation(Springs::contentSettle);
            // Folders kept while the search ran (onboarding finished meanwhile) are left out.
            m_state->setSuggestions(suggestable(kept));
        });
}

void OnboardingController::removeSuggestion(const FolderDiscovery::Candidate& candidate)
{
    QList<FolderDiscovery::Candidate> remaining;
    for (const FolderDiscovery::Candidate& suggestion : std::as_const(m_state->suggestions())) {
        // Both URL and score must match, so an entry for the same folder with a different score
        // stays in the list.
        if (!(suggestion.url == candidate.url && suggestion.score == candidate.score))
            remaining.append(suggestion);
    }
    m_state->setSuggestions(remaining);
}

void OnboardingController::dismissSuggestion(const FolderDiscovery::Candidate& candidate)
{
    // The store's record keeps the folder out of later searches through unsuggestablePaths;
    // removeSuggestion alone only takes it off the current list.
    m_store->dismissSuggestion(candidate.url.toLocalFile());
    removeSuggestion(candidate);
}

// ---- The getting-started tour ----

bool OnboardingController::isTourActive() const
{
    return m_store->hasCompletedOnboarding() && !m_store->folders().isEmpty() && !m_settings->tourDismissed();
}

void OnboardingController::completeTourStep(TourStep step)
{
    const QString raw = toString(step);
    // A step that is already done stops here, so repeating it gives no second haptic and schedules
    // no second dismissal.
    if (!isTourActive() || m_settings->tourDone().contains(raw))
        return;
    {
        AnimationContext animation(Springs::tourStep);
        m_settings->tourDoneInPlace().insert(raw);
        m_settings->persistTourDone();
    }
    m_environment.feedback->haptic(Feedback::HapticPattern::generic);

    // The steps can be done in any sequence, since only the size counts. The tour stays active
    // until the delay has passed, unless it is dismissed sooner.
    if (m_settings->tourDone().size() == allTourSteps().size()) {
        // Not kept: nothing calls it off but the end of the controller.
        m_environment.scheduler->after(tourDismissalDelay, this, [this] {
            AnimationContext animation(Springs::contentSettle);
            m_settings->setTourDismissed(true);
        });
    }
}

void OnboardingController::dismissTour()
{
    m_settings->setTourDismissed(true);
}

void OnboardingController::panelDidClose()
{
    // Once the flag set at the end is true, later closes return here, so the hint is considered at
    // one close only. Closes before onboarding is completed, or with no folders kept, do not use
    // up that chance.
    if (!m_store->hasCompletedOnboarding() || m_store->folders().isEmpty() || m_state->hasHiddenSinceOnboarding())
        return;
    // Someone who has already done the recall step gets no hint, but the close is still recorded
    // below.
    if (!m_settings->menuBarHintShown() && !m_settings->tourDone().contains(toString(TourStep::recall))) {
        // Set before the signal, so that a slot which leads back here finds the hint already
        // marked as shown.
        m_settings->setMenuBarHintShown(true);
        emit menuBarHintDue();
    }
    m_state->setHasHiddenSinceOnboarding(true);
}
