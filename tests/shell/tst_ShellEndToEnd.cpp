// The real program on the test X server, with openbox and an XEmbed tray (trayer): its
// icon docks, a click on it shows the panel, Ctrl+Shift+Space toggles it, the first hide
// brings the hint under the icon, a second start shows the panel and ends, and SIGTERM
// with a change not yet written leaves the library file current. Pictures of the tray
// with the panel and with the hint go to build/shots.

#include "library/FolderStore.h"
#include "support/ProgramHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

struct Window {
    QString id;
    QRect frame;
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The program's visible windows with their frames on screen.
QList<Window> visibleWindows()
{
    QList<Window> windows;
    const QStringList ids = run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("cubbyhold") })
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        const QString shell = run(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id });
        QHash<QString, int> values;
        for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        windows.append({ id, QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")) });
    }
    return windows;
}

std::optional<QRect> trayIcon()
{
    for (const Window& w : visibleWindows())
        if (w.frame.width() > 0 && w.frame.width() < 64 && w.frame.height() < 64)
            return w.frame;
    return std::nullopt;
}

std::optional<QString> panelWindow()
{
    for (const Window& w : visibleWindows())
        if (w.frame.width() >= 560 && w.frame.height() >= 420)
            return w.id;
    return std::nullopt;
}

// The window that has the keyboard, as the window manager says.
QString activeWindow()
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }).trimmed();
}

bool panelVisible()
{
    for (const Window& w : visibleWindows())
        if (w.frame.width() >= 560 && w.frame.height() >= 420)
            return true;
    return false;
}

std::optional<QRect> hintWindow()
{
    for (const Window& w : visibleWindows())
        if (w.frame.width() == 270)
            return w.frame;
    return std::nullopt;
}

// A small window of the program that is neither the icon, the panel nor the hint: the menu.
std::optional<QRect> popupMenu()
{
    for (const Window& w : visibleWindows())
        if (w.frame.height() >= 80 && w.frame.height() < 400 && w.frame.width() >= 100 && w.frame.width() < 500
            && w.frame.width() != 270)
            return w.frame;
    return std::nullopt;
}

void key(const QString& combo)
{
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), combo });
}

void click(QPoint at, int button)
{
    run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QString::number(button) });
}

// The path of the one kept folder as the library file says.
QString keptPath(const QString& library)
{
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.object().value(QStringLiteral("folders")).toArray().at(0).toObject().value(QStringLiteral("path")).toString();
}

void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("CUBBYHOLD_SHOTS_DIR", QStringLiteral(PANEL_SHOTS_DIR));
    QDir().mkpath(dir);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

// What a tray does to name its icons' colour: _NET_SYSTEM_TRAY_COLORS (foreground, error,
// warning, success; 16 bits a channel) on the window that owns the tray selection; none
// takes the property away again.
void setTrayColours(const std::optional<QColor>& foreground)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto atom = [c](const QByteArray& name) {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    QVERIFY(owner && owner->owner != XCB_WINDOW_NONE);
    const xcb_window_t tray = owner->owner;
    std::free(owner);
    if (foreground) {
        const uint32_t values[12] = { uint32_t(foreground->red() * 257), uint32_t(foreground->green() * 257),
            uint32_t(foreground->blue() * 257), 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0 };
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, tray, atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32, 12, values);
    } else {
        xcb_delete_property(c, tray, atom("_NET_SYSTEM_TRAY_COLORS"));
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Pixels of the picture within a small distance of `colour`.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

class tst_ShellEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("trayer and xdotool are needed (scripts/install-deps --with-tests)");
        QVERIFY(m_home.isValid());
        const QString home = m_home.path();
        // The XEmbed tray, as on a desktop without a StatusNotifierItem host.
        m_environment = programEnvironment(home);

        // A library from an earlier run: one folder kept, onboarding done.
        QDir().mkpath(home + QStringLiteral("/Folders/Alpha"));
        m_library = home + QStringLiteral("/.local/share/Cubbyhold/library.json");
        {
            FolderStore store(m_library);
            store.addFolders({ home + QStringLiteral("/Folders/Alpha") }, std::nullopt);
            store.setHasCompletedOnboarding(true);
            store.save();
        }
        QVERIFY(QFile::exists(m_library));

        m_tray.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
                QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                QStringLiteral("--transparent"), QStringLiteral("false") });
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer") })
                                      .isEmpty(),
            5000);
        QTest::qWait(300);
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished(3000);
        }
    }

    void iconDocksAndAClickShowsThePanel()
    {
        m_program.setProcessEnvironment(m_environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer started;
        started.start();
        m_program.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
        QVERIFY(m_program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 10000);
        qInfo("Tray icon docked %lld ms after the start", started.elapsed());
        // Not a first run: the panel waits for the person.
        QTest::qWait(700);
        QVERIFY(!panelVisible());

        const QRect icon = *trayIcon();
        run(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QString::number(icon.center().x()), QString::number(icon.center().y()),
                QStringLiteral("click"), QStringLiteral("1") });
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        QTest::qWait(300);
        shot(QStringLiteral("shell-tray-panel.png"));
    }

    // A tray that names its icons' colour gets an icon of that colour, at once and at each
    // change; without it the icon goes back to its own colour.
    void theIconTakesTheTraysColours()
    {
        const std::optional<QRect> found = trayIcon();
        QVERIFY(found);
        const QRect icon = *found;
        const auto grab = [&icon] {
            return QGuiApplication::primaryScreen()->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height()).toImage();
        };
        const QColor red(230, 40, 40);
        const QColor green(40, 200, 60);
        QCOMPARE(pixelsNear(grab(), red), 0);
        setTrayColours(red);
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), red) >= 20, 5000);
        setTrayColours(green);
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), green) >= 20 && pixelsNear(grab(), red) == 0, 5000);
        setTrayColours(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(), green) == 0, 5000);
        QVERIFY(panelVisible());
    }

    void hotKeyTogglesAndTheFirstHideShowsTheHint()
    {
        QVERIFY(panelVisible());
        key(QStringLiteral("ctrl+shift+space"));
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        // The first hide after onboarding: the hint under the icon, 0.4 s later.
        QTRY_VERIFY_WITH_TIMEOUT(hintWindow().has_value(), 5000);
        const QRect hint = *hintWindow();
        const QRect icon = *trayIcon();
        QVERIFY2(hint.top() >= icon.bottom(), "the hint hangs under the icon");
        shot(QStringLiteral("shell-tray-hint.png"));

        QTest::qWait(500);
        key(QStringLiteral("ctrl+shift+space"));
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        // The panel shown again within the hint's 8 s closes the hint at once: it would cover
        // the header's buttons.
        QElapsedTimer sinceShown;
        sinceShown.start();
        QTRY_VERIFY_WITH_TIMEOUT(!hintWindow().has_value(), 10000);
        QVERIFY2(sinceShown.elapsed() < 3000, "the hint closes when the panel shows");
        QTest::qWait(500);
        key(QStringLiteral("ctrl+shift+space"));
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
    }

    // The icon's own clicks are no clicks in another program: a right click while the panel
    // is shown opens the menu and leaves the panel; a left click hides it, once.
    void clicksOnTheIconWhileThePanelIsShown()
    {
        QVERIFY(!panelVisible());
        // Past the toggle rule's 0.35 s after the last hide, and after this show.
        QTest::qWait(500);
        key(QStringLiteral("ctrl+shift+space"));
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        QTest::qWait(500);
        const QRect icon = *trayIcon();

        click(icon.center(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(popupMenu().has_value(), 5000);
        // Longer than the panel's check after losing the keyboard.
        QTest::qWait(600);
        QVERIFY2(popupMenu().has_value(), "the menu stays open");
        QVERIFY2(panelVisible(), "the panel stays under the menu");
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!popupMenu().has_value(), 5000);

        QTest::qWait(500);
        QVERIFY2(panelVisible(), "the panel stays once the menu has closed");
        click(icon.center(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        QTest::qWait(800);
        QVERIFY2(!panelVisible(), "one click hides the panel once");
    }

    void aSecondStartShowsThePanelAndEnds()
    {
        QVERIFY(!panelVisible());
        // Another program has the keyboard, by the person's own click.
        QProcess other;
        other.start(QStringLiteral("xmessage"), { QStringLiteral("-geometry"), QStringLiteral("+40+500"),
                                                     QStringLiteral("another program") });
        QVERIFY(other.waitForStarted());
        const auto stopOther = qScopeGuard([&other] {
            other.kill();
            other.waitForFinished();
        });
        QString otherWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = run(QStringLiteral("xdotool"),
                                       { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                           QStringLiteral("xmessage") })
                                       .trimmed())
                                      .isEmpty(),
            5000);
        otherWindow = otherWindow.section(QLatin1Char('\n'), 0, 0);
        run(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow });
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), otherWindow, 5000);

        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        // In front with the keyboard: the window manager says so.
        QTRY_VERIFY_WITH_TIMEOUT(panelWindow() && activeWindow() == *panelWindow(), 5000);
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void sigtermWritesAPendingChange()
    {
        // Hide, move the kept folder on disk, show again: the reachability check finds it
        // at its new place and asks for a save 0.4 s later; SIGTERM comes first.
        QTest::qWait(500);
        key(QStringLiteral("ctrl+shift+space"));
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        const QString home = m_home.path();
        QVERIFY(QDir().rename(home + QStringLiteral("/Folders/Alpha"), home + QStringLiteral("/Folders/Beta")));
        QTest::qWait(500);
        key(QStringLiteral("ctrl+shift+space"));
        // Well inside the 0.4 s before the debounced save (looking for the window costs time).
        QTest::qWait(200);
        // Written only by the quit, not yet by the debounced save.
        QCOMPARE(keptPath(m_library), home + QStringLiteral("/Folders/Alpha"));
        ::kill(pid_t(m_program.processId()), SIGTERM);
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(keptPath(m_library), home + QStringLiteral("/Folders/Beta"));
    }

private:
    QTemporaryDir m_home;
    QString m_library;
    QProcessEnvironment m_environment;
    QProcess m_tray;
    QProcess m_program;
};

QTEST_MAIN(tst_ShellEndToEnd)
#include "tst_ShellEndToEnd.moc"
