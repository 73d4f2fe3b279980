#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// A probe process: the single-instance part of a program start.
std::unique_ptr<QProcess> startProbe(const QString& runtime, int holdMs, const QByteArray& startupId = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    if (!startupId.isNull())
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(SINGLE_INSTANCE_PROBE), { runtime, QString::number(holdMs) });
    return process;
}

bool waitForLine(QProcess& process, const QByteArray& line, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        if (process.canReadLine() || process.waitForReadyRead(100)) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == line)
                    return true;
            }
        }
        if (process.state() == QProcess::NotRunning && !process.canReadLine())
            return false;
    }
    return false;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void laterStartHandsItsWishOver()
    {
        QTemporaryDir runtime;
        auto first = startProbe(runtime.path(), 15000);
        QVERIFY(waitForLine(*first, "primary"));

        auto second = startProbe(runtime.path(), 15000);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardOutput(), QByteArray("secondary\ndelivered\n"));
        QVERIFY(waitForLine(*first, "wish show-panel"));
        QCOMPARE(first->state(), QProcess::Running);

        first->kill();
        first->waitForFinished();
    }

    // The later start's launcher may name the start (X11 startup notification): its id goes
    // to the first instance, which asks for the keyboard in the launcher's name. Ids no
    // launcher makes are left out, the wish still shows the panel.
    void firstInstanceRaisesTheShowPanelSignal_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("wish");
        QTest::addColumn<QByteArray>("received");
        const QByteArray id = "sway-launch-42_TIME1234567";
        QTest::newRow("no launcher id") << QByteArray() << SingleInstance::showPanelWish << QByteArray("");
        QTest::newRow("the launcher's id") << id << SingleInstance::showPanelWish + ' ' + id << id;
        QTest::newRow("an id with a space") << QByteArray("a b") << SingleInstance::showPanelWish << QByteArray("");
        QTest::newRow("an id too long") << QByteArray(300, 'x') << SingleInstance::showPanelWish << QByteArray("");
    }
    void firstInstanceRaisesTheShowPanelSignal()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, wish);
        QFETCH(QByteArray, received);
        QTemporaryDir runtime;
        SingleInstance instance(runtime.path());
        QVERIFY(instance.claim());
        QSignalSpy show(&instance, &SingleInstance::showPanelRequested);
        QSignalSpy wishes(&instance, &SingleInstance::wishReceived);

        auto later = startProbe(runtime.path(), 0, given);
        // The later start waits for the hand-over while this event loop takes it in.
        QTRY_COMPARE_WITH_TIMEOUT(show.count(), 1, 10000);
        QCOMPARE(show.first().first().toByteArray(), received);
        QCOMPARE(wishes.count(), 1);
        QCOMPARE(wishes.first().first().toByteArray(), wish);
        // (The event loop above may already have seen it end.)
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 10000);
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
    }

    void killedFirstInstanceIsReplaced()
    {
        QTemporaryDir runtime;
        auto first = startProbe(runtime.path(), 15000);
        QVERIFY(waitForLine(*first, "primary"));
        first->kill(); // SIGKILL: lock file and socket stay behind
        QVERIFY(first->waitForFinished());
        SingleInstance paths(runtime.path());
        QVERIFY(QFileInfo::exists(paths.lockPath()));
        QVERIFY(QFileInfo::exists(paths.socketPath()));

        auto next = startProbe(runtime.path(), 15000);
        QVERIFY(waitForLine(*next, "primary"));
        auto later = startProbe(runtime.path(), 0);
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(*next, "wish show-panel"));
        next->kill();
        next->waitForFinished();
    }

    void simultaneousStartsMakeOneFirstInstance()
    {
        QTemporaryDir runtime;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 6; ++i)
            starts.push_back(startProbe(runtime.path(), 4000));
        int primaries = 0;
        int wishes = 0;
        for (auto& start : starts) {
            QVERIFY(start->waitForFinished(20000));
            QCOMPARE(start->exitCode(), 0);
            const QList<QByteArray> lines = start->readAllStandardOutput().split('\n');
            if (lines.first() == "primary") {
                ++primaries;
                wishes = lines.count("wish show-panel");
            } else {
                QCOMPARE(lines.value(1), QByteArray("delivered"));
            }
        }
        QCOMPARE(primaries, 1);
        QCOMPARE(wishes, 5);
    }

    // What stands at the lock's name without being a lock (a folder made by hand or by another
    // program, a link, a named pipe, a file that names no owner and was left long ago) says
    // nothing about a running instance. The start sets it aside, says so in the log, and runs
    // as the first instance; the next start finds that one.
    void strayEntryAtTheLock_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("atSocket"); // at the socket's name instead
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a folder with contents") << "full folder" << false;
        QTest::newRow("a dangling link") << "link" << false;
        QTest::newRow("a link to a folder") << "link to folder" << false;
        QTest::newRow("a named pipe") << "pipe" << false;
        QTest::newRow("an empty file left long ago") << "old empty file" << false;
        QTest::newRow("a file of nonsense left long ago") << "old nonsense" << false;
        QTest::newRow("a folder at the socket") << "folder" << true;
    }
    void strayEntryAtTheLock()
    {
        QFETCH(QString, what);
        QFETCH(bool, atSocket);
        QTemporaryDir runtime;
        SingleInstance paths(runtime.path());
        const QString path = atSocket ? paths.socketPath() : paths.lockPath();
        const QByteArray encoded = QFile::encodeName(path);
        if (what == "folder" || what == "full folder") {
            QVERIFY(QDir().mkdir(path));
            if (what == "full folder")
                QVERIFY(QFile(path + "/kept.txt").open(QIODevice::WriteOnly));
        } else if (what == "link") {
            QVERIFY(QFile::link(runtime.filePath("nowhere"), path));
        } else if (what == "link to folder") {
            QVERIFY(QDir().mkdir(runtime.filePath("target")));
            QVERIFY(QFile::link(runtime.filePath("target"), path));
        } else if (what == "pipe") {
            QVERIFY(::mkfifo(encoded.constData(), 0600) == 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (what == "old nonsense")
                file.write("not a lock\n");
            file.close();
            const struct timespec longAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
            QVERIFY(::utimensat(AT_FDCWD, encoded.constData(), longAgo, 0) == 0);
        }

        auto first = startProbe(runtime.path(), 15000);
        const bool primary = waitForLine(*first, "primary", 5000);
        if (!primary)
            first->kill(); // a start that waits on the pipe
        first->waitForReadyRead(200);
        QVERIFY2(primary, first->readAllStandardOutput().constData());
        // The odd entry is kept, beside the name it stood at, and the log says where.
        const QStringList after
            = QDir(runtime.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const QStringList aside = after.filter(QFileInfo(path).fileName() + ".set-aside-");
        QCOMPARE(aside.size(), 1);
        QByteArray log;
        const QByteArray asidePath = QFile::encodeName(runtime.filePath(aside.first()));
        QTRY_VERIFY_WITH_TIMEOUT((log += first->readAllStandardError()).contains(asidePath), 5000);
        QVERIFY2(log.contains(encoded), log.constData());
        if (what == "full folder")
            QVERIFY(QFileInfo::exists(runtime.filePath(aside.first()) + "/kept.txt"));

        auto later = startProbe(runtime.path(), 0);
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->readAllStandardOutput(), QByteArray("secondary\ndelivered\n"));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(*first, "wish show-panel"));
        first->kill();
        first->waitForFinished();
    }

    // A lock file just made by a start at the same moment holds no owner yet: it is that
    // start's, and is not set aside.
    void aFreshLockWithoutOwnerIsLeftAlone()
    {
        QTemporaryDir runtime;
        SingleInstance paths(runtime.path());
        QVERIFY(QFile(paths.lockPath()).open(QIODevice::WriteOnly));
        SingleInstance instance(runtime.path());
        QVERIFY(!instance.claim());
        QVERIFY(QFileInfo(paths.lockPath()).isFile());
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QFileInfo(paths.lockPath()).fileName() });
    }

    void noInstanceToReachIsReported()
    {
        QTemporaryDir runtime;
        SingleInstance instance(runtime.path());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!instance.sendWish(SingleInstance::showPanelWish, 500));
        QVERIFY(timer.elapsed() < 5000);
    }

    // The program itself: a second start ends at once, and the first one hears of it.
    void programStartedTwice()
    {
        // A runtime folder of this test's own: other tests may start the program too.
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        // The first one says it heard the second in a debug line.
        environment.insert("QT_LOGGING_RULES", "com.vantorel.Cubbyhold.app.debug=true");

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(CUBBYHOLD_PROGRAM));
        QVERIFY(first.waitForStarted());
        SingleInstance paths(runtime.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.socketPath()), 15000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(CUBBYHOLD_PROGRAM));
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first.readAllStandardError()).contains("Another start asked to show the panel"), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
