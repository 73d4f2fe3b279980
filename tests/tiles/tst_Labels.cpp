#include "tiles/HighlightedText.h"
#include "tiles/DifferencePill.h"
#include "tiles/HomonymLabel.h"
#include "tiles/Homonyms.h"
#include "tiles/LocationLabel.h"

#include "PinnedFont.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using Ranges = QList<QPair<int, int>>; // start, length in UTF-16 units

static Ranges spans(const QList<QTextLayout::FormatRange>& ranges)
{
    Ranges out;
    for (const auto& range : ranges)
        out.append({ range.start, range.length });
    return out;
}

static FolderLocation homeLocation(const QStringList& ancestors, const QString& name)
{
    FolderLocation location;
    location.place = FolderLocation::Place::Home;
    location.ancestors = ancestors;
    location.name = name;
    return location;
}

class tst_Labels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinApplicationFont(); }

    void highlightPositions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<Ranges>("expected");
        QTest::newRow("first and third") << "Design" << QList<int> { 0, 2 } << Ranges { { 0, 1 }, { 2, 1 } };
        QTest::newRow("past the end") << "Design" << QList<int> { 10 } << Ranges {};
        QTest::newRow("negative and repeated") << "Design" << QList<int> { -1, 1, 1 } << Ranges { { 1, 1 } };
        QTest::newRow("adjacent merge") << "Design" << QList<int> { 2, 3, 4 } << Ranges { { 2, 3 } };
        QTest::newRow("empty indices") << "Design" << QList<int> {} << Ranges {};
        // "é" as e + combining acute is one character: position 3 covers two code units.
        QTest::newRow("combining accent") << QString::fromUtf8("Cafe\u0301s") << QList<int> { 3, 4 }
                                          << Ranges { { 3, 3 } };
        QTest::newRow("after combining accent") << QString::fromUtf8("e\u0301t\u00e9") << QList<int> { 1, 2 }
                                                << Ranges { { 2, 2 } };
        // An emoji outside the basic plane is one character of two code units.
        QTest::newRow("emoji") << QString::fromUtf8("📁 Notes") << QList<int> { 0, 2 } << Ranges { { 0, 2 }, { 3, 1 } };
        QTest::newRow("emoji with joiner") << QString::fromUtf8("👩‍💻 Code") << QList<int> { 2 }
                                           << Ranges { { 6, 1 } };
        // A flag is two regional indicators: one character of four code units.
        QTest::newRow("flag") << QString::fromUtf8("🇫🇷 Paris") << QList<int> { 0, 2 } << Ranges { { 0, 4 }, { 5, 1 } };
        QTest::newRow("markup is text") << "<b>x" << QList<int> { 0, 1 } << Ranges { { 0, 2 } };
    }
    void highlightPositions()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, indices);
        QFETCH(Ranges, expected);
        const auto ranges = HighlightedText::formatRanges(text, indices, Qt::red);
        QCOMPARE(spans(ranges), expected);
        for (const auto& range : ranges)
            QCOMPARE(range.format.foreground().color(), QColor(Qt::red));
    }

    // A name that does not fit loses characters in the middle; the matched characters that stay
    // keep their colour, at their new positions.
    void truncationKeepsHighlights()
    {
        HighlightedText::Style style;
        style.font = pinnedFont(12);
        style.tint = Qt::blue;
        style.maxLines = 1;
        style.elide = Qt::ElideMiddle;
        const QString name = QStringLiteral("Quarterly statements archive");
        const int last = int(name.size()) - 1;
        const auto fitted = HighlightedText::fit(name, { 0, 1, last }, style, 90);
        QVERIFY(fitted.truncated);
        QVERIFY(fitted.shown.startsWith(QStringLiteral("Qu")));
        QVERIFY(fitted.shown.endsWith(QStringLiteral("ive")));
        QVERIFY(fitted.shown.contains(QChar(0x2026)));
        QVERIFY(QFontMetricsF(style.font).horizontalAdvance(fitted.shown) <= 90);
        QCOMPARE(spans(fitted.ranges), (Ranges { { 0, 2 }, { int(fitted.shown.size()) - 1, 1 } }));

        // Room enough: nothing changes.
        const auto whole = HighlightedText::fit(name, { 0 }, style, 1000);
        QVERIFY(!whole.truncated);
        QCOMPARE(whole.shown, name);
    }

    // On two lines the first stays as wrapped and the second is cut in its middle.
    void twoLinesCutTheLastLine()
    {
        HighlightedText::Style style;
        style.font = pinnedFont(12);
        style.maxLines = 2;
        style.elide = Qt::ElideMiddle;
        style.tint = Qt::red;
        const QString name = QStringLiteral("Quarterly reports and statements of accounts");
        const int s = int(name.indexOf(QStringLiteral("statements")));
        const auto fitted = HighlightedText::fit(name, { 0, int(name.size()) - 1, s }, style, 92);
        QVERIFY(fitted.truncated);
        QCOMPARE(fitted.lines, 2);
        const QStringList lines = fitted.shown.split(QChar(QChar::LineSeparator));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Quarterly"));
        QVERIFY(lines[1].contains(QChar(0x2026)));
        QVERIFY(lines[1].endsWith(QStringLiteral("ts")));
        QVERIFY(QFontMetricsF(style.font).horizontalAdvance(lines[1]) <= 92);
        // The first letter and the last stay highlighted; "statements" fell into the cut.
        QCOMPARE(spans(fitted.ranges), (Ranges { { 0, 1 }, { int(fitted.shown.size()) - 1, 1 } }));
    }

    // A folder's name may hold breaks and control characters (Linux allows all but "/" and NUL):
    // it is drawn on the lines its width gives and no other, each such character a space, and a
    // match after it stays on its own letter.
    void breaksInTheNameBreakNoLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line separator") << QStringLiteral("Tax\u2028Forms");
        QTest::newRow("paragraph separator") << QStringLiteral("Tax\u2029Forms");
        QTest::newRow("line feed") << QStringLiteral("Tax\nForms");
        QTest::newRow("next line") << QStringLiteral("Tax\u0085Forms");
        QTest::newRow("tab") << QStringLiteral("Tax\tForms");
    }
    void breaksInTheNameBreakNoLine()
    {
        QFETCH(QString, name);
        HighlightedText::Style style;
        style.font = pinnedFont(12);
        style.maxLines = 2;
        style.elide = Qt::ElideMiddle;
        style.tint = Qt::red;
        const auto fitted = HighlightedText::fit(name, { 4 }, style, 400);
        QCOMPARE(fitted.lines, 1);
        QCOMPARE(fitted.shown, QStringLiteral("Tax Forms"));
        QCOMPARE(spans(fitted.ranges), (Ranges { { 4, 1 } }));
        // As drawn: one line high.
        QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        HighlightedText::paint(painter, QRectF(0, 0, 400, 60), name, {}, style);
        painter.end();
        int lowest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    lowest = y;
        QVERIFY2(lowest < QFontMetricsF(style.font).height() + 1, qPrintable(QString::number(lowest)));
    }

    void twoLinesAndShrinking()
    {
        HighlightedText::Style style;
        style.font = pinnedFont(12);
        style.maxLines = 2;
        style.elide = Qt::ElideMiddle;
        const auto twoLines = HighlightedText::fit(QStringLiteral("Quarterly reports"), {}, style, 80);
        QCOMPARE(twoLines.lines, 2);
        QVERIFY(!twoLines.truncated);

        // A single long word on one line shrinks (down to 0.8) before it is cut.
        style.maxLines = 1;
        style.minimumScaleFactor = 0.8;
        const QString word = QStringLiteral("Photographs");
        const qreal natural = QFontMetricsF(style.font).horizontalAdvance(word);
        const auto shrunk = HighlightedText::fit(word, {}, style, natural * 0.9);
        QCOMPARE(shrunk.lines, 1);
        QVERIFY(qAbs(shrunk.scale - 0.9) < 0.01);
        QVERIFY(!shrunk.truncated);
        const auto cut = HighlightedText::fit(QStringLiteral("Extraordinarilylongnamewithoutanyspace"), {}, style, 80);
        QVERIFY(cut.truncated);
        QCOMPARE(cut.scale, 0.8);
        QCOMPARE(cut.lines, 1);
        QVERIFY(QFontMetricsF(style.font).horizontalAdvance(cut.shown) * 0.8 <= 80);
    }

    // Drawn, the matched letters carry the tint and the others the text colour, and a name made
    // of markup shows its angle brackets.
    void paintsTintedRuns()
    {
        HighlightedText label;
        label.setFont(pinnedFont(24));
        label.setText(QStringLiteral("<b>"));
        label.setIndices({ 1 });
        label.setTint(QColor(255, 0, 0));
        label.setColor(QColor(0, 0, 255));
        label.resize(200, 40);
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image);
        int red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
            }
        QVERIFY(red > 10);
        QVERIFY(blue > 20); // two brackets in the text colour
    }

    void locationFits_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("room for the path") << qreal(400) << "path";
        QTest::newRow("room for the parent") << qreal(-1) << "parent"; // just under the path's width
        QTest::newRow("parent cut in the middle") << qreal(40) << "cut";
    }
    void locationFits()
    {
        QFETCH(qreal, width);
        QFETCH(QString, expected);
        const FolderLocation location = homeLocation({ "Home", "Documents", "Montgomery Associates" }, "Plans");
        const QFont font = pinnedFont(10);
        const QFontMetricsF metrics(font);
        if (width < 0)
            width = metrics.horizontalAdvance(location.pathLabel()) - 1;
        const QString shown = LocationLabel::fittedText(location, font, width);
        if (expected == "path")
            QCOMPARE(shown, location.pathLabel());
        else if (expected == "parent")
            QCOMPARE(shown, location.parentLabel());
        else {
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(shown.startsWith(location.parentLabel().left(2)));
            QVERIFY(metrics.horizontalAdvance(shown) <= width);
        }
    }

    void locationSymbols()
    {
        QCOMPARE(LocationLabel::symbolName(FolderLocation::Place::Home), QStringLiteral("house.fill"));
        QCOMPARE(LocationLabel::symbolName(FolderLocation::Place::ICloud), QStringLiteral("icloud.fill"));
        QCOMPARE(LocationLabel::symbolName(FolderLocation::Place::Disk), QStringLiteral("externaldrive.fill"));
        QCOMPARE(LocationLabel::symbolName(FolderLocation::Place::Computer), QStringLiteral("desktopcomputer"));
    }

    void homonymForms()
    {
        const QFont font = pinnedFont();
        const Homonym withRest { QStringLiteral("Clients"), QStringLiteral("Documents › Work") };
        const qreal pill = DifferencePill::idealSize(withRest.difference, font, 10).width();
        QCOMPARE(HomonymLabel::form(withRest, font, 400), HomonymLabel::Form::PillAndRest);
        QCOMPARE(HomonymLabel::form(withRest, font, pill + 2), HomonymLabel::Form::Pill);
        QCOMPARE(HomonymLabel::form(withRest, font, pill - 2), HomonymLabel::Form::ShrunkPill);
        // Without a rest only the pill shows, shrinking when short of room.
        const Homonym alone { QStringLiteral("Backup"), QString() };
        QCOMPARE(HomonymLabel::form(alone, font, 400), HomonymLabel::Form::Pill);
        QCOMPARE(HomonymLabel::form(alone, font, 10), HomonymLabel::Form::ShrunkPill);
    }

    // The map installed on a view serves every view below it; without one there is none.
    void homonymMapIsInherited()
    {
        QWidget root;
        QWidget middle(&root);
        QWidget leaf(&middle);
        QVERIFY(!Homonyms::lookUp(&leaf, "/a/Work"));
        Homonyms::install(&root, { { "/a/Work", Homonym { "a", "" } } });
        QCOMPARE(Homonyms::lookUp(&leaf, "/a/Work"), std::optional<Homonym>(Homonym { "a", "" }));
        QVERIFY(!Homonyms::lookUp(&leaf, "/b/Work"));
        // A nearer map hides the farther one.
        Homonyms::install(&middle, {});
        QVERIFY(!Homonyms::lookUp(&leaf, "/a/Work"));
        QCOMPARE(Homonyms::of(&root)->map().size(), 1);
    }
};

QTEST_MAIN(tst_Labels)
#include "tst_Labels.moc"
