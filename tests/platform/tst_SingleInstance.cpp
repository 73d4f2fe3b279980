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

namespace {

// A probe process: the single-instance part of a program start.
std::unique_ptr<QProcess> startProbe(const QString& runtime, int holdMs)
{
    auto process = std::make_unique<QProcess>();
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

    void firstInstanceRaisesTheShowPanelSignal()
    {
        QTemporaryDir runtime;
        SingleInstance instance(runtime.path());
        QVERIFY(instance.claim());
        QSignalSpy show(&instance, &SingleInstance::showPanelRequested);
        QSignalSpy wishes(&instance, &SingleInstance::wishReceived);

        auto later = startProbe(runtime.path(), 0);
        // The later start waits for the hand-over while this event loop takes it in.
        QTRY_COMPARE_WITH_TIMEOUT(show.count(), 1, 10000);
        QCOMPARE(wishes.count(), 1);
        QCOMPARE(wishes.first().first().toByteArray(), SingleInstance::showPanelWish);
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
