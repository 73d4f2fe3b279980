/*
 * Checks how a key code with its modifier bits is written to JSON and read back, shown as text,
 * compared and hashed. Qt Test feeds the rows of a slot ending in _data to the slot of the same
 * name without it, so the column names and the fetched names have to agree. Whatever decodes is
 * encoded again and must decode to an equal value.
 */
#include "model/KeyCombo.h"

#include <QSet>
#include <QTest>

class TestKeyCombo : public QObject {
    Q_OBJECT

private slots:
    void encodesAsPlainJson()
    {
        QCOMPARE(KeyCombo::defaultHotKey().toJson(), QByteArray(R"({"keyCode":49,"modifiers":1179648})"));
        // Zeros are written out, not left out, since decoding refuses an object that lacks either
        // key.
        QCOMPARE((KeyCombo { 0, 0 }).toJson(), QByteArray(R"({"keyCode":0,"modifiers":0})"));
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("modifiers");

        QTest::newRow("default") << QByteArray(R"({"keyCode":49,"modifiers":1179648})") << true << 49u
                                 << quint64(1179648);
        QTest::newRow("keys in any order, spaced")
            << QByteArray(R"({ "modifiers" : 0, "keyCode" : 122 })") << true << 122u << quint64(0);
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"keyCode":1,"modifiers":2,"x":"y"})") << true << 1u << quint64(2);
        QTest::newRow("largest key code")
            << QByteArray(R"({"keyCode":4294967295,"modifiers":0})") << true << 4294967295u << quint64(0);
        // JSON has one number type, so 49.0 passes as 49, while 1.5 below has no whole value and
        // is refused.
        QTest::newRow("whole number written as decimal")
            << QByteArray(R"({"keyCode":49.0,"modifiers":0})") << true << 49u << quint64(0);
        // In the rows that must fail, the last two columns are fillers: decoding() compares them
        // only when decodes is true.
        QTest::newRow("no modifiers") << QByteArray(R"({"keyCode":49})") << false << 0u << quint64(0);
        QTest::newRow("no key code") << QByteArray(R"({"modifiers":0})") << false << 0u << quint64(0);
        // 4294967296 is 2^32. Cut down to 32 bits it would become 0, which is a real key (A), so
        // it has to be refused, not narrowed.
        QTest::newRow("key code too large")
            << QByteArray(R"({"keyCode":4294967296,"modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("negative") << QByteArray(R"({"keyCode":-1,"modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("fraction") << QByteArray(R"({"keyCode":1.5,"modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("number as text") << QByteArray(R"({"keyCode":"49","modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("Boolean") << QByteArray(R"({"keyCode":true,"modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("null") << QByteArray(R"({"keyCode":null,"modifiers":0})") << false << 0u << quint64(0);
        QTest::newRow("array") << QByteArray("[49, 0]") << false << 0u << quint64(0);
        QTest::newRow("empty data") << QByteArray() << false << 0u << quint64(0);
        QTest::newRow("not JSON") << QByteArray("{keyCode:49}") << false << 0u << quint64(0);
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(quint32, keyCode);
        QFETCH(quint64, modifiers);
        const auto combo = KeyCombo::fromJson(json);
        // QCOMPARE leaves the slot on a mismatch, so the dereferences below run only when combo
        // holds a value.
        QCOMPARE(combo.has_value(), decodes);
        if (decodes) {
            QCOMPARE(combo->keyCode, keyCode);
            QCOMPARE(combo->modifiers, modifiers);
            QCOMPARE(KeyCombo::fromJson(combo->toJson()), combo);
        }
    }

    void displayString_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("text");

        // 1179648 is 0x120000: 0x100000 shows as Ctrl and 0x20000 as Shift.
        QTest::newRow("default") << 49u << quint64(1179648) << "Ctrl+Shift+Space";
        // 1966080 is 0x1E0000, which adds 0x80000 (Alt) and 0x40000 (Super). The text keeps a
        // fixed order that does not follow the size of the bits: Shift, the lowest, comes before
        // Super.
        QTest::newRow("all four") << 49u << quint64(1966080) << "Ctrl+Alt+Shift+Super+Space";
        QTest::newRow("fallback") << 49u << quint64(1835008) << "Ctrl+Alt+Super+Space";
        QTest::newRow("F1 alone") << 122u << quint64(0) << "F1";
        QTest::newRow("F20") << 90u << quint64(0x20000) << "Shift+F20";
        QTest::newRow("letter") << 0u << quint64(0x100000) << "Ctrl+A";
        QTest::newRow("digit") << 18u << quint64(0x80000) << "Alt+1";
        QTest::newRow("punctuation") << 43u << quint64(0x100000) << "Ctrl+,";
        QTest::newRow("keypad digit") << 82u << quint64(0x100000) << "Ctrl+0";
        QTest::newRow("caps lock bit draws nothing") << 49u << quint64(0x10000 | 0x100000) << "Ctrl+Space";
        QTest::newRow("return") << 36u << quint64(0x100000) << "Ctrl+Return";
        QTest::newRow("escape") << 53u << quint64(0) << "Esc";
        QTest::newRow("forward delete") << 117u << quint64(0) << "Del";
        QTest::newRow("arrows") << 126u << quint64(0x40000) << "Super+Up";
        QTest::newRow("unknown key") << 10u << quint64(0x100000) << "Ctrl+?";
        // 70000 does not fit in 16 bits; a lookup that narrowed it would land on 4464.
        QTest::newRow("key code beyond any key") << 70000u << quint64(0) << "?";
    }

    void displayString()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, text);
        QCOMPARE((KeyCombo { keyCode, modifiers }).displayString(), text);
    }

    void functionKeys_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<bool>("isFunction");
        // The position gives the number: index 0 is F1 (122), index 19 is F20 (90). The loop bound
        // of 20 must match the length of this array.
        const quint32 functionKeys[]
            = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90 };
        for (int i = 0; i < 20; ++i)
            QTest::addRow("F%d", i + 1) << functionKeys[i] << true;
        QTest::newRow("space") << 49u << false;
        QTest::newRow("A") << 0u << false;
        QTest::newRow("escape") << 53u << false;
        // 117 lies between F15 (113) and F4 (118), so a test by range would wrongly accept it.
        QTest::newRow("forward delete") << 117u << false;
        QTest::newRow("keypad 1") << 83u << false;
        QTest::newRow("unknown") << 10u << false;
    }

    void functionKeys()
    {
        QFETCH(quint32, keyCode);
        QFETCH(bool, isFunction);
        QCOMPARE(KeyCombo::isFunctionKey(keyCode), isFunction);
        // The row's tag is F and the number; adding 1 moves the char pointer past the F, so the
        // tag F12 yields 12 and the expected name F12.
        if (isFunction)
            QCOMPARE(KeyCombo::keyName(keyCode), QStringLiteral("F%1").arg(QTest::currentDataTag() + 1));
    }

    void equalityAndHash()
    {
        QSet<KeyCombo> set { KeyCombo { 49, 1179648 }, KeyCombo { 49, 1179648 }, KeyCombo { 49, 1835008 },
            KeyCombo { 0, 1179648 } };
        // Four go in and the first two are equal, which leaves three. The others differ from them
        // in one field each, so both fields count.
        QCOMPARE(set.size(), 3);
        QVERIFY((KeyCombo { 49, 1179648 }) == KeyCombo::defaultHotKey());
        QVERIFY(!((KeyCombo { 49, 1179648 }) == (KeyCombo { 49, 1179649 })));
    }
};

QTEST_GUILESS_MAIN(TestKeyCombo)
#include "tst_KeyCombo.moc"
