// The shortcut recorder driven with key events, offscreen: what it accepts, refuses,
// clears and cancels, and that the hot key is suspended exactly while it records.
#include "model/HotKeyCenter.h"
#include "panel/ShortcutRecorder.h"
#include "platform/HotKeyBackend.h"
#include "support/FakeScheduler.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Lets a QVariant carry the optional combination, which is how QSignalSpy stores the argument of
// comboChanged and how the tests read it back with value<>().
Q_DECLARE_METATYPE(std::optional<KeyCombo>)

namespace {
// Each constant is one distinct bit, so a set of modifiers is their OR: Ctrl+Shift is 0x100000 |
// 0x20000 = 0x120000.
constexpr quint64 kShift = 0x20000;
// The desktop's Ctrl does not go to the control bit: accepted_data() expects Qt::ControlModifier
// as 0x100000 and Qt::MetaModifier as 0x40000. Swapping the two constants would make the Ctrl and
// Super rows expect the wrong flags.
constexpr quint64 kSuper = 0x40000; // control
constexpr quint64 kAlt = 0x80000; // option
constexpr quint64 kCtrl = 0x100000; // command
} // namespace

// One hot key center serves the whole run, while the window, the recorder and the fake clock are
// built anew before each test function and each data row. A test starts recording, sends keys,
// then checks three things together: the stored combination, the signals sent and whether the
// center is suspended. Since the center is shared, a suspension left behind would leak into the
// next test, so cleanup() checks for it.
class TestShortcutRecorder : public QObject {
    Q_OBJECT

private:
    // Recorders hold on to this object while they record, so it has to outlive them. Being
    // declared before m_window, it is destroyed after it.
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    // Shared with the recorder. Time on it moves when a test calls advance(), so the refusal's end
    // can be hit to the millisecond.
    std::shared_ptr<FakeScheduler> m_clock;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it dangles between cleanup() and the next init(). A test
    // that deletes it itself sets it to null.
    ShortcutRecorder* m_recorder = nullptr;
    // A second control in the same window, there to show whether a key reached something other
    // than the recorder.
    QLineEdit* m_field = nullptr;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::optional<KeyCombo>>();
        m_hotKeys = std::make_unique<HotKeyCenter>(HotKeyBackend::createNone());
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_clock = std::make_shared<FakeScheduler>();
        m_recorder = new ShortcutRecorder(*m_hotKeys, m_clock, m_window.get());
        m_field = new QLineEdit(m_window.get());
        layout->addWidget(m_recorder);
        layout->addWidget(m_field);
        // A known starting value: the refusal and cancel tests prove that nothing changed by
        // comparing with this same default.
        m_recorder->setCombo(KeyCombo::defaultHotKey());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Destroying the window destroys the recorder too, even one still recording after a failed
        // check. What the next line catches is a suspension that outlived its recorder.
        m_window.reset();
        QVERIFY2(!m_hotKeys->isSuspended(), "the hot key was left suspended");
    }

    void titles()
    {
        QCOMPARE(m_recorder->title(), "Ctrl+Shift+Space");
        m_recorder->setCombo(std::nullopt);
        QCOMPARE(m_recorder->title(), "None");
        // A click starts recording and a second click ends it without touching the combination, so
        // the title returns to "None".
        QTest::mouseClick(m_recorder, Qt::LeftButton);
        QVERIFY(m_recorder->isRecording());
        QCOMPARE(m_recorder->title(), "Type the shortcut…");
        QVERIFY(m_recorder->width() >= ShortcutRecorder::kMinimumWidth);
        QTest::mouseClick(m_recorder, Qt::LeftButton);
        QVERIFY(!m_recorder->isRecording());
        QCOMPARE(m_recorder->title(), "None");
    }

    void accepted_data()
    {
        QTest::addColumn<int>("key");
        // QTest requires a value's type to match its column exactly, hence the explicit
        // Qt::KeyboardModifiers around single modifiers in the rows: a bare Qt::ControlModifier
        // has the enum's type, not the flags type.
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier) << 40u << kCtrl;
        QTest::newRow("Alt+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::AltModifier) << 40u << kAlt;
        QTest::newRow("Super+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::MetaModifier) << 40u << kSuper;
        QTest::newRow("Ctrl+Shift+Space")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 49u
            << (kCtrl | kShift);
        QTest::newRow("all four") << int(Qt::Key_Space)
                                  << Qt::KeyboardModifiers(
                                         Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)
                                  << 49u << (kCtrl | kShift | kAlt | kSuper);
        // Function keys are accepted bare or with Shift alone, unlike K or Space, which
        // refused_data() lists as refused that way. The zero is cast because the flags column is
        // quint64 and a plain 0 would be an int.
        QTest::newRow("F5 alone") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << 96u << quint64(0);
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 96u << kShift;
        QTest::newRow("F1 alone") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << 122u << quint64(0);
        // Only the four modifiers are kept.
        QTest::newRow("Ctrl+keypad 1") << int(Qt::Key_1)
                                       << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << 83u
                                       << kCtrl;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 36u
                                     << kCtrl;
    }

    void accepted()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(quint32, keyCode);
        QFETCH(quint64, flags);
        QSignalSpy changed(m_recorder, &ShortcutRecorder::comboChanged);
        QSignalSpy refused(m_recorder, &ShortcutRecorder::refused);
        // The combination is in place when the owner hears of it, and recording ends after.
        bool recordingWhenTold = false;
        // The lambda runs while the signal is being sent, so it captures the state at that moment:
        // still recording, still suspended. Checking after keyClick() would be too late, as
        // recording has ended by then.
        connect(m_recorder, &ShortcutRecorder::comboChanged, this,
            [&] { recordingWhenTold = m_recorder->isRecording() && m_hotKeys->isSuspended(); });

        m_recorder->startRecording();
        QVERIFY(m_hotKeys->isSuspended());
        QTest::keyClick(m_recorder, Qt::Key(key), modifiers);

        const KeyCombo expected { keyCode, flags };
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<std::optional<KeyCombo>>(), expected);
        QCOMPARE(m_recorder->combo(), expected);
        QVERIFY(recordingWhenTold);
        QVERIFY(!m_recorder->isRecording());
        QVERIFY(!m_hotKeys->isSuspended());
        QCOMPARE(refused.size(), 0);
        QCOMPARE(m_recorder->title(), expected.displayString());
    }

    // Shift alone is not enough for an ordinary key: Shift+K is refused while Alt+K is accepted.
    // Ctrl+Print fails for another reason, the key itself.
    void refused_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("K") << int(Qt::Key_K) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        // A key the hot key cannot hold.
        QTest::newRow("Ctrl+Print") << int(Qt::Key_Print) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    // A refusal is not an end: it is signalled once, and the recorder keeps recording, keeps the
    // hot key suspended and keeps the old combination.
    void refused()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QSignalSpy changed(m_recorder, &ShortcutRecorder::comboChanged);
        QSignalSpy refusals(m_recorder, &ShortcutRecorder::refused);
        m_recorder->startRecording();
        QTest::keyClick(m_recorder, Qt::Key(key), modifiers);
        QCOMPARE(refusals.size(), 1);
        QVERIFY(m_recorder->isRejected());
        QVERIFY(m_recorder->isRecording());
        QVERIFY(m_hotKeys->isSuspended());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_recorder->combo(), KeyCombo::defaultHotKey());
        // Recording goes on: the next key counts.
        QTest::keyClick(m_recorder, Qt::Key_J, Qt::ControlModifier);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(m_recorder->combo(), (KeyCombo { 38, kCtrl }));
    }

    // The button jumps to the leading side for the refusal's time, then swings back to rest.
    void rejectedShakesForItsTime()
    {
        m_recorder->startRecording();
        QTest::keyClick(m_recorder, Qt::Key_K);
        QVERIFY(m_recorder->isRejected());
        // Two clocks are at work: the refusal's time runs on the fake clock, but the swing of the
        // button runs in real time and has to be polled. However long this wait takes, the refusal
        // does not run out.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_recorder->shakeOffset() <= -4, qPrintable(QString::number(m_recorder->shakeOffset())), 3000);
        // Stops one millisecond short of the end, where the flag must still be set; the next
        // single millisecond must clear it.
        m_clock->advance(ShortcutRecorder::kRejectedDuration - std::chrono::milliseconds(1));
        QVERIFY(m_recorder->isRejected());
        QVERIFY(m_recorder->shakeOffset() < 0);
        m_clock->advance(std::chrono::milliseconds(1));
        QVERIFY(!m_recorder->isRejected());
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->shakeOffset(), 0.0, 3000);
        QVERIFY(m_recorder->isRecording());
    }

    // Each refused key clears the flag after its own time: the first one's ends first.
    void secondRefusalKeepsItsOwnTime()
    {
        // With D for kRejectedDuration, the keys are refused at 0 and 120 ms. Advancing by D - 120
        // reaches D, where the first key's time ends and clears the flag, though the second was
        // refused only D - 120 ago. At D + 120 the second ends and finds it already clear. D must
        // be longer than 120 ms for this to work.
        m_recorder->startRecording();
        QTest::keyClick(m_recorder, Qt::Key_K);
        m_clock->advance(std::chrono::milliseconds(120));
        QTest::keyClick(m_recorder, Qt::Key_L);
        QVERIFY(m_recorder->isRejected());
        m_clock->advance(ShortcutRecorder::kRejectedDuration - std::chrono::milliseconds(120));
        QVERIFY(!m_recorder->isRejected());
        m_clock->advance(std::chrono::milliseconds(120));
        QVERIFY(!m_recorder->isRejected());
        QVERIFY(m_recorder->isRecording());
    }

    // Backspace and Delete clear with a modifier held as well, so Ctrl+Backspace is not recorded
    // as a combination although it has Ctrl.
    void clearing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers();
        QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void clearing()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QSignalSpy changed(m_recorder, &ShortcutRecorder::comboChanged);
        m_recorder->startRecording();
        QTest::keyClick(m_recorder, Qt::Key(key), modifiers);
        QCOMPARE(changed.size(), 1);
        // Clearing is announced with an empty optional. That sets it apart from cancelling with
        // Escape, which sends no comboChanged at all.
        QCOMPARE(changed.at(0).at(0).value<std::optional<KeyCombo>>(), std::nullopt);
        QCOMPARE(m_recorder->combo(), std::nullopt);
        QCOMPARE(m_recorder->title(), "None");
        QVERIFY(!m_recorder->isRecording());
        QVERIFY(!m_hotKeys->isSuspended());
    }

    // Escape cancels with Ctrl or Shift held too, so Ctrl+Escape cannot be recorded as a
    // combination.
    void escapeCancels_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Escape") << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+Escape") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift+Escape") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void escapeCancels()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QSignalSpy changed(m_recorder, &ShortcutRecorder::comboChanged);
        m_recorder->startRecording();
        QTest::keyClick(m_recorder, Qt::Key_Escape, modifiers);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_recorder->combo(), KeyCombo::defaultHotKey());
        QVERIFY(!m_recorder->isRecording());
        QVERIFY(!m_hotKeys->isSuspended());
    }

    void modifierKeysAloneAreIgnored_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Control") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Meta") << int(Qt::Key_Meta) << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Super_L") << int(Qt::Key_Super_L) << Qt::KeyboardModifiers(Qt::MetaModifier);
        // AltGr, CapsLock and NumLock arrive here without modifier flags, so they have to be
        // recognised by the key itself. Treated like a bare K, they would be refused.
        QTest::newRow("AltGr") << int(Qt::Key_AltGr) << Qt::KeyboardModifiers();
        QTest::newRow("CapsLock") << int(Qt::Key_CapsLock) << Qt::KeyboardModifiers();
        QTest::newRow("NumLock") << int(Qt::Key_NumLock) << Qt::KeyboardModifiers();
    }

    void modifierKeysAloneAreIgnored()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QSignalSpy changed(m_recorder, &ShortcutRecorder::comboChanged);
        QSignalSpy refusals(m_recorder, &ShortcutRecorder::refused);
        m_recorder->startRecording();
        // Sent as the desktop sends them (QTest has no text for some of these keys).
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(m_recorder, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(m_recorder, &release);
        QVERIFY(m_recorder->isRecording());
        QCOMPARE(refusals.size(), 0);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!m_recorder->isRejected());
        // Neither the press nor the release ended the recording, so the test ends it by hand to
        // lift the suspension.
        m_recorder->stopRecording();
    }

    // While recording no other control and no shortcut of the program sees a key.
    void keysGoNowhereElse()
    {
        int fired = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), m_window.get());
        connect(shortcut, &QShortcut::activated, this, [&fired] { ++fired; });
        m_field->setFocus();
        m_window->activateWindow();
        // The shortcut can fire only in an active window, and activation comes asynchronously.
        // Without this wait, a count of zero below could mean an inactive window rather than a key
        // the recorder took.
        QTRY_VERIFY(m_field->hasFocus());

        m_recorder->startRecording();
        // Sent to the text field on purpose: the recorder must take the key before the field and
        // the shortcut do, and store it as its own.
        QTest::keyClick(m_field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(fired, 0);
        QCOMPARE(m_recorder->combo(), (KeyCombo { 40, kCtrl }));

        // The accepted Ctrl+K ended the recording, so it is started again. The bare "x" is then
        // refused, which leaves it running until stopRecording().
        m_recorder->startRecording();
        QTest::keyClicks(m_field, "x");
        QCOMPARE(m_field->text(), QString());
        m_recorder->stopRecording();

        // Afterwards keys reach their places again.
        QTest::keyClicks(m_field, "x");
        QCOMPARE(m_field->text(), "x");
        QTest::keyClick(m_field, Qt::Key_K, Qt::ControlModifier);
        // Also proves that the shortcut works, so the zero above was the recorder's doing.
        QCOMPARE(fired, 1);
    }

    // Recording never outlives the window's attention.
    void endsWhenTheWindowGoesAway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deactivated") << "deactivate";
        QTest::newRow("hidden") << "hide";
        QTest::newRow("closed") << "close";
        QTest::newRow("recorder hidden") << "hideRecorder";
        // No branch compares with "delete": the final else takes it, and would take any new or
        // misspelled value as well.
        QTest::newRow("recorder deleted") << "delete";
    }

    void endsWhenTheWindowGoesAway()
    {
        QFETCH(QString, how);
        QSignalSpy recording(m_recorder, &ShortcutRecorder::recordingChanged);
        m_recorder->startRecording();
        QVERIFY(m_hotKeys->isSuspended());
        if (how == "deactivate") {
            // Sent straight to the window, so the test does not depend on the platform really
            // moving the activation.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(m_window.get(), &deactivate);
        } else if (how == "hide") {
            m_window->hide();
        } else if (how == "close") {
            m_window->close();
        } else if (how == "hideRecorder") {
            m_recorder->hide();
        } else {
            delete m_recorder;
            // The deleted recorder has already left its parent, so the window will not delete it
            // again. The null makes the checks below skip it.
            m_recorder = nullptr;
        }
        // Checked with no wait in between: the suspension must be lifted within the call that hid,
        // closed, deactivated or deleted.
        QVERIFY(!m_hotKeys->isSuspended());
        if (m_recorder) {
            QVERIFY(!m_recorder->isRecording());
            // One signal for the start and one for the end; a third would mean the end was
            // reported twice.
            QCOMPARE(recording.size(), 2);
        }
        // Keys go their usual way again.
        QTest::keyClicks(m_field, "y");
        m_field->setFocus();
    }

    // The recorder must react to its own window alone: an unrelated top-level window is
    // deactivated, shown and hidden, and recording goes on.
    void otherWindowsDoNotStopIt()
    {
        QWidget other;
        m_recorder->startRecording();
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&other, &deactivate);
        other.show();
        other.hide();
        QVERIFY(m_recorder->isRecording());
        m_recorder->stopRecording();
    }
};

// Supplies a main() that creates a QApplication, which widgets need. The moc include has to stay,
// since the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
