#pragma once

#include "intelligence/FolderIntelligence.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class AnimatedValue;
class AppModel;
class AppPicker;
class HotKeyCenter;
class LanguageModel;
class QAbstractButton;
class QComboBox;
class QLabel;
class PanelButton;
class ShortcutRecorder;
class ToggleSwitch;

// The settings window: the tabs General (shortcut, open at login, panel position, the
// alternate application, sounds, folder contents, updates, Start Over) and Intelligence
// (on-device AI and sorting again). Every control writes its setting the moment the
// person changes it, and only then: showing the window or a setting changing elsewhere
// only moves the controls. The content is 520 pixels wide and exactly as tall as the
// tab shown: switching tabs moves the window's bottom edge to the new tab's height, and no
// page is ever cut off on the way; nothing scrolls.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;

    // What the window may be given besides the model.
    struct Options {
        // The hot key that the shortcut recorder suspends; none: HotKeyCenter::shared().
        HotKeyCenter* hotKeys = nullptr;
        // The version row's text after "Version "; empty: AppUpdater::versionString().
        QString versionString;
    };

    enum class Tab { general, intelligence };

    // Reads and changes the model's settings, updater, intelligence, insights and library;
    // the model outlives the window.
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    SettingsView(AppModel& model, const Options& options, QWidget* parent = nullptr);
    ~SettingsView() override;

    void showTab(Tab tab);
    Tab tab() const { return m_tab; }
    // The content's width and the height of the tab shown, where the window comes to rest.
    QSize sizeHint() const override;

    // The window's controls, for the shell and the tests.
    ShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    AppPicker* appPicker() const { return m_appPicker; }
    // The Start Over question while it is on screen: its buttons are named
    // "confirmStartOver" and "cancelStartOver".
    QDialog* startOverQuestion() const { return m_confirmReset; }

    // Shows the autostart entry's state in the "Open at login" switch.
    void refreshLaunchAtLogin();
    // Empties the library (after the person confirmed).
    void startOver();
    // Starts sorting and shows the panel at once, while the sort runs.
    void sortAllAgain();

    // The line under the on-device AI's status: the model and the server it came from, or the
    // server asked when there is none; nothing while the switch is off.
    static QString modelDetails(const LanguageModel& languageModel, FolderIntelligence::Status status);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGeneral();
    QWidget* buildIntelligence();
    QWidget* buildTabBar();
    void askStartOver();
    void showIntelligenceStatus();
    void updateSortButton();
    void updateSymbols();
    QWidget* page(Tab tab) const;
    int heightFor(Tab tab) const;
    // Brings the window to the height of the tab shown: on a spring when `switching` tabs.
    void fitTab(bool switching);
    // The tab's page in place of the other one.
    void showPage();
    // The window at the height the motion has reached.
    void applyHeight();

    AppModel& m_model;
    HotKeyCenter& m_hotKeys;
    QString m_versionString;
    Tab m_tab = Tab::general;

    QList<QAbstractButton*> m_tabButtons;
    QWidget* m_tabBar = nullptr;
    QWidget* m_hairline = nullptr;
    AnimatedValue* m_windowHeight = nullptr;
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
    PanelButton* m_checkNow = nullptr;
    PanelButton* m_startOver = nullptr;
    QPointer<QDialog> m_confirmReset;

    ToggleSwitch* m_intelligenceEnabled = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_modelDetails = nullptr;
    PanelButton* m_sortAgain = nullptr;
};
