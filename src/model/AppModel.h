#pragma once

#include "insights/FolderDiscovery.h"
#include "insights/FolderSearch.h"
#include "insights/SpreadContents.h"
#include "library/FolderItem.h"
#include "library/FolderLocation.h"
#include "library/FolderStore.h"
#include "library/Homonym.h"
#include "library/Theme.h"
#include "model/DropController.h"
#include "model/ModelEnvironment.h"
#include "model/OnboardingController.h"
#include "model/SearchController.h"
#include "model/SortController.h"
#include "model/SoundEffects.h"
#include "model/SpreadController.h"
#include "platform/Feedback.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AppUpdater;
class FolderInsights;
class FolderIntelligence;
class MountWatcher;

// A closure the shell installs on the model. Until one is installed, calling it does
// nothing, so the model works without any window.
template <typename... Args> class ShellClosure {
public:
    ShellClosure& operator=(std::function<void(Args...)> action)
    {
        m_action = std::move(action);
        return *this;
    }
    void operator()(Args... args) const
    {
        if (m_action)
            m_action(args...);
    }
    bool isInstalled() const { return bool(m_action); }

private:
    std::function<void(Args...)> m_action;
};

// The one model behind every view of the panel. It holds the long-lived services, owns
// the panel's transient state (search, selection, hover and spread, drags, the last sort,
// suggestions, onboarding) and carries out the actions that span services. It never holds
// a window: the shell installs closures for what only it can do.
//
// The state is kept by area: search(), spreading(), drag(), sorting() and onboarding()
// each publish their own fields. Each area's work runs in a controller of its own, the area's
// sole writer: searchController(), spreadController(), dropController(), sortController() and
// onboardingController(); elsewhere, what only the model may write has private setters, and what
// a view reports (a drag it starts, the spread's items) has public ones. The rest is the panel's.
// An action one area carries out alone is called on its controller; the model has members
// only for what spans areas or what views follow through its signals (docs/architecture.md).
//
// Every published field has a change signal that fires only when an assignment really
// changes it. An operation that animates its changes makes them inside an
// AnimationContext naming its spring; views read AnimationContext::current() in their
// slots. GUI thread only.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(std::optional<QUuid> hoveredFolderID READ hoveredFolderID WRITE setHoveredFolderID NOTIFY
            hoveredFolderIDChanged)
    Q_PROPERTY(bool isPanelVisible READ isPanelVisible NOTIFY isPanelVisibleChanged)
    Q_PROPERTY(bool isPinnedOpen READ isPinnedOpen WRITE setIsPinnedOpen NOTIFY isPinnedOpenChanged)
    Q_PROPERTY(std::optional<AppModel::AliasSuggestion> aliasSuggestion READ aliasSuggestion WRITE setAliasSuggestion
            NOTIFY aliasSuggestionChanged)
    Q_PROPERTY(std::optional<QUuid> renamingFolderID READ renamingFolderID WRITE setRenamingFolderID NOTIFY
            renamingFolderIDChanged)
    Q_PROPERTY(
        std::optional<QUuid> editingThemeID READ editingThemeID WRITE setEditingThemeID NOTIFY editingThemeIDChanged)
    Q_PROPERTY(std::optional<QUuid> swallowingFolderID READ swallowingFolderID WRITE setSwallowingFolderID NOTIFY
            swallowingFolderIDChanged)

    // Derived values; each signal fires when the value it stands for changes.
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool canSpread READ canSpread NOTIFY canSpreadChanged)
    Q_PROPERTY(bool isTourActive READ isTourActive NOTIFY isTourActiveChanged)
    Q_PROPERTY(std::optional<SortReport> undoableSort READ undoableSort NOTIFY undoableSortChanged)

public:
    // How a folder is opened.
    enum class OpenMode { open = 0, reveal = 1, alternateApp = 2 };
    Q_ENUM(OpenMode)

    // The getting-started steps (the tour's own, named here for the views).
    using TourStep = OnboardingController::TourStep;

    // Moves of the keyboard focus inside a spread.
    using SpreadMove = SpreadController::Move;

    // The spread on screen (or being put back into its folder).
    using Spread = SpreadState::Spread;

    // One item of the spread that can take the keyboard focus, with its frame in the
    // spread plate's coordinates (y down).
    using SpreadTarget = ::SpreadTarget;

    // A clearer name offered for one folder.
    struct AliasSuggestion {
        QUuid folderID;
        QString name;

        bool operator==(const AliasSuggestion&) const = default;
    };

    // Builds the model from the services (owned by the caller, who keeps them alive at
    // least as long as the model): copies the intelligence setting into the intelligence
    // service and starts watching volumes.
    AppModel(FolderStore* store, AppSettings* settings, FolderIntelligence* intelligence, AppUpdater* updater,
        FolderInsights* insights, ModelEnvironment environment = {}, QObject* parent = nullptr);
    ~AppModel() override;

    // ---- Services ----
    FolderStore& store() const { return *m_store; }
    AppSettings& settings() const { return *m_settings; }
    FolderIntelligence& intelligence() const { return *m_intelligence; }
    AppUpdater& updater() const { return *m_updater; }
    FolderInsights& insights() const { return *m_insights; }
    Sounds& sounds() const { return *m_environment.sounds; }
    const ModelEnvironment& environment() const { return m_environment; }

    // ---- Closures installed by the shell ----
    // Starts hiding the panel as the person's own action; panelDidClose() follows.
    ShellClosure<> hidePanel;
    // Places and shows the panel; panelDidOpen() comes first.
    ShellClosure<> showPanel;
    // Registers settings().hotKey() again.
    ShellClosure<> registerHotKey;
    // Hides the panel and brings the settings window to the front.
    ShellClosure<> openSettingsWindow;
    // The panel is held (true) or free again (false).
    ShellClosure<bool> holdChanged;
    // The height of the cards that does not fit (negative when they are shorter).
    ShellClosure<double> cardsOverflowChanged;
    // Shows the first-hide hint under the tray icon.
    ShellClosure<> showMenuBarHint;

    // ---- The areas of the panel's state, each publishing its own fields ----
    SearchState& search() const { return m_searchController->state(); }
    SpreadState& spreading() const { return m_spreadController->state(); }
    DragState& drag() const { return m_dropController->state(); }
    SortState& sorting() const { return m_sortController->state(); }
    OnboardingState& onboarding() const { return m_onboardingController->state(); }

    // ---- The areas' work, each controller its area's sole writer ----
    // The search pipeline behind search().
    SearchController& searchController() const { return *m_searchController; }
    // The spread's work behind spreading().
    SpreadController& spreadController() const { return *m_spreadController; }
    // The drags' and drops' work behind drag().
    DropController& dropController() const { return *m_dropController; }
    // The sorts behind sorting().
    SortController& sortController() const { return *m_sortController; }
    // The first run, the suggestions and the tour behind onboarding().
    OnboardingController& onboardingController() const { return *m_onboardingController; }

    // ---- Published state of the panel as a whole ----
    // Every real change re-runs the search.
    void setQuery(const QString& query);
    const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& selection);
    const std::optional<QUuid>& hoveredFolderID() const { return m_hoveredFolderID; }
    // Every real change re-evaluates the hover spread.
    void setHoveredFolderID(const std::optional<QUuid>& id);
    bool isPanelVisible() const { return m_isPanelVisible; }
    bool isPinnedOpen() const { return m_isPinnedOpen; }
    // Each real change reports the hold.
    void setIsPinnedOpen(bool pinned);
    const std::optional<AliasSuggestion>& aliasSuggestion() const { return m_aliasSuggestion; }
    void setAliasSuggestion(const std::optional<AliasSuggestion>& suggestion);
    const std::optional<QUuid>& renamingFolderID() const { return m_renamingFolderID; }
    void setRenamingFolderID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& editingThemeID() const { return m_editingThemeID; }
    void setEditingThemeID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& swallowingFolderID() const { return m_swallowingFolderID; }
    void setSwallowingFolderID(const std::optional<QUuid>& id);

    // ---- Panel life, refreshes, updates and the tour ----
    // The panel is about to appear: reachability, insights, and discovery or suggestions.
    void panelDidOpen();
    // The panel has finished hiding: the transient state is reset in a fixed order.
    void panelDidClose();
    // Asks the insights store to refresh every kept folder (not while folder contents are off).
    void refreshInsights();
    // Hides the panel and starts a check for updates the person asked for.
    void checkForUpdates();
    // Onboarding done, folders kept and the tour not dismissed.
    bool isTourActive() const;

    // ---- Search and opening ----
    // The query, trimmed of spaces and tabs, is not empty.
    bool isSearching() const;
    // The items the keyboard walks: the results while searching, else the folders column by column.
    QList<QUuid> navigableIDs() const;
    // Moves the selection by `step`, wrapping around at both ends.
    void moveSelection(int step);
    // Return, Ctrl+Return, Alt+Return: opens the focused spread item or the selected folder.
    bool openSelection(Qt::KeyboardModifiers modifiers);
    // Ctrl+1 … Ctrl+9: opens the n-th navigable item.
    void openItem(int number);
    // Opens a kept folder or a disk result.
    void open(const QUuid& id, OpenMode mode);
    // Alt gives alternateApp, else Ctrl gives reveal, else open.
    static OpenMode openMode(Qt::KeyboardModifiers modifiers);
    // One list of themes per column; the inbox last when it holds folders.
    QList<QList<Theme>> themeColumns() const;
    std::optional<FolderLocation> location(const QUuid& id) const;
    std::optional<QString> name(const QUuid& id) const;
    QHash<QString, Homonym> suggestionHomonyms() const;
    QHash<QString, Homonym> onboardingHomonyms() const;

    // ---- The spread (its work in spreadController()) ----
    // Whether a spread may be shown now.
    bool canSpread() const;
    // When a spread may be shown now.
    void showSpread(const QUuid& folderID, const std::optional<QUuid>& tile,
        std::shared_ptr<const SpreadContents> contents, bool held);
    // Space: starts loading the selected folder's spread; true when it started.
    bool spreadSelection();
    bool openSpreadFocus(Qt::KeyboardModifiers modifiers);
    // Opening an item leaves the panel unless it is pinned open.
    void openSpreadItem(const QUrl& url, bool isFolder, Qt::KeyboardModifiers modifiers);

    // ---- Drags and drops (their work in dropController()) ----
    // Folders from outside are being dragged over the panel.
    void flashReceivingFolders();
    // Our own drag has ended (QDrag::exec returned), one out of the spread included.
    void endDrag();
    // Folders found on disk dropped on a kept folder's tile: added next to it.
    void dropFolders(const QList<QUrl>& urls, const QUuid& onto);
    // Files dropped on a kept folder's tile: moved or copied into it. The future tells
    // whether anything was moved or copied.
    QFuture<bool> dropFiles(const QList<QUrl>& urls, const QUuid& onto);

    // ---- Adding, sorting and undo ----
    // Kept folders move into the theme at once; new ones join in one change, a large batch once
    // checked on disk off the GUI thread.
    void addFolders(const QList<QUrl>& urls, const std::optional<QUuid>& toTheme = std::nullopt);
    // lastSort while nothing has changed the arrangement since.
    std::optional<SortReport> undoableSort() const;
    // Settings' "Start Over": the library is emptied and onboarding begins again, and the
    // last sort and the highlights of new folders go with it.
    void startOver();
    // The empty library's "Find my folders": while the library has neither folders nor themes,
    // it is reset (dismissed suggestions and the finished first run with it) and discovery
    // starts again. False, changing nothing, once the library has anything in it.
    bool findMyFolders();

    // ---- Themes, covers, names, suggestions, onboarding ----
    std::optional<QString> contentsSummary(const FolderItem& folder) const;
    void chooseCover(const QUuid& folderID);
    void setCoverChoice(const std::optional<CoverChoice>& choice, const QUuid& folderID);
    void createTheme(const std::optional<qint64>& column, const std::optional<QUuid>& moving);
    void dropFoldersOnNewTheme(const QList<QUrl>& urls, qint64 column);
    void chooseFoldersToAdd(const std::optional<QUuid>& toTheme);
    void renameTheme(const QUuid& themeID, const QString& name);
    // The theme editor closes, renaming the theme first when given a name (Done); the search
    // field then takes the keyboard back.
    void finishEditingTheme(const QUuid& themeID, const std::optional<QString>& name);
    QFuture<void> suggestAlias(const QUuid& folderID);
    void acceptAliasSuggestion();
    // Onboarding's "Keep": the chosen folders are kept, highlighted and sorted; the future
    // ends once they are sorted.
    QFuture<void> finishOnboarding();

    // ---- Library edits: additions (AppModel_Library.cpp) ----
    // Folders chosen in the folder chooser arrive this long after the panel is back.
    static constexpr Scheduler::Duration chosenFoldersDelay { 250 };

    // The edits the tiles, cards and the theme editor make, forwarded to the library. A
    // folder's alias, emoji and cover are its own and leave the arrangement version alone
    // (an undoable sort stays undoable); moves, locks, tints, symbols and deletions change
    // the arrangement. Each runs inside whatever animation its caller opened.
    void setAlias(const QUuid& folderID, const std::optional<QString>& alias);
    // The tile's name field was committed: the folder takes the alias the draft gives, and
    // renaming ends whether or not the folder is still kept.
    void renameFolder(const QUuid& folderID, const QString& draft);
    // The alias a committed name gives: none when empty after trimming or equal to the
    // folder's own name.
    static std::optional<QString> aliasFor(const QString& draft, const QString& folderPath);
    void setEmoji(const QUuid& folderID, const std::optional<QString>& emoji);
    void removeFolder(const QUuid& folderID);
    void moveFolderBefore(const QUuid& folderID, const QUuid& targetID);
    void moveFolderToTheme(const QUuid& folderID, const std::optional<QUuid>& themeID);
    void moveThemeBefore(const QUuid& themeID, const QUuid& targetID);
    // To the end of a column.
    void moveThemeToColumn(const QUuid& themeID, qint64 column);
    // The panel's width has room for `count` theme columns: the library keeps the count and
    // gives every theme without a column one.
    void setColumnCount(qint64 count);
    void setThemeLocked(const QUuid& themeID, bool locked);
    void setThemeTint(const QUuid& themeID, ThemeTint tint);
    void setThemeSymbol(const QUuid& themeID, const QString& symbol);
    void deleteTheme(const QUuid& themeID);

signals:
    void selectionChanged();
    void hoveredFolderIDChanged();
    void isPanelVisibleChanged();
    void isPinnedOpenChanged();
    void aliasSuggestionChanged();
    void renamingFolderIDChanged();
    void editingThemeIDChanged();
    void swallowingFolderIDChanged();
    void isSearchingChanged();
    void canSpreadChanged();
    void isTourActiveChanged();
    void undoableSortChanged();

private:
    // Tests stage states only the model writes through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    // Stores `value` and announces it when it differs from what was there.
    template <typename T> bool assign(T& field, const T& value, void (AppModel::*changed)())
    {
        if (field == value)
            return false;
        field = value;
        emit(this->*changed)();
        updateDerived();
        return true;
    }
    // Announces the derived values whose value changed.
    void updateDerived();
    void setIsPanelVisible(bool visible);
    void reportHold();

    // Re-checks which folders are reachable; a volume came or went.
    void volumesChanged();

    void selectFirstNavigable();
    // What follows new folders joining the library: feedback, highlight, search, sort, insights.
    void foldersAdded(const QList<FolderItem>& added, const std::optional<QUuid>& target);

    // Services (not owned).
    FolderStore* m_store;
    AppSettings* m_settings;
    FolderIntelligence* m_intelligence;
    AppUpdater* m_updater;
    FolderInsights* m_insights;
    ModelEnvironment m_environment;

    // The areas (children of the model).
    SearchController* m_searchController;
    SpreadController* m_spreadController;
    DropController* m_dropController;
    SortController* m_sortController;
    OnboardingController* m_onboardingController;

    std::optional<QUuid> m_selection;
    std::optional<QUuid> m_hoveredFolderID;
    bool m_isPanelVisible = false;
    bool m_isPinnedOpen = false;
    std::optional<AliasSuggestion> m_aliasSuggestion;
    std::optional<QUuid> m_renamingFolderID;
    std::optional<QUuid> m_editingThemeID;
    std::optional<QUuid> m_swallowingFolderID;

    // The derived values as last announced.
    bool m_announcedIsSearching = false;
    bool m_announcedCanSpread = false;
    bool m_announcedIsTourActive = false;
    std::optional<SortReport> m_announcedUndoableSort;
};

Q_DECLARE_METATYPE(AppModel::SpreadTarget)
Q_DECLARE_METATYPE(AppModel::AliasSuggestion)
