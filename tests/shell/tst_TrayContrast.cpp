// The real program's icon in XEmbed trays that name no colours for their icons, on the test
// X server: trayer see-through with a dark and with a light tint, and tint2 with a dark and a
// light panel. Each tray starts while the program runs (a tray that comes later, or comes
// anew); the folder must stand at least 3:1 on what the screen shows around it. Pictures of
// each tray go to build/shots.

#include "kit/Palette.h"
#include "library/FolderStore.h"
#include "support/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The program's docked icon: its one small visible window.
std::optional<QRect> trayIcon()
{
    const QStringList ids = run(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("cubbyhold") })
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        QHash<QString, int> values;
        const QString shell = run(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id });
        for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        const QRect frame(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        if (frame.width() > 8 && frame.width() < 64 && frame.height() > 8 && frame.height() < 64)
            return frame;
    }
    return std::nullopt;
}

struct Measure {
    QColor tray;
    QColor folder;
    qreal contrast = 1;
};

// The tray's colour is the commonest of the icon window's outermost pixels (the folder never
// reaches them; the tray shows through there); the folder's is the middle of the window.
Measure measure(const QRect& icon)
{
    const QImage picture
        = QGuiApplication::primaryScreen()->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height()).toImage();
    QHash<QRgb, int> edge;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1)
                ++edge[picture.pixel(x, y) | 0xff000000];
    const auto commonest = std::max_element(edge.begin(), edge.end());
    Measure m;
    m.tray = commonest == edge.end() ? QColor() : QColor::fromRgb(commonest.key());
    m.folder = picture.pixelColor(picture.width() / 2, picture.height() / 2 + 1);
    m.contrast = Palette::contrast(m.folder, m.tray);
    return m;
}

} // namespace

class tst_TrayContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("trayer and xdotool are needed (scripts/install-deps --with-tests)");
        QVERIFY(m_home.isValid());
        const QString home = m_home.path();
        // No session bus: no StatusNotifierItem host and no portal, so no colour scheme
        // either; the trays name no colours. Only what is behind the icon can tell.
        QProcessEnvironment environment = programEnvironment(home);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.vantorel.Cubbyhold.app.debug=true"));
        // A first run would show the panel; a library left by an earlier one keeps it away.
        {
            FolderStore store(home + QStringLiteral("/.local/share/Cubbyhold/library.json"));
            store.setHasCompletedOnboarding(true);
            store.save();
        }

        // Started before any tray: the icon docks in each tray that comes.
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(CUBBYHOLD_PROGRAM), {});
        QVERIFY(m_program.waitForStarted());
        QTest::qWait(500);
    }

    void cleanupTestCase()
    {
        stopTray();
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(5000))
                m_program.kill();
        }
    }

    void cleanup() { stopTray(); }

    void folderStandsOnTheTray_data()
    {
        QTest::addColumn<QString>("tray");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("dark");
        const QStringList trayer { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
            QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
            QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("true") };
        QTest::newRow("trayer, dark tint") << QStringLiteral("trayer")
                                           << trayer + QStringList { QStringLiteral("--tint"), QStringLiteral("0x202020") }
                                           << true;
        QTest::newRow("trayer, light tint")
            << QStringLiteral("trayer")
            << trayer + QStringList { QStringLiteral("--tint"), QStringLiteral("0xe8e8e8"), QStringLiteral("--alpha"), QStringLiteral("0") }
            << false;
        QTest::newRow("tint2, dark panel") << QStringLiteral("tint2") << QStringList { QStringLiteral("#1c1c1c") } << true;
        QTest::newRow("tint2, light panel") << QStringLiteral("tint2") << QStringList { QStringLiteral("#eeeeee") } << false;
    }
    void folderStandsOnTheTray()
    {
        QFETCH(QString, tray);
        QFETCH(QStringList, arguments);
        QFETCH(bool, dark);
        if (QStandardPaths::findExecutable(tray).isEmpty())
            QFAIL(qPrintable(tray + " is not installed (scripts/install-deps --with-tests)"));
        QVERIFY(!trayIcon());
        if (tray == QLatin1String("tint2"))
            arguments = { QStringLiteral("-c"), tint2Config(arguments.first()) };
        m_tray.start(tray, arguments);
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 10000);

        const QRect icon = *trayIcon();
        Measure m;
        // The tray is read a moment after the icon docks; the folder takes its new ink then.
        QTRY_VERIFY_WITH_TIMEOUT((m = measure(icon)).contrast >= 3, 5000);
        // And keeps it.
        QTest::qWait(500);
        m = measure(*trayIcon());
        QString shotName = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "-");
        QDir().mkpath(QStringLiteral(PANEL_SHOTS_DIR));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, icon.x() - 60, icon.y() - 4, icon.width() + 64, icon.height() + 8)
            .save(QStringLiteral(PANEL_SHOTS_DIR "/tray-") + shotName + QStringLiteral(".png"));
        qInfo("%s: folder %s on tray %s, %.2f:1", QTest::currentDataTag(), qPrintable(m.folder.name()),
            qPrintable(m.tray.name()), m.contrast);
        // The tray is the one meant: dark or light.
        QCOMPARE(m.tray.lightness() < 128, dark);
        QVERIFY2(m.contrast >= 3, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(m.folder.name(), m.tray.name()).arg(m.contrast)));
    }

private:
    void stopTray()
    {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            if (!m_tray.waitForFinished(5000))
                m_tray.kill();
            m_tray.waitForFinished(2000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!trayIcon().has_value(), 5000);
    }

    // A tint2 panel that holds only the tray, top right, in one opaque colour.
    QString tint2Config(const QString& colour)
    {
        const QString path = m_home.path() + QStringLiteral("/tint2rc");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(QStringLiteral("rounded = 0\nborder_width = 0\nbackground_color = %1 100\nborder_color = #000000 0\n"
                                  "panel_items = S\npanel_size = 120 28\npanel_margin = 0 0\npanel_padding = 2 0 2\n"
                                  "panel_position = top right horizontal\npanel_background_id = 1\npanel_layer = top\n"
                                  "wm_menu = 0\npanel_dock = 0\nsystray_padding = 0 3 4\nsystray_background_id = 0\n"
                                  "systray_icon_size = 22\nsystray_icon_asb = 100 0 0\n")
                       .arg(colour)
                       .toUtf8());
        return path;
    }

    QTemporaryDir m_home;
    QProcess m_tray;
    QProcess m_program;
};

QTEST_MAIN(tst_TrayContrast)
#include "tst_TrayContrast.moc"
