#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// The timing curves of the desktop this look comes from (cubic Béziers).
namespace Easing {
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
} // namespace Easing

// Runs a widget's per-frame callback on the shared FrameTicker of its frame rate, only while the
// widget wants frames (setWanted), is visible, and — for effects that follow it — motion is not
// reduced. Everything else costs nothing: no timer runs for a still or hidden effect.
class FrameDriver : public QObject {
    Q_OBJECT
public:
    enum class ReduceMotion { Stops, Ignores };

    FrameDriver(QWidget* owner, int framesPerSecond, ReduceMotion reduceMotion, std::function<void(double)> onFrame);
    ~FrameDriver() override;

    void setWanted(bool wanted);
    void setReduceMotion(ReduceMotion reduceMotion);
    ReduceMotion reduceMotion() const { return m_reduceMotion; }
    bool isRunning() const;

signals:
    // The driver started or stopped taking frames.
    void runningChanged(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reconsider(std::optional<bool> visible = std::nullopt);

    QPointer<QWidget> m_owner;
    int m_framesPerSecond;
    ReduceMotion m_reduceMotion;
    std::function<void(double)> m_onFrame;
    bool m_wanted = false;
    bool m_subscribed = false;
};
