#pragma once

#include "model/KeyCombo.h"

#include <QAbstractButton>
#include <chrono>
#include <memory>
#include <optional>

class AnimatedValue;
class HotKeyCenter;
class QKeyEvent;
class Scheduler;

// The settings window's shortcut field. A click starts recording: the next key press with
// Ctrl, Alt or Super held (or F1–F20 alone) becomes the hot key; Backspace or Delete clear
// it, Escape leaves it as it was, and any other key is refused with a beep and a shake.
// While it records, every key press of the program comes here (no other control or
// shortcut sees it) and the global hot key is suspended, which on X11 also lets go of
// the key so that it can be typed here. Recording also ends when the window loses the
// focus, is hidden or closed, so the hot key is never left suspended.
class ShortcutRecorder : public QAbstractButton {
    Q_OBJECT
public:
    // How long a refused key keeps the button shaken aside.
    static constexpr std::chrono::milliseconds kRejectedDuration { 200 };
    static constexpr int kMinimumWidth = 130;
    // The shake moves the button this far towards the leading side.
    static constexpr double kShakeOffset = -6;
    // Blank room on both sides of the button, where the shake swings.
    static constexpr int kShakeRoom = 10;

    // A refused key's time runs on `scheduler`.
    ShortcutRecorder(HotKeyCenter& hotKeys, std::shared_ptr<Scheduler> scheduler, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // The hot key shown (the setting); setting it changes only what is shown.
    const std::optional<KeyCombo>& combo() const { return m_combo; }
    void setCombo(const std::optional<KeyCombo>& combo);

    bool isRecording() const { return m_isRecording; }
    bool isRejected() const { return m_rejected; }
    // "Type the shortcut…" while recording, "None" without a hot key, else the hot key.
    QString title() const;
    // Where the shake has moved the button, in pixels.
    double shakeOffset() const;

    void toggleRecording();
    void startRecording();
    void stopRecording();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The person recorded or cleared a combination: `combo` has already changed.
    void comboChanged(const std::optional<KeyCombo>& combo);
    void recordingChanged(bool recording);
    // A key was refused (after the beep).
    void refused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handle(const QKeyEvent& event);
    void refuse();
    void setRejected(bool rejected);
    QRectF bezelRect() const;

    HotKeyCenter& m_hotKeys;
    std::shared_ptr<Scheduler> m_scheduler;
    std::optional<KeyCombo> m_combo;
    bool m_isRecording = false;
    bool m_rejected = false;

    // The shake: a spring from where the button is towards the offset `rejected` asks for.
    AnimatedValue* m_shake;
};
