// The insight record: kinds of entry, the kind strip, new arrivals and the JSON form.

#include "insights/FolderInsight.h"
#include "insights/InsightDate.h"
#include "platform/FileTypes.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <limits>

using Part = GlyphContents::StripPart;
using Kinds = QMap<ContentKind, qint64>;

// Qt Test stores table values by their meta type, so types used in addColumn and QFETCH are
// declared here, at global scope. The map needs its alias: the comma inside QMap<ContentKind,
// qint64> would split the macro's argument in two.
Q_DECLARE_METATYPE(Kinds)
Q_DECLARE_METATYPE(QList<Part>)
Q_DECLARE_METATYPE(ContentKind)

namespace {

// Fills in just the kinds and their total, subfolders included; every other field keeps its
// default, which is enough for stripParts().
FolderInsight withKinds(const Kinds& kinds)
{
    FolderInsight insight;
    insight.kinds = kinds;
    // The total saturates, as the scan's own count does: the cases include counts at the limit.
    for (qint64 count : kinds) {
        qint64 sum = 0;
        // The builtin reports overflow instead of letting it be undefined behaviour. A sum can
        // overflow only towards the sign of the number added, so that sign picks the limit: with
        // two counts at the maximum, the second addition overflows and the total stays at the
        // maximum.
        if (__builtin_add_overflow(insight.itemCount, count, &sum))
            sum = count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        insight.itemCount = sum;
    }
    return insight;
}

} // namespace

// Checks the insight record without touching a disk: names, counts and JSON text are all written
// out here. Qt Test runs each private slot by itself, and a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. The slots share no members, so they
// can run alone or in any order. Column names must match the variable names in QFETCH, and a row's
// values must follow the columns in order and exact type.
class TestFolderInsight : public QObject {
    Q_OBJECT

private slots:
    void stripParts_data()
    {
        using K = ContentKind;
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<QList<Part>>("expected");

        // No counts means no parts at all, rather than one part with a share of 0/0.
        QTest::newRow("empty folder") << Kinds {} << QList<Part> {};
        // Subfolders are not part of the strip, so a folder holding nothing else gives the same
        // result as an empty one.
        QTest::newRow("only subfolders") << Kinds { { K::Folders, 7 } } << QList<Part> {};
        // The 40 subfolders stay out of the divisor too: 6 + 3 + 1 = 10, so images get 6/10 and
        // not 6/50. With nothing folded, no part for other is added.
        QTest::newRow("three kinds, no trailing part") << Kinds { { K::Images, 6 }, { K::Documents, 3 }, { K::Code, 1 },
            { K::Folders, 40 } } << QList<Part> { { K::Images, 0.6 }, { K::Documents, 0.3 }, { K::Code, 0.1 } };
        QTest::newRow("small kind folded into other")
            << Kinds { { K::Images, 97 }, { K::Code, 3 } } << QList<Part> { { K::Images, 0.97 }, { K::Other, 0.03 } };
        // Pins the threshold from both sides: 6/100 keeps its own part, while 5/100 goes into
        // other.
        QTest::newRow("exactly six percent stays, five folds") << Kinds { { K::Images, 89 }, { K::Audio, 6 },
            { K::Code, 5 } } << QList<Part> { { K::Images, 0.89 }, { K::Audio, 0.06 }, { K::Other, 0.05 } };
        // Six equal kinds do not fit, so the first four keep their parts and the last two are
        // summed as other, 2/6. Ties follow the text form of the kind, which leaves images and
        // videos at the end.
        QTest::newRow("five-part limit, ties by raw value")
            << Kinds { { K::Images, 1 }, { K::Videos, 1 }, { K::Audio, 1 }, { K::Documents, 1 }, { K::Code, 1 },
                   { K::Archives, 1 } }
            << QList<Part> { { K::Archives, 1.0 / 6 }, { K::Audio, 1.0 / 6 }, { K::Code, 1.0 / 6 },
                   { K::Documents, 1.0 / 6 }, { K::Other, 2.0 / 6 } };
        // Other comes last even when it is the largest, 50 of 100 here; sorting by count applies
        // to the named kinds.
        QTest::newRow("other is always folded") << Kinds { { K::Other, 50 }, { K::Images, 30 },
            { K::Code, 20 } } << QList<Part> { { K::Images, 0.3 }, { K::Code, 0.2 }, { K::Other, 0.5 } };
        QTest::newRow("equal images and audio: audio first")
            << Kinds { { K::Images, 5 }, { K::Audio, 5 } } << QList<Part> { { K::Audio, 0.5 }, { K::Images, 0.5 } };
        QTest::newRow("larger count first whatever the name") << Kinds { { K::Archives, 2 },
            { K::Videos, 8 } } << QList<Part> { { K::Videos, 0.8 }, { K::Archives, 0.2 } };
        // Counts read from the insights file: their sum never wraps, and a negative one counts nothing.
        const qint64 most = std::numeric_limits<qint64>::max();
        // A plain 64-bit sum of the two would wrap to -2 and give huge negative shares. Each kind
        // must still come out as half.
        QTest::newRow("largest counts") << Kinds { { K::Images, most }, { K::Code, most } }
                                        << QList<Part> { { K::Code, 0.5 }, { K::Images, 0.5 } };
        // The -5 counts as zero, so code gets 5/5. The record's itemCount is 0 here, which means
        // the shares cannot be taken from it.
        QTest::newRow("negative count") << Kinds { { K::Images, -5 }, { K::Code, 5 } }
                                        << QList<Part> { { K::Code, 1.0 } };
    }

    void stripParts()
    {
        QFETCH(Kinds, kinds);
        QFETCH(QList<Part>, expected);
        const QList<Part> parts = withKinds(kinds).stripParts();
        // A failed QCOMPARE leaves the slot, so the sizes are compared first to keep at(i) within
        // both lists.
        QCOMPARE(parts.size(), expected.size());
        double sum = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // Compared as text so that a failure prints the names of the kinds.
            QCOMPARE(ContentKinds::toString(parts.at(i).kind), ContentKinds::toString(expected.at(i).kind));
            // Shares such as 1.0 / 6 are rounded doubles, hence a tolerance instead of equality.
            QVERIFY2(qAbs(parts.at(i).share - expected.at(i).share) < 1e-12,
                qPrintable(QStringLiteral("part %1: %2").arg(i).arg(parts.at(i).share)));
            sum += parts.at(i).share;
        }
        // Folding must lose nothing: whatever is left out of the named parts has to turn up in
        // other, so a strip that is not empty adds up to one.
        QVERIFY(parts.isEmpty() || qAbs(sum - 1.0) < 1e-9);
        QVERIFY(parts.size() <= 5);
    }

    void arrivalCount_data()
    {
        const double now = 800'000'000;
        const double day = 86'400;
        QTest::addColumn<QList<double>>("arrivals");
        QTest::addColumn<double>("since");
        QTest::addColumn<double>("now");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("all after since") << QList<double> { now - 10, now - 20, now - 30 } << now - 100 << now << 3LL;
        // The comparison is strict: now - 100 equals since and is left out, so only now - 10
        // counts.
        QTest::newRow("arrival exactly at since is not new")
            << QList<double> { now - 10, now - 100, now - 200 } << now - 100 << now << 1LL;
        // Arrivals are expected newest first, and counting ends at the first one that is too old.
        // Here that is the front one, so the two later ones are never reached.
        QTest::newRow("an older arrival in front stops the count")
            << QList<double> { now - 500, now - 10, now - 20 } << now - 100 << now << 0LL;
        QTest::newRow("since later than now") << QList<double> { now - 1, now - 2 } << now + 10 << now << 0LL;
        // Since lies 60 days back, but the 14-day limit is the later bound and wins. It is strict
        // as well: the arrivals 1 and 13 days old count, the one exactly 14 days old does not.
        QTest::newRow("only the last fourteen days count") << QList<double> { now - day, now - 13 * day, now - 14 * day,
            now - 20 * day } << now - 60 * day << now << 2LL;
        // The literals carry their types, 0.0 and 0LL, because a plain 0 is an int and would not
        // match the double and qint64 columns.
        QTest::newRow("no arrivals") << QList<double> {} << 0.0 << now << 0LL;
    }

    void arrivalCount()
    {
        QFETCH(QList<double>, arrivals);
        QFETCH(double, since);
        QFETCH(double, now);
        QFETCH(qint64, expected);
        FolderInsight insight;
        insight.arrivals = arrivals;
        QCOMPARE(insight.arrivalCount(since, now), expected);
    }

    void kindOfEntry_data()
    {
        using K = ContentKind;
        QTest::addColumn<QString>("name");
        QTest::addColumn<ContentKind>("expected");

        const QList<std::pair<const char*, K>> table = {
            { "photo.jpg", K::Images },
            { "IMG_0001.HEIC", K::Images },
            { "drawing.svg", K::Images },
            { "raw.cr2", K::Images },
            { "clip.mp4", K::Videos },
            { "movie.mov", K::Videos },
            { "film.mkv", K::Videos },
            { "song.mp3", K::Audio },
            { "voice.m4a", K::Audio },
            { "track.flac", K::Audio },
            { "paper.pdf", K::Documents },
            { "notes.txt", K::Documents },
            { "readme.md", K::Documents },
            { "letter.docx", K::Documents },
            { "letter.doc", K::Documents },
            { "letter.odt", K::Documents },
            { "sheet.xlsx", K::Documents },
            { "sheet.ods", K::Documents },
            { "slides.pptx", K::Documents },
            { "slides.odp", K::Documents },
            { "slides.key", K::Documents },
            { "book.epub", K::Documents },
            { "book.mobi", K::Documents },
            { "book.fb2", K::Documents },
            { "table.csv", K::Documents },
            { "page.html", K::Documents },
            { "essay.rtf", K::Documents },
            { "main.c", K::Code },
            { "main.cpp", K::Code },
            { "header.h", K::Code },
            { "tool.py", K::Code },
            { "run.sh", K::Code },
            { "setup.zsh", K::Code },
            { "app.js", K::Code },
            { "data.json", K::Code },
            { "notebook.ipynb", K::Code },
            { "layout.xml", K::Code },
            { "config.yaml", K::Code },
            { "config.yml", K::Code },
            { "Info.plist", K::Code },
            { "View.swift", K::Code },
            { "lib.rs", K::Code },
            { "Makefile", K::Code },
            { "style.css", K::Code },
            { "archive.zip", K::Archives },
            { "backup.tar.gz", K::Archives },
            { "bundle.7z", K::Archives },
            { "old.rar", K::Archives },
            { "debian.iso", K::Archives },
            { "installer.dmg", K::Archives },
            { "disk.img", K::Archives },
            { "package.deb", K::Archives },
            { "no_extension", K::Other },
            { "data.unknownext", K::Other },
        };
        // The name serves as both the row's tag and its input, so a failure shows which file name
        // was misjudged.
        for (const auto& [name, kind] : table)
            QTest::newRow(name) << QString::fromUtf8(name) << kind;
    }

    void kindOfEntry()
    {
        QFETCH(QString, name);
        QFETCH(ContentKind, expected);
        // The two flags say that the entry is neither a directory nor a package, which leaves the
        // type found from the name to decide.
        const ContentKind kind = ContentKinds::fromType(FileTypes::typeForName(name), false, false);
        QCOMPARE(ContentKinds::toString(kind), ContentKinds::toString(expected));
    }

    void kindOfDirectories()
    {
        using ContentKinds::fromType;
        const auto folderType = FileTypes::typeForName(QStringLiteral("Projects"));
        // For a plain directory the flag settles the matter before the type does, so the next
        // check gets the same answer with no type at all.
        QCOMPARE(fromType(folderType, true, false), ContentKind::Folders);
        QCOMPARE(fromType(std::nullopt, true, false), ContentKind::Folders);
        // A package is judged by its type like a file, never as a folder.
        QCOMPARE(fromType(FileTypes::typeForName(QStringLiteral("Mail.app")), true, true), ContentKind::Other);
        QCOMPARE(
            fromType(FileTypes::typeForName(QStringLiteral("Budget.numbers")), true, true), ContentKind::Documents);
        // An entry whose type could not be read.
        QCOMPARE(fromType(std::nullopt, false, false), ContentKind::Other);
    }

    // These texts are the keys under "kinds" in saved records, and decoding throws on an unknown
    // one. Renaming a kind would therefore make existing records unreadable. The order of
    // allCases() is fixed here too.
    void rawValues()
    {
        QStringList names;
        for (ContentKind kind : ContentKinds::allCases()) {
            names.append(ContentKinds::toString(kind));
            QCOMPARE(ContentKinds::fromString(names.last()), kind);
        }
        QCOMPARE(
            names, QStringList({ "folders", "images", "videos", "audio", "documents", "code", "archives", "other" }));
        // Lookup is case-sensitive, and an unknown text gives an empty result.
        QVERIFY(!ContentKinds::fromString(QStringLiteral("Images")));
    }

    void jsonRoundTrip()
    {
        FolderInsight insight;
        insight.itemCount = 4;
        insight.kinds = { { ContentKind::Folders, 1 }, { ContentKind::Images, 3 } };
        insight.arrivals = { 787'000'000.123456789, 786'999'999.5, InsightDate::distantPast };
        insight.recentFiles = { QStringLiteral("/home/ann/Projects/a.png") };
        insight.recentFolders = QStringList { QStringLiteral("src") };
        insight.suggestedCover = QStringLiteral("/home/ann/Projects/a.png");
        // Doubles of this size are about 0.00000012 apart, so this is the very next one above the
        // whole number. Writing too few digits would turn it into 787000001 and fail the
        // comparison below.
        insight.folderModified = 787'000'001.000000123;
        insight.version = 3;

        const QByteArray text = Json::writeCompact(insight.toJson());
        const FolderInsight back = FolderInsight::fromJson(Json::parseObject(text));
        QCOMPARE(back, insight); // doubles come back bit for bit
        // Equal records must have equal hashes, or lookups in hashed containers would miss them.
        QCOMPARE(qHash(back), qHash(insight));

        FolderInsight bare;
        const QJsonObject bareJson = bare.toJson();
        // The optional fields are left out when unset, not written as null, while the four
        // required ones appear even when empty. QJsonObject returns its keys sorted.
        QCOMPARE(bareJson.keys(), QStringList({ "arrivals", "itemCount", "kinds", "recentFiles" }));
        QCOMPARE(FolderInsight::fromJson(bareJson), bare);
    }

    void decodeOlderRecords()
    {
        // Has only the four required fields, with escaped slashes and whole-number dates, one of
        // them negative.
        const QByteArray older
            = R"({"itemCount":2,"kinds":{"images":2},"arrivals":[1.5,-3],"recentFiles":["\/a\/b.png"]})";
        const FolderInsight insight = FolderInsight::fromJson(Json::parseObject(older));
        QCOMPARE(insight.itemCount, 2);
        QCOMPARE(insight.arrivals, QList<double>({ 1.5, -3 }));
        QCOMPARE(insight.recentFiles, QStringList { QStringLiteral("/a/b.png") });
        // An absent list stays unset, which is different from a list that is present but empty.
        QVERIFY(!insight.recentFolders);
        QVERIFY(!insight.version);
        QVERIFY(!insight.folderModified);
        QVERIFY(!insight.suggestedCover);
    }

    void decodeFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The valid remainder shared by most rows, so that each row has a single defect. Rows
        // about these two fields spell out the whole object.
        const QByteArray ok = R"("arrivals":[],"recentFiles":[])";
        QTest::newRow("unknown kind") << QByteArray(R"({"itemCount":1,"kinds":{"pictures":1},)" + ok + "}");
        QTest::newRow("missing itemCount") << QByteArray(R"({"kinds":{},)" + ok + "}");
        QTest::newRow("missing kinds") << QByteArray(R"({"itemCount":1,)" + ok + "}");
        QTest::newRow("missing arrivals") << QByteArray(R"({"itemCount":1,"kinds":{},"recentFiles":[]})");
        QTest::newRow("missing recentFiles") << QByteArray(R"({"itemCount":1,"kinds":{},"arrivals":[]})");
        QTest::newRow("itemCount is text") << QByteArray(R"({"itemCount":"1","kinds":{},)" + ok + "}");
        QTest::newRow("kind count is text") << QByteArray(R"({"itemCount":1,"kinds":{"images":"1"},)" + ok + "}");
        QTest::newRow("arrival is text") << QByteArray(
            R"({"itemCount":1,"kinds":{},"arrivals":["x"],"recentFiles":[]})");
        QTest::newRow("recent file is a number")
            << QByteArray(R"({"itemCount":1,"kinds":{},"arrivals":[],"recentFiles":[1]})");
        // The optional fields may be missing, but a value of the wrong type is an error and is not
        // treated as absent.
        QTest::newRow("version is text") << QByteArray(R"({"itemCount":1,"kinds":{},)" + ok + R"(,"version":"3"})");
        QTest::newRow("folderModified is text")
            << QByteArray(R"({"itemCount":1,"kinds":{},)" + ok + R"(,"folderModified":"x"})");
    }

    void decodeFailures()
    {
        QFETCH(QByteArray, json);
        // Every text in the table is a well-formed JSON object, so the error has to come from
        // decoding the record and not from parsing.
        QVERIFY_THROWS_EXCEPTION(Json::Error, FolderInsight::fromJson(Json::parseObject(json)));
    }
};

// Sets up a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFolderInsight)
#include "tst_FolderInsight.moc"
