#pragma once

#include "model/AppModel.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;

// The panel's keyboard. Installed as an event filter on the search field, it sees every key
// press before the field does (Tab and Backtab included, which QWidget would otherwise spend
// on moving the focus) and turns the panel's keys into operations of the model. A key it does
// not take goes on to the field's own text handling.
class PanelKeyboard : public QObject {
    Q_OBJECT
public:
    // What a key press means for the panel.
    struct Decision {
        enum class Kind {
            PassOn, // the field's own handling
            Submit, // open the selection with the key's modifiers
            MoveSelection, // by `step`
            MoveSpreadFocus, // by `move`
            Escape, // one step back (spread, theme editor, text, panel)
            CloseSpread, // Space with a spread held
            SpreadSelection, // Space on an empty field: handled only when a spread starts
            OpenItem, // Ctrl+digit: item `number`
            UndoSort,
            Quit,
            OpenSettings,
        };
        Kind kind = Kind::PassOn;
        int step = 0;
        AppModel::SpreadMove move = AppModel::SpreadMove::next;
        int number = 0;

        bool operator==(const Decision&) const = default;
    };

    // What the decision depends on, read from the model at the moment of the key press.
    struct State {
        bool hasSpread = false; // a spread is out or still being put back
        // The raw text, spaces included: ← → and Space move the caret or type once it holds anything.
        bool queryEmpty = true;
        bool canUndoSort = false;
    };

    explicit PanelKeyboard(AppModel* model, QObject* parent = nullptr);

    // The decision for a key press; pure, for the filter and its tests.
    static Decision decide(const QKeyEvent& event, const State& state);
    // The digit (0–9) of a key of the digit row or the keypad, whatever the layout types on it:
    // by the key, else by the key's place in the row (an AZERTY row types "&é\"'(" there). None
    // for any other key.
    static std::optional<int> digit(const QKeyEvent& event);

    // Runs the decision against the model; answers whether the key was taken.
    bool perform(const Decision& decision, Qt::KeyboardModifiers modifiers);

    // Ends the program; QCoreApplication::quit by default.
    std::function<void()> quit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    State state() const;

    QPointer<AppModel> m_model;
};
