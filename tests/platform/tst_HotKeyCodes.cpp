/*
 * Checks a table of key codes that translates both ways between a code, its X11 keysym and its Qt
 * key, and modifier flags that translate both ways to Qt modifiers and X11 state masks. Each _data
 * slot fills rows that Qt Test feeds, one at a time, to the slot of the same name; the other slots
 * check fixed cases or walk the table with find(). A Qt key alone does not settle a code, since
 * digits and minus occur on the keypad too, so that direction also carries KeypadModifier. No
 * state passes between the slots.
 */
#include "platform/HotKeyCodes.h"

#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

using namespace HotKeyCodes;

// Data columns store their values by meta-type, so addColumn<Qt::Key>() and QFETCH rely on Qt::Key
// being known there. The macro must stay outside any namespace.
Q_DECLARE_METATYPE(Qt::Key)

class TestHotKeyCodes : public QObject {
    Q_OBJECT

private slots:
    // Each row must stream its values in the order and exact type of the columns, because Qt Test
    // checks them at run time. That is why the codes carry a u suffix and the XKB macros, plain
    // int literals, are wrapped in quint32().
    void keys_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<Qt::Key>("qtKey");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<quint32>("keysym");

        QTest::newRow("A") << 0u << Qt::Key_A << false << quint32(XKB_KEY_a);
        QTest::newRow("Z") << 6u << Qt::Key_Z << false << quint32(XKB_KEY_z);
        QTest::newRow("1") << 18u << Qt::Key_1 << false << quint32(XKB_KEY_1);
        QTest::newRow("0") << 29u << Qt::Key_0 << false << quint32(XKB_KEY_0);
        QTest::newRow("comma") << 43u << Qt::Key_Comma << false << quint32(XKB_KEY_comma);
        QTest::newRow("grave") << 50u << Qt::Key_QuoteLeft << false << quint32(XKB_KEY_grave);
        QTest::newRow("space") << 49u << Qt::Key_Space << false << quint32(XKB_KEY_space);
        QTest::newRow("return") << 36u << Qt::Key_Return << false << quint32(XKB_KEY_Return);
        QTest::newRow("tab") << 48u << Qt::Key_Tab << false << quint32(XKB_KEY_Tab);
        QTest::newRow("backspace") << 51u << Qt::Key_Backspace << false << quint32(XKB_KEY_BackSpace);
        QTest::newRow("forward delete") << 117u << Qt::Key_Delete << false << quint32(XKB_KEY_Delete);
        QTest::newRow("escape") << 53u << Qt::Key_Escape << false << quint32(XKB_KEY_Escape);
        QTest::newRow("left") << 123u << Qt::Key_Left << false << quint32(XKB_KEY_Left);
        QTest::newRow("right") << 124u << Qt::Key_Right << false << quint32(XKB_KEY_Right);
        QTest::newRow("down") << 125u << Qt::Key_Down << false << quint32(XKB_KEY_Down);
        QTest::newRow("up") << 126u << Qt::Key_Up << false << quint32(XKB_KEY_Up);
        QTest::newRow("home") << 115u << Qt::Key_Home << false << quint32(XKB_KEY_Home);
        QTest::newRow("end") << 119u << Qt::Key_End << false << quint32(XKB_KEY_End);
        // X11 calls Page Up and Page Down Prior and Next.
        QTest::newRow("page up") << 116u << Qt::Key_PageUp << false << quint32(XKB_KEY_Prior);
        QTest::newRow("page down") << 121u << Qt::Key_PageDown << false << quint32(XKB_KEY_Next);
        QTest::newRow("F1") << 122u << Qt::Key_F1 << false << quint32(XKB_KEY_F1);
        QTest::newRow("F5") << 96u << Qt::Key_F5 << false << quint32(XKB_KEY_F5);
        QTest::newRow("F12") << 111u << Qt::Key_F12 << false << quint32(XKB_KEY_F12);
        QTest::newRow("F17") << 64u << Qt::Key_F17 << false << quint32(XKB_KEY_F17);
        QTest::newRow("F20") << 90u << Qt::Key_F20 << false << quint32(XKB_KEY_F20);
        // Key_0 stands for both 29 and 82, so on the way back from Qt only the keypad column tells
        // them apart. The keysyms need no such help, as KP_0 and 0 differ.
        QTest::newRow("keypad 0") << 82u << Qt::Key_0 << true << quint32(XKB_KEY_KP_0);
        QTest::newRow("keypad 8") << 91u << Qt::Key_8 << true << quint32(XKB_KEY_KP_8);
        QTest::newRow("keypad enter") << 76u << Qt::Key_Enter << true << quint32(XKB_KEY_KP_Enter);
        QTest::newRow("keypad minus") << 78u << Qt::Key_Minus << true << quint32(XKB_KEY_KP_Subtract);
    }

    void keys()
    {
        QFETCH(quint32, keyCode);
        QFETCH(Qt::Key, qtKey);
        QFETCH(bool, keypad);
        QFETCH(quint32, keysym);

        // The first two calls start from the code and the last two must lead back to it, so a row
        // fails when either direction is wrong.
        QCOMPARE(keysymForKeyCode(keyCode), keysym);
        QCOMPARE(qtKeyForKeyCode(keyCode), qtKey);
        QCOMPARE(keyCodeForKeysym(keysym), keyCode);
        QCOMPARE(keyCodeForQtKey(qtKey, keypad ? Qt::KeypadModifier : Qt::NoModifier), keyCode);
    }

    // Every key of the table comes back to itself through either of its other names.
    void everyKeyTranslatesBothWays()
    {
        int rows = 0;
        for (quint32 code = 0; code < 256; ++code) {
            const auto key = find(code);
            if (!key)
                continue;
            ++rows;
            // The way back holds only if no two keys share a keysym and no two share a Qt key with
            // the same isKeypad. With such a pair the lookup can return just one of the codes, and
            // the other key fails here.
            QCOMPARE(keyCodeForKeysym(key->keysym), code);
            QCOMPARE(keyCodeForQtKey(key->qtKey, key->isKeypad ? Qt::KeypadModifier : Qt::NoModifier), code);
        }
        // Codes without a key assert nothing, so an empty table would pass but for this count. It
        // is a floor: keys may be added freely, but 90 rows or fewer fail.
        QVERIFY(rows > 90); // the loop really walked the table
    }

    void otherSpellings()
    {
        QCOMPARE(keyCodeForKeysym(XKB_KEY_A), 0u); // a shifted letter is the same key
        QCOMPARE(keyCodeForQtKey(Qt::Key_Backtab), 48u); // Shift+Tab
        // Key_Enter leads to the keypad's 76 even without KeypadModifier, because the main key is
        // Key_Return, 36. Minus exists in both places, so there the modifier decides between 27
        // and 78.
        QCOMPARE(keyCodeForQtKey(Qt::Key_Enter), 76u);
        QCOMPARE(keyCodeForQtKey(Qt::Key_Minus), 27u);
        QCOMPARE(keyCodeForQtKey(Qt::Key_Minus, Qt::KeypadModifier), 78u);
        // Ordinary modifiers do not make a keypad key.
        QCOMPARE(keyCodeForQtKey(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier), 18u);
    }

    void unknownKeys()
    {
        // Code 10 is a gap inside the range walked above, while 4000 lies far beyond it.
        QVERIFY(!find(10));
        QCOMPARE(keysymForKeyCode(10), 0u);
        QCOMPARE(qtKeyForKeyCode(4000), Qt::Key_unknown);
        // Code 0 is a real key (A), so a failed lookup has to answer with an empty optional and
        // not with 0.
        QCOMPARE(keyCodeForQtKey(Qt::Key_LaunchMail), std::nullopt);
        QCOMPARE(keyCodeForKeysym(XKB_KEY_Hyper_L), std::nullopt);
    }

    void modifiers_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<Qt::KeyboardModifiers>("qt");
        QTest::addColumn<int>("x11");

        // X11: Shift 0x1, Control 0x4, Alt on Mod1 0x8, Super on Mod4 0x40.
        QTest::newRow("none") << quint64(0) << Qt::KeyboardModifiers() << 0;
        // Command and control cross over: 0x100000 becomes ControlModifier and X11's 0x4, while
        // the control flag 0x40000 becomes MetaModifier and 0x40.
        QTest::newRow("command is Ctrl") << quint64(0x100000) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x4;
        QTest::newRow("option is Alt") << quint64(0x80000) << Qt::KeyboardModifiers(Qt::AltModifier) << 0x8;
        QTest::newRow("control is Super") << quint64(0x40000) << Qt::KeyboardModifiers(Qt::MetaModifier) << 0x40;
        QTest::newRow("shift") << quint64(0x20000) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0x1;
        // 1179648 is 0x120000, command plus shift, hence 0x4 | 0x1 = 0x5. The fallback, 1835008,
        // is 0x1c0000, command, option and control, hence 0x4 | 0x8 | 0x40 = 0x4c; shift on top
        // gives 0x4d.
        QTest::newRow("default") << quint64(1179648) << (Qt::ControlModifier | Qt::ShiftModifier) << 0x5;
        QTest::newRow("fallback") << quint64(1835008) << (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)
                                  << 0x4c;
        QTest::newRow("all four") << quint64(1966080)
                                  << (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)
                                  << 0x4d;
    }

    void modifiers()
    {
        QFETCH(quint64, flags);
        QFETCH(Qt::KeyboardModifiers, qt);
        QFETCH(int, x11);
        // The x11 column holds only while the default masks put Alt on 0x8 and Super on 0x40.
        const X11Masks masks;
        QCOMPARE(qtModifiers(flags), qt);
        QCOMPARE(modifierFlags(qt), flags);
        QCOMPARE(int(x11Mask(flags, masks)), x11);
        QCOMPARE(modifierFlags(uint16_t(x11), masks), flags);
        // Bits beyond the four (CapsLock 0x10000, the numeric pad 0x200000) count for nothing.
        QCOMPARE(qtModifiers(flags | 0x10000 | 0x200000), qt);
        QCOMPARE(int(x11Mask(flags | 0x10000, masks)), x11);
        // Nor do the lock keys' bits or the keypad in a key event's state.
        QCOMPARE(modifierFlags(uint16_t(x11 | 0x2 | masks.numLock), masks), flags);
        QCOMPARE(modifierFlags(qt | Qt::KeypadModifier), flags);
    }

    void modifiersFollowTheKeymap()
    {
        // A keymap with Alt on Mod3 and Super on Mod5.
        const X11Masks masks { 1 << 5, 1 << 7, 1 << 4 };
        QCOMPARE(int(x11Mask(0x80000 | 0x40000, masks)), (1 << 5) | (1 << 7));
        // Bit 3 is Mod1, where Alt sits by default, but this keymap has Alt on bit 5. So the state
        // 0x28 must give option alone, and the Mod1 bit counts for nothing.
        QCOMPARE(modifierFlags(uint16_t((1 << 5) | (1 << 3)), masks), quint64(0x80000));
    }

    void characters()
    {
        // The character is upper case although the keysym of code 0 is the lower-case a.
        QCOMPARE(keyCharacter(0), "A");
        QCOMPARE(keyCharacter(43), ",");
        QCOMPARE(keyCharacter(82), "0");
        QCOMPARE(keyCharacter(36), ""); // Return types a control character
        // A code without a key gives the same empty text as Return, so the text alone cannot tell
        // the two cases apart.
        QCOMPARE(keyCharacter(10), "");
        QCOMPARE(keysymName(XKB_KEY_space), "space");
        QCOMPARE(keysymName(XKB_KEY_F1), "F1");
    }
};

QTEST_GUILESS_MAIN(TestHotKeyCodes)
#include "tst_HotKeyCodes.moc"
