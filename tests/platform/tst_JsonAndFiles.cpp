/*
 * Checks the JSON helpers, the streaming JSON writer and the file helpers against fixed texts,
 * Qt's own JSON output and real files in temporary folders. The date and layout tests run from
 * data rows, and several go full circle: what is written is parsed again and compared with the
 * start. Parsing is strict, and refusals come in two forms: dates and UUIDs yield an empty
 * optional, while malformed objects and wrongly typed members throw Json::Error. The file tests
 * make a temporary folder each, so they share nothing.
 */
#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {
// A file that cannot be opened reads as empty. The callers all expect some text, so a missing file
// still fails their comparison.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestJsonAndFiles : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        // The marker is also a real time, one second before 1970, so no row can test that instant
        // as an accepted date.
        QTest::addColumn<qint64>("seconds"); // -1: refused
        QTest::newRow("utc") << "2024-05-01T08:30:00Z" << qint64(1714552200);
        // The offset is taken off to reach UTC: 10:30 at +02:00 and 03:30 at -0500 are both
        // 08:30Z, the same second as the row above.
        QTest::newRow("offset") << "2024-05-01T10:30:00+02:00" << qint64(1714552200);
        QTest::newRow("offset without colon") << "2024-05-01T03:30:00-0500" << qint64(1714552200);
        QTest::newRow("fraction refused") << "2024-05-01T08:30:00.5Z" << qint64(-1);
        QTest::newRow("no zone refused") << "2024-05-01T08:30:00" << qint64(-1);
        QTest::newRow("bad month") << "2024-13-01T08:30:00Z" << qint64(-1);
        QTest::newRow("date only") << "2024-05-01" << qint64(-1);
        QTest::newRow("garbage") << "yesterday" << qint64(-1);
        // Only instants of the years 1 to 9999 in UTC, which is all the writer can write.
        QTest::newRow("first instant") << "0001-01-01T00:00:00Z" << qint64(-62135596800);
        QTest::newRow("last instant") << "9999-12-31T23:59:59Z" << qint64(253402300799);
        // 00:30 at -01:00 is 01:30 UTC, 90 minutes or 5400 seconds after the first instant.
        QTest::newRow("first day, west") << "0001-01-01T00:30:00-01:00" << qint64(-62135596800 + 5400);
        // The limit applies after conversion: 00:30 at +01:00 is 23:30 UTC of the day before,
        // outside year 1 although the text says 0001. The next row leaves year 9999 the same way
        // at the other end.
        QTest::newRow("before year 1 in UTC") << "0001-01-01T00:30:00+01:00" << qint64(-1);
        QTest::newRow("after year 9999 in UTC") << "9999-12-31T23:30:00-01:00" << qint64(-1);
        QTest::newRow("year 0") << "0000-06-01T00:00:00Z" << qint64(-1);
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const auto date = Json::parseDate(text);
        if (seconds == -1) {
            QVERIFY(!date);
            return;
        }
        QVERIFY(date);
        QCOMPARE(date->toSecsSinceEpoch(), seconds);
    }

    void dateTextDropsFractionAndWritesUtc()
    {
        // This is 10:30:00.999 at +02:00. The fraction is cut and not rounded, so the text ends in
        // :00 and not :01.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(1714552200999, Qt::OffsetFromUTC, 7200);
        QCOMPARE(Json::dateText(local), QString("2024-05-01T08:30:00Z"));
    }

    // Whatever date the writer is given, what it writes reads back.
    void writtenDatesReadBack_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << QDateTime::fromSecsSinceEpoch(1714552200, Qt::UTC) << "2024-05-01T08:30:00Z";
        // Dates out of range are moved to the nearest instant that can be written: half an hour
        // too early gives the first second of year 1, and half an hour too late the last of year
        // 9999.
        QTest::newRow("before year 1")
            << QDateTime::fromSecsSinceEpoch(-62135596800 - 1800, Qt::UTC) << "0001-01-01T00:00:00Z";
        QTest::newRow("long before") << QDateTime(QDate(-4000, 3, 1), QTime(12, 0), Qt::UTC) << "0001-01-01T00:00:00Z";
        QTest::newRow("after year 9999")
            << QDateTime::fromSecsSinceEpoch(253402300799 + 1800, Qt::UTC) << "9999-12-31T23:59:59Z";
        QTest::newRow("far after") << QDateTime(QDate(20000, 1, 1), QTime(0, 0), Qt::UTC) << "9999-12-31T23:59:59Z";
    }
    void writtenDatesReadBack()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(Json::dateText(date), text);
        // Holds for the clamped dates because both end instants are themselves accepted by
        // parseDate().
        QVERIFY(Json::parseDate(Json::dateText(date)));
    }

    void uuids()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{6f1b3c2a-0d4e-4f5a-9b8c-7d6e5f4a3b2c}"));
        QCOMPARE(Json::uuidText(id), QString("6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C"));
        QCOMPARE(Json::parseUuid("6f1b3c2a-0d4e-4f5a-9b8c-7d6e5f4a3b2c"), std::optional<QUuid>(id));
        // One digit short in the last group. The braced form below is refused as well, though
        // QUuid::fromString() takes it.
        QVERIFY(!Json::parseUuid("6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2"));
        QVERIFY(!Json::parseUuid("{6F1B3C2A-0D4E-4F5A-9B8C-7D6E5F4A3B2C}"));
        QVERIFY(!Json::parseUuid("not-an-identifier-at-all-000000000000"));
        // The UUID of zeros is a valid value, so a failed parse must show as an empty optional;
        // QUuid::isNull() could not tell the two apart.
        QVERIFY(Json::parseUuid("00000000-0000-0000-0000-000000000000"));
    }

    void slashesAreEscapedAndReadBothWays()
    {
        QJsonObject o;
        o.insert("path", "/home/ann/a/b");
        const QByteArray written = Json::writeCompact(o);
        // The raw string shows the bytes as they are: each slash is preceded by a backslash. JSON
        // reads both spellings as the same text.
        QCOMPARE(written, QByteArray(R"({"path":"\/home\/ann\/a\/b"})"));
        QCOMPARE(Json::parseObject(written).value("path").toString(), QString("/home/ann/a/b"));
        QCOMPARE(Json::parseObject(R"({"path":"/x/y"})").value("path").toString(), QString("/x/y"));
    }

    void writerMatchesQtLayout_data()
    {
        QTest::addColumn<QByteArray>("json");
        // QJsonObject keeps its keys sorted, so a comes out before b whatever the order here. None
        // of these rows may hold a slash, because the writer escapes it by default and
        // QJsonDocument does not.
        QTest::newRow("flat") << QByteArray(R"({"b": true, "a": 1, "c": "x", "n": null})");
        QTest::newRow("empties") << QByteArray(R"({"a": [], "o": {}, "deep": {"x": [[], {}]}})");
        QTest::newRow("nested") << QByteArray(R"({"list": [1, "two", {"k": [3, 4]}, false], "z": {"y": {"x": -7}}})");
        // The doubled backslashes leave JSON escapes in the text, so the control characters arise
        // only when it is parsed.
        QTest::newRow("escapes") << QByteArray("{\"t\": \"q\\\" b\\\\ \\n\\r\\t\\b\\f \\u0001\\u001f \\u007f\"}");
        // The escaped surrogate pair is one character, which both writers must put out as the same
        // UTF-8.
        QTest::newRow("unicode") << QByteArray(R"({"é": "Résumé 📷 ｆｕｌｌ", "k": "\ud83d\ude00"})");
        QTest::newRow("numbers") << QByteArray(R"({"big": 9223372036854775807, "small": -9223372036854775808, "d": 0.1, "e": 1e300, "h": 0.5})");
    }
    void writerMatchesQtLayout()
    {
        QFETCH(QByteArray, json);
        const QJsonObject object = Json::parseObject(json);
        for (auto format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
            const QByteArray qt = QJsonDocument(object).toJson(format);
            const auto ours = format == QJsonDocument::Indented ? JsonWriter::Indented : JsonWriter::Compact;
            JsonWriter w(ours);
            w.value(object);
            QCOMPARE(QString::fromUtf8(w.finish()), QString::fromUtf8(qt));
            // Left in a writer that had too little room, the same.
            JsonWriter small(ours);
            // Four bytes are too few for any of the rows, so the buffer has to grow while the
            // object is being written.
            small.reserve(4);
            small.value(object);
            QCOMPARE(QString::fromUtf8(small.finishInPlace().toByteArray()), QString::fromUtf8(qt));
        }
        QCOMPARE(QString::fromUtf8(Json::writeCompact(object)),
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    void writerEscapesSlashes()
    {
        JsonWriter w(JsonWriter::Compact);
        // Calls follow the structure of the text: each key comes before its value, and endObject()
        // closes the object before finish().
        w.beginObject();
        w.key(QLatin1String("p"));
        w.string("/a/b");
        // Keys are escaped by the same rules as values, slash and quotes included.
        w.key(QStringLiteral("a/\"b\""));
        w.integer(1);
        w.endObject();
        QCOMPARE(w.finish(), QByteArray("{\"p\":\"\\/a\\/b\",\"a\\/\\\"b\\\"\":1}"));
        // Told to, plainly, as QJsonDocument writes them.
        JsonWriter plain(JsonWriter::Compact, JsonWriter::Slashes::Plain);
        const QJsonObject object { { "a/\"b\"", "/x/y" } };
        plain.value(object);
        QCOMPARE(plain.finish(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    void largestIntegersSurvive()
    {
        // A double holds whole numbers exactly only up to 2^53. Passing through one would turn
        // 9223372036854775807 into 9223372036854775808, so these values must stay integers all the
        // way.
        QJsonObject o;
        o.insert("order", std::numeric_limits<qint64>::max());
        o.insert("low", std::numeric_limits<qint64>::min());
        const QJsonObject back = Json::parseObject(Json::writeCompact(o));
        QCOMPARE(Json::requireInt64(back, QLatin1String("order"), "t"), std::numeric_limits<qint64>::max());
        QCOMPARE(Json::requireInt64(back, QLatin1String("low"), "t"), std::numeric_limits<qint64>::min());
    }

    void strictAccessors()
    {
        const QJsonObject o = Json::parseObject(R"({"n": 1.5, "s": 3, "b": "true", "nil": null, "ok": true,
                                                   "data": "aGVsbG8=", "bad": "a%b"})");
        // Nothing is converted: 1.5 is not cut to 1, the number 3 is no string and the text "true"
        // is no boolean. A required member that is null or absent throws as well.
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::requireInt64(o, QLatin1String("n"), "t"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::requireString(o, QLatin1String("s"), "t"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::requireBool(o, QLatin1String("b"), "t"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::requireBool(o, QLatin1String("nil"), "t"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::requireBool(o, QLatin1String("absent"), "t"));
        // An optional member that is null counts as not given, whereas one of the wrong form still
        // throws, as bad Base64 does below.
        QCOMPARE(Json::optionalBool(o, QLatin1String("nil"), "t"), std::nullopt);
        QCOMPARE(Json::optionalBool(o, QLatin1String("ok"), "t"), std::optional<bool>(true));
        QCOMPARE(Json::optionalBase64(o, QLatin1String("data"), "t"), std::optional<QByteArray>("hello"));
        // QByteArray::fromBase64() skips characters outside the alphabet by default, so the %
        // needs a stricter check to be refused.
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::optionalBase64(o, QLatin1String("bad"), "t"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::parseObject("[1, 2]"));
        QVERIFY_THROWS_EXCEPTION(Json::Error, Json::parseObject("{"));
    }

    void atomicWriteCreatesFolders()
    {
        QTemporaryDir dir;
        // Neither a nor b exists yet, so the first write has to create both; the second replaces
        // the file's content.
        const QString path = dir.path() + "/a/b/file.json";
        QString error;
        QVERIFY(SafeFile::writeAtomically(path, "one", &error));
        QVERIFY(SafeFile::writeAtomically(path, "two", &error));
        QCOMPARE(readAll(path), QByteArray("two"));
        // Hidden files are counted too, so a temporary file left beside the target would show.
        QCOMPARE(QDir(dir.path() + "/a/b").entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void atomicWriteReportsFailure()
    {
        QTemporaryDir dir;
        QVERIFY(SafeFile::writeAtomically(dir.path() + "/plain", "a file, not a folder"));
        QString error;
        // A plain file stands where a folder is needed. This fails for root as well, which missing
        // permissions would not.
        QVERIFY(!SafeFile::writeAtomically(dir.path() + "/plain/library.json", "x", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(dir.path() + "/plain"), QByteArray("a file, not a folder"));
    }

    void renameNeverReplaces()
    {
        QTemporaryDir dir;
        const QString target = dir.path() + "/library.json.corrupt-100";
        QVERIFY(SafeFile::writeAtomically(target, "first"));
        QVERIFY(SafeFile::writeAtomically(target + "-1", "second"));
        QVERIFY(SafeFile::writeAtomically(dir.path() + "/library.json", "third"));

        QString error;
        // The target and its -1 are both taken, so the name moves on to -2, and the caller learns
        // the name used from the result.
        const auto used = SafeFile::renameWithoutReplacing(dir.path() + "/library.json", target, &error);
        QCOMPARE(used, std::optional<QString>(target + "-2"));
        QCOMPARE(readAll(target), QByteArray("first"));
        QCOMPARE(readAll(target + "-1"), QByteArray("second"));
        QCOMPARE(readAll(target + "-2"), QByteArray("third"));
        // The source is gone, so the file was moved and not copied.
        QVERIFY(!QFile::exists(dir.path() + "/library.json"));

        // No source, so there is no name to return, and the reason is left in error.
        QVERIFY(!SafeFile::renameWithoutReplacing(dir.path() + "/absent", dir.path() + "/x", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJsonAndFiles)
#include "tst_JsonAndFiles.moc"
