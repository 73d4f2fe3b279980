/*
 * Turns key presses in the watched field into panel actions in two steps. decide maps a key and a
 * small snapshot of the model to a decision without changing anything; perform then carries it out
 * on the model. The split matters because Qt can offer one key twice, first as a shortcut override
 * and then as a press, and only the press may act. Keys that are not taken go on to the field as
 * ordinary typing.
 */
#include "panel/PanelKeyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// X key codes of the digit row, "1" to "9" then "0": the keyboard's places, the same on
// every layout (evdev codes 2 to 11, plus the X server's offset of 8).
constexpr quint32 digitRowFirst = 10;
constexpr quint32 digitRowLast = 19;

// The back-tab character some keyboards send for Shift+Tab.
constexpr char16_t backTab = 0x19;

// The keypad flag is ignored, but Shift, Alt or Meta beside Ctrl makes this false.
bool isCtrlAlone(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

PanelKeyboard::PanelKeyboard(AppModel* model, QObject* parent)
    : QObject(parent)
    , quit([] { QCoreApplication::quit(); })
    , m_model(model)
{
}

// The key is tried first, which covers any layout that types digits directly. Where the digit row
// types other characters, the scan code decides: code 10 gives (0 + 1) % 10 = 1, and code 19 gives
// 10 % 10 = 0.
std::optional<int> PanelKeyboard::digit(const QKeyEvent& event)
{
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return event.key() - Qt::Key_0;
    const quint32 code = event.nativeScanCode();
    if (code >= digitRowFirst && code <= digitRowLast)
        return int((code - digitRowFirst + 1) % 10);
    return std::nullopt;
}

// The order of the tests matters: navigation keys come first and also act on auto-repeat, so
// holding an arrow keeps moving. An open spread takes the arrows, Tab and Space before the query
// is considered.
PanelKeyboard::Decision PanelKeyboard::decide(const QKeyEvent& event, const State& state)
{
    using Kind = Decision::Kind;
    using Move = AppModel::SpreadMove;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    auto select = [](int step) { return Decision { Kind::MoveSelection, step }; };
    auto spread = [](Move move) { return Decision { Kind::MoveSpreadFocus, 0, move }; };

    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return { Kind::Submit };
    case Qt::Key_Down: return state.hasSpread ? spread(Move::down) : select(+1);
    case Qt::Key_Up: return state.hasSpread ? spread(Move::up) : select(-1);
    case Qt::Key_Right:
        if (state.hasSpread)
            return spread(Move::right);
        // With text in the field, Left and Right stay with it to move the cursor; they move the
        // selection only while the query is empty.
        return state.queryEmpty ? select(+1) : Decision {};
    case Qt::Key_Left:
        if (state.hasSpread)
            return spread(Move::left);
        return state.queryEmpty ? select(-1) : Decision {};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab can arrive as Backtab, as Tab with Shift, or as the back-tab character, so all
        // three are checked.
        const bool backward = event.key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier)
            || event.text() == QString(QChar(backTab));
        if (state.hasSpread)
            return spread(backward ? Move::previous : Move::next);
        return select(backward ? -1 : +1);
    }
    case Qt::Key_Escape: return { Kind::Escape };
    case Qt::Key_Space:
        if (state.hasSpread)
            return { Kind::CloseSpread };
        // Space spreads the selection only while the query is empty; otherwise it is typed, so
        // searches can contain spaces.
        return state.queryEmpty ? Decision { Kind::SpreadSelection } : Decision {};
    default: break;
    }

    // The rest fire on the first press only, never on auto-repeat.
    if (event.isAutoRepeat())
        return {};
    // Letters are matched by key: under Ctrl the text is a control character.
    if (event.key() == Qt::Key_Z)
        return (modifiers & Qt::ControlModifier) && state.canUndoSort ? Decision { Kind::UndoSort } : Decision {};
    if (event.key() == Qt::Key_Q)
        return isCtrlAlone(modifiers) ? Decision { Kind::Quit } : Decision {};
    if (event.key() == Qt::Key_Comma)
        return isCtrlAlone(modifiers) ? Decision { Kind::OpenSettings } : Decision {};
    // Shift beside Ctrl is accepted here, unlike for quit and settings. Without Ctrl a digit is
    // ordinary text for the field.
    if (const std::optional<int> number = digit(event); number && (modifiers & Qt::ControlModifier))
        return { Kind::OpenItem, 0, Move::next, *number };
    return {};
}

PanelKeyboard::State PanelKeyboard::state() const
{
    if (!m_model)
        return {};
    return { m_model->spreading().hasSpread(), m_model->search().query().isEmpty(),
        m_model->undoableSort().has_value() };
}

// Returns whether the key was used up; false lets the field handle it. Without a model no key is
// taken.
bool PanelKeyboard::perform(const Decision& decision, Qt::KeyboardModifiers modifiers)
{
    using Kind = Decision::Kind;
    if (!m_model)
        return false;
    AppModel& model = *m_model;
    switch (decision.kind) {
    case Kind::PassOn: return false;
    case Kind::Submit: model.openSelection(modifiers); return true;
    case Kind::MoveSelection: model.moveSelection(decision.step); return true;
    case Kind::MoveSpreadFocus: model.spreadController().moveFocus(decision.move); return true;
    // One press undoes one layer, in this order: the open spread, the theme being edited, the
    // query, and last the panel itself. With a spread open over a typed query, the first press
    // closes the spread and keeps the text.
    case Kind::Escape:
        if (model.spreading().hasSpread())
            model.spreadController().close(SpreadController::Close::afterItemsReturn);
        else if (model.editingThemeID())
            model.setEditingThemeID(std::nullopt);
        else if (!model.search().query().isEmpty())
            model.setQuery(QString());
        else
            model.hidePanel();
        return true;
    case Kind::CloseSpread: model.spreadController().close(SpreadController::Close::afterItemsReturn); return true;
    // The one action that can decline: when the model returns false, the space goes to the field
    // and is typed.
    case Kind::SpreadSelection: return model.spreadSelection();
    case Kind::OpenItem: model.openItem(decision.number); return true;
    case Kind::UndoSort: model.sortController().undoSort(); return true;
    case Kind::Quit:
        if (quit)
            quit();
        return true;
    case Kind::OpenSettings: model.openSettingsWindow(); return true;
    }
    return false;
}

bool PanelKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // A key the panel takes is never a shortcut of the window: it comes to the field as a
        // key press. Space may end up typed, so the field keeps its own say there.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only decides and never performs, or the action would run here and again on the key
        // press. Returning false still lets the field see the override.
        const Decision decision = decide(*key, state());
        if (decision.kind != Decision::Kind::PassOn && decision.kind != Decision::Kind::SpreadSelection)
            key->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The state is read afresh, since it may have changed since the override. Returning true keeps
    // a key that was used from also being typed.
    if (perform(decide(*key, state()), key->modifiers())) {
        key->accept();
        return true;
    }
    return false;
}
