#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The desktop's wish to reduce motion. Read from, in this order: the environment variable
// CUBBYHOLD_REDUCE_MOTION (1/true or 0/false), KDE's AnimationDurationFactor = 0 in kdeglobals,
// and GNOME's org.gnome.desktop.interface enable-animations = false, asked of the desktop portal
// (org.freedesktop.portal.Settings) whose changes are followed. Without any of them motion is
// not reduced. Tests pin the answer with setOverride().
class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference* instance();

    bool reduceMotion() const { return m_reduce; }
    void setOverride(std::optional<bool> reduce);

    // KDE's answer from a kdeglobals file: reduced when the factor is 0.
    static std::optional<bool> kdeReducesMotion(const QString& kdeglobalsPath);

    // For tests: the object that asks the portal, so a test can build one on its private bus.
    explicit MotionPreference(QObject* parent = nullptr);

signals:
    void reduceMotionChanged(bool reduce);

private:
    void askPortal();
    void update();

    std::optional<bool> m_override;
    std::optional<bool> m_environment;
    std::optional<bool> m_kde;
    std::optional<bool> m_gnome;
    bool m_reduce = false;
};
