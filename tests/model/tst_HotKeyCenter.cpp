// The global hot key on a real X server (the test environment's Xvfb with openbox):
// keys are pressed with xdotool, and a second X client stands for another program.
#include "model/HotKeyCenter.h"
#include "platform/HotKeyBackend.h"
#include "support/OtherXClient.h"
#include "support/XdoTool.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

namespace {

// 1179648 is 0x100000 | 0x20000, Ctrl and Shift in the stored form of the modifiers, and key code
// 49 is Space. The X server uses other numbers, so checks made through the second client name the
// same combination with kCtrlShift and kSpace.
constexpr KeyCombo kCtrlShiftSpace { 49, 1179648 };
constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kF20 = 0xffd1;
// Key codes without symbols in Xvfb's keymap.
constexpr uint8_t kFreeCodeA = 93;
// Two codes are needed because keymapChangeMovesTheGrab() moves F20 from one to the other.
constexpr uint8_t kFreeCodeB = 120;

} // namespace

using XdoTool::press;
using XdoTool::run;

// The tests share one HotKeyCenter, and init() and cleanup() bring it back to an idle state around
// each of them. A typical test registers counter() as the action, sends keys from outside and
// watches m_presses, while OtherXClient tells from a second connection whether the key is held.
// Presses arrive through this process's event loop, so results are polled or waited for, not read
// right after the press.
class TestHotKeyCenter : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HotKeyCenter> m_center;
    int m_presses = 0;
    std::function<void()> counter()
    {
        return [this] { ++m_presses; };
    }

    // Nothing may arrive: wait long enough for a press that would have come.
    void expectNoPress()
    {
        // qWait() keeps the event loop running, so a wrong press would be counted here. The
        // comparison is with 0, so this helper fits only where the test has had no press yet.
        QTest::qWait(600);
        QCOMPARE(m_presses, 0);
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : { "xdotool", "xmodmap" }) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is needed (scripts/install-deps --with-tests)").arg(tool)));
        }
        auto backend = HotKeyBackend::createX11();
        // The pointer can be null, so it is checked before HotKeyCenter takes ownership of it.
        QVERIFY2(backend, "not running on X11");
        m_center = std::make_unique<HotKeyCenter>(std::move(backend));
    }

    void init()
    {
        m_presses = 0;
        // A failed check returns from its test at once, which can leave the shared center
        // suspended.
        m_center->setSuspended(false);
    }

    void cleanup()
    {
        // The next test may grab the same key from another client, so it must be free by then.
        m_center->unregister();
        QTest::qWait(50);
    }

    void pressRunsTheAction()
    {
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        QCOMPARE(m_center->registered(), kCtrlShiftSpace);
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
        // The second press shows that the registration outlasts the first one.
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 2, 5000);
    }

    void otherModifiersDoNotFire()
    {
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        // One press lacks Shift and the other adds Alt: the modifiers must match exactly, not just
        // contain the registered ones.
        press("ctrl+space");
        press("ctrl+alt+shift+space");
        expectNoPress();
    }

    void firesWithNumLockAndCapsLock_data()
    {
        QTest::addColumn<QString>("lockKeys");
        QTest::newRow("NumLock") << "Num_Lock";
        QTest::newRow("CapsLock") << "Caps_Lock";
        QTest::newRow("both") << "Num_Lock Caps_Lock";
    }

    void firesWithNumLockAndCapsLock()
    {
        QFETCH(QString, lockKeys);
        OtherXClient x;
        const uint16_t before = x.keyboardState();
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        run("xdotool", QStringList { "key" } + lockKeys.split(' '));
        // The lock keys go back as they were, whatever happens here.
        auto restore = qScopeGuard([&] { QProcess::execute("xdotool", QStringList { "key" } + lockKeys.split(' ')); });
        // Without this check the test could pass with no lock on and prove nothing. X matches the
        // modifiers of a grab exactly, lock bits included, so a grab for Ctrl+Shift alone misses
        // the press once a lock is on.
        QVERIFY2(x.keyboardState() != before, "the lock keys did not change the keyboard state");
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }

    void keyHeldByAnotherProgramIsRefused()
    {
        OtherXClient other;
        QVERIFY(other.isConnected());
        const uint8_t space = other.keycode(kSpace);
        QVERIFY(space);
        // Only the state without locks is taken. That one conflict must be enough to refuse the
        // whole registration.
        QVERIFY(other.grab(space, kCtrlShift));

        QVERIFY(!m_center->registerHotKey(kCtrlShiftSpace, counter()));
        QCOMPARE(m_center->registered(), std::nullopt);
        // Nothing of ours stays held: the other program keeps its key for every lock state.
        QVERIFY(other.grab(space, kCtrlShift | XCB_MOD_MASK_LOCK));
        press("ctrl+shift+space");
        expectNoPress();

        // Once the other program lets go, the same combination is granted.
        other.ungrab(space, kCtrlShift);
        // Each lock state is a separate grab on the server, so both must go before the center can
        // have the key.
        other.ungrab(space, kCtrlShift | XCB_MOD_MASK_LOCK);
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }

    void registeringNoneReleasesTheKey()
    {
        OtherXClient other;
        const uint8_t space = other.keycode(kSpace);
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        QVERIFY(other.isTaken(space, kCtrlShift));
        // Registering no combination counts as success, so the result is true although
        // registered() is empty afterwards.
        QVERIFY(m_center->registerHotKey(std::nullopt, counter()));
        QCOMPARE(m_center->registered(), std::nullopt);
        QVERIFY(!other.isTaken(space, kCtrlShift));
        press("ctrl+shift+space");
        expectNoPress();
    }

    void registeringAgainReplacesTheAction()
    {
        int first = 0;
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, [&first] { ++first; }));
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
        // The extra wait gives a second call time to show up, should both registrations still be
        // active.
        QTest::qWait(300);
        QCOMPARE(m_presses, 1);
        QCOMPARE(first, 0);
    }

    // The stored value here is 0x130000, but only its 0x120000 part, Ctrl and Shift, may count.
    void bitsBeyondTheFourModifiersAreIgnored()
    {
        // The CapsLock flag in the stored modifiers is no part of the combination.
        QVERIFY(m_center->registerHotKey(KeyCombo { 49, 1179648 | 0x10000 }, counter()));
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }

    void superAndAltModifiers()
    {
        // The fallback combination: Super+Alt+Ctrl+Space.
        QVERIFY(m_center->registerHotKey(KeyCombo { 49, 1835008 }, counter()));
        press("super+alt+ctrl+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
        // The count is already 1, so the wait and comparison are written out instead of using
        // expectNoPress().
        press("ctrl+shift+space");
        QTest::qWait(400);
        QCOMPARE(m_presses, 1);
    }

    void suspendedPressesAreIgnoredAndTheKeyIsFree()
    {
        OtherXClient other;
        const uint8_t space = other.keycode(kSpace);
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        // Suspending lets go of the key on the server but keeps the registration for later.
        m_center->setSuspended(true);
        QVERIFY(m_center->isSuspended());
        // The recorder can receive the combination while it records.
        QVERIFY(!other.isTaken(space, kCtrlShift));
        press("ctrl+shift+space");
        expectNoPress();

        // Resuming takes the key back with the same combination and action, with no new call to
        // registerHotKey().
        m_center->setSuspended(false);
        QCOMPARE(m_center->registered(), kCtrlShiftSpace);
        press("ctrl+shift+space");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }

    void registeringWhileSuspendedGivesTheRealAnswer()
    {
        OtherXClient other;
        const uint8_t space = other.keycode(kSpace);
        m_center->setSuspended(true);
        QVERIFY(other.grab(space, kCtrlShift));
        // The answer must tell whether the key could be had, even though suspension means it is
        // not held now.
        QVERIFY(!m_center->registerHotKey(kCtrlShiftSpace, counter()));
        other.ungrab(space, kCtrlShift);
        QVERIFY(m_center->registerHotKey(kCtrlShiftSpace, counter()));
        // A successful registration must not leave the key held before the suspension ends.
        QVERIFY(!other.isTaken(space, kCtrlShift));
        m_center->setSuspended(false);
        QVERIFY(other.isTaken(space, kCtrlShift));
    }

    void keyMissingFromTheKeyboardIsRefused()
    {
        // Xvfb's keymap has no F20.
        OtherXClient other;
        // A key code of 0 means that no key carries the symbol. This confirms the premise before
        // the refusal is tested.
        QCOMPARE(other.keycode(kF20), 0);
        QVERIFY(!m_center->registerHotKey(KeyCombo { 90, 1179648 }, counter()));
    }

    void keymapChangeMovesTheGrab()
    {
        OtherXClient other;
        // The guard is set before the first change, so a check that fails at any later point still
        // leaves both codes empty.
        auto restore = qScopeGuard([] {
            QProcess::execute("xmodmap",
                { "-e", QStringLiteral("keycode %1 =").arg(kFreeCodeA), "-e",
                    QStringLiteral("keycode %1 =").arg(kFreeCodeB) });
        });
        run("xmodmap", { "-e", QStringLiteral("keycode %1 = F20").arg(kFreeCodeA) });
        QTRY_COMPARE_WITH_TIMEOUT(other.keycode(kF20), kFreeCodeA, 5000);
        // Let this process take in the new keymap.
        QTRY_VERIFY_WITH_TIMEOUT(m_center->registerHotKey(KeyCombo { 90, 1179648 }, counter()), 5000);
        QVERIFY(other.isTaken(kFreeCodeA, kCtrlShift));

        // One xmodmap call carries both changes: code 93 loses F20 and code 120 gets it.
        run("xmodmap",
            { "-e", QStringLiteral("keycode %1 =").arg(kFreeCodeA), "-e",
                QStringLiteral("keycode %1 = F20").arg(kFreeCodeB) });
        // Nothing is called on the center here. It has to follow the keymap by itself, and the
        // polling runs the event loop it needs for that.
        QTRY_VERIFY_WITH_TIMEOUT(other.isTaken(kFreeCodeB, kCtrlShift), 5000);
        QVERIFY(!other.isTaken(kFreeCodeA, kCtrlShift));
        press("ctrl+shift+F20");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, 1, 5000);
    }
};

QTEST_MAIN(TestHotKeyCenter)
#include "tst_HotKeyCenter.moc"
