// The shortcut recorder on a real X server (Xvfb with openbox): keys typed with xdotool,
// and a second X client that shows who holds the global hot key.
#include "model/HotKeyCenter.h"
#include "panel/ShortcutRecorder.h"
#include "support/FakeScheduler.h"
#include "platform/HotKeyBackend.h"
#include "support/OtherXClient.h"
#include "support/XdoTool.h"

#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

namespace {

// The recorder's own key numbering, not X keycodes. The flags add up: 0x140000 for super+ctrl in
// the rows below and 0x80000 for alt make the 0x1C0000 expected of super+alt+ctrl.
constexpr KeyCombo kCtrlShiftSpace { 49, 0x120000 };
// The same shortcut as kCtrlShiftSpace in X terms, for asking the second client. Change one and
// the others must follow, or the tests ask about a key nobody registered.
constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
constexpr uint32_t kSpace = 0x20;

} // namespace

using XdoTool::press;

class TestShortcutRecorderX11 : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    std::unique_ptr<QWidget> m_window;
    // A child of m_window, which deletes it; dangling between cleanup() and the next init().
    ShortcutRecorder* m_recorder = nullptr;
    int m_presses = 0;
    uint8_t m_space = 0;

    // Called by the tests that need the hot key itself; the others run with nothing registered.
    void registerHotKey()
    {
        QVERIFY(m_hotKeys->registerHotKey(kCtrlShiftSpace, [this] { ++m_presses; }));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QFAIL("xdotool is needed (scripts/install-deps --with-tests)");
        // Null when there is no X11 to talk to, so it is checked before being moved into the
        // centre.
        auto backend = HotKeyBackend::createX11();
        QVERIFY2(backend, "not running on X11");
        m_hotKeys = std::make_unique<HotKeyCenter>(std::move(backend));
        OtherXClient other;
        QVERIFY(other.isConnected());
        // The keycode of a key depends on the server's keyboard map, so it is looked up once from
        // the keysym.
        m_space = other.keycode(kSpace);
        QVERIFY(m_space);
    }

    void init()
    {
        m_presses = 0;
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_recorder = new ShortcutRecorder(*m_hotKeys, std::make_shared<FakeScheduler>(), m_window.get());
        layout->addWidget(m_recorder);
        layout->addWidget(new QPushButton("Elsewhere", m_window.get()));
        m_recorder->setCombo(kCtrlShiftSpace);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        // Typed keys go to the window that has the focus, so no test may type before this one is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        // The recorder dies with its window. Even if a failed test left it recording, the hot keys
        // must come out of suspension, which the next line checks.
        m_window.reset();
        QVERIFY(!m_hotKeys->isSuspended());
        m_hotKeys->unregister();
        QTest::qWait(50);
    }

    // While recording another program could take the key, and the key comes to the
    // recorder; afterwards the hot key is held and works again.
    void hotKeyLetGoWhileRecording()
    {
        registerHotKey();
        OtherXClient other;
        // A second connection has to ask: X refuses a grab when another client holds the key, not
        // to the holder itself.
        QVERIFY(other.isTaken(m_space, kCtrlShift));

        QTest::mouseClick(m_recorder, Qt::LeftButton);
        QVERIFY(m_recorder->isRecording());
        QVERIFY(!other.isTaken(m_space, kCtrlShift));

        // The current hot key, typed: recorded, and the panel does not toggle.
        m_recorder->setCombo(std::nullopt);
        press("ctrl+shift+space");
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), 5000);
        // The combo was emptied before typing, so an equal value can only come from the typed
        // keys.
        QCOMPARE(m_recorder->combo(), kCtrlShiftSpace);
        // That nothing happens cannot be polled for; a late callback gets this long to show up in
        // the count.
        QTest::qWait(300);
        QCOMPARE(m_presses, 0);

        QVERIFY(other.isTaken(m_space, kCtrlShift));
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }

    // The key of "1", not of "!", whatever the modifiers make it type.
    void keysAreRecordedByPosition_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::newRow("Ctrl+Shift+1") << "ctrl+shift+1" << 18u << quint64(0x120000);
        QTest::newRow("Alt+K") << "alt+k" << 40u << quint64(0x80000);
        QTest::newRow("Super+Ctrl+Return") << "super+ctrl+Return" << 36u << quint64(0x140000);
        // Taken with no modifier at all, while K with only Shift is refused in
        // refusedKeyKeepsRecording().
        QTest::newRow("F5") << "F5" << 96u << quint64(0);
    }

    void keysAreRecordedByPosition()
    {
        QFETCH(QString, keys);
        QFETCH(quint32, keyCode);
        QFETCH(quint64, flags);
        m_recorder->startRecording();
        press(keys);
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), 5000);
        // init() set Ctrl+Shift+Space, which matches none of the rows, so a combo left unchanged
        // fails here.
        QCOMPARE(m_recorder->combo(), (KeyCombo { keyCode, flags }));
    }

    // CapsLock on: its own press is no key, and the stored modifiers leave it out.
    void capsLockIsNoModifier()
    {
        OtherXClient x;
        const uint16_t before = x.keyboardState();
        m_recorder->startRecording();
        press("Caps_Lock");
        // CapsLock stays on in the server after the test. The guard presses it again even when a
        // check returns early, and is made after the first press so that it undoes exactly that
        // one.
        auto restore = qScopeGuard([] { QProcess::execute("xdotool", { "key", "Caps_Lock" }); });
        QTRY_VERIFY_WITH_TIMEOUT(x.keyboardState() != before, 5000);
        // The server has changed its state by now; the recorder still gets time to mistake the
        // press for a key.
        QTest::qWait(200);
        QVERIFY(m_recorder->isRecording());
        QVERIFY(!m_recorder->isRejected());
        press("super+alt+ctrl+k");
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), 5000);
        QCOMPARE(m_recorder->combo(), (KeyCombo { 40, 0x1C0000 }));
    }

    void refusedKeyKeepsRecording()
    {
        m_recorder->startRecording();
        press("shift+k");
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->isRejected(), 5000);
        QVERIFY(m_recorder->isRecording());
        press("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), 5000);
        // Escape leaves recording without touching the combo that init() set.
        QCOMPARE(m_recorder->combo(), kCtrlShiftSpace);
    }

    // Going to another window ends recording and takes the hot key back.
    void anotherWindowEndsRecording()
    {
        registerHotKey();
        OtherXClient other;
        m_recorder->startRecording();
        QVERIFY(!other.isTaken(m_space, kCtrlShift));

        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        elsewhere.activateWindow();
        // Nothing is typed into the recorder here, so losing the active window is what has to end
        // the recording.
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->isRecording(), 5000);
        QVERIFY(!m_hotKeys->isSuspended());
        QVERIFY(other.isTaken(m_space, kCtrlShift));
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }
};

QTEST_MAIN(TestShortcutRecorderX11)
#include "tst_ShortcutRecorderX11.moc"
