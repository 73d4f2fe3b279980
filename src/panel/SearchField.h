#pragma once

#include "platform/Scheduler.h"

#include <QLineEdit>
#include <memory>

// The panel's search field. Its caret blinks at the desktop's pace while the person types
// and stands still once kBlinkRest has passed without input, as GTK's and Windows' fields
// do: a panel left open with nothing moving then wakes for nothing. A key, a click or the
// focus coming back sets it blinking again.
//
// Qt blinks every line edit by one setting of the application (the cursor flash time), so
// the rest sets it to 0 while this field has the focus and gives the desktop's back when it
// wakes or loses the focus.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration kBlinkRest { 10000 };

    // Without a scheduler the field keeps a timer scheduler of its own.
    explicit SearchField(std::shared_ptr<Scheduler> scheduler, QWidget* parent = nullptr);
    ~SearchField() override;

    // The caret stands still for want of input.
    bool isCaretResting() const { return m_restingFlashTime > 0; }

protected:
    bool event(QEvent* event) override;

private:
    // Input came: blinking again, and the rest counted from now.
    void wake();
    // Rests once kBlinkRest has passed since the last input, else waits for the rest of it.
    void rest();
    // Gives the desktop's flash time back if the rest had taken it.
    void endRest();

    std::shared_ptr<Scheduler> m_scheduler;
    ScheduledTask m_restTask;
    Scheduler::TimePoint m_lastInput;
    int m_restingFlashTime = 0; // the desktop's flash time while resting, else 0
};
