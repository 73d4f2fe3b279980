/*
 * Checks how folder and theme records behave as values: the names, volumes and scores derived from
 * a folder, and what survives a trip through JSON. Qt Test pairs a slot ending in _data with its
 * namesake: the first builds a table, and the second runs once per row and fetches the columns by
 * name. The folder tests pass in the fixed kNow, so their results don't depend on the clock. Round
 * trips are paired with inputs that must throw Json::Error.
 */
#include "library/FolderItem.h"
#include "library/Theme.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QTest>
#include <limits>

namespace {
// A whole number of seconds. JSON dates drop the fraction, so milliseconds here would break the
// round-trip comparisons.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'714'552'200, Qt::UTC);

// Converts to whole milliseconds first, so 0.5 subtracts 43,200,000 ms. A negative count gives a
// time after kNow, which the future-visit row relies on.
QDateTime daysAgo(double days)
{
    return kNow.addMSecs(-qint64(days * 86400.0 * 1000.0));
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void displayName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("alias"); // null: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("own name") << "/home/ann/Photos" << QVariant() << "Photos";
        QTest::newRow("alias") << "/home/ann/Photos" << QVariant("Pictures") << "Pictures";
        // This variant is empty but not null, so the alias really is set; the folder's own name
        // must still win over it.
        QTest::newRow("empty alias") << "/home/ann/Photos" << QVariant("") << "Photos";
        // A blank is not trimmed: one space counts as an alias.
        QTest::newRow("alias of one space") << "/home/ann/Photos" << QVariant(" ") << " ";
        QTest::newRow("macOS volume") << "/Volumes/Backup/Photos" << QVariant() << "Photos";
        QTest::newRow("volume root") << "/media/ann/Backup" << QVariant() << "Backup";
        // The root has no last path part to show, so a fixed word stands in.
        QTest::newRow("root") << "/" << QVariant() << "Computer";
    }
    void displayName()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, alias);
        QFETCH(QString, expected);
        FolderItem item = FolderItem::make(path, kNow);
        if (!alias.isNull())
            item.alias = alias.toString();
        QCOMPARE(item.displayName(), expected);
    }

    void volumePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("volume");
        QTest::newRow("inside volume") << "/Volumes/Backup/Photos" << "/Volumes/Backup";
        QTest::newRow("volume itself") << "/Volumes/Backup" << "/Volumes/Backup";
        QTest::newRow("bare Volumes") << "/Volumes" << "";
        // The prefix has to start the path; the same word deeper down makes no volume.
        QTest::newRow("Volumes in home") << "/Users/me/Volumes/x" << "";
        // One part after /media names the disk, while /run/media below needs two.
        QTest::newRow("media disk") << "/media/Backup/Photos" << "/media/Backup";
        QTest::newRow("run media") << "/run/media/ann/Backup/Photos" << "/run/media/ann/Backup";
        QTest::newRow("mnt") << "/mnt/Backup/Photos" << "/mnt/Backup";
        QTest::newRow("home") << "/home/ann/Photos" << "";
    }
    void volumePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, volume);
        // No volume is turned into an empty string, so an empty cell in the table means that none
        // was found.
        QCOMPARE(FolderItem::make(path, kNow).volumePath().value_or(QString()), volume);
    }

    void visitScore_data()
    {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<double>("score");
        QTest::newRow("none") << QList<double>{} << 0.0;
        // The table fits 100 under one day, 80 under 4, 60 under 14, 40 under 31, 20 under 90 and
        // 8 from there on. This row adds up as 100 + 80 + 60 + 20 + 8 = 268.
        QTest::newRow("each band") << QList<double>{0.5, 3.9, 4, 89.9, 90} << 268.0;
        // A limit belongs to the older band: exactly one day already scores 80.
        QTest::newRow("exactly one day") << QList<double>{1} << 80.0;
        QTest::newRow("in the future") << QList<double>{-3} << 100.0;
        // Either side of a limit: 60 + 40. The next row does the same at 31 days with 40 + 20.
        QTest::newRow("13.99 and 14") << QList<double>{13.99, 14} << 100.0;
        QTest::newRow("30.9 and 31") << QList<double>{30.9, 31} << 60.0;
        QTest::newRow("years") << QList<double>{1000} << 8.0;
    }
    void visitScore()
    {
        QFETCH(QList<double>, ages);
        QFETCH(double, score);
        FolderItem item = FolderItem::make("/home/ann/x", kNow);
        for (double age : ages)
            item.visits.append(daysAgo(age));
        QCOMPARE(item.visitScore(kNow), score);
    }

    void folderJsonRoundTrip()
    {
        FolderItem item = FolderItem::make("/home/ann/Photos", kNow);
        // The space ends the second hex escape; without it the b would be read as another hex
        // digit. The control bytes check that the bookmark is kept as bytes.
        item.bookmark = QByteArray("\x01\x02 bookmark");
        item.alias = "Pictures";
        item.themeID = QUuid::createUuid();
        item.isThemeLockedByUser = true;
        item.emoji = "📷";
        item.cover = CoverChoice::Hidden;
        item.visits = {daysAgo(2), daysAgo(1)};
        QCOMPARE(FolderItem::fromJson(item.toJson()), item);

        const FolderItem bare = FolderItem::make("/home/ann/Bare", kNow);
        const QJsonObject o = bare.toJson();
        // QJsonObject returns its keys sorted. Unset optionals are left out instead of written as
        // null, while an empty visit list is still written.
        QCOMPARE(o.keys(), QStringList({"addedAt", "id", "isThemeLockedByUser", "path", "visits"}));
        QCOMPARE(FolderItem::fromJson(o), bare);
    }

    void datesLoseTheirFraction()
    {
        // With 750 ms, rounding would give the next second, so this tells truncation from
        // rounding.
        FolderItem item = FolderItem::make("/x", kNow.addMSecs(750));
        QCOMPARE(FolderItem::fromJson(item.toJson()).addedAt, kNow);
    }

    void badFolders_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray id = R"("id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C")";
        // The parts the rows share are valid, so a row fails for its one defect.
        const QByteArray rest = R"("path": "/x", "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": [])";
        // Leaving the cover out is accepted, but spelling it as automatic is not.
        QTest::newRow("cover automatic") << "{" + id + ", " + rest + R"(, "cover": "automatic"})";
        QTest::newRow("bad uuid") << R"({"id": "nope", )" + rest + "}";
        QTest::newRow("bad theme uuid") << "{" + id + ", " + rest + R"(, "themeID": "nope"})";
        QTest::newRow("missing path") << "{" + id + R"(, "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": []})";
        QTest::newRow("null lock") << "{" + id + R"(, "path": "/x", "isThemeLockedByUser": null, "addedAt": "2024-05-01T08:30:00Z", "visits": []})";
        QTest::newRow("bad visit") << "{" + id + R"(, "path": "/x", "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": ["soon"]})";
        QTest::newRow("bad base64") << "{" + id + ", " + rest + R"(, "bookmark": "@@@"})";
        QTest::newRow("path not text") << "{" + id + R"(, "path": 3, "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": []})";
    }
    void badFolders()
    {
        QFETCH(QByteArray, json);
        // Parsed outside the throwing check: the text must be well-formed JSON, and the error has
        // to come from fromJson.
        const QJsonObject o = Json::parseObject(json);
        QVERIFY_THROWS_EXCEPTION(Json::Error, FolderItem::fromJson(o));
    }

    void unknownKeysAndNullOptionalsAreFine()
    {
        const QJsonObject o = Json::parseObject(R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C", "path": "/x",
            "isThemeLockedByUser": false, "addedAt": "2024-05-01T08:30:00Z", "visits": [],
            "bookmark": null, "alias": null, "colour": "teal"})");
        const FolderItem item = FolderItem::fromJson(o);
        QVERIFY(!item.bookmark);
        QVERIFY(!item.alias);
    }

    void themeJson()
    {
        Theme theme;
        theme.id = QUuid::createUuid();
        theme.name = "Work";
        theme.symbol = "briefcase.fill";
        theme.tint = ThemeTint::Mint;
        // Too large for a double to hold exactly, so the comparison fails if the order passes
        // through floating point.
        theme.order = std::numeric_limits<qint64>::max() - 1;
        theme.column = 2;
        QCOMPARE(Theme::fromJson(theme.toJson()), theme);

        theme.column.reset();
        QVERIFY(!theme.toJson().contains("column"));

        const QJsonObject sparse = Json::parseObject(R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C",
            "name": "A", "symbol": "star", "tint": "graphite", "order": 3, "column": null})");
        const Theme read = Theme::fromJson(sparse);
        // Both flags are absent from the text above and must read as false.
        QVERIFY(!read.isLocked);
        QVERIFY(!read.isPlaceholder);
        QVERIFY(!read.column);

        // Tint names are matched with their letter case.
        QVERIFY_THROWS_EXCEPTION(Json::Error, Theme::fromJson(Json::parseObject(R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C",
            "name": "A", "symbol": "star", "tint": "Blue", "order": 3})")));
        // A fractional order is refused, not rounded.
        QVERIFY_THROWS_EXCEPTION(Json::Error, Theme::fromJson(Json::parseObject(R"({"id": "6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C",
            "name": "A", "symbol": "star", "tint": "blue", "order": 3.5})")));
    }

    void themesDifferingInOrderDiffer()
    {
        Theme a;
        a.id = QUuid::createUuid();
        Theme b = a;
        // The ids stay equal, so equality and hash must both take the order into account.
        b.order = 1;
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
    }

    void tints()
    {
        QCOMPARE(ThemeTints::allCases().size(), 13);
        QCOMPARE(ThemeTints::toString(ThemeTints::allCases().first()), QString("blue"));
        QCOMPARE(ThemeTints::toString(ThemeTints::allCases().last()), QString("graphite"));
        for (ThemeTint tint : ThemeTints::allCases()) {
            // Text and tint must map back to each other, or a saved theme would not load with the
            // same tint.
            QCOMPARE(ThemeTints::fromString(ThemeTints::toString(tint)), std::optional<ThemeTint>(tint));
            QVERIFY(ThemeTints::color(tint).isValid());
            QVERIFY(!ThemeTints::title(tint).isEmpty());
        }
        QVERIFY(!ThemeTints::fromString("Blue"));
        QVERIFY(!ThemeTints::fromString("gray"));
        QCOMPARE(ThemeTints::title(ThemeTint::Graphite), QString("Graphite"));
    }

    void inbox()
    {
        const Theme inbox = Theme::inbox();
        QCOMPARE(inbox, Theme::inbox());
        // The largest possible order sorts the inbox after themes with smaller ones.
        QCOMPARE(inbox.order, std::numeric_limits<qint64>::max());
        // The id is the same on each call, so code can recognise the inbox by it.
        QCOMPARE(Json::uuidText(inbox.id), QString("00000000-0000-0000-0000-00000000F01D"));
        QCOMPARE(inbox.name, QString("To sort"));
        QCOMPARE(inbox.symbol, QString("tray.fill"));
        QCOMPARE(inbox.tint, ThemeTint::Graphite);
        QVERIFY(!inbox.isLocked && !inbox.isPlaceholder && !inbox.column);
        QVERIFY(inbox.isInbox());
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_Records.moc"
