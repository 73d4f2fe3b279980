/*
 * Checks text folding for search-like comparison: which differences each option removes, and how
 * the folded text maps back to the input. The table in fold_data() feeds fold() one row at a time,
 * while the other tests cover equal() and the index map.
 */
#include "platform/TextFold.h"

#include <QTest>

using TextFold::Option;

class TestTextFold : public QObject {
    Q_OBJECT
private slots:
    void fold_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("expected");
        // Flags travel through the table as plain int and are turned back into Options in fold().
        const int cd = int(TextFold::CaseAndDiacritics);
        const int cdw = int(TextFold::CaseDiacriticsAndWidth);
        QTest::newRow("ascii case") << "Projects" << cd << "projects";
        QTest::newRow("precomposed é") << "Été" << cd << "ete";
        QTest::newRow("decomposed é") << QString("E\u0301te\u0301") << cd << "ete";
        QTest::newRow("sharp s folds to ss") << "Straße" << cd << "strasse";
        QTest::newRow("capital sharp s") << QString("STRA\u1E9EE") << cd << "strasse";
        QTest::newRow("full width letters") << QString("\uFF30\uFF52\uFF4F") << cdw << "pro";
        // Case folding still applies: full width P (U+FF30) becomes full width p (U+FF50), not
        // ASCII p.
        QTest::newRow("full width kept without width") << QString("\uFF30") << cd << QString("\uFF50");
        QTest::newRow("half width katakana") << QString("\uFF76") << cdw << QString("\u30AB");
        QTest::newRow("case only keeps accents") << "ÉTÉ" << int(Option::Case) << "été";
        QTest::newRow("diacritics only keeps case") << "Été" << int(Option::Diacritics) << "Ete";
        QTest::newRow("greek") << "ΆΛΦΑ" << cd << "αλφα";
        // Canonical decomposition would split this syllable into separate letters, so the result
        // must come out composed again.
        QTest::newRow("hangul untouched") << QString("\uD55C") << cd << QString("\uD55C");
        QTest::newRow("emoji survives") << QString("Photos \U0001F4F7") << cd << QString("photos \U0001F4F7");
        QTest::newRow("empty") << "" << cd << "";
    }
    void fold()
    {
        QFETCH(QString, input);
        QFETCH(int, options);
        QFETCH(QString, expected);
        QCOMPARE(TextFold::fold(input, TextFold::Options(options)), expected);
    }

    void composedAndDecomposedCompareEqualWithCaseOnly()
    {
        QVERIFY(TextFold::equal("ÉTÉ", QString("e\u0301te\u0301"), Option::Case));
        // Composed and decomposed accents are the same text, but with Case alone a missing accent
        // still makes a difference.
        QVERIFY(!TextFold::equal("Été", "ete", Option::Case));
    }

    void sourceIndexPointsAtOriginalCharacters()
    {
        QList<qsizetype> map;
        const QString input = QString("Aé\u0301ß\U0001F4F7x");
        const QString folded = TextFold::fold(input, TextFold::CaseAndDiacritics, &map);
        // Units: A, é, a stray combining accent (dropped), ß (two units out), 📷 (a surrogate pair), x.
        QCOMPARE(folded, QString("aess\U0001F4F7x"));
        // One entry for each UTF-16 unit of the output, seven here, each holding an index into the
        // input.
        QCOMPARE(map.size(), folded.size());
        // ß at 3 yields two units, so 3 appears twice. Both halves of the camera map to 4, where
        // its pair starts, and the dropped accent at 2 never appears.
        const QList<qsizetype> expected = {0, 1, 3, 3, 4, 4, 6};
        QCOMPARE(map, expected);
    }
};

QTEST_GUILESS_MAIN(TestTextFold)
#include "tst_TextFold.moc"
