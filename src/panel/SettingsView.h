#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppPicker;
class AppSettings;
class AppUpdater;
class FolderInsights;
class FolderIntelligence;
class FolderStore;
class HotKeyCenter;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class ShortcutRecorder;
class SoundEffects;
class ToggleSwitch;

namespace SettingsForm {
class Section;
}

// The settings window: the tabs General (shortcut, open at login, panel position, the
// alternate application, sounds, folder contents, updates, Start Over) and Intelligence
// (on-device AI and sorting again). Every control writes its setting the moment the
// person changes it, and only then: showing the window or a setting changing elsewhere
// only moves the controls. The content is 520 pixels wide and exactly as tall as the
// tab shown; nothing scrolls.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;

    // The services the window reads and changes; each outlives the window.
    struct Services {
        AppSettings* settings = nullptr;
        AppUpdater* updater = nullptr;
        FolderIntelligence* intelligence = nullptr;
        FolderInsights* insights = nullptr;
        FolderStore* store = nullptr;
        SoundEffects* sounds = nullptr; // none: SoundEffects::shared()
        HotKeyCenter* hotKeys = nullptr; // none: HotKeyCenter::shared()
        // The version row's text after "Version "; empty: AppUpdater::versionString().
        QString versionString;
    };

    // The application model's operations the window starts (AppModel of the shell).
    struct Actions {
        // Registers the stored hot key again (AppModel::registerHotKey).
        std::function<void()> registerHotKey;
        // Scans the kept folders' contents again (AppModel::refreshInsights).
        std::function<void()> refreshInsights;
        // Hides the panel and asks for an update check (AppModel::checkForUpdates).
        std::function<void()> checkForUpdates;
        // Drops the sort report and the marks of new folders (AppModel lastSort and
        // freshFolderIDs), after the library was emptied.
        std::function<void()> forgetSortAndFreshFolders;
        // Starts sorting every folder; not waited for (AppModel::sortAll).
        std::function<void()> sortAll;
        // Shows the panel (AppModel::showPanel).
        std::function<void()> showPanel;
    };

    enum class Tab { general, intelligence };

    SettingsView(const Services& services, Actions actions, QWidget* parent = nullptr);
    ~SettingsView() override;

    Tab currentTab() const { return m_tab; }
    void showTab(Tab tab);

    // Whether a sort runs (AppModel::isSorting): "Sort All Folders Again" waits meanwhile.
    void setSorting(bool sorting);
    bool isSorting() const { return m_isSorting; }

    // The window's controls, for the shell and the tests.
    ShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    AppPicker* appPicker() const { return m_appPicker; }
    // The Start Over question while it is on screen.
    QMessageBox* startOverQuestion() const { return m_confirmReset; }

    // Shows the autostart entry's state in the "Open at login" switch.
    void refreshLaunchAtLogin();
    // Empties the library (after the person confirmed).
    void startOver();
    // Starts sorting and shows the panel at once, while the sort runs.
    void sortAllAgain();

protected:
    bool event(QEvent* event) override;

private:
    QWidget* buildGeneral();
    QWidget* buildIntelligence();
    QWidget* buildTabBar();
    void askStartOver();
    void showIntelligenceStatus();
    void updateSortButton();
    void updateSymbols();

    Services m_services;
    Actions m_actions;
    Tab m_tab = Tab::general;
    bool m_isSorting = false;

    QList<QAbstractButton*> m_tabButtons;
    QWidget* m_generalPage = nullptr;
    QWidget* m_intelligencePage = nullptr;

    ShortcutRecorder* m_recorder = nullptr;
    ToggleSwitch* m_launchAtLogin = nullptr;
    QComboBox* m_placement = nullptr;
    AppPicker* m_appPicker = nullptr;
    ToggleSwitch* m_sounds = nullptr;
    ToggleSwitch* m_contents = nullptr;
    ToggleSwitch* m_checksAutomatically = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_checkNow = nullptr;
    QPushButton* m_startOver = nullptr;
    QPointer<QMessageBox> m_confirmReset;

    ToggleSwitch* m_intelligenceEnabled = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_sortAgain = nullptr;
};
