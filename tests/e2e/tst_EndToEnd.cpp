// The whole program as a person uses it, on the test X server with openbox and trayer, a
// private session bus with a stand-in file manager, the null sound sink and a loopback
// model server. Only xdotool drives it: keys, the pointer and the window list; what it
// keeps is read from its files. Every scenario starts from a home of its own.

#include "e2e/E2eDesktop.h"
#include "intelligence/GeneratedSymbol.h"
#include "intelligence/GeneratedTint.h"
#include "intelligence/ThemeIdeas.h"
#include "library/FolderStore.h"
#include "support/FullDisk.h"
#include "support/ProcessCost.h"
#include "support/TestTime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QCursor>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace {

const QString hotKey = QStringLiteral("ctrl+shift+space");

// Folders a person keeps, under the temporary home.
const QStringList keptFolders {
    QStringLiteral("Work/Atlas Project"),
    QStringLiteral("Work/Invoices 2025"),
    QStringLiteral("Travel/Rome 2024"),
    QStringLiteral("Travel/Lisbon Weekend"),
    QStringLiteral("Music/Guitar Tabs"),
};

QStringList folderPaths(const QJsonObject& library)
{
    QStringList paths;
    for (const QJsonValue& folder : library.value(QStringLiteral("folders")).toArray())
        paths.append(folder.toObject().value(QStringLiteral("path")).toString());
    return paths;
}

QJsonObject folderAt(const QJsonObject& library, const QString& path)
{
    for (const QJsonValue& folder : library.value(QStringLiteral("folders")).toArray())
        if (folder.toObject().value(QStringLiteral("path")).toString() == path)
            return folder.toObject();
    return {};
}

QSet<QString> tourDone(const QJsonObject& settings)
{
    QSet<QString> steps;
    const QJsonValue value = settings.value(QStringLiteral("tourDone"));
    for (const QJsonValue& step : value.toArray())
        steps.insert(step.toString());
    return steps;
}

// A design answer proposing two themes, then a filing answer sorting `count` folders into them.
void scriptSort(FakeModelServer& server, int count)
{
    ThemeIdeas ideas;
    ideas.themes = {
        { QStringLiteral("Work"), QStringLiteral("Projects and invoices"), GeneratedSymbol::Work, GeneratedTint::Indigo },
        { QStringLiteral("Trips"), QStringLiteral("Journeys and music"), GeneratedSymbol::Travel, GeneratedTint::Teal },
    };
    server.enqueueChat(FakeModelServer::chatJson(ideas.toContent()));
    QJsonObject filing;
    for (int i = 0; i < count; ++i)
        filing.insert(QStringLiteral("folder%1").arg(i + 1), i % 2 ? QStringLiteral("Trips") : QStringLiteral("Work"));
    server.enqueueChat(FakeModelServer::chatJson(filing));
}

// The part of the screen the panel covers, as another client of the X server sees it.
QImage panelPicture(const XWindow& panel)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, panel.frame.x(), panel.frame.y(), panel.frame.width(), panel.frame.height())
        .toImage();
}

// The share of pixels that differ by more than a little between two pictures of one size.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            if (std::abs(qRed(p[column]) - qRed(q[column])) + std::abs(qGreen(p[column]) - qGreen(q[column]))
                    + std::abs(qBlue(p[column]) - qBlue(q[column]))
                > 48)
                ++differing;
    }
    return double(differing) / double(x.width() * x.height());
}

// How bright, on average, a tile's plate is along its left edge, beside its folder and name:
// lit while the tile is lifted under the pointer.
double plateBrightness(const QRect& tile)
{
    const QImage picture = QGuiApplication::primaryScreen()
                               ->grabWindow(0, tile.x(), tile.y(), tile.width(), tile.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int count = 0;
    for (int y = 20; y < picture.height() - 20; ++y) {
        for (int x = 2; x < 8; ++x) {
            sum += qGray(picture.pixel(x, y));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// A plain Qt window that takes dropped files and keeps their URLs.
class DropRecorder : public QWidget {
public:
    DropRecorder() { setAcceptDrops(true); }
    QList<QUrl> dropped;
    Qt::DropAction action = Qt::IgnoreAction;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        dropped = event->mimeData()->urls();
        action = event->proposedAction();
        event->acceptProposedAction();
    }
};

} // namespace

class tst_EndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartOnboardsAndSorts();
    void homeUnderVarOnboards();
    void hotKeySearchAndOpen();
    void idleCost();
    void restingOnATileSpreadsIt();
    void renamingFromTheMenuGivesTheKeyboardBack();
    void noSpreadUnderTheFoldersMenu();
    void theDragSourceSpeaksXdnd();
    void fileDraggedFromAnotherProgramLandsInTheTile();
    void foldersDraggedFromAnotherProgramShowTheNewThemeZone();
    void trayMenuSettingsChangeTheShortcut();
    void aDragRestingOnTheIconOpensThePanel();
    void aDragThatDoesNotRestOrCarriesNoFilesOpensNothing();
    void foldersDroppedOntoTheIconJoinTheLibrary();
    void aSourceThatNeverAnswersHoldsUpNeitherHotKeyNorDrop();
    void sigtermKeepsAPendingChange();
    void fullDiskAtQuitKeepsTheLibrary();
    void leftoversOfAKilledRunGoAtTheNextStart();
    void searchAndLeaveThirtyTimes();

private:
    // A library from an earlier run: the kept folders, onboarding done, the hint seen.
    void keepFolders(const QStringList& relative);
    bool startAndWaitForTheTray();
    bool showPanelWithHotKey(const QString& combo = hotKey);
    bool hidePanelWithHotKey(const QString& combo = hotKey);
    // Another program (drag-source) starts a drag of `arguments` with the left button, held
    // by xdotool, and the pointer is a little way off its window; where the drag was taken
    // (the middle of that window), none if it never got going.
    std::optional<QPoint> startDrag(QProcess& source, const QStringList& arguments);
    // Three notes in "Travel/Rome 2024", so that resting on its tile spreads it.
    void fillRome();

    std::unique_ptr<E2eDesktop> m_desktop;
};

void tst_EndToEnd::initTestCase()
{
    const QString missing = E2eDesktop::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Needed: %1 (scripts/install-deps --with-tests)").arg(missing)));
}

void tst_EndToEnd::init()
{
    m_desktop = std::make_unique<E2eDesktop>();
    QVERIFY(m_desktop->isValid());
    QVERIFY(m_desktop->startTray());
}

void tst_EndToEnd::cleanup()
{
    if (QTest::currentTestFailed()) {
        E2eDesktop::shot(QStringLiteral("e2e-failed-%1.png").arg(QLatin1String(QTest::currentTestFunction())));
        if (m_desktop && m_desktop->hasStarted() && !m_desktop->isRunning())
            qWarning("The program had ended: %s, exit code %d",
                m_desktop->program().exitStatus() == QProcess::CrashExit ? "crashed" : "normal exit",
                m_desktop->program().exitCode());
    }
    m_desktop.reset();
    // The next scenario's program grabs the same hot key: this one must be gone.
    QTest::qWait(200);
}

void tst_EndToEnd::keepFolders(const QStringList& relative)
{
    QStringList paths;
    for (const QString& folder : relative)
        paths.append(m_desktop->makeFolder(folder));
    {
        FolderStore store(m_desktop->libraryFile());
        store.addFolders(paths, std::nullopt);
        store.setHasCompletedOnboarding(true);
        store.save();
    }
    // The first-hide hint was seen on an earlier run.
    QDir().mkpath(QFileInfo(m_desktop->settingsFile()).path());
    QFile settings(m_desktop->settingsFile());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"menuBarHintShown": true})");
}

bool tst_EndToEnd::startAndWaitForTheTray()
{
    if (!m_desktop->startProgram())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!m_desktop->trayIcon()) {
        if (waited.elapsed() > 10000 || !m_desktop->isRunning())
            return false;
        QTest::qWait(50);
    }
    // The hot key is grabbed once the event loop runs, which also docked the icon.
    QTest::qWait(300);
    return true;
}

bool tst_EndToEnd::showPanelWithHotKey(const QString& combo)
{
    E2eDesktop::key(combo);
    QElapsedTimer waited;
    waited.start();
    while (!m_desktop->panelVisible()) {
        if (waited.elapsed() > 5000)
            return false;
        QTest::qWait(50);
    }
    // Past the toggle rule's 0.35 s and the opening.
    QTest::qWait(450);
    return true;
}

bool tst_EndToEnd::hidePanelWithHotKey(const QString& combo)
{
    E2eDesktop::key(combo);
    QElapsedTimer waited;
    waited.start();
    while (m_desktop->panelVisible()) {
        if (waited.elapsed() > 5000)
            return false;
        QTest::qWait(50);
    }
    QTest::qWait(450);
    return true;
}

std::optional<QPoint> tst_EndToEnd::startDrag(QProcess& source, const QStringList& arguments)
{
    source.setProcessEnvironment(m_desktop->environment());
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    source.start(
        QStringLiteral(DRAG_SOURCE), QStringList { QStringLiteral("--at"), QStringLiteral("20,560") } + arguments);
    if (!source.waitForStarted())
        return std::nullopt;
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!(said += source.readAllStandardOutput()).contains("ready")) {
        if (waited.elapsed() > 10000)
            return std::nullopt;
        QTest::qWait(50);
    }
    QTest::qWait(500);
    const QList<XWindow> sources = E2eDesktop::visibleWindows(QStringLiteral("drag-source"));
    if (sources.isEmpty())
        return std::nullopt;
    const QPoint grip = sources.first().frame.center();
    E2eDesktop::movePointer(grip);
    QTest::qWait(100);
    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mousedown"), QStringLiteral("1") });
    for (int i = 1; i <= 4; ++i) {
        E2eDesktop::movePointer(grip + QPoint(6 * i, -3 * i));
        QTest::qWait(60);
    }
    QTest::qWait(300);
    if (source.state() != QProcess::Running)
        return std::nullopt;
    return grip;
}

namespace {

// The pointer goes from `from` to `to` in small steps, as a hand moves.
void glide(QPoint from, QPoint to, int steps = 12)
{
    for (int i = 1; i <= steps; ++i) {
        E2eDesktop::movePointer(from + (to - from) * i / steps);
        QTest::qWait(30);
    }
}

QImage screenPart(const QRect& rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

// The icon's pictures, each with the moment it was taken (ms).
struct IconFrames {
    QList<QImage> pictures;
    QList<qint64> moments;
    void take(const QRect& icon, const QElapsedTimer& clock)
    {
        pictures.append(screenPart(icon));
        moments.append(clock.elapsed());
    }
    // How many times the icon left the still picture: pictures apart from it less than 0.2 s
    // apart are one hop (on its way down it passes its resting place). -1 when the last
    // picture is not the still one.
    int hops(const QImage& still) const
    {
        int count = 0;
        std::optional<qint64> lastMoved;
        bool moved = false;
        for (int i = 0; i < pictures.size(); ++i) {
            moved = differingShare(pictures[i], still) > 0.03;
            if (!moved)
                continue;
            if (!lastMoved || moments[i] - *lastMoved > 200)
                ++count;
            lastMoved = moments[i];
        }
        return moved ? -1 : count;
    }
};

// Whether an X window is mapped, asked of the server directly: a few microseconds, so that
// a wait for it measures the program rather than the asking.
bool isMapped(xcb_connection_t* connection, uint32_t window)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return mapped;
}

} // namespace

// 1. An empty library and a desktop that has used some folders lately: the panel opens by
// itself and offers them, Return keeps them, the model sorts them into themes, the report
// says so, and Ctrl+Z takes the sort back.
void tst_EndToEnd::firstStartOnboardsAndSorts()
{
    QStringList paths;
    for (const QString& folder : keptFolders)
        paths.append(m_desktop->makeFolder(folder));
    m_desktop->writeRecentlyUsed(paths);
    scriptSort(m_desktop->modelServer(), int(paths.size()));

    QVERIFY(m_desktop->startProgram());
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->activeWindow().isEmpty(), 5000);
    QCOMPARE(m_desktop->activeWindow(), m_desktop->panel()->id);

    // The candidates are found and preselected; Return presses "Add".
    QTest::qWait(1500);
    E2eDesktop::shot(QStringLiteral("e2e-onboarding.png"));
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->library().value(QStringLiteral("hasCompletedOnboarding")).toBool(), 10000);
    const auto keptSet = [this] {
        const QStringList kept = folderPaths(m_desktop->library());
        return QSet<QString>(kept.begin(), kept.end());
    };
    QTRY_COMPARE_WITH_TIMEOUT(keptSet(), QSet<QString>(paths.begin(), paths.end()), 10000);

    // Sorted through the model server: both themes exist and every folder is in one.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->modelServer().requests(QStringLiteral("/api/chat")).size() >= 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->library().value(QStringLiteral("themes")).toArray().size() >= 2, 20000);
    QSet<QString> themeIDs;
    QStringList themeNames;
    for (const QJsonValue& theme : m_desktop->library().value(QStringLiteral("themes")).toArray()) {
        themeIDs.insert(theme.toObject().value(QStringLiteral("id")).toString());
        themeNames.append(theme.toObject().value(QStringLiteral("name")).toString());
    }
    QVERIFY2(themeNames.contains(QStringLiteral("Work")) && themeNames.contains(QStringLiteral("Trips")),
        qPrintable(themeNames.join(QStringLiteral(", "))));
    for (const QString& path : paths)
        QVERIFY2(themeIDs.contains(folderAt(m_desktop->library(), path).value(QStringLiteral("themeID")).toString()),
            qPrintable(path));
    QVERIFY(m_desktop->panelVisible());
    const auto themeOfEach = [this, &paths] {
        QStringList themes;
        const QJsonObject library = m_desktop->library();
        for (const QString& path : paths)
            themes.append(folderAt(library, path).value(QStringLiteral("themeID")).toString());
        return themes;
    };
    const QStringList firstSort = themeOfEach();

    // The onboarding's sort is not one to take back; sorting again from the header is: the
    // model files everything under "Trips" now, the report says so, Ctrl+Z puts it back.
    QJsonObject filing;
    for (int i = 0; i < paths.size(); ++i)
        filing.insert(QStringLiteral("folder%1").arg(i + 1), QStringLiteral("Trips"));
    m_desktop->modelServer().enqueueChat(FakeModelServer::chatJson(filing));
    const std::optional<QRect> sortButton = m_desktop->accessibleExtents(QStringLiteral("Sort folders with on-device AI"));
    QVERIFY2(sortButton, "the header's sort button is on the accessibility bus");
    E2eDesktop::click(sortButton->center());
    QTRY_VERIFY_WITH_TIMEOUT(themeOfEach() != firstSort, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->accessibleExtents(QStringLiteral("Undo")).has_value(), 5000);
    QTest::qWait(400);
    E2eDesktop::shot(QStringLiteral("e2e-sort-report.png"));

    E2eDesktop::movePointer(QPoint(5, 790));
    E2eDesktop::key(QStringLiteral("ctrl+z"));
    QTRY_COMPARE_WITH_TIMEOUT(themeOfEach(), firstSort, 10000);
    QCOMPARE(folderPaths(m_desktop->library()).size(), paths.size());
}

// A home kept under /var (as "/var/home/ann" on some systems), here in /var/tmp: the first
// start offers the recently used folders and the well-known ones all the same.
void tst_EndToEnd::homeUnderVarOnboards()
{
    m_desktop = std::make_unique<E2eDesktop>(QStringLiteral("/var/tmp"));
    if (!QFileInfo(QStringLiteral("/var/tmp")).isWritable())
        QSKIP("/var/tmp cannot be written here");
    QVERIFY(m_desktop->isValid());
    QVERIFY(m_desktop->home().startsWith(QStringLiteral("/var/tmp/")));
    QVERIFY(m_desktop->startTray());

    QStringList paths;
    for (const QString& folder : keptFolders)
        paths.append(m_desktop->makeFolder(folder));
    m_desktop->writeRecentlyUsed(paths);
    paths.append(m_desktop->makeFolder(QStringLiteral("Documents")));

    QVERIFY(m_desktop->startProgram());
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 10000);
    // The candidates are offered and preselected: the grid names them, Return keeps them all.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->accessibleExtents(QStringLiteral("Atlas Project")).has_value(), 10000);
    QVERIFY(m_desktop->accessibleExtents(QStringLiteral("Documents")).has_value());
    E2eDesktop::shot(QStringLiteral("e2e-onboarding-var-home.png"));
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->library().value(QStringLiteral("hasCompletedOnboarding")).toBool(), 10000);
    const auto keptSet = [this] {
        const QStringList kept = folderPaths(m_desktop->library());
        return QSet<QString>(kept.begin(), kept.end());
    };
    QTRY_COMPARE_WITH_TIMEOUT(keptSet(), QSet<QString>(paths.begin(), paths.end()), 10000);
}

// 2. The hot key hides and shows the panel; typing part of a name selects the folder;
// Return opens it with the desktop's handler and the panel goes; the tour's steps tick.
void tst_EndToEnd::hotKeySearchAndOpen()
{
    keepFolders(keptFolders);
    QVERIFY(startAndWaitForTheTray());
    QTest::qWait(700);
    QVERIFY2(!m_desktop->panelVisible(), "not a first run: the panel waits for the person");

    QVERIFY(showPanelWithHotKey());
    QCOMPARE(m_desktop->activeWindow(), m_desktop->panel()->id);
    QVERIFY(hidePanelWithHotKey());
    // Shown again after a hide: the "recall" step of the tour.
    QVERIFY(showPanelWithHotKey());
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("recall")), 5000);

    const QString rome = m_desktop->home() + QStringLiteral("/Travel/Rome 2024");
    E2eDesktop::type(QStringLiteral("rome"));
    QTest::qWait(400);
    E2eDesktop::shot(QStringLiteral("e2e-search-rome.png"));
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->openedPaths().contains(rome), 5000);
    QCOMPARE(m_desktop->openedPaths(), QStringList { rome });
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->panelVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("open")), 5000);
    // The visit is kept.
    QTRY_VERIFY_WITH_TIMEOUT(!folderAt(m_desktop->library(), rome).value(QStringLiteral("visits")).toArray().isEmpty(), 5000);

    // Ctrl+Return shows the folder in its enclosing folder: the file manager is asked over D-Bus.
    QVERIFY(showPanelWithHotKey());
    E2eDesktop::key(QStringLiteral("ctrl+a"));
    E2eDesktop::type(QStringLiteral("atlas"));
    QTest::qWait(400);
    E2eDesktop::key(QStringLiteral("ctrl+Return"));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->fileManager().calls().size(), 1, 5000);
    QCOMPARE(m_desktop->fileManager().calls().first().method, QStringLiteral("ShowItems"));
    QCOMPARE(m_desktop->fileManager().calls().first().uris,
        QStringList { QUrl::fromLocalFile(m_desktop->home() + QStringLiteral("/Work/Atlas Project")).toString(QUrl::FullyEncoded) });
    QCOMPARE(m_desktop->openedPaths(), QStringList { rome });
}

// Idle cost: hidden, the program sleeps (no timer fires over 10 s); shown and left alone,
// it takes under 2 % of a core and its pool threads (Qt's paint threads among them) sleep.
// With motion as on most desktops: the aurora drifts, once a second repainting the whole
// panel, and the text cursor blinks; each wakes the GUI thread and the X connection's a few
// times, some 15 wakeups a second in all (bench_idle_cost measures them on a Release build).
void tst_EndToEnd::idleCost()
{
    keepFolders(keptFolders);
    m_desktop->setMotionReduced(false);
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    QVERIFY(hidePanelWithHotKey());
    // Start-up work (the insights' first scan, the model's probe) settles first.
    QTest::qWait(2000);

    const qint64 pid = m_desktop->pid();
    const std::optional<ProcessCost> hiddenStart = ProcessCost::of(pid);
    QVERIFY(hiddenStart);
    QTest::qWait(10000);
    const std::optional<ProcessCost> hiddenEnd = ProcessCost::of(pid);
    QVERIFY(hiddenEnd);
    const qint64 hiddenWakeups = hiddenEnd->wakeups - hiddenStart->wakeups;
    const double hiddenCpu = hiddenEnd->cpuSeconds - hiddenStart->cpuSeconds;
    qInfo("Hidden for 10 s: %lld wakeups, %.2f s of CPU", hiddenWakeups, hiddenCpu);
    QCOMPARE(hiddenWakeups, 0);

    // Shown, with the pointer away from it and no key pressed.
    E2eDesktop::movePointer(QPoint(5, 790));
    QVERIFY(showPanelWithHotKey());
    QTest::qWait(1500);
    const std::optional<ProcessCost> shownStart = ProcessCost::of(pid);
    QVERIFY(shownStart);
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(10000);
    const std::optional<ProcessCost> shownEnd = ProcessCost::of(pid);
    QVERIFY(shownEnd);
    const double seconds = double(elapsed.elapsed()) / 1000.0;
    const double share = (shownEnd->cpuSeconds - shownStart->cpuSeconds) / seconds;
    const double wakeups = double(shownEnd->wakeups - shownStart->wakeups) / seconds;
    qint64 poolWakeups = 0;
    QStringList byThread;
    for (const ProcessCost::Kind& kind : ProcessCost::wakeupsByName(*shownStart, *shownEnd)) {
        byThread.append(QStringLiteral("%1 × %2: %3").arg(kind.threads).arg(kind.name).arg(kind.wakeups));
        if (kind.name == QLatin1String("Thread (pooled)"))
            poolWakeups += kind.wakeups;
    }
    qInfo("Shown and still for 10 s: %.2f %% of a core, %.1f wakeups a second (%s)", share * 100, wakeups,
        qPrintable(byThread.join(QStringLiteral(", "))));
    // The sanitizers' build does the same frames several times slower.
    QVERIFY2(share < 0.02 * TestTime::slowdown, qPrintable(QStringLiteral("%1 % of a core").arg(share * 100, 0, 'f', 2)));
    // With room for the sanitizers' build being preempted on a busy machine.
    QVERIFY2(wakeups < 30, qPrintable(byThread.join(QStringLiteral(", "))));
    // A pool thread that has waited long enough for work ends: once each at the most.
    QVERIFY2(poolWakeups <= 12, qPrintable(byThread.join(QStringLiteral(", "))));
    QVERIFY(m_desktop->panelVisible());
}

// 3. Resting the pointer on a tile spreads the folder's newest files; the arrows and
// Return open one of them.
void tst_EndToEnd::restingOnATileSpreadsIt()
{
    keepFolders(keptFolders);
    const QString rome = m_desktop->home() + QStringLiteral("/Travel/Rome 2024");
    QStringList files;
    for (const QString& name : { QStringLiteral("Colosseum.txt"), QStringLiteral("Tickets.txt"), QStringLiteral("Route.txt") }) {
        QFile file(rome + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        files.append(file.fileName());
    }
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    const std::optional<QRect> tile = m_desktop->accessibleExtents(QStringLiteral("Rome 2024"));
    QVERIFY2(tile, "the tile is on the accessibility bus");
    QVERIFY(m_desktop->panel()->frame.contains(tile->center()));

    // The pointer comes to rest on the tile: 0.15 s to load, 0.3 s more to spread.
    E2eDesktop::movePointer(tile->center() + QPoint(-6, -6));
    E2eDesktop::movePointer(tile->center());
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("peek")), 5000);
    QTest::qWait(600);
    E2eDesktop::shot(QStringLiteral("e2e-spread.png"));

    // The arrows move among the spread's files, Return opens the one in focus.
    E2eDesktop::key(QStringLiteral("Down"));
    QTest::qWait(150);
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->openedPaths().size(), 1, 5000);
    QVERIFY2(files.contains(m_desktop->openedPaths().first()), qPrintable(m_desktop->openedPaths().first()));
}

void tst_EndToEnd::fillRome()
{
    const QString rome = m_desktop->home() + QStringLiteral("/Travel/Rome 2024");
    for (const char* name : { "Colosseum.txt", "Tickets.txt", "Route.txt" }) {
        QFile file(rome + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
}

// 3b. Rest on a tile until it spreads, "Rename…" from its menu, a new name and Return, the
// pointer away: the tile comes down, the spread goes back, and the keyboard is the search
// field's again: Escape and typing reach it.
void tst_EndToEnd::renamingFromTheMenuGivesTheKeyboardBack()
{
    keepFolders(keptFolders);
    fillRome();
    QVERIFY(startAndWaitForTheTray());
    // The pointer away from where the panel opens, so that nothing is hovered yet.
    E2eDesktop::movePointer(QPoint(5, 790));
    QVERIFY(showPanelWithHotKey());
    const QRect panel = m_desktop->panel()->frame;
    const std::optional<QRect> tile = m_desktop->accessibleExtents(QStringLiteral("Rome 2024"));
    QVERIFY2(tile, "the tile is on the accessibility bus");
    const double calm = plateBrightness(*tile);
    E2eDesktop::movePointer(tile->center() + QPoint(-6, -6));
    E2eDesktop::movePointer(tile->center());
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("peek")), 5000);
    QTest::qWait(400);
    const double lifted = plateBrightness(*tile);

    E2eDesktop::click(tile->center(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(E2eDesktop::popupMenu().has_value(), 5000);
    QTest::qWait(300);
    // "Rename…" is the third entry, after a separator ("Open in …" is offered only where the
    // alternate app is installed, and the test desktop has no terminal): rows of 22 pixels
    // with this desktop's font, the separator 2 more. Chosen near its right end, beside the
    // tile: the pointer leaves the tile while the menu holds it.
    const QRect menu = E2eDesktop::popupMenu()->frame;
    const QPoint rename(menu.right() - 30, menu.top() + 10 + 2 * 22 + 2);
    E2eDesktop::movePointer(rename + QPoint(-4, -2));
    E2eDesktop::click(rename);
    QTRY_VERIFY_WITH_TIMEOUT(!E2eDesktop::popupMenu().has_value(), 5000);
    QTest::qWait(300);
    E2eDesktop::type(QStringLiteral("Roma"));
    E2eDesktop::key(QStringLiteral("Return"));
    QTest::qWait(300);
    E2eDesktop::shot(QStringLiteral("e2e-renamed.png"));

    // The pointer goes to an empty corner of the panel, below the cards.
    E2eDesktop::movePointer(panel.bottomLeft() + QPoint(40, -70));
    QTest::qWait(1200);
    E2eDesktop::shot(QStringLiteral("e2e-renamed-pointer-away.png"));
    const double away = plateBrightness(*tile);
    QVERIFY2(lifted > calm + 2, qPrintable(QStringLiteral("lit under the pointer: %1 over %2").arg(lifted).arg(calm)));
    QVERIFY2(away < (calm + lifted) / 2,
        qPrintable(QStringLiteral("the tile came down: %1, between %2 and %3").arg(away).arg(calm).arg(lifted)));
    QVERIFY2(!m_desktop->accessibleExtents(QStringLiteral("Colosseum.txt")), "the spread went back");

    // The search field has the keyboard: a search and Return open what it found.
    E2eDesktop::type(QStringLiteral("atlas"));
    QTest::qWait(700);
    E2eDesktop::shot(QStringLiteral("e2e-renamed-search.png"));
    E2eDesktop::key(QStringLiteral("Escape"));
    QTest::qWait(300);
    E2eDesktop::shot(QStringLiteral("e2e-renamed-escape.png"));
    E2eDesktop::type(QStringLiteral("guitar"));
    QTest::qWait(700);
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->openedPaths(),
        QStringList { m_desktop->home() + QStringLiteral("/Music/Guitar Tabs") }, 5000);
    QVERIFY(m_desktop->terminateProgram());
    QCOMPARE(folderAt(m_desktop->library(), m_desktop->home() + QStringLiteral("/Travel/Rome 2024"))
                 .value(QStringLiteral("alias"))
                 .toString(),
        QStringLiteral("Roma"));
}

// 3c. The pointer rests on a tile and the folder's menu opens before the spread would: no
// spread opens under the menu, however long it stays open.
void tst_EndToEnd::noSpreadUnderTheFoldersMenu()
{
    keepFolders(keptFolders);
    fillRome();
    QVERIFY(startAndWaitForTheTray());
    // The pointer away from where the panel opens, so that nothing is hovered yet.
    E2eDesktop::movePointer(QPoint(5, 790));
    QVERIFY(showPanelWithHotKey());
    const std::optional<QRect> tile = m_desktop->accessibleExtents(QStringLiteral("Rome 2024"));
    QVERIFY2(tile, "the tile is on the accessibility bus");
    E2eDesktop::movePointer(tile->center() + QPoint(-6, -6));
    E2eDesktop::click(tile->center(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(E2eDesktop::popupMenu().has_value(), 5000);
    QTest::qWait(1500);
    E2eDesktop::shot(QStringLiteral("e2e-folder-menu.png"));
    QVERIFY2(!tourDone(m_desktop->settings()).contains(QStringLiteral("peek")), "no spread under the menu");
    QVERIFY(!m_desktop->accessibleExtents(QStringLiteral("Colosseum.txt")));

    // The menu gone, a rest spreads the folder.
    E2eDesktop::key(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!E2eDesktop::popupMenu().has_value(), 5000);
    E2eDesktop::movePointer(tile->center() + QPoint(8, 4));
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("peek")), 5000);
}

// 4. A file dragged from another X client onto a tile lands in that folder and nowhere else.
void tst_EndToEnd::fileDraggedFromAnotherProgramLandsInTheTile()
{
    keepFolders(keptFolders);
    const QString source = m_desktop->makeFolder(QStringLiteral("Desk")) + QStringLiteral("/Boarding pass.txt");
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TP 1234");
    }
    const QJsonObject libraryBefore = m_desktop->library();
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    const std::optional<QRect> tile = m_desktop->accessibleExtents(QStringLiteral("Lisbon Weekend"));
    QVERIFY2(tile, "the tile is on the accessibility bus");

    E2eDesktop::movePointer(tile->center());
    QProcess drag;
    drag.setProcessChannelMode(QProcess::ForwardedChannels);
    drag.start(QStringLiteral(XDND_SOURCE), { QString::number(tile->center().x()), QString::number(tile->center().y()), source });
    QVERIFY(drag.waitForFinished(30000));
    QCOMPARE(drag.exitCode(), 0);

    const QString lisbon = m_desktop->home() + QStringLiteral("/Travel/Lisbon Weekend");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lisbon + QStringLiteral("/Boarding pass.txt")), 5000);
    // On the same file system a file dropped on a folder is moved there, whoever dragged it
    // (the source is told "copy", so that it deletes nothing of its own).
    QVERIFY(!QFileInfo::exists(source));
    QFile landed(lisbon + QStringLiteral("/Boarding pass.txt"));
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.readAll(), QByteArray("TP 1234"));
    for (const QString& folder : keptFolders) {
        const QStringList entries = QDir(m_desktop->home() + QLatin1Char('/') + folder).entryList(QDir::Files);
        QCOMPARE(entries, folder.endsWith(QLatin1String("Lisbon Weekend")) ? QStringList { QStringLiteral("Boarding pass.txt") } : QStringList {});
    }
    QTRY_VERIFY_WITH_TIMEOUT(tourDone(m_desktop->settings()).contains(QStringLiteral("drop")), 5000);
    // Nothing was added to the library.
    QCOMPARE(folderPaths(m_desktop->library()), folderPaths(libraryBefore));
}

// 4b. Folders dragged from another program (a Qt program of its own, through the X server)
// over the space below the cards: while they are over it, "New Theme" there takes the look of
// a target (the accent outline); let go, they become one new theme, open in the editor.
void tst_EndToEnd::foldersDraggedFromAnotherProgramShowTheNewThemeZone()
{
    keepFolders(keptFolders);
    const QString alpha = m_desktop->makeFolder(QStringLiteral("Desk/Alpha"));
    const QString beta = m_desktop->makeFolder(QStringLiteral("Desk/Beta"));
    QVERIFY(startAndWaitForTheTray());

    // The panel is pinned open, as a person does to drag from the file manager: a press outside
    // an unpinned panel closes it.
    QVERIFY(showPanelWithHotKey());
    const std::optional<QRect> pin = m_desktop->accessibleExtents(
        QStringLiteral("Keep the panel open, to drag files from the file manager onto your folders"));
    QVERIFY2(pin, "the pin button is on the accessibility bus");
    E2eDesktop::click(pin->center());
    QTest::qWait(400);
    const XWindow panel = *m_desktop->panel();
    const std::optional<QRect> button = m_desktop->accessibleExtents(QStringLiteral("New Theme"));
    QVERIFY2(button, "\"New Theme\" is on the accessibility bus");
    QVERIFY(panel.frame.contains(button->center()));

    QProcess source;
    const std::optional<QPoint> taken = startDrag(source, { alpha, beta });
    QVERIFY2(taken, "the drag is under way");
    const QPoint grip = *taken;
    QByteArray said;
    QVERIFY2(m_desktop->panelVisible(), "the pinned panel stays");
    const QImage before = panelPicture(panel);

    // Over the panel, then in small steps down to the button, as a hand moves.
    const QPoint from = grip + QPoint(24, -12);
    const QPoint to = button->center();
    for (int i = 1; i <= 20; ++i) {
        E2eDesktop::movePointer(from + (to - from) * i / 20);
        QTest::qWait(50);
    }
    E2eDesktop::movePointer(to + QPoint(2, 1));
    QTest::qWait(700);
    E2eDesktop::shot(QStringLiteral("e2e-outside-drag-new-theme.png"));
    const QImage during = panelPicture(panel);

    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);
    said += source.readAllStandardOutput();
    // Told a copy: the folders stay where they are, the library keeps them.
    QVERIFY2(said.contains("finished copy"), said.constData());

    // The accent outline and its tint: blue pixels around the button that were not there.
    auto accentPixels = [&](const QImage& picture) {
        const QRect area = button->adjusted(-12, -40, 12, 40).translated(-panel.frame.topLeft())
                               .intersected(picture.rect());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.blue() > 150 && c.blue() - c.red() > 70 && c.blue() - c.green() > 20)
                    ++count;
            }
        }
        return count;
    };
    const int accentBefore = accentPixels(before);
    const int accentDuring = accentPixels(during);
    QVERIFY2(accentDuring > accentBefore + 200,
        qPrintable(QStringLiteral("accent pixels before %1, during %2").arg(accentBefore).arg(accentDuring)));

    // One new theme holding both folders, open in the editor.
    QTRY_VERIFY_WITH_TIMEOUT(folderPaths(m_desktop->library()).contains(alpha), 5000);
    const QJsonObject library = m_desktop->library();
    QVERIFY(folderPaths(library).contains(beta));
    const QString themeOfAlpha = folderAt(library, alpha).value(QStringLiteral("themeID")).toString();
    QVERIFY(!themeOfAlpha.isEmpty());
    QCOMPARE(folderAt(library, beta).value(QStringLiteral("themeID")).toString(), themeOfAlpha);
}

// The drag source of the next scenario against a plain Qt window of this process, so that
// a failure there says whether the source or the program is at fault.
void tst_EndToEnd::theDragSourceSpeaksXdnd()
{
    const QString file = m_desktop->makeFolder(QStringLiteral("Desk")) + QStringLiteral("/a note #1.txt");
    QFile note(file);
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("hello");
    note.close();

    DropRecorder target;
    target.resize(300, 200);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QTest::qWait(200);
    const QPoint at = target.mapToGlobal(QPoint(150, 100));
    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    source.start(QStringLiteral(XDND_SOURCE), { QString::number(at.x()), QString::number(at.y()), file });
    QVERIFY(source.waitForStarted());
    // This process is the target: its event loop must run while the source talks to it.
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 20000);
    QCOMPARE(source.exitCode(), 0);
    QCOMPARE(target.dropped, QList<QUrl> { QUrl::fromLocalFile(file) });
    QCOMPARE(target.action, Qt::CopyAction);

    // Nothing that takes drops at the point: the source says so.
    target.hide();
    QTest::qWait(200);
    source.start(QStringLiteral(XDND_SOURCE), { QString::number(at.x()), QString::number(at.y()), file });
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 20000);
    QCOMPARE(source.exitCode(), 4);
}


// 5. The tray icon's menu opens the settings; a new shortcut recorded there shows the
// panel, and the old one no longer does.
void tst_EndToEnd::trayMenuSettingsChangeTheShortcut()
{
    keepFolders(keptFolders);
    QVERIFY(startAndWaitForTheTray());
    const QRect icon = *m_desktop->trayIcon();
    E2eDesktop::click(icon.center(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(E2eDesktop::popupMenu().has_value(), 5000);
    E2eDesktop::shot(QStringLiteral("e2e-tray-menu.png"));
    // Show Folders, About Cubbyhold, Settings…
    for (int i = 0; i < 3; ++i)
        E2eDesktop::key(QStringLiteral("Down"));
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->windowNamed(QStringLiteral("General")).has_value(), 5000);
    QTest::qWait(500);
    const XWindow settings = *m_desktop->windowNamed(QStringLiteral("General"));
    E2eDesktop::shot(QStringLiteral("e2e-settings.png"));

    // The shortcut button, found as a screen reader finds it: by the shortcut it shows.
    const QString before = m_desktop->settings().value(QStringLiteral("hotKey")).toString();
    const std::optional<QRect> recorder = m_desktop->accessibleExtents(QStringLiteral("Ctrl+Shift+Space"));
    QVERIFY2(recorder, "the shortcut button is on the accessibility bus");
    QVERIFY(settings.frame.contains(recorder->center()));
    E2eDesktop::click(recorder->center());
    QTest::qWait(300);
    E2eDesktop::key(QStringLiteral("ctrl+alt+f"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->settings().value(QStringLiteral("hotKey")).toString() != before, 5000);
    E2eDesktop::shot(QStringLiteral("e2e-settings-new-shortcut.png"));
    E2eDesktop::key(QStringLiteral("alt+F4"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->windowNamed(QStringLiteral("General")).has_value(), 5000);

    // The old combination is free again: nothing shows.
    E2eDesktop::key(hotKey);
    QTest::qWait(1000);
    QVERIFY(!m_desktop->panelVisible());
    QVERIFY(showPanelWithHotKey(QStringLiteral("ctrl+alt+f")));
    QVERIFY(hidePanelWithHotKey(QStringLiteral("ctrl+alt+f")));

    // Kept for the next start.
    QVERIFY(m_desktop->terminateProgram());
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey(QStringLiteral("ctrl+alt+f")));
}

// 5b. A file dragged in another program while the panel is hidden: resting on the tray icon
// opens the panel (and the icon hops, once); the drag goes on onto a tile, and the file lands
// in that folder.
void tst_EndToEnd::aDragRestingOnTheIconOpensThePanel()
{
    keepFolders(keptFolders);
    const QString file = m_desktop->makeFolder(QStringLiteral("Desk")) + QStringLiteral("/Boarding pass.txt");
    const QByteArray bytes("TP 1234\n\0seat 12A", 18);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    m_desktop->setMotionReduced(false);
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(!m_desktop->panelVisible());
    const QRect icon = *m_desktop->trayIcon();
    // The drag's pointer rests at the icon's lower right: the drag's own picture hangs below
    // and to the right of it, off the icon.
    const QPoint rest = icon.bottomRight() - QPoint(2, 2);
    const QImage still = screenPart(icon);

    QProcess source;
    QVERIFY2(startDrag(source, { file }), "the drag is under way");
    QVERIFY(!m_desktop->panelVisible());
    glide(QCursor::pos(), rest);
    QElapsedTimer rested;
    rested.start();

    // The icon's pictures from the rest on: it hops once, as the panel opens.
    IconFrames frames;
    qint64 shownAfter = -1;
    while (rested.elapsed() < 1800) {
        frames.take(icon, rested);
        if (shownAfter < 0 && rested.elapsed() > 300 && m_desktop->panelVisible())
            shownAfter = rested.elapsed();
        QTest::qWait(10);
    }
    qInfo("The panel showed %lld ms after the drag came to rest on the icon", shownAfter);
    QVERIFY2(shownAfter >= 450, "not before the drag has rested 0.5 s");
    QVERIFY(m_desktop->panelVisible());
    // -1: not at rest again.
    QCOMPARE(frames.hops(still), 1);

    // On through the panel to a tile, and let go.
    const std::optional<QRect> tile = m_desktop->accessibleExtents(QStringLiteral("Lisbon Weekend"));
    QVERIFY2(tile, "the tile is on the accessibility bus");
    glide(rest, tile->center(), 20);
    QTest::qWait(400);
    E2eDesktop::shot(QStringLiteral("e2e-spring-open-drag.png"));
    QVERIFY2(m_desktop->panelVisible(), "the panel stays while the drag goes on over it");
    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);

    const QString landed = m_desktop->home() + QStringLiteral("/Travel/Lisbon Weekend/Boarding pass.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(landed), 5000);
    QFile in(landed);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), bytes);
}

// 5c. Over the icon for 0.3 s, then away: nothing opens. A drag of text alone resting on it:
// nothing opens either.
void tst_EndToEnd::aDragThatDoesNotRestOrCarriesNoFilesOpensNothing()
{
    keepFolders(keptFolders);
    const QString file = m_desktop->makeFolder(QStringLiteral("Desk")) + QStringLiteral("/Note.txt");
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("note");
    }
    QVERIFY(startAndWaitForTheTray());
    const QRect icon = *m_desktop->trayIcon();
    const QPoint away(640, 400);

    QProcess files;
    QVERIFY2(startDrag(files, { file }), "the drag is under way");
    glide(QCursor::pos(), icon.center());
    QTest::qWait(300);
    E2eDesktop::movePointer(away);
    QTest::qWait(1000);
    QVERIFY2(!m_desktop->panelVisible(), "0.3 s over the icon opens nothing");
    // Back on the icon: a fresh wait, and this time it opens.
    glide(away, icon.center());
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 5000);
    E2eDesktop::movePointer(away);
    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(files.state() == QProcess::NotRunning, 10000);
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(hidePanelWithHotKey());

    QProcess text;
    QVERIFY2(startDrag(text, { QStringLiteral("--text"), QStringLiteral("a few words") }), "the drag is under way");
    glide(QCursor::pos(), icon.center());
    QTest::qWait(1500);
    QVERIFY2(!m_desktop->panelVisible(), "a drag without files opens nothing");
    E2eDesktop::movePointer(away);
    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(text.state() == QProcess::NotRunning, 10000);
    QVERIFY(!m_desktop->panelVisible());
}

// 5d. Folders dropped onto the icon join the library and the panel opens,
// whichever way the source finds its target: the deepest window at the pointer that takes
// drops (the icon), or the top-level window there (the tray, which hands the drag on to the
// icon), or Qt's way (drag-source: the first window down from the root that takes drops). A
// plain file dropped onto the icon is refused.
void tst_EndToEnd::foldersDroppedOntoTheIconJoinTheLibrary()
{
    keepFolders(keptFolders);
    const QString alpha = m_desktop->makeFolder(QStringLiteral("Desk/Alpha"));
    const QString beta = m_desktop->makeFolder(QStringLiteral("Desk/Beta"));
    const QString gamma = m_desktop->makeFolder(QStringLiteral("Desk/Gamma"));
    const QString note = m_desktop->home() + QStringLiteral("/Desk/Note.txt");
    {
        QFile out(note);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("note");
    }
    m_desktop->setMotionReduced(false);
    QVERIFY(startAndWaitForTheTray());
    const QRect icon = *m_desktop->trayIcon();
    const QImage still = screenPart(icon);
    const QString x = QString::number(icon.center().x());
    const QString y = QString::number(icon.center().y());
    const auto drop = [](const QStringList& arguments) {
        QProcess source;
        source.setProcessChannelMode(QProcess::ForwardedChannels);
        source.start(QStringLiteral(XDND_SOURCE), arguments);
        // This process is no party to the drag: the source talks to the program.
        if (!source.waitForFinished(30000))
            return -1;
        return source.exitCode();
    };
    const auto kept = [this](const QString& path) { return folderPaths(m_desktop->library()).contains(path); };

    // Never accepted.
    QCOMPARE(drop({ x, y, note }), 3);
    QCOMPARE(drop({ QStringLiteral("--toplevel"), x, y, note }), 3);
    QTest::qWait(500);
    QVERIFY(!m_desktop->panelVisible());
    QCOMPARE(differingShare(screenPart(icon), still), 0.0);

    // The icon hops once as the folder is added: its pictures from the drag's start on.
    QProcess toplevel;
    toplevel.setProcessChannelMode(QProcess::ForwardedChannels);
    toplevel.start(QStringLiteral(XDND_SOURCE), { QStringLiteral("--toplevel"), x, y, alpha });
    IconFrames frames;
    QElapsedTimer clock;
    clock.start();
    qint64 ended = -1;
    while (ended < 0 || clock.elapsed() - ended < 1500) {
        if (ended < 0 && toplevel.state() == QProcess::NotRunning)
            ended = clock.elapsed();
        frames.take(icon, clock);
        QTest::qWait(10);
    }
    QCOMPARE(toplevel.exitCode(), 0);
    QCOMPARE(frames.hops(still), 1);
    QTRY_VERIFY_WITH_TIMEOUT(kept(alpha), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 5000);
    QVERIFY(hidePanelWithHotKey());

    QCOMPARE(drop({ x, y, beta, note }), 0);
    QTRY_VERIFY_WITH_TIMEOUT(kept(beta), 5000);
    QVERIFY(!kept(note));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 5000);
    QVERIFY(hidePanelWithHotKey());

    // Let go on the icon at once, before any rest.
    QProcess source;
    QVERIFY2(startDrag(source, { gamma }), "the drag is under way");
    E2eDesktop::movePointer(icon.center() + QPoint(-60, 0));
    QTest::qWait(100);
    glide(icon.center() + QPoint(-60, 0), icon.center(), 4);
    QTest::qWait(150);
    E2eDesktop::run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QStringLiteral("1") });
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 10000);
    const QByteArray said = source.readAllStandardOutput();
    QVERIFY2(said.contains("finished link") || said.contains("finished copy"), said.constData());
    QTRY_VERIFY_WITH_TIMEOUT(kept(gamma), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->panelVisible(), 5000);
    // The folders stay where they were.
    for (const QString& folder : { alpha, beta, gamma })
        QVERIFY(QFileInfo(folder).isDir());
}

// 5e. A source that never answers what it carries hovers over the icon: the hot key shows
// the panel as fast as without it, and the source's drop is refused; a folder dropped by the
// next source joins the library.
void tst_EndToEnd::aSourceThatNeverAnswersHoldsUpNeitherHotKeyNorDrop()
{
    keepFolders(keptFolders);
    const QString alpha = m_desktop->makeFolder(QStringLiteral("Desk/Alpha"));
    const QString beta = m_desktop->makeFolder(QStringLiteral("Desk/Beta"));
    QVERIFY(startAndWaitForTheTray());
    const QRect icon = *m_desktop->trayIcon();

    // Shown once, so that what the panel builds at its first showing is behind us.
    QVERIFY(showPanelWithHotKey());
    const uint32_t panel = m_desktop->panel()->id.toUInt();
    QVERIFY(hidePanelWithHotKey());
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(connection));
    const auto shownAfter = [&] {
        QElapsedTimer clock;
        clock.start();
        E2eDesktop::key(hotKey);
        while (!isMapped(connection, panel) && clock.elapsed() < 20000)
            QThread::usleep(500);
        return clock.elapsed();
    };
    const qint64 alone = shownAfter();
    QVERIFY(hidePanelWithHotKey());

    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedChannels);
    source.start(QStringLiteral(XDND_SOURCE),
        { QStringLiteral("--silent"), QStringLiteral("--hover"), QStringLiteral("5000"),
            QString::number(icon.center().x()), QString::number(icon.center().y()), alpha });
    QVERIFY(source.waitForStarted());
    QTest::qWait(1500);
    const qint64 hovered = shownAfter();
    qInfo("The hot key showed the panel in %lld ms, %lld ms with a silent source over the icon", alone, hovered);
    QVERIFY2(hovered < alone + 100, qPrintable(QStringLiteral("%1 ms").arg(hovered)));
    QVERIFY(hidePanelWithHotKey());
    QTRY_VERIFY_WITH_TIMEOUT(source.state() == QProcess::NotRunning, 20000);
    QCOMPARE(source.exitCode(), 2);
    xcb_disconnect(connection);

    // The next drop is taken, with its own folder.
    source.start(QStringLiteral(XDND_SOURCE),
        { QString::number(icon.center().x()), QString::number(icon.center().y()), beta });
    QVERIFY(source.waitForFinished(30000));
    QCOMPARE(source.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(folderPaths(m_desktop->library()).contains(beta), 5000);
    QVERIFY(!folderPaths(m_desktop->library()).contains(alpha));
}

// 6. SIGTERM while a change waits for its debounced save: the library file holds it, and
// the next start shows the same board.
void tst_EndToEnd::sigtermKeepsAPendingChange()
{
    keepFolders(keptFolders);
    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    E2eDesktop::movePointer(QPoint(5, 790));
    QTest::qWait(1000);
    const XWindow panel = *m_desktop->panel();
    const QImage board = panelPicture(panel);

    // Opening a folder records a visit; the library is written 0.4 s later.
    const QString lisbon = m_desktop->home() + QStringLiteral("/Travel/Lisbon Weekend");
    E2eDesktop::type(QStringLiteral("lisbon"));
    QTest::qWait(300);
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->openedPaths().contains(lisbon), 5000);
    const QString pid = QString::number(m_desktop->pid());
    QProcess::execute(QStringLiteral("kill"), { QStringLiteral("-TERM"), pid });
    QVERIFY(m_desktop->program().waitForFinished(10000));
    QCOMPARE(m_desktop->program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(folderAt(m_desktop->library(), lisbon).value(QStringLiteral("visits")).toArray().size(), 1);

    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    E2eDesktop::movePointer(QPoint(5, 790));
    QTest::qWait(1000);
    const XWindow again = *m_desktop->panel();
    QCOMPARE(again.frame, panel.frame);
    const double share = differingShare(board, panelPicture(again));
    qInfo("The board after the restart differs in %.2f %% of its pixels", share * 100);
    QVERIFY(share < 0.02);
}

void tst_EndToEnd::fullDiskAtQuitKeepsTheLibrary()
{
    keepFolders(keptFolders);
    const QByteArray before = [this] {
        QFile file(m_desktop->libraryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());

    // The program's data folder on a small disk of its own, holding the library and full.
    const QString dataFolder = QFileInfo(m_desktop->libraryFile()).path();
    FullDisk disk(dataFolder, 256);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    {
        QFile file(m_desktop->libraryFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    QVERIFY(disk.fill());

    QVERIFY(startAndWaitForTheTray());
    QVERIFY(showPanelWithHotKey());
    // Opening a folder records a visit: the save 0.4 s later fails, and so does the one at quit.
    const QString lisbon = m_desktop->home() + QStringLiteral("/Travel/Lisbon Weekend");
    E2eDesktop::type(QStringLiteral("lisbon"));
    QTest::qWait(300);
    E2eDesktop::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->openedPaths().contains(lisbon), 5000);
    QTest::qWait(1000);
    QVERIFY(m_desktop->terminateProgram());
    QCOMPARE(m_desktop->program().exitStatus(), QProcess::NormalExit);

    QFile file(m_desktop->libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dataFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ QStringLiteral(".full-disk-filler"), QStringLiteral("library.json") }));
}

void tst_EndToEnd::leftoversOfAKilledRunGoAtTheNextStart()
{
    keepFolders(keptFolders);
    // What a run killed during a drop and a save left, as it noted it in its journal.
    const QString downloads = m_desktop->makeFolder(QStringLiteral("Downloads"));
    const QString dataFolder = QFileInfo(m_desktop->libraryFile()).path();
    const QString partial = downloads + QStringLiteral("/.cubbyhold-partial-5e6f7a8b9c0d1e2f");
    const QString temporary = dataFolder + QStringLiteral("/.library.json.cubbyhold-save-0f1e2d3c4b5a6978");
    const QString mine = downloads + QStringLiteral("/.cubbyhold-partial-notes");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(partial, QByteArray(1 << 20, 'm')));
    QVERIFY(write(temporary, "{\"folders\": ["));
    QVERIFY(write(mine, "a person's notes"));
    const QString stateHome = m_desktop->environment().value(QStringLiteral("XDG_STATE_HOME"));
    QVERIFY(write(stateHome + QStringLiteral("/Cubbyhold/leftovers"),
        '+' + QFile::encodeName(partial) + '\0' + '+' + QFile::encodeName(temporary) + '\0' + '+'
            + QFile::encodeName(mine) + '\0'));
    const QJsonObject library = m_desktop->library();

    QVERIFY(startAndWaitForTheTray());
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(temporary));
    QVERIFY(QFileInfo::exists(mine));
    QVERIFY(!QFileInfo::exists(stateHome + QStringLiteral("/Cubbyhold/leftovers")));
    QCOMPARE(m_desktop->library(), library);
    QVERIFY(m_desktop->terminateProgram());
}

// 7. Thirty times over: the hot key, a two-word search (the disk searched, the model asked),
// then the folder opened with Return, a click or Ctrl+1, or the search left with Escape twice.
// Each hide after a search once crashed the program; it lives through all of them, and after
// it quits the library holds every visit.
void tst_EndToEnd::searchAndLeaveThirtyTimes()
{
    keepFolders(keptFolders);
    // A two-word name of each kept folder, in the same order.
    const QStringList queries { QStringLiteral("atlas project"), QStringLiteral("invoices 2025"),
        QStringLiteral("rome 2024"), QStringLiteral("lisbon weekend"), QStringLiteral("guitar tabs") };
    enum Ending { returnKey, click, ctrlOne, escapeTwice };
    const char* const endingNames[] = { "Return", "a click", "Ctrl+1", "Escape twice" };
    QVERIFY(startAndWaitForTheTray());
    QTest::qWait(700);

    QHash<QString, int> visits;
    QStringList opened;
    for (int cycle = 0; cycle < 30; ++cycle) {
        const int folder = cycle % int(keptFolders.size());
        const Ending ending = Ending(cycle % 4);
        const QString path = m_desktop->home() + QLatin1Char('/') + keptFolders[folder];
        const QString name = keptFolders[folder].section(QLatin1Char('/'), -1);
        const QByteArray where = QStringLiteral("cycle %1 (\u201C%2\u201D, then %3)")
                                     .arg(cycle + 1)
                                     .arg(queries[folder], QLatin1String(endingNames[ending]))
                                     .toUtf8();
        // The model proposes the folder searched for, which the kept results already hold.
        m_desktop->modelServer().enqueueChat(FakeModelServer::chatJson(QJsonArray { name }));
        // The pointer away from the panel: resting on a tile would spread it, and Escape would
        // close the spread first.
        E2eDesktop::movePointer(QPoint(5, 790));
        QVERIFY2(showPanelWithHotKey(), where.constData());
        E2eDesktop::type(queries[folder]);
        // Past the disk search's pause (0.16 s) and the model's (0.45 s).
        QTest::qWait(700);
        switch (ending) {
        case returnKey: E2eDesktop::key(QStringLiteral("Return")); break;
        case click: {
            const std::optional<QRect> tile = m_desktop->accessibleExtents(name);
            QVERIFY2(tile && m_desktop->panel() && m_desktop->panel()->frame.contains(tile->center()),
                where.constData());
            E2eDesktop::click(tile->center());
            break;
        }
        case ctrlOne: E2eDesktop::key(QStringLiteral("ctrl+1")); break;
        case escapeTwice:
            E2eDesktop::key(QStringLiteral("Escape"));
            QTest::qWait(150);
            E2eDesktop::key(QStringLiteral("Escape"));
            break;
        }
        if (ending != escapeTwice) {
            opened.append(path);
            ++visits[path];
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!m_desktop->panelVisible() || !m_desktop->isRunning(), where.constData(), 5000);
        // The program goes on after the hide, with no search running any more.
        QTest::qWait(500);
        QVERIFY2(m_desktop->isRunning(), where.constData());
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->openedPaths(), opened, 5000);
    }
    QVERIFY(!m_desktop->modelServer().requests(QStringLiteral("/api/chat")).isEmpty());

    QVERIFY(m_desktop->terminateProgram());
    const QJsonObject library = m_desktop->library();
    for (const QString& folder : keptFolders) {
        const QString path = m_desktop->home() + QLatin1Char('/') + folder;
        QCOMPARE(folderAt(library, path).value(QStringLiteral("visits")).toArray().size(), visits.value(path));
    }
}

QTEST_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
