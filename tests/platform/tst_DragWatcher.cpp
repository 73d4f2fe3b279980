// The drag watcher on the test X server: another client (xdnd_source --hold) takes the drag's
// selection and answers for its data as a file manager would, or with web addresses, in
// pieces, or never; xdotool holds the button. The watcher's clock is moved by hand.

#include "platform/DragWatcher.h"
#include "support/FakeScheduler.h"
#include "support/XdoTool.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Another client that holds the drag's selection until it is let go.
class HeldDrag {
public:
    bool start(const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(XDND_SOURCE), QStringList { QStringLiteral("--hold") } + arguments);
        if (!m_process.waitForStarted())
            return false;
        // Not through the event loop: the watcher hears of the selection only when asked.
        QByteArray said;
        while (!(said += m_process.readAllStandardOutput()).contains("ready") && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(5000);
        return m_process.state() == QProcess::Running;
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // The source goes, and its selection with it.
    void end()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }
    ~HeldDrag() { end(); }

private:
    QProcess m_process;
};

} // namespace

class tst_DragWatcher : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<FakeScheduler> m_clock;
    std::unique_ptr<DragWatcher> m_watcher;
    // Where a drag rests, or none.
    std::optional<QRect> m_area;
    bool m_held = false;

    QString folder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void holdButton()
    {
        XdoTool::run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QStringLiteral("400"),
                                                    QStringLiteral("300"), QStringLiteral("mousedown"), QStringLiteral("1") });
        m_held = true;
    }
    void releaseButton()
    {
        XdoTool::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
        m_held = false;
    }
    // The rest area over the pointer, or away from it.
    void areaUnderPointer() { m_area = QRect(QCursor::pos() - QPoint(10, 10), QSize(20, 20)); }
    void areaAway() { m_area = QRect(QCursor::pos() + QPoint(100, 100), QSize(20, 20)); }

    // Moves the clock in the watcher's own steps until it tells of a rest, at most `limit`;
    // how long that took, none when it did not.
    std::optional<Scheduler::Duration> timeToRest(Scheduler::Duration limit)
    {
        QSignalSpy rested(m_watcher.get(), &DragWatcher::rested);
        Scheduler::Duration passed { 0 };
        while (passed < limit) {
            m_clock->advance(10ms);
            passed += 10ms;
            if (!rested.isEmpty())
                return passed;
        }
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs the X server of the test environment (run it through scripts/test-env)");
    }

    void init()
    {
        m_clock = std::make_shared<FakeScheduler>();
        m_watcher = std::make_unique<DragWatcher>(m_clock);
        m_watcher->setRestArea([this] { return m_area; });
        QVERIFY(m_watcher->start());
        m_area.reset();
    }

    void cleanup()
    {
        if (m_held)
            releaseButton();
        m_watcher.reset();
    }

    // What the source answers is what the watcher holds, however it comes; a source that
    // never answers leaves the drag unanswered, and nothing waits for it.
    void readsWhatTheDragCarries_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("carries");
        QTest::addColumn<int>("uriCount");
        const QString a = folder(QStringLiteral("Alpha")), b = folder(QStringLiteral("Beta two"));
        QStringList many;
        for (int i = 0; i < 400; ++i)
            many.append(m_dir.filePath(QStringLiteral("a folder with a long name number %1").arg(i)));
        QTest::newRow("files") << QStringList { a, b } << true << int(DragWatcher::Carries::files) << 2;
        QTest::newRow("web addresses only")
            << QStringList { QStringLiteral("--uris"), QStringLiteral("http://example.org/Alpha"),
                   QStringLiteral("https://example.org/b") }
            << true << int(DragWatcher::Carries::other) << 2;
        QTest::newRow("in pieces") << QStringList { QStringLiteral("--incr"), QStringLiteral("4000") } + many << true
                                   << int(DragWatcher::Carries::files) << 400;
        QTest::newRow("never answers") << QStringList { QStringLiteral("--silent"), a } << false
                                       << int(DragWatcher::Carries::unknown) << 0;
    }
    void readsWhatTheDragCarries()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answers);
        QFETCH(int, carries);
        QFETCH(int, uriCount);
        HeldDrag source;
        QVERIFY(source.start(arguments));
        m_watcher->catchUp();
        QCOMPARE_NE(m_watcher->drag(), 0u);
        QCOMPARE(m_watcher->waitForAnswer(answers ? 5000ms : 300ms), answers);
        QCOMPARE(int(m_watcher->carries()), carries);
        QCOMPARE(m_watcher->uris().size(), uriCount);
        if (arguments.first() != QLatin1String("--uris") && answers) {
            QStringList paths;
            for (const QUrl& uri : m_watcher->uris())
                paths.append(uri.toLocalFile());
            QCOMPARE(paths, arguments.mid(arguments.first() == QLatin1String("--incr") ? 2 : 0));
        }
    }

    // Each new owner of the selection is a new drag with its own answer: what an earlier source
    // said is never taken for the next one's, and a source that went leaves nothing behind.
    void eachDragHasItsOwnAnswer()
    {
        const QString alpha = folder(QStringLiteral("Alpha")), beta = folder(QStringLiteral("Beta"));
        HeldDrag first;
        QVERIFY(first.start({ alpha }));
        m_watcher->catchUp();
        QVERIFY(m_watcher->waitForAnswer(5000ms));
        const quint64 firstDrag = m_watcher->drag();
        QCOMPARE(m_watcher->uris(), QList<QUrl> { QUrl::fromLocalFile(alpha) });

        // One that never answers takes over: nothing is known of it, the first's list is gone.
        HeldDrag silent;
        QVERIFY(silent.start({ QStringLiteral("--silent"), alpha }));
        m_watcher->catchUp();
        QCOMPARE_NE(m_watcher->drag(), firstDrag);
        QVERIFY(!m_watcher->isAnswered());
        QVERIFY(m_watcher->uris().isEmpty());
        const quint64 silentDrag = m_watcher->drag();

        // It goes without a word; the next source's answer is its own.
        silent.end();
        HeldDrag second;
        QVERIFY(second.start({ beta }));
        m_watcher->catchUp();
        QCOMPARE_NE(m_watcher->drag(), silentDrag);
        QVERIFY(m_watcher->waitForAnswer(5000ms));
        QCOMPARE(m_watcher->uris(), QList<QUrl> { QUrl::fromLocalFile(beta) });

        // Its list stays after the button is let go, for the drop, until the source goes.
        second.end();
        m_watcher->catchUp();
        QTRY_VERIFY(m_watcher->uris().isEmpty());
    }

    // A drag of files rests once it stayed 0.5 s on the area: not before, and no later than
    // 0.8 s; a drag of web addresses never does; one whose source never answers does.
    void restsAfterHalfASecond_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("rests");
        QTest::newRow("files") << QStringList { QStringLiteral("/tmp") } << true;
        QTest::newRow("web addresses only")
            << QStringList { QStringLiteral("--uris"), QStringLiteral("http://example.org/a") } << false;
        QTest::newRow("never answers") << QStringList { QStringLiteral("--silent"), QStringLiteral("/tmp") } << true;
    }
    void restsAfterHalfASecond()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, rests);
        holdButton();
        HeldDrag source;
        QVERIFY(source.start(arguments));
        QSignalSpy started(m_watcher.get(), &DragWatcher::dragStarted);
        m_watcher->catchUp();
        QTRY_COMPARE(started.size(), 1);
        m_watcher->waitForAnswer(rests ? 300ms : 5000ms);
        areaUnderPointer();
        const std::optional<Scheduler::Duration> rested = timeToRest(std::chrono::milliseconds(2000));
        if (!rests) {
            QVERIFY2(!rested, "a drag of web addresses opens nothing");
            return;
        }
        QVERIFY(rested);
        QVERIFY2(*rested >= std::chrono::milliseconds(500), qPrintable(QString::number(rested->count())));
        QVERIFY2(*rested <= std::chrono::milliseconds(800), qPrintable(QString::number(rested->count())));
        // Once per stay.
        QVERIFY(!timeToRest(std::chrono::milliseconds(1000)));
    }

    // Away from the area and back: a fresh 0.5 s from the return.
    void aReturnStartsAFreshWait()
    {
        holdButton();
        HeldDrag source;
        QVERIFY(source.start({ QStringLiteral("/tmp") }));
        m_watcher->catchUp();
        QVERIFY(m_watcher->waitForAnswer(5000ms));
        areaUnderPointer();
        QVERIFY(!timeToRest(std::chrono::milliseconds(400)));
        areaAway();
        QVERIFY(!timeToRest(std::chrono::milliseconds(200)));
        areaUnderPointer();
        const std::optional<Scheduler::Duration> rested = timeToRest(std::chrono::milliseconds(2000));
        QVERIFY(rested);
        QVERIFY2(*rested >= std::chrono::milliseconds(500), qPrintable(QString::number(rested->count())));
        QVERIFY2(*rested <= std::chrono::milliseconds(800), qPrintable(QString::number(rested->count())));

        // After a rest, away and back rests again.
        areaAway();
        QVERIFY(!timeToRest(std::chrono::milliseconds(100)));
        areaUnderPointer();
        QVERIFY(timeToRest(std::chrono::milliseconds(800)));
    }

    // Letting go of the button ends the drag, though the source keeps its selection: the
    // pointer is no longer read, and no rest comes.
    void theReleasedButtonEndsTheDrag()
    {
        holdButton();
        HeldDrag source;
        QVERIFY(source.start({ QStringLiteral("/tmp") }));
        QSignalSpy started(m_watcher.get(), &DragWatcher::dragStarted);
        m_watcher->catchUp();
        QTRY_COMPARE(started.size(), 1);
        m_clock->advance(200ms);
        QCOMPARE(m_clock->pendingCount(), 1); // the next look at the pointer
        releaseButton();
        m_clock->advance(DragWatcher::pointerInterval);
        QVERIFY(source.isRunning());
        QCOMPARE(m_clock->pendingCount(), 0);
        // No rest after its end, wherever the area is.
        areaUnderPointer();
        QVERIFY(!timeToRest(std::chrono::milliseconds(1000)));
    }
};

QTEST_MAIN(tst_DragWatcher)
#include "tst_DragWatcher.moc"
