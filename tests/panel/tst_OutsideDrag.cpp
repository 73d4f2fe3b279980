// Folders dragged in from another program through the X server (XDND), as from a file
// manager: a second X client of our own (drag-source) starts the drag, xdotool moves the
// pointer with the button held, and the panel on the real model is the target; or a source
// that speaks XDND itself (xdnd_source) and never answers. Pictures of the screen during the
// drag go to the build's shots folder.

#include "PanelViewFixture.h"
#include "panel/ColumnEndDropZone.h"
#include "kit/PanelButton.h"
#include "panel/PanelRootView.h"
#include "platform/DragWatcher.h"
#include "platform/InputState.h"
#include "tiles/FolderTileView.h"
#include "tiles/ThemeCardView.h"
#include "platform/MotionPreference.h"
#include "support/LoopWatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

struct DesktopFixture : ModelFixture {
    std::unique_ptr<PanelRootView> root;

    DesktopFixture()
    {
        MotionPreference::instance()->setOverride(true);
        listenForDrags();
    }
    // What other programs' drags carry is read as the program reads it: from the drag watcher
    // the shell starts.
    void listenForDrags() { QVERIFY(model->environment().dragWatcher->start()); }
    ~DesktopFixture()
    {
        root.reset();
        MotionPreference::instance()->setOverride(std::nullopt);
    }
    Theme theme(const QString& name, int folders, qint64 column)
    {
        const Theme made = store->addTheme(name, QStringLiteral("folder.fill"), ThemeTint::Blue, false, column);
        for (int i = 0; i < folders; ++i)
            keep(name + QStringLiteral(" %1").arg(i), made.id);
        return made;
    }
};

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The pointer moves in small steps from `from` to `to`, as a hand does, letting this
// process handle what the drag brings meanwhile.
bool glide(QPoint from, QPoint to, int steps = 12)
{
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        if (!xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) }))
            return false;
        QTest::qWait(40);
    }
    return true;
}

// The centre of the drag source's window, where the window manager put it.
std::optional<QPoint> sourceWindowCentre()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("drag-source"),
            QStringLiteral("getwindowgeometry"), QStringLiteral("--shell") });
    if (!search.waitForFinished(10000))
        return std::nullopt;
    QHash<QString, int> values;
    for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    if (!values.contains(QStringLiteral("WIDTH")))
        return std::nullopt;
    return QPoint(values.value(QStringLiteral("X")) + values.value(QStringLiteral("WIDTH")) / 2,
        values.value(QStringLiteral("Y")) + values.value(QStringLiteral("HEIGHT")) / 2);
}

void shot(const QString& name)
{
    QDir().mkpath(QStringLiteral(CUBBYHOLD_SHOTS_DIR));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(CUBBYHOLD_SHOTS_DIR "/") + name);
}

} // namespace

class TestOutsideDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs the X server of the test environment");
        panelviews::pinFont();
        Appearance::instance()->setOverride(false);
    }

    // A file dragged from another program over a tile shows the move; Alt held shows the copy,
    // Ctrl the move again; let go with Alt held, the file is copied into the folder and the
    // source keeps its own.
    void theKeysChooseTheOperationOverATile()
    {
        DesktopFixture f;
        f.store->setHasCompletedOnboarding(true);
        const Theme work = f.theme(QStringLiteral("Work"), 1, 0);
        const FolderItem folder = f.store->folders(work.id).first();
        // The keys as the desktop has them, not the fixture's stand-in.
        f.model.reset();
        ModelEnvironment environment = f.environment();
        environment.input = std::make_shared<DesktopInputState>();
        f.model = std::make_unique<AppModel>(
            f.store.get(), f.settings.get(), f.intelligence.get(), f.updater.get(), f.insights.get(), environment);
        f.listenForDrags();
        const QString file = f.makeFolder(QStringLiteral("Desk")) + QStringLiteral("/Ticket.txt");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("TP 1234");
        }

        f.root = std::make_unique<PanelRootView>(f.model.get());
        PanelRootView& root = *f.root;
        root.resize(960, 640);
        root.move(300, 80);
        f.model->panelDidOpen();
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTest::qWait(300);
        FolderTileView* tile = nullptr;
        for (ThemeCardView* card : root.findChildren<ThemeCardView*>()) {
            if (FolderTileView* found = card->tile(folder.id))
                tile = found;
        }
        QVERIFY(tile);
        const QPoint over = tile->mapToGlobal(tile->rect().center());

        QProcess source;
        source.start(QStringLiteral(DRAG_SOURCE), { QStringLiteral("--at"), QStringLiteral("20,300"), file });
        QVERIFY(source.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += source.readAllStandardOutput()).contains("ready"), 10000);
        QTest::qWait(400);
        const std::optional<QPoint> grip = sourceWindowCentre();
        QVERIFY2(grip, "the drag source's window is on screen");
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(grip->x()), QString::number(grip->y()) }));
        QVERIFY(xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QTest::qWait(200);
        QVERIFY(glide(*grip, over, 16));
        auto lastAction = [&] {
            said += source.readAllStandardOutput();
            const QList<QByteArray> lines = said.split('\n');
            for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
                if (line->startsWith("action "))
                    return line->mid(7);
            }
            return QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastAction(), QByteArray("move"), 5000);
        QVERIFY(tile->dropKind() == TileDropKind::files);

        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("alt") }));
        QVERIFY(glide(over, over + QPoint(3, 1), 3));
        QTRY_COMPARE_WITH_TIMEOUT(lastAction(), QByteArray("copy"), 5000);
        shot(QStringLiteral("outside-drag-tile-alt.png"));
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("alt") }));
        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl") }));
        QVERIFY(glide(over + QPoint(3, 1), over, 3));
        QTRY_COMPARE_WITH_TIMEOUT(lastAction(), QByteArray("move"), 5000);
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl") }));

        // Let go with Alt held: a copy.
        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("alt") }));
        QVERIFY(glide(over, over + QPoint(2, 2), 2));
        QTRY_COMPARE_WITH_TIMEOUT(lastAction(), QByteArray("copy"), 5000);
        QVERIFY(xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("alt") }));
        said += source.readAllStandardOutput();
        QVERIFY2(said.contains("finished copy"), said.constData());
        const QString landed = folder.path + QStringLiteral("/Ticket.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(landed), 5000);
        QVERIFY(QFile::exists(file));
    }

    // A source that never answers the question of what it carries hovers over the panel, over
    // its free space or over a tile, then drops: the event loop goes on all along, and the drop
    // is refused (taken while nothing was known, refused once it is let go).
    void aSourceThatNeverAnswersHoldsNothingUp_data()
    {
        QTest::addColumn<bool>("overTile");
        QTest::newRow("the panel's free space") << false;
        QTest::newRow("a tile") << true;
    }
    void aSourceThatNeverAnswersHoldsNothingUp()
    {
        QFETCH(bool, overTile);
        DesktopFixture f;
        f.store->setHasCompletedOnboarding(true);
        const Theme work = f.theme(QStringLiteral("Work"), 1, 0);
        const FolderItem folder = f.store->folders(work.id).first();
        const QString alpha = f.makeFolder(QStringLiteral("Incoming/Alpha"));

        f.root = std::make_unique<PanelRootView>(f.model.get());
        PanelRootView& root = *f.root;
        root.resize(960, 640);
        root.move(300, 80);
        f.model->panelDidOpen();
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTest::qWait(300);
        QPoint over = root.mapToGlobal(QPoint(480, 560));
        if (overTile) {
            FolderTileView* tile = nullptr;
            for (ThemeCardView* card : root.findChildren<ThemeCardView*>()) {
                if (FolderTileView* found = card->tile(folder.id))
                    tile = found;
            }
            QVERIFY(tile);
            over = tile->mapToGlobal(tile->rect().center());
        }

        LoopWatch loop;
        QProcess source;
        source.setProcessChannelMode(QProcess::ForwardedChannels);
        source.start(QStringLiteral(XDND_SOURCE),
            { QStringLiteral("--silent"), QStringLiteral("--hover"), QStringLiteral("2000"), QString::number(over.x()),
                QString::number(over.y()), alpha });
        QVERIFY(source.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 30000);
        qInfo("The event loop waited at most %lld ms", qint64(loop.longest.count()));
        QVERIFY2(loop.longest < std::chrono::milliseconds(100), qPrintable(QString::number(loop.longest.count())));
        QCOMPARE(source.exitCode(), 2);
        QTest::qWait(100);
        QVERIFY(!f.store->folder(alpha));
    }

    // Two folders dragged from another program over the space below the cards of the second
    // column: while they are over it, every column offers "New Theme" and that column's is the
    // target; let go, they become a new theme there.
    void foldersOverAColumnEndShowItsNewTheme_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<int>("home");
        QTest::addColumn<int>("trips");
        QTest::newRow("a short board") << 2 << 1 << 0;
        QTest::newRow("a board taller than the panel") << 30 << 3 << 12;
    }
    void foldersOverAColumnEndShowItsNewTheme()
    {
        DesktopFixture f;
        f.store->setHasCompletedOnboarding(true);
        QFETCH(int, work);
        QFETCH(int, home);
        QFETCH(int, trips);
        f.theme(QStringLiteral("Work"), work, 0);
        f.theme(QStringLiteral("Home"), home, 1);
        if (trips)
            f.theme(QStringLiteral("Trips"), trips, 2);
        const QString alpha = f.makeFolder(QStringLiteral("Incoming/Alpha"));
        const QString beta = f.makeFolder(QStringLiteral("Incoming/Beta"));

        f.root = std::make_unique<PanelRootView>(f.model.get());
        PanelRootView& root = *f.root;
        root.setWindowTitle(QStringLiteral("Panel"));
        root.resize(960, 640);
        root.move(300, 80);
        f.model->panelDidOpen();
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTest::qWait(300);
        root.measureScroll();

        ColumnEndDropZone* zone = nullptr;
        for (ColumnEndDropZone* each : root.findChildren<ColumnEndDropZone*>()) {
            if (each->column() == 1)
                zone = each;
        }
        QVERIFY(zone);
        // Below the second column's card, inside its end whether "New Theme" shows there or not.
        const QPoint target = zone->mapToGlobal(QPoint(zone->width() / 2, 30));

        QProcess source;
        source.setProcessChannelMode(QProcess::SeparateChannels);
        source.start(QStringLiteral(DRAG_SOURCE), { QStringLiteral("--at"), QStringLiteral("20,300"), alpha, beta });
        QVERIFY(source.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(source.canReadLine() || source.bytesAvailable() > 0, 10000);
        QTest::qWait(400);
        const std::optional<QPoint> centre = sourceWindowCentre();
        QVERIFY2(centre, "the drag source's window is on screen");
        const QPoint grip = *centre;
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()) }));
        QTest::qWait(100);
        QVERIFY(xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QTest::qWait(200);
        const QPoint inside = root.mapToGlobal(QPoint(40, 400));
        QVERIFY(glide(grip, inside, 10));
        QTest::qWait(300);
        QVERIFY(glide(inside, target, 10));
        // A hand comes to rest over the target.
        QVERIFY(glide(target, target + QPoint(3, 2), 3));
        QTest::qWait(500);
        shot(QStringLiteral("outside-drag-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));

        const bool receiving = f.model->drag().isReceivingFolders();
        const std::optional<qint64> targetColumn = f.model->drag().columnDropTarget();
        const bool zoneTargeted = zone->isTargeted();
        const bool shows = zone->showsNewTheme();

        QVERIFY(xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);
        const QString said = QString::fromUtf8(source.readAllStandardOutput());

        QVERIFY2(receiving, qPrintable(said));
        QVERIFY(shows);
        QCOMPARE(targetColumn, std::optional<qint64>(1));
        QVERIFY(zoneTargeted);
        QVERIFY2(said.contains(QLatin1String("finished copy")), qPrintable(said));
        QTRY_VERIFY_WITH_TIMEOUT(f.model->editingThemeID().has_value(), 5000);
        const std::optional<Theme> made = f.store->theme(*f.model->editingThemeID());
        QVERIFY(made);
        QCOMPARE(made->column, std::optional<qint64>(1));
        QCOMPARE(f.store->folders(made->id).size(), 2);
    }
};

QTEST_MAIN(TestOutsideDrag)
#include "tst_OutsideDrag.moc"
