// The program's --version and --help: answered at once and without a display, so without
// the tray icon, the panel or a word to an instance that runs already.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program without a display: were it to start its windows, it would fail for want of
// an X server.
Answer ask(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CUBBYHOLD_PROGRAM), arguments);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    return { program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
        QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(program.readAllStandardError()) };
}

} // namespace

class tst_ProgramOptions : public QObject {
    Q_OBJECT

private slots:
    void version_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--version") << QStringList { "--version" };
        QTest::newRow("-v") << QStringList { "-v" };
        QTest::newRow("after a Qt option") << QStringList { "-platform", "xcb", "--version" };
    }
    void version()
    {
        QFETCH(QStringList, arguments);
        const Answer answer = ask(arguments);
        QCOMPARE(answer.exitCode, 0);
        QCOMPARE(answer.out, QStringLiteral("Cubbyhold " CUBBYHOLD_PROJECT_VERSION "\n"));
        QCOMPARE(answer.err, QString());
    }

    void help_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
    }
    void help()
    {
        QFETCH(QString, option);
        const Answer answer = ask({ option });
        QCOMPARE(answer.exitCode, 0);
        QVERIFY2(answer.out.startsWith(QStringLiteral("Usage: ")), qPrintable(answer.out));
        QVERIFY(answer.out.contains(QStringLiteral("--version")));
        QVERIFY(answer.out.contains(QStringLiteral("--help")));
        QCOMPARE(answer.err, QString());
    }
};

QTEST_GUILESS_MAIN(tst_ProgramOptions)
#include "tst_ProgramOptions.moc"
