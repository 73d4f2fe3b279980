#include "model/AppModel.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "model/Springs.h"
#include "platform/Files.h"
#include "platform/Logging.h"
#include "platform/MountWatcher.h"

#include <QSet>

QString AppModel::toString(TourStep step)
{
    switch (step) {
    case TourStep::open: return QStringLiteral("open");
    case TourStep::peek: return QStringLiteral("peek");
    case TourStep::drop: return QStringLiteral("drop");
    case TourStep::recall: return QStringLiteral("recall");
    }
    return {};
}

std::optional<AppModel::TourStep> AppModel::tourStepFromString(const QString& raw)
{
    for (const TourStep step : allTourSteps()) {
        if (toString(step) == raw)
            return step;
    }
    return std::nullopt;
}

QList<AppModel::TourStep> AppModel::allTourSteps()
{
    return { TourStep::open, TourStep::peek, TourStep::drop, TourStep::recall };
}

AppModel::AppModel(FolderStore* store, AppSettings* settings, FolderIntelligence* intelligence, AppUpdater* updater,
    FolderInsights* insights, ModelEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_intelligence(intelligence)
    , m_updater(updater)
    , m_insights(insights)
    , m_environment(environment.completed())
    , m_searchController(new SearchController(store, intelligence, m_environment, this))
    , m_spreading(new SpreadState(this))
    , m_drag(new DragState(this))
    , m_sortController(new SortController(store, settings, intelligence, m_environment, this))
    , m_onboarding(new OnboardingState(this))
{
    // A change in any area may change what the model derives from it.
    for (ModelState* area : std::initializer_list<ModelState*> {
             &m_searchController->state(), m_spreading, m_drag, &sorting(), m_onboarding })
        area->m_afterChange = [this] { updateDerived(); };
    m_intelligence->setIsEnabled(m_settings->intelligenceEnabled());
    // The model server is asked again at most every few seconds, and the sort's pause runs,
    // on the model's clock, as every other wait of the model.
    m_intelligence->setScheduler(m_environment.scheduler);

    // The panel is held while a sort runs.
    connect(m_sortController, &SortController::isSortingChanged, this, &AppModel::reportHold);

    // Mounts, unmounts and renames of volumes: reachability only, for the life of the model.
    connect(m_environment.mountWatcher.get(), &MountWatcher::mountsChanged, this, &AppModel::volumesChanged);

    // The results of the kept folders replace the selection; a later list fills it only when empty.
    connect(m_searchController, &SearchController::keptResultsFound, this, [this] {
        const QList<FolderSearch::Result>& results = search().searchResults();
        setSelection(results.isEmpty() ? std::nullopt : std::optional<QUuid>(results.first().id));
    });
    connect(m_searchController, &SearchController::laterResultsFound, this, [this] {
        if (!m_selection)
            selectFirstNavigable();
    });

    // A folder kept by any way is no longer suggested.
    connect(m_store, &FolderStore::foldersChanged, this, [this] {
        const QList<FolderDiscovery::Candidate> kept = suggestable(m_onboarding->suggestions());
        if (kept.size() != m_onboarding->suggestions().size())
            m_onboarding->setSuggestions(kept);
    });

    // The derived values follow the services they read.
    connect(m_store, &FolderStore::foldersChanged, this, &AppModel::updateDerived);
    connect(m_store, &FolderStore::hasCompletedOnboardingChanged, this, &AppModel::updateDerived);
    connect(m_store, &FolderStore::arrangementVersionChanged, this, &AppModel::updateDerived);
    connect(m_settings, &AppSettings::tourDismissedChanged, this, &AppModel::updateDerived);
    connect(m_settings, &AppSettings::showsFolderContentsChanged, this, &AppModel::updateDerived);

    m_announcedIsSearching = isSearching();
    m_announcedCanSpread = canSpread();
    m_announcedIsTourActive = isTourActive();
    m_announcedUndoableSort = undoableSort();
}

AppModel::~AppModel() = default;

void AppModel::volumesChanged()
{
    m_store->refreshDiskStatus();
}

// ---- Derived values ----

void AppModel::updateDerived()
{
    if (const bool searching = isSearching(); searching != m_announcedIsSearching) {
        m_announcedIsSearching = searching;
        emit isSearchingChanged();
    }
    if (const bool spreadable = canSpread(); spreadable != m_announcedCanSpread) {
        m_announcedCanSpread = spreadable;
        emit canSpreadChanged();
    }
    if (const bool active = isTourActive(); active != m_announcedIsTourActive) {
        m_announcedIsTourActive = active;
        emit isTourActiveChanged();
    }
    if (auto undoable = undoableSort(); undoable != m_announcedUndoableSort) {
        m_announcedUndoableSort = std::move(undoable);
        emit undoableSortChanged();
    }
}

// ---- Setters ----

void AppModel::setQuery(const QString& query)
{
    if (!m_searchController->setQuery(query))
        return;
    // New text changes what the panel shows under a spread: the tile it came out of leaves
    // for the results, or the results move. The spread goes at once, so that Return, the
    // arrows and Space serve the search rather than a spread no longer on screen.
    closeSpread(false);
    m_searchController->run();
}

void AppModel::setIsPointerOnSpread(bool onSpread)
{
    if (m_spreading->setIsPointerOnSpread(onSpread))
        hoverChanged();
}

void AppModel::requestSearchFocus()
{
    m_searchController->requestFocus();
}

void AppModel::setSelection(const std::optional<QUuid>& selection)
{
    assign(m_selection, selection, &AppModel::selectionChanged);
}

void AppModel::setHoveredFolderID(const std::optional<QUuid>& id)
{
    if (assign(m_hoveredFolderID, id, &AppModel::hoveredFolderIDChanged))
        hoverChanged();
}

void AppModel::setIsPanelVisible(bool visible)
{
    assign(m_isPanelVisible, visible, &AppModel::isPanelVisibleChanged);
}

// The panel is held while a sort runs or it is pinned; every real change of either half
// tells the shell, even when the other half keeps it held.
void AppModel::reportHold()
{
    holdChanged(sorting().isSorting() || m_isPinnedOpen);
}

void AppModel::setIsPinnedOpen(bool pinned)
{
    if (assign(m_isPinnedOpen, pinned, &AppModel::isPinnedOpenChanged))
        reportHold();
}

void AppModel::setAliasSuggestion(const std::optional<AliasSuggestion>& suggestion)
{
    assign(m_aliasSuggestion, suggestion, &AppModel::aliasSuggestionChanged);
}

void AppModel::setRenamingFolderID(const std::optional<QUuid>& id)
{
    assign(m_renamingFolderID, id, &AppModel::renamingFolderIDChanged);
}

void AppModel::setEditingThemeID(const std::optional<QUuid>& id)
{
    assign(m_editingThemeID, id, &AppModel::editingThemeIDChanged);
}

void AppModel::setSwallowingFolderID(const std::optional<QUuid>& id)
{
    assign(m_swallowingFolderID, id, &AppModel::swallowingFolderIDChanged);
}

// ---- Panel life ----

void AppModel::panelDidOpen()
{
    setIsPanelVisible(true);
    if (m_onboarding->hasHiddenSinceOnboarding())
        completeTourStep(TourStep::recall);

    // A model server started after the program is noticed here; the check runs in the
    // background, and the first search of this opening warms the model again.
    m_intelligence->refreshStatus();
    m_searchController->panelDidOpen();

    // Neither task is kept or cancelled: a later opening starts new ones, and whichever
    // finishes last wins. Their results come back through this model as context, so a
    // task that ends after the model is gone does nothing.
    m_store->refreshDiskStatus().then(this, [this] { refreshInsights(); });

    if (!m_store->hasCompletedOnboarding() && m_store->folders().isEmpty()
        && m_onboarding->onboardingCandidates().isEmpty())
        discoverFolders();
    else
        refreshSuggestions();
}

void AppModel::panelDidClose()
{
    setIsPanelVisible(false);

    if (m_store->hasCompletedOnboarding() && !m_store->folders().isEmpty()
        && !m_onboarding->hasHiddenSinceOnboarding()) {
        if (!m_settings->menuBarHintShown() && !m_settings->tourDone().contains(toString(TourStep::recall))) {
            m_settings->setMenuBarHintShown(true);
            showMenuBarHint();
        }
        m_onboarding->setHasHiddenSinceOnboarding(true);
    }

    setIsPinnedOpen(false);

    setRenamingFolderID(std::nullopt);
    setEditingThemeID(std::nullopt);
    setAliasSuggestion(std::nullopt);
    m_spreading->setIsDraggingFromSpread(false);

    closeSpread(false);

    setHoveredFolderID(std::nullopt);

    m_drag->setDraggingFolderID(std::nullopt);
    m_drag->setDraggingThemeID(std::nullopt);
    m_drag->setDraggingDiskURL(std::nullopt);
    m_drag->setColumnDropTarget(std::nullopt);

    // Emptying the query re-runs the search, which drops the results, the pending
    // searches and the selection.
    if (!search().query().isEmpty())
        setQuery(QString());

    setSelection(std::nullopt);

    m_searchController->panelDidClose();
}

void AppModel::refreshInsights()
{
    if (!m_settings->showsFolderContents())
        return;
    m_insights->refresh(m_store->folders(), m_store->missingFolderIDs(), m_store->loadedCleanly());
}

QFuture<void> AppModel::discoverFolders()
{
    m_onboarding->setIsDiscovering(true);
    return m_environment.finder->discoverCandidates({}, onboardingDiscoveryLimit)
        .then(this, [this](const QList<FolderDiscovery::Candidate>& found) {
            AnimationContext animation(Springs::contentSettle);
            m_onboarding->setOnboardingCandidates(found);
            QSet<QString> selected;
            for (qsizetype i = 0; i < found.size() && i < onboardingPreselectedCount; ++i)
                selected.insert(found[i].url.toLocalFile());
            m_onboarding->setOnboardingSelection(selected);
            m_onboarding->setIsDiscovering(false);
        });
}

QSet<QString> AppModel::unsuggestablePaths() const
{
    QSet<QString> paths = m_store->dismissedSuggestionPaths();
    for (const FolderItem& folder : m_store->folders())
        paths.insert(folder.path);
    return paths;
}

QList<FolderDiscovery::Candidate> AppModel::suggestable(const QList<FolderDiscovery::Candidate>& candidates) const
{
    const QSet<QString> excluded = unsuggestablePaths();
    QList<FolderDiscovery::Candidate> offered;
    for (const FolderDiscovery::Candidate& candidate : candidates) {
        const QString path = candidate.url.toLocalFile();
        if (!excluded.contains(path) && !excluded.contains(Files::standardizedPath(path)))
            offered.append(candidate);
    }
    return offered;
}

QFuture<void> AppModel::refreshSuggestions()
{
    return m_environment.finder->discoverCandidates(unsuggestablePaths(), suggestionLimit)
        .then(this, [this](const QList<FolderDiscovery::Candidate>& found) {
            QList<FolderDiscovery::Candidate> kept;
            for (const auto& candidate : found) {
                if (candidate.score >= suggestionMinimumScore)
                    kept.append(candidate);
            }
            AnimationContext animation(Springs::contentSettle);
            // Folders kept while the search ran (onboarding finished meanwhile) are left out.
            m_onboarding->setSuggestions(suggestable(kept));
        });
}

void AppModel::checkForUpdates()
{
    hidePanel();
    // The update window raises and activates itself when it appears.
    if (UpdateController* controller = m_updater->controller())
        controller->checkForUpdates();
}

// ---- The getting-started tour ----

bool AppModel::isTourActive() const
{
    return m_store->hasCompletedOnboarding() && !m_store->folders().isEmpty() && !m_settings->tourDismissed();
}

void AppModel::completeTourStep(TourStep step)
{
    const QString raw = toString(step);
    if (!isTourActive() || m_settings->tourDone().contains(raw))
        return;
    {
        AnimationContext animation(Springs::tourStep);
        m_settings->tourDoneInPlace().insert(raw);
        m_settings->persistTourDone();
    }
    m_environment.feedback->haptic(Feedback::HapticPattern::generic);

    if (m_settings->tourDone().size() == allTourSteps().size()) {
        // Not kept: nothing calls it off but the end of the model.
        m_environment.scheduler->after(tourDismissalDelay, this, [this] {
            AnimationContext animation(Springs::contentSettle);
            m_settings->setTourDismissed(true);
        });
    }
}

void AppModel::dismissTour()
{
    m_settings->setTourDismissed(true);
}
