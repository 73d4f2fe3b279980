#include "model/AppModel.h"

#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/Logging.h"
#include "platform/MountWatcher.h"

#include <QSet>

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
    , m_spreadController(
          new SpreadController(store, settings, m_environment, [this] { return m_hoveredFolderID; }, this))
    , m_dropController(new DropController(store, m_environment,
          DropController::ModelSide {
              .addFolders = [this](const QList<QUrl>& urls,
                                const std::optional<QUuid>& toTheme) { addFolders(urls, toTheme); },
              .createTheme = [this](qint64 column, const QUuid& moving) { createTheme(column, moving); },
              .addFoldersOnNewTheme
              = [this](const QList<QUrl>& urls, qint64 column) { dropFoldersOnNewTheme(urls, column); },
              .isEditingTheme = [this] { return m_editingThemeID.has_value(); },
              .isDraggingFromSpread = [this] { return spreading().isDraggingFromSpread(); },
          },
          this))
    , m_sortController(new SortController(store, settings, intelligence, m_environment, this))
    , m_onboardingController(new OnboardingController(store, settings, m_environment, this))
{
    // A change in any area may change what the model derives from it.
    for (ModelState* area : std::initializer_list<ModelState*> { &m_searchController->state(),
             &m_spreadController->state(), &m_dropController->state(), &sorting(), &onboarding() })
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
    // Peeking into a folder is a step of the tour.
    connect(m_spreadController, &SpreadController::spreadShown, this,
        [this] { m_onboardingController->completeTourStep(TourStep::peek); });
    // So is dropping files; the tile they landed on swallows them.
    connect(m_dropController, &DropController::filesDropped, this,
        [this] { m_onboardingController->completeTourStep(TourStep::drop); });
    connect(m_dropController, &DropController::swallowChanged, this, &AppModel::setSwallowingFolderID);

    // The first hiding after onboarding may show the hint under the tray icon.
    connect(m_onboardingController, &OnboardingController::menuBarHintDue, this, [this] { showMenuBarHint(); });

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
    m_spreadController->close(SpreadController::Close::atOnce);
    m_searchController->run();
}

void AppModel::setSelection(const std::optional<QUuid>& selection)
{
    assign(m_selection, selection, &AppModel::selectionChanged);
}

void AppModel::setHoveredFolderID(const std::optional<QUuid>& id)
{
    if (assign(m_hoveredFolderID, id, &AppModel::hoveredFolderIDChanged))
        m_spreadController->hoverChanged();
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
    if (onboarding().hasHiddenSinceOnboarding())
        m_onboardingController->completeTourStep(TourStep::recall);

    // A model server started after the program is noticed here; the check runs in the
    // background, and the first search of this opening warms the model again.
    m_intelligence->refreshStatus();
    m_searchController->panelDidOpen();

    // Neither task is kept or cancelled: a later opening starts new ones, and whichever
    // finishes last wins. Their results come back through this model as context, so a
    // task that ends after the model is gone does nothing.
    m_store->refreshDiskStatus().then(this, [this] { refreshInsights(); });

    if (!m_store->hasCompletedOnboarding() && m_store->folders().isEmpty()
        && onboarding().onboardingCandidates().isEmpty())
        m_onboardingController->discoverFolders();
    else
        m_onboardingController->refreshSuggestions();
}

void AppModel::panelDidClose()
{
    setIsPanelVisible(false);

    m_onboardingController->panelDidClose();

    setIsPinnedOpen(false);

    setRenamingFolderID(std::nullopt);
    setEditingThemeID(std::nullopt);
    setAliasSuggestion(std::nullopt);
    m_spreadController->panelDidClose();

    setHoveredFolderID(std::nullopt);

    m_dropController->panelDidClose();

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
    return m_onboardingController->isTourActive();
}

