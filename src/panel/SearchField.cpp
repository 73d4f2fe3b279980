#include "panel/SearchField.h"

#include <QApplication>
#include <QEvent>

SearchField::SearchField(std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QLineEdit(parent)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
{
    // Text set from outside (the clear button, the model's query) counts as input too.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (hasFocus())
            wake();
    });
}

SearchField::~SearchField()
{
    endRest();
}

bool SearchField::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Woken before the field handles it, so that the caret it moves is a blinking one.
        if (hasFocus() || event->type() == QEvent::FocusIn)
            wake();
        break;
    case QEvent::FocusOut:
        // Nothing to rest from while the field has no caret: no wait left behind.
        m_restTask.cancel();
        endRest();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void SearchField::wake()
{
    endRest();
    m_lastInput = m_scheduler->now();
    // One timer at a time, not one a key: when it fires early it waits for the rest of the span.
    if (!m_restTask.isPending())
        m_restTask = m_scheduler->after(kBlinkRest, this, [this] { rest(); });
}

void SearchField::rest()
{
    const Scheduler::Duration idle
        = std::chrono::duration_cast<Scheduler::Duration>(m_scheduler->now() - m_lastInput);
    if (idle < kBlinkRest) {
        m_restTask = m_scheduler->after(kBlinkRest - idle, this, [this] { rest(); });
        return;
    }
    const int flashTime = QApplication::cursorFlashTime();
    // The desktop asks for no blinking, or it already rests.
    if (flashTime <= 0 || !hasFocus())
        return;
    m_restingFlashTime = flashTime;
    QApplication::setCursorFlashTime(0);
}

void SearchField::endRest()
{
    if (m_restingFlashTime <= 0 || !qApp)
        return;
    // Only what the rest took: a flash time set since by someone else stays.
    if (QApplication::cursorFlashTime() == 0)
        QApplication::setCursorFlashTime(m_restingFlashTime);
    m_restingFlashTime = 0;
}
