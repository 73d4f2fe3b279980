#pragma once

#include "model/KeyCombo.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

// The person's preferences and the small pieces of progress remembered between launches.
// Each setting has a key of its own in the settings file; all are read once when the
// object is made, and a setting's key is written again on every assignment, also when
// the value does not change. Change signals come only when the value really changes.
// Lives on the GUI thread.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(PanelPlacement placement READ placement WRITE setPlacement NOTIFY placementChanged)
    Q_PROPERTY(bool intelligenceEnabled READ intelligenceEnabled WRITE setIntelligenceEnabled NOTIFY
            intelligenceEnabledChanged)
    Q_PROPERTY(QString terminalBundleID READ terminalBundleID WRITE setTerminalBundleID NOTIFY terminalBundleIDChanged)
    Q_PROPERTY(QString terminalName READ terminalName NOTIFY terminalBundleIDChanged)
    Q_PROPERTY(bool soundsEnabled READ soundsEnabled WRITE setSoundsEnabled NOTIFY soundsEnabledChanged)
    Q_PROPERTY(bool showsFolderContents READ showsFolderContents WRITE setShowsFolderContents NOTIFY
            showsFolderContentsChanged)
    Q_PROPERTY(QSizeF panelSize READ panelSize WRITE setPanelSize NOTIFY panelSizeChanged)
    Q_PROPERTY(QSet<QString> tourDone READ tourDone WRITE setTourDone NOTIFY tourDoneChanged)
    Q_PROPERTY(bool tourDismissed READ tourDismissed WRITE setTourDismissed NOTIFY tourDismissedChanged)
    Q_PROPERTY(bool menuBarHintShown READ menuBarHintShown WRITE setMenuBarHintShown NOTIFY menuBarHintShownChanged)

public:
    // Where the panel opens, in the order the settings window lists them; stored by name.
    enum class PanelPlacement { menuBar, center };
    Q_ENUM(PanelPlacement)

    static QString title(PanelPlacement placement);
    static QString toString(PanelPlacement placement);

    // Used when nothing usable is stored.
    static constexpr QSizeF defaultPanelSize { 960, 640 };
    // A stored panel narrower than this is not used.
    static constexpr double minimumStoredPanelWidth = 560;

    // Reads every setting from `defaults` (the program's file: JsonSettingsFormat::openStandard()).
    explicit AppSettings(std::unique_ptr<QSettings> defaults, QObject* parent = nullptr);
    ~AppSettings() override;

    QSettings& defaults() const { return *m_defaults; }

    const std::optional<KeyCombo>& hotKey() const { return m_hotKey; }
    PanelPlacement placement() const { return m_placement; }
    bool intelligenceEnabled() const { return m_intelligenceEnabled; }
    const QString& terminalBundleID() const { return m_terminalBundleID; }
    bool soundsEnabled() const { return m_soundsEnabled; }
    bool showsFolderContents() const { return m_showsFolderContents; }
    QSizeF panelSize() const { return m_panelSize; }
    const QSet<QString>& tourDone() const { return m_tourDone; }
    bool tourDismissed() const { return m_tourDismissed; }
    bool menuBarHintShown() const { return m_menuBarHintShown; }

    void setHotKey(const std::optional<KeyCombo>& hotKey);
    void setPlacement(PanelPlacement placement);
    void setIntelligenceEnabled(bool enabled);
    void setTerminalBundleID(const QString& id);
    void setSoundsEnabled(bool enabled);
    void setShowsFolderContents(bool shows);
    void setPanelSize(QSizeF size);
    void setTourDone(const QSet<QString>& steps);
    void setTourDismissed(bool dismissed);
    void setMenuBarHintShown(bool shown);

    // Writes tourDone as its step names in ascending order, and tells the readers when the
    // set differs from what they were last told. Runs after every assignment; callers
    // that change the set in place (tourDoneInPlace()) call it themselves.
    void persistTourDone();
    // For changing the set without a copy; persistTourDone() must follow.
    QSet<QString>& tourDoneInPlace() { return m_tourDone; }

    // The display name of the alternate application: appName of terminalBundleID.
    QString terminalName() const;
    // What to call the application with this desktop-entry ID wherever it is named (the
    // footer's hints, the settings' picker): the Name of its installed entry, else the name
    // a well-known application goes by, else "Terminal".
    static QString appName(const QString& id);

    // Launch at login is kept by the desktop (an autostart entry), never here: the state
    // is read back from it each time.
    static bool launchAtLogin();
    // A failure is logged ("Launch at login change failed: " and the reason) and nothing else.
    static void setLaunchAtLogin(bool enabled);

    // The text form of a size, "{960, 640}", and its reading; none when the text is not
    // of that form or holds a number that is not finite.
    static QString sizeToString(QSizeF size);
    static std::optional<QSizeF> sizeFromString(const QString& text);

signals:
    void hotKeyChanged();
    void placementChanged();
    void intelligenceEnabledChanged();
    void terminalBundleIDChanged();
    void soundsEnabledChanged();
    void showsFolderContentsChanged();
    void panelSizeChanged();
    void tourDoneChanged();
    void tourDismissedChanged();
    void menuBarHintShownChanged();

private:
    std::unique_ptr<QSettings> m_defaults;
    std::optional<KeyCombo> m_hotKey;
    PanelPlacement m_placement = PanelPlacement::menuBar;
    bool m_intelligenceEnabled = true;
    QString m_terminalBundleID;
    bool m_soundsEnabled = true;
    bool m_showsFolderContents = true;
    QSizeF m_panelSize = defaultPanelSize;
    QSet<QString> m_tourDone;
    QSet<QString> m_announcedTourDone; // what tourDoneChanged last told the readers
    bool m_tourDismissed = false;
    bool m_menuBarHintShown = false;
};
