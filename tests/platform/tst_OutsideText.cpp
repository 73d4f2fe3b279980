/*
 * Checks the cleaning that text from outside goes through before it is shown. Both functions under
 * test turn a run of breaks and controls into one space and drop direction marks; inSentence also
 * wraps the result in a direction isolate and cuts it at kLongest, while oneLine does neither for
 * the names tried here. Each row of the first table is checked against both functions, and its
 * expected text is also scanned for characters that must not remain.
 */
#include "platform/OutsideText.h"

#include <QTest>
#include <QTextBoundaryFinder>

namespace {

// First strong isolate and pop directional isolate: what stands between them takes its direction
// from its own letters and cannot reorder the words around it.
const QString kOpen = QString(QChar(0x2068));
const QString kClose = QString(QChar(0x2069));

QString isolated(const QString& text)
{
    return kOpen + text + kClose;
}

// What a sentence may never hold from a name: a break, a control, or a direction mark.
QString firstForbidden(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // The zero width joiner and non-joiner are format characters too, but some scripts and
        // emoji sequences need them, so those two pass.
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate
            || (category == QChar::Other_Format && c != 0x200C && c != 0x200D))
            return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // inside the isolation
        QTest::newRow("plain") << "llama3.2:3b" << "llama3.2:3b";
        QTest::newRow("newline") << "model\nInjected line" << "model Injected line";
        QTest::newRow("carriage return and newline") << "model\r\nsecond" << "model second";
        QTest::newRow("many breaks are one space") << "a\n\n\r\n\tb" << "a b";
        QTest::newRow("line and paragraph separators") << QString("a\u2028b\u2029c") << "a b c";
        QTest::newRow("tab") << "a\tb" << "a b";
        // The length is given because the NUL would otherwise end the string after "a".
        QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3) << "a b";
        // Only the control character goes: the printable rest of the escape stays, and the bell
        // leaves a space at the end, which is not trimmed.
        QTest::newRow("escape and bell") << "a\x1b[31mred\x07" << "a [31mred ";
        QTest::newRow("C1 control") << QString("a\u0085b") << "a b";
        // The literal is split because \x would take the b as a further hex digit.
        QTest::newRow("delete") << "a\x7f" "b" << "a b";
        QTest::newRow("right-to-left override") << QString("gnp.\u202Eexe") << "gnp.exe";
        QTest::newRow("left-to-right isolate") << QString("a\u2066b\u2069c") << "abc";
        // Left in, this character would close the isolate early and put the rest of the name
        // outside it.
        QTest::newRow("an early pop of the isolate") << QString("x\u2069 and more") << "x and more";
        QTest::newRow("embeddings and marks") << QString("\u202Aa\u202Bb\u202C\u200E\u200F\u061Cc") << "abc";
        QTest::newRow("byte order mark, soft hyphen, word joiner") << QString("\uFEFFa\u00ADb\u2060c") << "abc";
        QTest::newRow("marks among breaks are one space") << QString("a\n\u202E\nb") << "a b";
        QTest::newRow("emoji sequence keeps its joiner")
            << QString("Family \U0001F468\u200D\U0001F469\u200D\U0001F467") << QString("Family \U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("right-to-left script untouched") << QString("\u05E9\u05DC\u05D5\u05DD") << QString("\u05E9\u05DC\u05D5\u05DD");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QString(QChar(QChar::ReplacementCharacter)) + "x";
        QTest::newRow("spaces of its own are kept") << "  two  spaces " << "  two  spaces ";
        QTest::newRow("empty") << "" << "";
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString sentence = OutsideText::inSentence(name);
        QCOMPARE(sentence, isolated(shown));
        QCOMPARE(firstForbidden(shown), QString());
        QCOMPARE(OutsideText::oneLine(name), shown);
    }

    // A name of thousands of characters is cut, and never inside a character: an emoji
    // sequence or a letter with its accents stays whole.
    void aLongNameIsCut_data()
    {
        QTest::addColumn<QString>("unit"); // one character, repeated
        QTest::newRow("letters") << "m";
        QTest::newRow("accented") << QString("e\u0301");
        QTest::newRow("emoji sequences") << QString("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // One code point but two UTF-16 units, so a cut counted in QString units could split it.
        QTest::newRow("astral letters") << QString("\U0001D400");
    }
    void aLongNameIsCut()
    {
        QFETCH(QString, unit);
        const QString sentence = OutsideText::inSentence(unit.repeated(5000));
        QVERIFY(sentence.startsWith(kOpen) && sentence.endsWith(kClose));
        const QString inside = sentence.mid(1, sentence.size() - 2);
        // The limit counts characters as a reader sees them: the family emoji takes eight UTF-16
        // units and still counts as one. The ellipsis comes on top of the limit.
        QCOMPARE(inside, unit.repeated(OutsideText::kLongest) + QChar(0x2026));
        // Exactly as long as the limit: nothing is cut.
        const QString whole = unit.repeated(OutsideText::kLongest);
        QCOMPARE(OutsideText::inSentence(whole), isolated(whole));
        // Shown alone, the name keeps its length.
        QCOMPARE(OutsideText::oneLine(unit.repeated(500)), unit.repeated(500));
    }
};

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_OutsideText.moc"
