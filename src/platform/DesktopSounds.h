#pragma once

#include <QObject>
#include <chrono>
#include <optional>

class QProcess;

// Whether the desktop wants event sounds (GNOME's org.gnome.desktop.sound event-sounds,
// read through gsettings). True when the key cannot be read: no gsettings, no such
// schema, or no answer within the time limit. Blocking: it waits for gsettings.
bool desktopEventSoundsEnabled(std::chrono::milliseconds timeLimit = std::chrono::milliseconds(1000));

// The same setting, kept: read in the background when the object is made, followed
// through "gsettings monitor" while it lives, and asked again in the background whenever
// the owner may need a newer answer (a monitor started just after a change never hears
// of it), so that asking costs nothing. GUI thread.
class DesktopSoundSetting : public QObject {
    Q_OBJECT

public:
    explicit DesktopSoundSetting(QObject* parent = nullptr);
    ~DesktopSoundSetting() override;

    // The last answer; none until the first one has come.
    std::optional<bool> eventSoundsEnabled() const { return m_enabled; }
    // Asks again in the background, unless an answer is already on its way.
    void refresh();

signals:
    void changed();

private:
    void setEnabled(bool enabled);
    void startMonitor();
    void readMonitor();

    std::optional<bool> m_enabled;
    bool m_asking = false;
    QProcess* m_monitor = nullptr;
    QByteArray m_monitorLine;
};
