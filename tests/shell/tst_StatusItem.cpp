// The tray icon of this process docked in a real XEmbed tray (trayer) on the test X server:
// drags from another X client (xdnd_source) onto it, including sources that go without a
// word or never answer; its hop, drawn on the pinned motion clock; its spring-open under a
// resting drag; and the hint under it, on the model's hand-moved clock.

#include "kit/FrameTicker.h"
#include "model/AppModel.h"
#include "platform/DragWatcher.h"
#include "platform/MotionPreference.h"
#include "shell/MenuBarHintView.h"
#include "shell/StatusItemController.h"
#include "support/LoopWatch.h"
#include "support/ModelFixture.h"
#include "support/TestFiles.h"
#include "support/XdoTool.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

struct TrayFixture : ModelFixture {
    std::unique_ptr<StatusItemController> item;
    int toggles = 0;
    int springOpens = 0;
    Clock::time_point toggledAt;

    TrayFixture()
    {
        onboard();
        item = std::make_unique<StatusItemController>(
            *model,
            [this] {
                ++toggles;
                toggledAt = Clock::now();
            },
            [this] { ++springOpens; });
    }
    ~TrayFixture()
    {
        item.reset();
        QTest::qWait(0);
    }

    // Docked in the tray, with its own window there and its place on screen known: inside the
    // tray at the top right (before the tray takes the window in, it stands at the origin).
    bool docked()
    {
        return QTest::qWaitFor(
            [this] {
                const QRect icon = item->trayIcon()->geometry();
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                return item->iconWindow() && item->iconWindow()->isVisible() && !icon.isEmpty()
                    && icon.left() > screen.right() - 130 && icon.bottom() < 40;
            },
            10000);
    }
    QPoint iconCentre() const { return item->trayIcon()->geometry().center(); }

    QStringList keptPaths() const
    {
        QStringList paths;
        for (const FolderItem& folder : store->folders())
            paths.append(folder.path);
        return paths;
    }
};

// Another X client's drag onto a point of the screen (xdnd_source); its exit status.
int dragOnto(QPoint at, const QStringList& options, const QStringList& items, int timeoutMs = 60000)
{
    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    source.start(QStringLiteral(XDND_SOURCE),
        options + QStringList { QString::number(at.x()), QString::number(at.y()) } + items);
    if (!source.waitForStarted())
        return -1;
    // This process is the target: its event loop runs while the source talks to it.
    if (!QTest::qWaitFor([&] { return source.state() == QProcess::NotRunning; }, timeoutMs))
        return -1;
    return source.exitCode();
}

// How high the icon's folder is drawn now: the mean row of its ink, in pixels from the top.
double inkRow(const StatusItemController& item)
{
    const QImage picture = item.trayIcon()->icon().pixmap(QSize(22, 22), 1.0).toImage().convertToFormat(
        QImage::Format_ARGB32);
    double weighted = 0, total = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(picture.pixel(x, y));
            weighted += double(alpha) * y;
            total += alpha;
        }
    return total > 0 ? weighted / total : -1;
}

std::optional<QRect> hintShown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<MenuBarHintView*>(window) && window->isVisible())
            return window->geometry();
    return std::nullopt;
}

} // namespace

class tst_StatusItem : public QObject {
    Q_OBJECT

    QProcess m_tray;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs the X server of the test environment (run it through scripts/test-env)");
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("trayer and xdotool are needed (scripts/install-deps --with-tests)");
        MotionPreference::instance()->setOverride(false);
        m_tray.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
                QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false") });
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void cleanupTestCase()
    {
        MotionClock::pin(std::nullopt);
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished(3000);
        }
    }

    void cleanup() { MotionClock::pin(std::nullopt); }

    // A drop acts on the folders of the drag that is dropped, whatever an earlier drag over
    // the icon did: its source went without a Leave, or went without ever saying what it
    // carried.
    void aDropTakesTheFoldersOfItsOwnDrag_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::newRow("an earlier source went without a word") << QStringList { QStringLiteral("--vanish") };
        QTest::newRow("an earlier source never answered, then went")
            << QStringList { QStringLiteral("--silent"), QStringLiteral("--vanish") };
    }
    void aDropTakesTheFoldersOfItsOwnDrag()
    {
        QFETCH(QStringList, earlier);
        TrayFixture f;
        QVERIFY(f.docked());
        const QString alpha = f.makeFolder(QStringLiteral("Alpha"));
        const QString beta = f.makeFolder(QStringLiteral("Beta"));

        QCOMPARE(dragOnto(f.iconCentre(), earlier, { alpha }), 0);
        QTest::qWait(200);
        QCOMPARE(dragOnto(f.iconCentre(), {}, { beta }), 0);
        QTRY_VERIFY(f.keptPaths().contains(beta));
        QVERIFY(!f.keptPaths().contains(alpha));

        // And the next drag after that one takes its own too.
        const QString gamma = f.makeFolder(QStringLiteral("Gamma"));
        QCOMPARE(dragOnto(f.iconCentre(), {}, { gamma }), 0);
        QTRY_VERIFY(f.keptPaths().contains(gamma));
        QVERIFY(!f.keptPaths().contains(alpha));
    }

    // Plain files and web addresses are refused; a folder among files is taken alone.
    void onlyFoldersAreTaken()
    {
        TrayFixture f;
        QVERIFY(f.docked());
        const QString folder = f.makeFolder(QStringLiteral("Delta"));
        const QString file = f.foldersRoot() + QStringLiteral("/note.txt");
        writeFile(file, "note");
        QCOMPARE(dragOnto(f.iconCentre(), {}, { file }), 3);
        QCOMPARE(dragOnto(f.iconCentre(), { QStringLiteral("--uris") }, { QStringLiteral("http://example.org") + folder }),
            3);
        // A long list comes in pieces.
        QCOMPARE(dragOnto(f.iconCentre(), { QStringLiteral("--incr"), QStringLiteral("16") }, { file, folder }), 0);
        QTRY_VERIFY(f.keptPaths().contains(folder));
        QVERIFY(!f.keptPaths().contains(file));
    }

    // A source that never answers the question of what it carries hovers over the icon, then
    // drops: the program goes on answering within 100 ms all along (a click on the icon
    // toggles the panel at once), and the drop is refused.
    void aSourceThatNeverAnswersHoldsNothingUp()
    {
        TrayFixture f;
        QVERIFY(f.docked());
        const QString alpha = f.makeFolder(QStringLiteral("Alpha"));
        const QPoint icon = f.iconCentre();
        const QStringList before = f.keptPaths();

        LoopWatch loop;
        QProcess source;
        source.setProcessChannelMode(QProcess::ForwardedChannels);
        source.start(QStringLiteral(XDND_SOURCE),
            { QStringLiteral("--silent"), QStringLiteral("--hover"), QStringLiteral("3000"), QString::number(icon.x()),
                QString::number(icon.y()), alpha });
        QVERIFY(source.waitForStarted());

        // A click on the icon a second into the hover, from another thread, so that it goes
        // out, and its time is taken, whatever this thread is doing.
        std::atomic<Clock::time_point::rep> clicked { 0 };
        std::thread clicker([&] {
            std::this_thread::sleep_for(1s);
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                { QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()),
                    QStringLiteral("click"), QStringLiteral("1") });
            xdotool.waitForFinished(10000);
            clicked = Clock::now().time_since_epoch().count();
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.toggles == 1 && clicked != 0, 20000);
        clicker.join();
        const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(
            f.toggledAt - Clock::time_point(Clock::duration(clicked.load())));
        qInfo("The click was answered %lld ms after it was made", qint64(answered.count()));
        QVERIFY2(answered < 100ms, qPrintable(QString::number(answered.count())));

        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 30000);
        qInfo("The event loop waited at most %lld ms", qint64(loop.longest.count()));
        QVERIFY2(loop.longest < 100ms, qPrintable(QString::number(loop.longest.count())));
        // Told it was taken while nothing was known, refused at the drop.
        QCOMPARE(source.exitCode(), 2);
        QCOMPARE(f.keptPaths(), before);
    }

    // The hop lifts the folder, then dips it below its place, then puts it back.
    void theHopRisesThenDips()
    {
        TrayFixture f;
        QVERIFY(f.docked());
        const double rest = inkRow(*f.item);
        QVERIFY(rest > 0);
        MotionClock::pin(1000.0);
        f.item->hop();
        MotionClock::pin(1000.12);
        QTRY_VERIFY2(inkRow(*f.item) < rest - 3, qPrintable(QString::number(inkRow(*f.item) - rest)));
        MotionClock::pin(1000.25);
        QTRY_VERIFY2(inkRow(*f.item) > rest + 0.5, qPrintable(QString::number(inkRow(*f.item) - rest)));
        MotionClock::pin(1000.5);
        QTRY_COMPARE(inkRow(*f.item), rest);
    }

    // Another client's drag of a folder resting on the icon, the button held, opens the panel
    // (the hop that follows is theHopRisesThenDips'); while the panel is shown it does not.
    void aRestOpensThePanelOnlyWhileItIsHidden_data()
    {
        QTest::addColumn<bool>("panelShown");
        QTest::newRow("panel hidden") << false;
        QTest::newRow("panel shown") << true;
    }
    void aRestOpensThePanelOnlyWhileItIsHidden()
    {
        QFETCH(bool, panelShown);
        TrayFixture f;
        QVERIFY(f.docked());
        if (panelShown)
            f.model->panelDidOpen();
        const auto closed = qScopeGuard([&] {
            if (panelShown)
                f.model->panelDidClose();
        });
        const QPoint icon = f.iconCentre();
        XdoTool::run(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("mousedown"),
                QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()) });
        const auto released
            = qScopeGuard([] { XdoTool::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") }); });
        QProcess source;
        source.start(QStringLiteral(XDND_SOURCE), { QStringLiteral("--hold"), f.makeFolder(QStringLiteral("Kappa")) });
        QVERIFY(source.waitForStarted());
        const auto ended = qScopeGuard([&] {
            source.closeWriteChannel();
            source.waitForFinished(5000);
        });
        QByteArray said;
        QTRY_VERIFY((said += source.readAllStandardOutput()).contains("ready"));

        // The watcher's clock in its own steps, its events read in between: a rest takes 0.5 s.
        for (int step = 0; step < 150 && f.springOpens == 0; ++step) {
            QCoreApplication::processEvents();
            f.scheduler->advance(10ms);
        }
        QCOMPARE(f.springOpens, panelShown ? 0 : 1);
    }

    // The hint under the icon closes by itself 8 s after it showed, or at a click elsewhere.
    void theHintClosesAfterEightSecondsOrAtAClickElsewhere()
    {
        TrayFixture f;
        QVERIFY(f.docked());
        QVERIFY(f.item->showMenuBarHint(QStringLiteral("Ctrl+Shift+Space")));
        QVERIFY(hintShown());
        f.scheduler->advance(7900ms);
        QCoreApplication::processEvents();
        QVERIFY(hintShown());
        f.scheduler->advance(200ms);
        QTRY_VERIFY(!hintShown());

        QVERIFY(f.item->showMenuBarHint(std::nullopt));
        const QRect hint = *hintShown();
        // On the desktop, away from the hint and the icon.
        const QPoint elsewhere(hint.left() - 200, hint.bottom() + 200);
        QTest::qWait(300);
        XdoTool::run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(elsewhere.x()),
                                                    QString::number(elsewhere.y()), QStringLiteral("click"), QStringLiteral("1") });
        QTRY_VERIFY(!hintShown());
    }
};

QTEST_MAIN(tst_StatusItem)
#include "tst_StatusItem.moc"
