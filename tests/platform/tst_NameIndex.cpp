#include "platform/NameIndex.h"

#include "support/StandInProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestNameIndex : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void escapedPattern_data();
    void escapedPattern();
    void queryIsNeverAnOption_data();
    void queryIsNeverAnOption();
    void answersOfTheProgram();
    void slowProgramIsGivenUp();
    void noProgramNoAnswer();
    void realLocateDatabase();
};

void TestNameIndex::cleanup()
{
    NameIndex::setDatabase({});
    NameIndex::setTimeout(5000);
}

// Each character with a meaning in a glob gets a backslash in front. The literals double their
// backslashes once more, so the backslash row turns one backslash into two.
void TestNameIndex::escapedPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Projects"
                           << "Projects";
    QTest::newRow("star") << "a*b"
                          << "a\\*b";
    QTest::newRow("question mark") << "q?"
                                   << "q\\?";
    QTest::newRow("brackets") << "[x]"
                              << "\\[x\\]";
    QTest::newRow("backslash") << "back\\slash"
                               << "back\\\\slash";
    // A leading dash means nothing in a glob, so it is left alone here; find() deals with it by
    // passing "--" before the pattern.
    QTest::newRow("dash and quote stay") << "-rf \"x\""
                                         << "-rf \"x\"";
}

void TestNameIndex::escapedPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(NameIndex::escapedPattern(text), escaped);
}

void TestNameIndex::queryIsNeverAnOption_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("option") << "--database=/etc/shadow"
                            << "--database=/etc/shadow";
    QTest::newRow("short option") << "-r"
                                  << "-r";
    QTest::newRow("glob") << "*"
                          << "\\*";
    // The text has to arrive unchanged as one argument, with nothing expanded or split as a shell
    // would do.
    QTest::newRow("shell") << "$(touch x); `id`"
                           << "$(touch x); `id`";
}

void TestNameIndex::queryIsNeverAnOption()
{
    QFETCH(QString, query);
    QFETCH(QString, pattern);
    StandInProgram locate(QStringLiteral("plocate"));
    QVERIFY(locate.isValid());
    // Exit code 1 stands for nothing found, which is why an empty list is expected below and not a
    // missing answer.
    locate.setExitCode(1);
    NameIndex::setDatabase(QStringLiteral("/data/test.db"));

    QCOMPARE(NameIndex::find(query, 400), QStringList());
    const QList<QStringList> calls = locate.calls();
    QCOMPARE(calls.size(), 1);
    const QStringList args = calls.first();
    QCOMPARE(args.last(), pattern);
    QCOMPARE(args.at(args.size() - 2), "--");
    // indexOf() gives the first match, so this also rules out an earlier "--". With the seven
    // arguments checked below, "--" is at index 7 and the pattern at index 8 of nine.
    QCOMPARE(args.indexOf("--"), args.size() - 2);
    QCOMPARE(args.mid(0, args.size() - 2),
        (QStringList { "--ignore-case", "--basename", "--null", "--limit", "400", "--database", "/data/test.db" }));
}

void TestNameIndex::answersOfTheProgram()
{
    StandInProgram locate(QStringLiteral("plocate"));
    QVERIFY(locate.isValid());
    QByteArray output;
    // The byte E9 alone is not valid UTF-8, and the third path is not absolute. Both are left out
    // of the answer, while the two good paths keep their order. Each path ends in a zero byte,
    // matching the --null argument.
    for (const QByteArray& path : { QByteArray("/home/ann/Projects"), QByteArray("/home/ann/caf\xE9"),
             QByteArray("relative"), QByteArray("/home/ann/Été") })
        output += path + '\0';
    locate.setOutput(output);
    QCOMPARE(NameIndex::find(QStringLiteral("p"), 400),
        (QStringList { "/home/ann/Projects", QString::fromUtf8("/home/ann/Été") }));
    QCOMPARE(NameIndex::find(QStringLiteral("p"), 1), QStringList { "/home/ann/Projects" });

    locate.setExitCode(1); // nothing found (or a missing database)
    QCOMPARE(NameIndex::find(QStringLiteral("p"), 400), QStringList());
    // Any output is still set, but a code other than 0 or 1 is a failure: no answer, rather than
    // an empty one.
    locate.setExitCode(2);
    QVERIFY(!NameIndex::find(QStringLiteral("p"), 400));

    // Nothing to ask: the program is not started.
    const qsizetype before = locate.calls().size();
    QVERIFY(!NameIndex::find(QString(), 400));
    // A program argument ends at its first zero character, so this query would reach the program
    // as just "a".
    QVERIFY(!NameIndex::find(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 400));
    QCOMPARE(locate.calls().size(), before);
}

void TestNameIndex::slowProgramIsGivenUp()
{
    StandInProgram locate(QStringLiteral("plocate"));
    QVERIFY(locate.isValid());
    locate.setDelay(10);
    locate.setOutput("/home/ann/late");
    NameIndex::setTimeout(300);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!NameIndex::find(QStringLiteral("late"), 400));
    // The bound equals the timeout that cleanup() sets, so staying below it shows that the shorter
    // one set here took effect. It is wide enough for a busy machine.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestNameIndex::noProgramNoAnswer()
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // With an empty directory as the whole search path no plocate can be found, even where one is
    // installed.
    qputenv("PATH", QFile::encodeName(empty.path()));
    QVERIFY(!NameIndex::find(QStringLiteral("Projects"), 400));
    // realLocateDatabase() looks for its programs through PATH, so the old value has to come back.
    qputenv("PATH", path);
}

void TestNameIndex::realLocateDatabase()
{
    const QString updatedb = QStandardPaths::findExecutable(QStringLiteral("updatedb"));
    QVERIFY2(!updatedb.isEmpty(), "updatedb (package plocate) is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty(), "plocate is needed");

    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    // The names come in pairs: as a glob, a*b would also match axb, and q?x would also match qzx.
    // Finding just one of each shows that the escaping works in the real program.
    for (const char* name : { "a*b", "axb", "-rf", "Été", "q?x", "qzx", "back\\slash", "plain" })
        QVERIFY(QDir(tree).mkpath(QString::fromUtf8(name)));
    const QString db = dir.filePath(QStringLiteral("index.db"));
    QProcess build;
    // The usual pruned paths hold /tmp, where the tree is.
    build.start(updatedb, { "-U", tree, "-o", db, "--prunepaths", "", "-l", "no" });
    QVERIFY(build.waitForFinished(30000));
    QCOMPARE(build.exitCode(), 0);
    NameIndex::setDatabase(db);

    // Compares last path parts only, sorted, so neither the temporary directory nor the order of
    // the answers matters. A missing answer becomes "(failed)", which keeps it apart from an empty
    // list.
    auto names = [](const std::optional<QStringList>& paths) {
        QStringList out;
        for (const QString& p : paths.value_or(QStringList { "(failed)" }))
            out.append(p.section(QLatin1Char('/'), -1));
        out.sort();
        return out;
    };
    QCOMPARE(names(NameIndex::find(QStringLiteral("a*b"), 400)), QStringList { "a*b" });
    QCOMPARE(names(NameIndex::find(QStringLiteral("q?x"), 400)), QStringList { "q?x" });
    QCOMPARE(names(NameIndex::find(QStringLiteral("-rf"), 400)), QStringList { "-rf" });
    QCOMPARE(names(NameIndex::find(QStringLiteral("k\\s"), 400)), QStringList { "back\\slash" });
    QCOMPARE(names(NameIndex::find(QStringLiteral("PLAI"), 400)), QStringList { "plain" });
    // Case has to be ignored beyond ASCII too: the small é matches the capital É, and T matches t.
    QCOMPARE(names(NameIndex::find(QString::fromUtf8("éT"), 400)), QStringList { QString::fromUtf8("Été") });
    QCOMPARE(names(NameIndex::find(QStringLiteral("nothing"), 400)), QStringList());
}

QTEST_GUILESS_MAIN(TestNameIndex)
#include "tst_NameIndex.moc"
