// The search header: the panel's whole keyboard table, the Escape ladder and the Space rule,
// the focus rules, the buttons and the settings menu, driven with key events on a real field.
#include "support/ModelFixture.h"

#include "panel/PanelHeader.h"
#include "panel/PanelKeyboard.h"
#include "panel/SearchField.h"
#include "support/ModelStaging.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

using Call = RecordingWorkspace::Call;
using Decision = PanelKeyboard::Decision;
using Kind = PanelKeyboard::Decision::Kind;
using Move = AppModel::SpreadMove;

// The decisions table has a column of this type, and Qt Test keeps table values as QVariants, so
// the type must be known to the meta-type system. The macro has to stand outside any namespace and
// before the first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(PanelKeyboard::Decision)

namespace {

// The smallest contents the tests put in a spread: a file count of one and everything else at its
// default. Where the files would lie comes separately, from the targets set in
// HeaderFixture::spreadOut.
std::shared_ptr<const SpreadContents> someContents()
{
    auto contents = std::make_shared<SpreadContents>();
    contents->fileCount = 1;
    return contents;
}

// Builds the presses QTest::keyClick has no arguments for: a chosen native scan code, a chosen
// text and the auto-repeat flag. The native virtual key and native modifiers are always zero here,
// so a test using this helper can depend only on the key, the Qt modifiers, the scan code, the
// text and the repeat flag.
QKeyEvent keyPress(
    int key, Qt::KeyboardModifiers modifiers, const QString& text = {}, quint32 scanCode = 0, bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat);
}

// A header in a shown, active window over a model with three kept folders.
struct HeaderFixture {
    // Declared before the window so that it is destroyed after it. The header is a child of the
    // window and holds a plain pointer to the model, which therefore has to outlive it.
    ModelFixture f;
    QWidget window;
    // A child of the window, like the other field below, and deleted by it. Neither pointer may be
    // deleted by hand.
    PanelHeader* header;
    QLineEdit* other; // somewhere else the focus can go
    QList<FolderItem> folders;
    int quits = 0;
    int settingsOpened = 0;

    // The order of these steps matters. The feed is chosen before the model is made, the header
    // takes its pointer from the finished model, and the callbacks are replaced before any key can
    // reach them. The window is shown last, once everything a focused field relies on is in place.
    HeaderFixture()
    {
        // A build with an update feed, whose menu offers the updates.
        f.useUpdateFeed();
        f.makeModel();
        f.onboard();
        // The store already holds one folder after onboarding, and two more are kept here. Tests
        // count on exactly three: the wrap from the first item to the last ends at index 2, and
        // Ctrl+7 lies beyond the end.
        folders = { f.store->folders().first(), f.keep(QStringLiteral("Second")), f.keep(QStringLiteral("Third")) };
        header = new PanelHeader(f.model.get(), &window);
        other = new QLineEdit(&window);
        other->move(0, 80);
        // Counters stand in for the real actions, so Ctrl+Q can be pressed without ending the test
        // program and the tests can check that an action ran exactly once or not at all.
        header->keyboard()->quit = [this] { ++quits; };
        f.model->openSettingsWindow = [this] { ++settingsOpened; };
        window.resize(720, 120);
        // The window has no layout, so the header is given its size by hand: the full 720 of the
        // window's width and the height it asks for.
        header->resize(720, header->sizeHint().height());
        f.model->panelDidOpen();
        window.show();
        window.activateWindow();
        // A widget reports hasFocus() only in the active window, so the focus checks and the key
        // tests have to wait until the window system has activated this one.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit* field() const { return header->searchField(); }
    // Sends a press and a release to the field the way Qt Test simulates typing, which offers the
    // key to the shortcut system first. That path is what lets
    // theWindowsShortcutsNeverSeeThePanelsKeys set a window shortcut against the field.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(field(), Qt::Key(key), modifiers);
    }
    // Delivers a prepared event straight to the field, without the shortcut step that press() goes
    // through. It is for events from keyPress, whose scan code or text a simulated click cannot
    // carry.
    void send(QKeyEvent event) { QApplication::sendEvent(field(), &event); }
    // Puts out a spread with two targets side by side: a covers x from 0 to 40 and b from 60 to
    // 100, in the same row. Right from a therefore reaches b and Left comes back, while moving on
    // past either end has to wrap. The targets are set by hand because no view lays the files out
    // here.
    void spreadOut(const FolderItem& folder)
    {
        f.model->showSpread(folder.id, std::nullopt, someContents(), true);
        f.model->spreading().setSpreadTargets({ { QUrl::fromLocalFile("/spread/a"), false, QRectF(0, 0, 40, 40) },
            { QUrl::fromLocalFile("/spread/b"), false, QRectF(60, 0, 40, 40) } });
    }
    // Stages a finished sort without running one. The report's earlier arrangement is what the
    // store holds at this moment and its version is the store's current one. The final check makes
    // sure the model accepts the report, since otherwise Ctrl+Z would go to the field and the test
    // would prove nothing.
    void makeUndoableSort()
    {
        SortReport report;
        report.before = FolderStore::Arrangement(f.store->folders(), f.store->themes());
        report.version = f.store->arrangementVersion();
        ModelStaging::setLastSort(*f.model, report);
        QVERIFY(f.model->undoableSort());
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after. Tests build their own fixtures, so folders, query and selection do not
// carry over from one to the next. Application-wide settings such as the cursor flash time do, and
// a test that changes them must put them back.
class TestPanelHeader : public QObject {
    Q_OBJECT

private slots:
    // Each row is one key event plus the three facts the decision depends on: whether a spread is
    // out, whether the query is empty and whether a sort can be undone. Pairs of rows differing in
    // a single fact show which one tips the choice, as with Right on an empty field and Right in
    // typed text.
    void decisions_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("hasSpread");
        QTest::addColumn<bool>("queryEmpty");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<Decision>("expected");

        // Qt Test checks that a streamed value has exactly the type of its column. A bare
        // Qt::NoModifier is an enumerator and not a Qt::KeyboardModifiers, hence the conversions.
        const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        // A decision left at its defaults means the panel does not want the key, and the field
        // handles it as ordinary input.
        const Decision pass {};
        auto select = [](int step) { return Decision { Kind::MoveSelection, step }; };
        auto spread = [](Move move) { return Decision { Kind::MoveSpreadFocus, 0, move }; };
        // Whole decisions are compared, so the members an item does not use must hold what the
        // keyboard leaves in them: step 0 and Move::next. The last value is the digit itself,
        // counted from one.
        auto item = [](int n) { return Decision { Kind::OpenItem, 0, Move::next, n }; };
        auto row = [](const char* name, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool hasSpread,
                       bool queryEmpty, const Decision& expected, quint32 scan = 0, bool repeat = false,
                       bool canUndo = false) {
            // The values must be streamed in the order of the addColumn calls above, which differs
            // from the order of the lambda's parameters: scan code and repeat come before the
            // spread and query flags. A new column needs a change in both places and in the
            // fetches of decisions().
            QTest::newRow(name) << key << modifiers << text << scan << repeat << hasSpread << queryEmpty << canUndo
                                << expected;
        };

        row("return", Qt::Key_Return, none, "\r", false, true, { Kind::Submit });
        row("keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", false, false, { Kind::Submit });
        // The decision is the same with or without modifiers. What they change is settled later,
        // when the submit is carried out, and returnOpensWithTheModifiersHeld covers that.
        row("ctrl+return reaches the submit", Qt::Key_Return, ctrl, "\r", false, true, { Kind::Submit });
        row("down", Qt::Key_Down, none, "", false, false, select(+1));
        // Holding an arrow keeps moving the selection. Keys that open an item or quit are
        // different: their repeats are passed on, as the repeating Ctrl+1 and Ctrl+Q rows show.
        row("down repeats", Qt::Key_Down, none, "", false, false, select(+1), 0, true);
        row("up", Qt::Key_Up, none, "", false, false, select(-1));
        row("shift+up still moves", Qt::Key_Up, Qt::ShiftModifier, "", false, true, select(-1));
        // An open spread comes before the query. The field holds text in this row, and the key
        // still moves inside the spread.
        row("down in a spread", Qt::Key_Down, none, "", true, false, spread(Move::down));
        row("up in a spread", Qt::Key_Up, none, "", true, true, spread(Move::up));
        row("right, empty field", Qt::Key_Right, none, "", false, true, select(+1));
        row("right moves the caret", Qt::Key_Right, none, "", false, false, pass);
        row("right in a spread", Qt::Key_Right, none, "", true, false, spread(Move::right));
        row("left, empty field", Qt::Key_Left, none, "", false, true, select(-1));
        row("left moves the caret", Qt::Key_Left, none, "", false, false, pass);
        row("left in a spread", Qt::Key_Left, none, "", true, false, spread(Move::left));
        row("tab", Qt::Key_Tab, none, "\t", false, false, select(+1));
        row("shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, "", false, true, select(-1));
        // Going backwards does not depend on Shift. The Backtab key is enough, and so is a plain
        // Tab whose text is the character 0x19, as in the next row.
        row("backtab without shift", Qt::Key_Backtab, none, "", false, true, select(-1));
        row("tab typing the back-tab character", Qt::Key_Tab, none, QString(QChar(0x19)), false, true, select(-1));
        row("tab in a spread", Qt::Key_Tab, none, "\t", true, true, spread(Move::next));
        row("shift+tab in a spread", Qt::Key_Backtab, Qt::ShiftModifier, "", true, true, spread(Move::previous));
        row("escape", Qt::Key_Escape, none, "\x1b", false, false, { Kind::Escape });
        // The decision is a bare Escape whatever is open, repeated or not. Which level it steps
        // back from is worked out when it is carried out, so the spread and query flags have no
        // influence here.
        row("escape repeats", Qt::Key_Escape, none, "\x1b", true, true, { Kind::Escape }, 0, true);
        // Three cases in order: with a spread out, Space closes it even though the field has text;
        // without one, text in the field makes Space an ordinary character; only on an empty field
        // does it ask for the selected folder's spread.
        row("space in a spread", Qt::Key_Space, none, " ", true, false, { Kind::CloseSpread });
        row("space types into text", Qt::Key_Space, none, " ", false, false, pass);
        row("space on an empty field", Qt::Key_Space, none, " ", false, true, { Kind::SpreadSelection });
        row("digit without ctrl", Qt::Key_1, none, "1", false, true, pass);
        row("ctrl+1", Qt::Key_1, ctrl, "1", false, true, item(1));
        row("ctrl+9", Qt::Key_9, ctrl, "9", false, false, item(9));
        // Zero names no item, yet the result is not a pass: the key is kept from the field.
        // ctrlDigitsOpenItems checks that carrying it out opens nothing.
        row("ctrl+0 is taken", Qt::Key_0, ctrl, "0", false, true, item(0));
        row("ctrl+keypad 3", Qt::Key_3, ctrl | Qt::KeypadModifier, "3", false, true, item(3));
        row("ctrl+1 does not repeat", Qt::Key_1, ctrl, "1", false, true, pass, 0, true);
        // An AZERTY row types "&", "é", "à" where other layouts type 1, 2, 0.
        row("azerty ctrl+&", Qt::Key_Ampersand, ctrl, "&", false, true, item(1), 10);
        // Neither the key nor its text is a digit here, so the scan code has to decide: 10 gives
        // item 1, 11 gives item 2 and 19 gives item 0. Ctrl is still required, and without it the
        // character is typed.
        row("azerty ctrl+é", Qt::Key_Eacute, ctrl, QString::fromUtf8("é"), false, true, item(2), 11);
        row("azerty ctrl+à", Qt::Key_Agrave, ctrl, QString::fromUtf8("à"), false, true, item(0), 19);
        row("azerty & without ctrl", Qt::Key_Ampersand, none, "&", false, true, pass, 10);
        // Scan code 24 lies outside the digit keys, so the fallback must not turn it into an item.
        // Shift also keeps this from being the quit key, which leaves a pass.
        row("ctrl+letter beside the row", Qt::Key_Q, ctrl | Qt::ShiftModifier, "", false, true, pass, 24);
        row("ctrl+z undoes a sort", Qt::Key_Z, ctrl, "\x1a", false, true, { Kind::UndoSort }, 0, false, true);
        row("ctrl+shift+z too", Qt::Key_Z, ctrl | Qt::ShiftModifier, "\x1a", false, true, { Kind::UndoSort }, 0, false,
            true);
        // Without a sort to undo the key is passed on, so the field's own undo can have it. The
        // rows above differ in canUndo, and there Shift makes no difference.
        row("ctrl+z without a sort", Qt::Key_Z, ctrl, "\x1a", false, false, pass);
        row("z alone", Qt::Key_Z, none, "z", false, true, pass, 0, false, true);
        row("ctrl+q", Qt::Key_Q, ctrl, "\x11", false, true, { Kind::Quit });
        // Quit and settings want Ctrl and no other modifier. Shift here and Super in the comma row
        // below are each enough to turn the key into a pass.
        row("ctrl+shift+q", Qt::Key_Q, ctrl | Qt::ShiftModifier, "\x11", false, true, pass);
        row("ctrl+q repeating", Qt::Key_Q, ctrl, "\x11", false, true, pass, 0, true);
        row("ctrl+comma", Qt::Key_Comma, ctrl, ",", false, true, { Kind::OpenSettings });
        row("super+ctrl+comma", Qt::Key_Comma, ctrl | Qt::MetaModifier, ",", false, true, pass);
        row("plain letter", Qt::Key_A, none, "a", false, true, pass);
    }

    // Calls the decision directly with an event and three flags, so the rows need no window, model
    // or focus. Whether the decisions are then carried out properly is the business of the tests
    // that press keys on a HeaderFixture.
    void decisions()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(quint32, scanCode);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, hasSpread);
        QFETCH(bool, queryEmpty);
        QFETCH(bool, canUndo);
        QFETCH(Decision, expected);
        const QKeyEvent event = keyPress(key, modifiers, text, scanCode, autoRepeat);
        const Decision decision = PanelKeyboard::decide(event, { hasSpread, queryEmpty, canUndo });
        // The kind is compared first as a number, because a failed QCOMPARE can print an int and
        // so tell which kind came out. The comparison of whole decisions then covers step, move
        // and item.
        QCOMPARE(int(decision.kind), int(expected.kind));
        QCOMPARE(decision, expected);
    }

    void theFieldTakesFocusWhenThePanelShows()
    {
        HeaderFixture h;
        QVERIFY(h.field()->hasFocus());
        QCOMPARE(h.f.model->search().isSearchFocused(), true);

        h.other->setFocus();
        QTRY_VERIFY(!h.field()->hasFocus());
        QCOMPARE(h.f.model->search().isSearchFocused(), false);
        // The focus is asked for through the model's controller and not set on the widget, so this
        // checks the way from the model to the field. The lines before it check the opposite way,
        // from the field's focus to the model's flag.
        h.f.model->searchController().requestFocus();
        QTRY_VERIFY(h.field()->hasFocus());
        QCOMPARE(h.f.model->search().isSearchFocused(), true);
    }

    // The caret stops blinking once the field has had no input for a while, so that a panel
    // left open wakes for nothing; a key or a query set from elsewhere sets it blinking again,
    // and the focus leaving gives the other fields the desktop's blinking back.
    void theCaretRestsWithoutInput()
    {
        // The flash time belongs to the whole application. It is set to a known value before the
        // fixture exists, so that the checks for 1000 do not depend on the desktop running the
        // test.
        QApplication::setCursorFlashTime(1000);
        // A failed check returns from the function at once, and the last part of this test leaves
        // the flash time at 0. The guard restores it on every way out, and being declared before
        // the fixture it runs after the field is gone.
        auto restoreFlash = qScopeGuard([] { QApplication::setCursorFlashTime(1000); });
        HeaderFixture h;
        auto* field = qobject_cast<SearchField*>(h.field());
        QVERIFY(field);
        QVERIFY(field->hasFocus());
        // One tick short of the rest. Advancing by this and then by a single tick pins the limit
        // exactly: still blinking just before it, at rest when it is reached. Time passes only
        // through advance(), so nothing here waits for real.
        const auto almost = SearchField::kBlinkRest - Scheduler::Duration(1);

        h.f.scheduler->advance(almost);
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
        h.f.scheduler->advance(Scheduler::Duration(1));
        QVERIFY(field->isCaretResting());
        QCOMPARE(QApplication::cursorFlashTime(), 0);

        // A key: blinking, and the rest counted from the key.
        h.press(Qt::Key_T);
        QVERIFY(!field->isCaretResting());
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
        h.f.scheduler->advance(almost);
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
        h.f.scheduler->advance(Scheduler::Duration(1));
        QCOMPARE(QApplication::cursorFlashTime(), 0);

        // The query set from elsewhere (the clear button, the model).
        h.f.model->setQuery(QString());
        // The field held the letter typed above, so emptying the query really changed its text. No
        // key event was involved, which shows that the change of text alone is enough to wake the
        // caret.
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
        h.f.scheduler->advance(SearchField::kBlinkRest);
        QCOMPARE(QApplication::cursorFlashTime(), 0);

        // Another field takes the focus: it blinks, and keeps blinking.
        h.other->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(QApplication::cursorFlashTime(), 1000);
        // Twice the rest goes by without the focus. A timer still pending from the search field
        // would set the flash time to 0 here and stop the caret of the field now in use.
        h.f.scheduler->advance(2 * SearchField::kBlinkRest);
        QCOMPARE(QApplication::cursorFlashTime(), 1000);

        // A desktop that asks for no blinking keeps it so.
        QApplication::setCursorFlashTime(0);
        // With a flash time of 0 when the focus arrives, there is no blinking to stop: the field
        // never counts as resting, and the key that follows must not bring back the 1000 from
        // earlier.
        h.f.model->searchController().requestFocus();
        QTRY_VERIFY(field->hasFocus());
        h.f.scheduler->advance(SearchField::kBlinkRest);
        QVERIFY(!field->isCaretResting());
        h.press(Qt::Key_T);
        QCOMPARE(QApplication::cursorFlashTime(), 0);
    }

    void typingSetsTheQueryAndTheClearButtonKeepsFocus()
    {
        HeaderFixture h;
        QVERIFY(!h.header->clearButton()->isShown());
        QTest::keyClicks(h.field(), "th");
        QCOMPARE(h.f.model->search().query(), QStringLiteral("th"));
        QVERIFY(h.header->clearButton()->isShown());
        // A real mouse click and not a call to click(), since clicking is what could move the
        // focus away. One click has to empty both the model's query and the field's text, then
        // hide the button.
        QTest::mouseClick(h.header->clearButton(), Qt::LeftButton);
        QCOMPARE(h.f.model->search().query(), QString());
        QCOMPARE(h.field()->text(), QString());
        QVERIFY(h.field()->hasFocus());
        QVERIFY(!h.header->clearButton()->isShown());
        // The model's query shows in the field.
        h.f.model->setQuery(QStringLiteral("Sec"));
        QCOMPARE(h.field()->text(), QStringLiteral("Sec"));
    }

    void arrowsMoveTheSelectionOrTheCaret()
    {
        HeaderFixture h;
        const QList<QUuid> ids = h.f.model->navigableIDs();
        QCOMPARE(ids.size(), 3);
        // With nothing selected, Right takes the first item. Left from there wraps round to the
        // last, index 2 of the three.
        h.f.model->setSelection(std::nullopt);
        h.press(Qt::Key_Right);
        QCOMPARE(h.f.model->selection(), std::optional(ids[0]));
        h.press(Qt::Key_Left);
        QCOMPARE(h.f.model->selection(), std::optional(ids[2]));

        // Two letters in the field: left and right move the caret, up and down the selection.
        QTest::keyClicks(h.field(), "ir");
        // Read after the typing, because the new query may have changed the selection by itself.
        // Only the arrow presses that follow are meant to be judged.
        const std::optional<QUuid> selected = h.f.model->selection();
        QCOMPARE(h.field()->cursorPosition(), 2);
        h.press(Qt::Key_Left);
        QCOMPARE(h.field()->cursorPosition(), 1);
        QCOMPARE(h.f.model->selection(), selected);
        h.press(Qt::Key_Right);
        QCOMPARE(h.field()->cursorPosition(), 2);
        const QList<QUuid> results = h.f.model->navigableIDs();
        QVERIFY(results.size() >= 1);
        // Clearing the selection makes the expected result independent of how many folders match:
        // Down from no selection lands on the first result, even if it is the only one.
        h.f.model->setSelection(std::nullopt);
        h.press(Qt::Key_Down);
        QCOMPARE(h.f.model->selection(), std::optional(results.first()));
    }

    void tabAndBacktabStayInTheField()
    {
        HeaderFixture h;
        const QList<QUuid> ids = h.f.model->navigableIDs();
        // Starting from index 0, Tab goes to 1, Shift+Tab back to 0, and the last back-tab wraps
        // to 2. The fixture's second field matters here, for a Tab left to Qt would have somewhere
        // to move the focus.
        h.f.model->setSelection(ids[0]);
        h.press(Qt::Key_Tab);
        QCOMPARE(h.f.model->selection(), std::optional(ids[1]));
        QVERIFY(h.field()->hasFocus());
        h.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(h.f.model->selection(), std::optional(ids[0]));
        // The back-tab character without Shift still goes backwards.
        h.send(keyPress(Qt::Key_Backtab, Qt::NoModifier, QString(QChar(0x19))));
        QCOMPARE(h.f.model->selection(), std::optional(ids[2]));
        QVERIFY(h.field()->hasFocus());
        QCOMPARE(h.field()->text(), QString());
    }

    void aSpreadTakesTheArrowsAndTab()
    {
        HeaderFixture h;
        // Text in the field makes the test stricter. Left and Right would otherwise move the
        // caret, so a cursor position still at 2 at the end shows that the spread took every one
        // of them.
        QTest::keyClicks(h.field(), "xy");
        h.spreadOut(h.folders[0]);
        h.press(Qt::Key_Tab);
        QCOMPARE(h.f.model->spreading().spreadFocus(), std::optional(QUrl::fromLocalFile("/spread/a")));
        h.press(Qt::Key_Right);
        QCOMPARE(h.f.model->spreading().spreadFocus(), std::optional(QUrl::fromLocalFile("/spread/b")));
        h.press(Qt::Key_Left);
        QCOMPARE(h.f.model->spreading().spreadFocus(), std::optional(QUrl::fromLocalFile("/spread/a")));
        // The focus is on a, the first target, so going back wraps to b.
        h.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(h.f.model->spreading().spreadFocus(), std::optional(QUrl::fromLocalFile("/spread/b")));
        QCOMPARE(h.field()->cursorPosition(), 2);
        QCOMPARE(h.field()->text(), QStringLiteral("xy"));
    }

    void escapeStepsBackOneLevelAtATime()
    {
        // Sets up every level at once: a query, a spread and a theme being edited, in a shown
        // panel. The presses must then undo them in a fixed order, spread, theme, query, panel,
        // with the levels further down untouched after each step.
        HeaderFixture h;
        QTest::keyClicks(h.field(), "se");
        h.spreadOut(h.folders[0]);
        QVERIFY(h.f.model->spreading().spread());
        // A fresh id that belongs to no theme. The ladder only needs some id to be set.
        h.f.model->setEditingThemeID(QUuid::createUuid());

        h.press(Qt::Key_Escape);
        QVERIFY(!h.f.model->spreading().isSpreadOut());
        QVERIFY(h.f.model->spreading().spread()); // folding back, still held
        QVERIFY(h.f.model->editingThemeID());
        // Again while it folds back: closes the spread again, nothing else.
        h.press(Qt::Key_Escape);
        QVERIFY(h.f.model->editingThemeID());
        QCOMPARE(h.f.model->search().query(), QStringLiteral("se"));
        // After the fold begins, the spread is held until this delay has passed, and an Escape in
        // the meantime still counts as meant for it. Only once it is cleared does the next press
        // reach the theme.
        h.f.scheduler->advance(SpreadController::clearDelay);
        QCOMPARE(h.f.model->spreading().spread(), std::nullopt);

        h.press(Qt::Key_Escape);
        QCOMPARE(h.f.model->editingThemeID(), std::nullopt);
        QCOMPARE(h.f.model->search().query(), QStringLiteral("se"));
        h.press(Qt::Key_Escape);
        QCOMPARE(h.f.model->search().query(), QString());
        QCOMPARE(h.field()->text(), QString());
        QCOMPARE(h.f.hidePanelCalls, 0);
        h.press(Qt::Key_Escape);
        QCOMPARE(h.f.hidePanelCalls, 1);
    }

    void spaceOpensOrTypes()
    {
        HeaderFixture h;
        // Nothing selected: the space reaches the empty field, and from then on spaces are typed.
        h.f.model->setSelection(std::nullopt);
        h.press(Qt::Key_Space);
        QCOMPARE(h.field()->text(), QStringLiteral(" "));
        h.press(Qt::Key_Space);
        QCOMPARE(h.field()->text(), QStringLiteral("  "));

        // Empty field, a folder selected: its spread is asked for, no space typed.
        QFile note(h.folders[1].path + QStringLiteral("/note.txt"));
        // Puts a file into the folder, so that its spread has something to show.
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        // The two spaces typed above are still in the field and would make the next Space another
        // character. The query has to be emptied before the selection can be spread.
        h.f.model->setQuery(QString());
        h.f.model->setSelection(h.folders[1].id);
        h.press(Qt::Key_Space);
        QCOMPARE(h.field()->text(), QString());
        // The spread is not expected to be there as soon as the key returns, so the check keeps
        // processing events until it arrives.
        QTRY_VERIFY(h.f.model->spreading().spread());
        QCOMPARE(h.f.model->spreading().spread()->folderID, h.folders[1].id);
        // A second space folds it back.
        h.press(Qt::Key_Space);
        QVERIFY(!h.f.model->spreading().isSpreadOut());
        QCOMPARE(h.field()->text(), QString());
    }

    void returnOpensWithTheModifiersHeld_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("call");
        QTest::newRow("return") << Qt::KeyboardModifiers(Qt::NoModifier) << int(Call::Kind::open);
        QTest::newRow("ctrl+return") << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Call::Kind::reveal);
        QTest::newRow("alt+return") << Qt::KeyboardModifiers(Qt::AltModifier) << int(Call::Kind::openWithApplication);
        // Alt wins when both modifiers are held: the expected call is the same as for Alt alone,
        // not the reveal that Ctrl asks for.
        QTest::newRow("alt+ctrl+return") << (Qt::AltModifier | Qt::ControlModifier)
                                         << int(Call::Kind::openWithApplication);
    }

    void returnOpensWithTheModifiersHeld()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, call);
        HeaderFixture h;
        // Counts the terminal from the settings as installed, so that the rows with Alt have an
        // application to open the folder with.
        h.f.workspace->installedApplications.insert(h.f.settings->terminalBundleID());
        h.f.model->setIsPinnedOpen(true);
        h.f.model->setSelection(h.folders[1].id);
        h.press(Qt::Key_Return, modifiers);
        QCOMPARE(h.f.workspace->calls.size(), 1);
        QCOMPARE(int(h.f.workspace->calls.first().kind), call);
        // Only the last path is compared, which leaves room for a kind of call that lists
        // something before the folder.
        QCOMPARE(h.f.workspace->calls.first().paths.last(), h.folders[1].path);
        QCOMPARE(h.field()->text(), QString());
    }

    void ctrlDigitsOpenItems()
    {
        HeaderFixture h;
        h.f.model->setIsPinnedOpen(true);
        const QList<QUuid> ids = h.f.model->navigableIDs();
        // Digits count from one and the list from zero, so Ctrl+2 opens ids[1].
        h.press(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(h.f.workspace->calls.size(), 1);
        QCOMPARE(h.f.workspace->calls.last().paths, QStringList { h.f.store->folder(ids[1])->path });
        // The AZERTY key of "1", typing "&" there.
        h.send(keyPress(Qt::Key_Ampersand, Qt::ControlModifier, "&", 10));
        QCOMPARE(h.f.workspace->calls.size(), 2);
        QCOMPARE(h.f.workspace->calls.last().paths, QStringList { h.f.store->folder(ids[0])->path });
        // Ctrl+0 and a number beyond the items: taken, nothing opened, nothing typed.
        h.press(Qt::Key_0, Qt::ControlModifier);
        // Seven is past the three folders. The call count below stays at 2, from the two openings
        // above, and the field stays empty.
        h.press(Qt::Key_7, Qt::ControlModifier);
        QCOMPARE(h.f.workspace->calls.size(), 2);
        QCOMPARE(h.field()->text(), QString());
        // Without Ctrl the digit is typed.
        h.press(Qt::Key_1);
        QCOMPARE(h.field()->text(), QStringLiteral("1"));
        QCOMPARE(h.f.workspace->calls.size(), 2);
    }

    void ctrlZUndoesASortOrTheField()
    {
        HeaderFixture h;
        QTest::keyClicks(h.field(), "ab");
        h.press(Qt::Key_Z, Qt::ControlModifier);
        // No sort to undo: the field undoes its typing.
        QVERIFY(h.field()->text() != QStringLiteral("ab"));
        // The undo happens inside the field, yet the model must follow it like any other edit. How
        // much one undo removes is left to the line edit, so the test asks only that the text
        // changed and that both sides agree.
        QCOMPARE(h.f.model->search().query(), h.field()->text());

        QTest::keyClicks(h.field(), "cd");
        // Captured and not written out, because what the first undo left in front of "cd" is not
        // fixed. The text is also fresh typing the field could undo, so a key that slipped through
        // to it would show.
        const QString typed = h.field()->text();
        h.makeUndoableSort();
        // An undoable sort: the key goes to the undo, never to the field.
        h.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.field()->text(), typed);
    }

    void quitAndSettingsNeedCtrlAlone()
    {
        HeaderFixture h;
        // The combinations with an extra modifier come first, while both counters are still zero.
        // Any action they set off would be caught before the valid keys are pressed.
        h.press(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        h.press(Qt::Key_Comma, Qt::ControlModifier | Qt::MetaModifier);
        QCOMPARE(h.quits, 0);
        QCOMPARE(h.settingsOpened, 0);
        h.press(Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(h.settingsOpened, 1);
        h.press(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(h.quits, 1);
    }

    void theWindowsShortcutsNeverSeeThePanelsKeys()
    {
        HeaderFixture h;
        // A shortcut of the window on Ctrl+1 would otherwise take the key before the field.
        QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_1), &h.window);
        // Qt asks the focused widget with a shortcut override event before it lets a shortcut take
        // a key. The field has to claim its keys there: then the spy stays at 0 and the press
        // arrives as an ordinary key that opens the first item.
        QSignalSpy fired(&shortcut, &QShortcut::activated);
        h.f.model->setIsPinnedOpen(true);
        h.press(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(fired.count(), 0);
        QCOMPARE(h.f.workspace->calls.size(), 1);
    }

    void buttons()
    {
        ModelFixture f;
        PanelHeader header(f.model.get());
        // An empty library cannot be sorted.
        QVERIFY(!header.sortButton()->isEnabled());
        f.keep(QStringLiteral("Projects"));
        // Nothing tells the header to refresh between keeping the folder and this check, so the
        // button has to follow the model's changes by itself. The busy state below is tested the
        // same way.
        QVERIFY(header.sortButton()->isEnabled());
        ModelStaging::setIsSorting(*f.model, true);
        QVERIFY(!header.sortButton()->isEnabled());
        QVERIFY(header.sortButton()->isBusy());
        ModelStaging::setIsSorting(*f.model, false);
        QCOMPARE(header.sortButton()->toolTip(), QStringLiteral("Sort folders with on-device AI"));
        QCOMPARE(header.addButton()->toolTip(), QStringLiteral("Add folders…"));

        QCOMPARE(header.pinButton()->toolTip(),
            QStringLiteral("Keep the panel open, to drag files from the file manager onto your folders"));
        QCOMPARE(header.pinButton()->symbol(), QStringLiteral("pin"));
        // The click goes through the model and comes back: the pinned state is read from the model
        // first, then the button's look, symbol and tooltip have to agree with it.
        header.pinButton()->click();
        QVERIFY(f.model->isPinnedOpen());
        QVERIFY(header.pinButton()->isOn());
        QCOMPARE(header.pinButton()->symbol(), QStringLiteral("pin.fill"));
        QCOMPARE(header.pinButton()->toolTip(), QStringLiteral("Let the panel close"));
        header.pinButton()->click();
        QVERIFY(!f.model->isPinnedOpen());

        // No button takes the focus from the field.
        for (QWidget* button : { static_cast<QWidget*>(header.sortButton()), static_cast<QWidget*>(header.addButton()),
                 static_cast<QWidget*>(header.pinButton()), static_cast<QWidget*>(header.settingsMenu()) })
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    void promptAndSymbolFollowTheModel()
    {
        ModelFixture f({ .modelServer = true });
        PanelHeader header(f.model.get());
        QVERIFY(f.waitUntilModelIsReady());
        QCOMPARE(header.searchField()->placeholderText(), QStringLiteral("Search or describe a folder…"));
        // Intelligence is switched off both in the settings and in the service. The prompt may no
        // longer offer to describe a folder, and the check waits for it because the change need
        // not reach the field at once.
        f.settings->setIntelligenceEnabled(false);
        f.intelligence->setIsEnabled(false);
        QTRY_COMPARE(header.searchField()->placeholderText(), QStringLiteral("Search folders…"));
        QCOMPARE(header.searchSymbol(), QStringLiteral("magnifyingglass"));
    }

    void theSettingsButtonOpensItsMenuUnderItself()
    {
        HeaderFixture h;
        PanelButton* button = h.header->settingsMenu();
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = nullptr;
        // The click returns while the menu is open, so the menu must not run its own blocking
        // loop. The assignment sits inside the condition on purpose: it is made again on each try
        // until a popup exists, and the doubled parentheses mark it as intended.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Settings…\tCtrl+,"));
        // Under the button, their right edges together; the search field keeps the focus.
        const QRect under = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        QCOMPARE(menu->geometry().right(), under.right());
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
        // below the button and 6 more make the gap. For a button 44 high with its top at y 10,
        // bottom() is 53 and the menu starts at 60.
        QCOMPARE(menu->geometry().top(), under.bottom() + 1 + 6);
        menu->actions().first()->trigger();
        // Triggering an action from code does not close the menu as a user's click would, so it is
        // closed by hand. The wait below makes sure the next click starts with no popup open.
        menu->close();
        QCOMPARE(h.settingsOpened, 1);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // Built afresh on each click: a version that arrived meanwhile is offered.
        h.f.updater->setPendingVersion(QStringLiteral("2.1"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Install Version 2.1…"));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The other round buttons open nothing.
        QTest::mouseClick(h.header->pinButton(), Qt::LeftButton);
        QVERIFY(h.f.model->isPinnedOpen());
        QVERIFY(!QApplication::activePopupWidget());
    }

    void roundButtonsTakeClicksInsideTheirCircle_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("pins");
        QTest::newRow("centre") << QPoint(22, 22) << true;
        QTest::newRow("near the rim") << QPoint(22, 2) << true;
        // The button is square but its face is a circle around (22, 22). This point is 19 away in
        // both directions, about 26.9 in all and so outside, as is (41, 41) on the far side. The
        // point (22, 2) is only 20 away and still counts.
        QTest::newRow("corner") << QPoint(3, 3) << false;
        QTest::newRow("other corner") << QPoint(41, 41) << false;
    }

    void roundButtonsTakeClicksInsideTheirCircle()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, pins);
        HeaderFixture h;
        // The position is relative to the button, and all four points lie within its rectangle. A
        // click that misses the circle must leave the model unpinned, not merely the button's look
        // unchanged.
        QTest::mouseClick(h.header->pinButton(), Qt::LeftButton, {}, at);
        QCOMPARE(h.f.model->isPinnedOpen(), pins);
    }

    void buttonsAreNamedForAssistiveTechnology()
    {
        HeaderFixture h;
        // The clear button is shown only while there is a query, and the press at the end needs
        // something to clear.
        h.f.model->setQuery(QStringLiteral("th"));
        const QList<std::pair<QWidget*, QString>> named {
            { h.header->sortButton(), QStringLiteral("Sort folders with on-device AI") },
            { h.header->addButton(), QStringLiteral("Add folders…") },
            { h.header->pinButton(),
                QStringLiteral("Keep the panel open, to drag files from the file manager onto your folders") },
            { h.header->settingsMenu(), QStringLiteral("Settings, updates, quit") },
            { h.header->clearButton(), QStringLiteral("Clear search") },
        };
        for (const auto& [button, name] : named) {
            // The interface belongs to Qt's accessibility cache and must not be deleted here.
            // Besides role and name, the press action is checked, since without it a screen reader
            // could announce the button but not use it.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), name);
            QVERIFY(face->actionInterface());
            QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        // A press through assistive technology clears the search like a click.
        QAccessible::queryAccessibleInterface(h.header->clearButton())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(h.f.model->search().query(), QString());
        QVERIFY(h.field()->hasFocus());
    }

    void settingsMenu()
    {
        ModelFixture f;
        f.useUpdateFeed();
        f.makeModel();
        PanelHeader header(f.model.get());
        int opened = 0;
        f.model->openSettingsWindow = [&opened] { ++opened; };
        // makeMenu hands over a new menu that the caller has to delete. Calling it directly lets
        // the entries be read without showing a popup.
        std::unique_ptr<QMenu> menu(header.settingsMenu()->makeMenu());
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            // Shown only: a live shortcut would fire beside the field's own handling.
            QVERIFY(action->shortcut().isEmpty());
        }
        // The empty text is the separator. Whatever follows a tab in an action's text is drawn by
        // QMenu in the shortcut column, so the keys are visible although the actions carry no
        // shortcut.
        QCOMPARE(texts,
            QStringList({ QStringLiteral("Settings…\tCtrl+,"), QStringLiteral("Check for Updates…"), QString(),
                QStringLiteral("Quit Cubbyhold\tCtrl+Q") }));
        menu->actions().first()->trigger();
        QCOMPARE(opened, 1);

        // The menu built above is not expected to change. The new version is looked for in a menu
        // made afterwards, in the place where the check for updates stood.
        f.updater->setPendingVersion(QStringLiteral("2.1"));
        menu.reset(header.settingsMenu()->makeMenu());
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Install Version 2.1…"));
        QCOMPARE(header.settingsMenu()->toolTip(), QStringLiteral("Settings, updates, quit"));

        // A build without an update feed offers no check.
        ModelFixture withoutFeed;
        PanelHeader plain(withoutFeed.model.get());
        menu.reset(plain.settingsMenu()->makeMenu());
        texts.clear();
        for (QAction* action : menu->actions())
            texts.append(action->text());
        QCOMPARE(texts,
            QStringList({ QStringLiteral("Settings…\tCtrl+,"), QString(), QStringLiteral("Quit Cubbyhold\tCtrl+Q") }));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The moc file
// below has to be included because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestPanelHeader)
#include "tst_PanelHeader.moc"
