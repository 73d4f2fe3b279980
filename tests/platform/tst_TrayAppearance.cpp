// The colour a one-colour tray icon should have: the desktop's colour scheme through a desktop
// portal of our own on a private session bus (it answers as xdg-desktop-portal's Settings
// interface does, and signals changes), how the tray's own colours, the colour behind the icon
// and the scheme decide, and how that colour is read from a picture of the icon's window.
#include "platform/ColourContrast.h"
#include "platform/TrayAppearance.h"

#include "support/FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kGroup = "org.freedesktop.appearance";
const QString kKey = "color-scheme";

using Scheme = TrayAppearance::ColorScheme;
using OptColour = std::optional<QColor>;

} // namespace

Q_DECLARE_METATYPE(OptColour)
Q_DECLARE_METATYPE(TrayAppearance::ColorScheme)

class tst_TrayAppearance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus of a dbus test");
    }

    // The scheme as the portal says it at start, then as it changes: the icon's colour follows.
    void followsTheDesktopColourScheme()
    {
        FakeSettingsPortal portal;
        portal.set(kGroup, kKey, 1u);
        QVERIFY(portal.publish());
        TrayAppearance appearance;
        QSignalSpy changed(&appearance, &TrayAppearance::changed);
        QTRY_COMPARE(appearance.colorScheme(), Scheme::dark);
        QCOMPARE(portal.reads, 1);
        // A tray that names no colour (or none at all): the scheme decides.
        if (!appearance.trayForeground())
            QCOMPARE(appearance.iconColour(Qt::black), QColor(Qt::white));

        portal.change(kGroup, kKey, 2u);
        QTRY_COMPARE(appearance.colorScheme(), Scheme::light);
        QCOMPARE(changed.count(), 2);
        if (!appearance.trayForeground())
            QCOMPARE(appearance.iconColour(Qt::red), QColor(Qt::black));

        // Other settings change nothing; "no preference" gives the caller's colour back.
        portal.change(kGroup, QStringLiteral("accent-color"), 1u);
        portal.change(QStringLiteral("org.gnome.desktop.interface"), kKey, 1u);
        QTest::qWait(200);
        QCOMPARE(appearance.colorScheme(), Scheme::light);
        QCOMPARE(changed.count(), 2);
        portal.change(kGroup, kKey, 0u);
        QTRY_COMPARE(appearance.colorScheme(), Scheme::noPreference);
        if (!appearance.trayForeground())
            QCOMPARE(appearance.iconColour(Qt::red), QColor(Qt::red));
    }

    void aPortalWithoutTheSettingLeavesNoPreference()
    {
        FakeSettingsPortal portal;
        QVERIFY(portal.publish());
        TrayAppearance appearance;
        QTRY_COMPARE(portal.reads, 1);
        QTest::qWait(100);
        QCOMPARE(appearance.colorScheme(), Scheme::noPreference);
    }

    void withoutAPortalNothingIsKnown()
    {
        TrayAppearance appearance;
        QTest::qWait(300);
        QCOMPARE(appearance.colorScheme(), Scheme::noPreference);
    }

    void colourRule_data()
    {
        QTest::addColumn<OptColour>("tray");
        QTest::addColumn<OptColour>("behind");
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QColor>("expected");
        const QColor amber(0xf0, 0xc6, 0x74);
        const QColor nearBlack(0x10, 0x10, 0x10);
        const QColor paleGrey(0xd0, 0xd0, 0xd0);
        QTest::newRow("the tray's colour wins over a dark scheme")
            << OptColour(amber) << OptColour() << Scheme::dark << amber;
        QTest::newRow("the tray's colour wins over a light scheme")
            << OptColour(amber) << OptColour() << Scheme::light << amber;
        QTest::newRow("the tray's colour wins over what is behind")
            << OptColour(amber) << OptColour(nearBlack) << Scheme::noPreference << amber;
        QTest::newRow("a dark tray that names nothing: white")
            << OptColour() << OptColour(nearBlack) << Scheme::noPreference << QColor(Qt::white);
        QTest::newRow("what is behind wins over a light scheme")
            << OptColour() << OptColour(nearBlack) << Scheme::light << QColor(Qt::white);
        QTest::newRow("a pale tray under a dark scheme: black")
            << OptColour() << OptColour(paleGrey) << Scheme::dark << QColor(Qt::black);
        QTest::newRow("dark scheme: light icon") << OptColour() << OptColour() << Scheme::dark << QColor(Qt::white);
        QTest::newRow("light scheme: dark icon") << OptColour() << OptColour() << Scheme::light << QColor(Qt::black);
        QTest::newRow("nothing known: the fallback")
            << OptColour() << OptColour() << Scheme::noPreference << QColor(Qt::blue);
    }
    void colourRule()
    {
        QFETCH(OptColour, tray);
        QFETCH(OptColour, behind);
        QFETCH(Scheme, scheme);
        QFETCH(QColor, expected);
        QCOMPARE(TrayAppearance::iconColour(tray, behind, scheme, Qt::blue), expected);
    }

    // Whatever the tray's colour, the ink taken stands at least 4.5:1 on it (white and black
    // meet at 4.58:1 on a middle grey), and it is the better of the two.
    void inkStandsOnEveryBackground()
    {
        qreal worst = 21;
        for (int r = 0; r < 256; r += 15) {
            for (int g = 0; g < 256; g += 15) {
                for (int b = 0; b < 256; b += 15) {
                    const QColor back(r, g, b);
                    const QColor ink = TrayAppearance::inkFor(back);
                    const QColor other = ink == QColor(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
                    QVERIFY(ColourContrast::ratio(ink, back) >= ColourContrast::ratio(other, back));
                    worst = std::min(worst, ColourContrast::ratio(ink, back));
                }
            }
        }
        QVERIFY2(worst >= 4.5, qPrintable(QString::number(worst)));
        // The tray the fault was seen on: a black folder on #101010 stood 1.2:1.
        QCOMPARE(TrayAppearance::inkFor(QColor(0x10, 0x10, 0x10)), QColor(Qt::white));
        QVERIFY(qAbs(ColourContrast::ratio(Qt::black, Qt::white) - 21) < 0.01);
        // The icon for hosts that draw it as it is: at least 3:1 on black and on white.
        QVERIFY(ColourContrast::ratio(TrayAppearance::standaloneInk(), Qt::black) >= 3);
        QVERIFY(ColourContrast::ratio(TrayAppearance::standaloneInk(), Qt::white) >= 3);
    }

    // The tray's colour read from a picture of the icon's window as the screen shows it: the
    // folder drawn in the middle, perhaps lifted by a hop into the top rows, a neighbour's
    // edge on one side, a tray drawn as a gradient.
    void backgroundFromTheIconsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("tray");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<int>("lift");
        QTest::addColumn<bool>("neighbour");
        QTest::addColumn<OptColour>("expected");
        const QColor dark(0x10, 0x10, 0x10);
        const QColor light(0xe0, 0xe0, 0xe0);
        QTest::newRow("dark tray, black folder") << QSize(22, 22) << dark << QColor(Qt::black) << 0 << false << OptColour(dark);
        QTest::newRow("light tray, white folder") << QSize(22, 22) << light << QColor(Qt::white) << 0 << false << OptColour(light);
        QTest::newRow("a hop's highest frame") << QSize(22, 22) << dark << QColor(Qt::white) << 4 << false << OptColour(dark);
        QTest::newRow("a neighbour's edge") << QSize(22, 22) << light << QColor(Qt::black) << 0 << true << OptColour(light);
        QTest::newRow("a tall tray's window") << QSize(24, 32) << dark << QColor(Qt::white) << 0 << true << OptColour(dark);
        QTest::newRow("too small to tell") << QSize(4, 22) << dark << QColor(Qt::white) << 0 << false << OptColour();
    }
    void backgroundFromTheIconsWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, tray);
        QFETCH(QColor, ink);
        QFETCH(int, lift);
        QFETCH(bool, neighbour);
        QFETCH(OptColour, expected);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(tray);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // The folder as the icon draws it: 2.3 px from the sides, 4.5 px from the top.
            const QRectF folder(2.3, 4.5 - lift, size.width() - 4.6, size.height() - 8.5);
            painter.fillRect(folder, ink);
            if (neighbour)
                painter.fillRect(QRectF(0, 0, 1, size.height()), ink);
        }
        const OptColour found = TrayAppearance::backgroundOf(picture);
        QCOMPARE(found.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(found->name(), expected->name());
    }

    void trayColoursAndSchemeValues()
    {
        // Twelve 16-bit channels; the first three are the foreground.
        QCOMPARE(TrayAppearance::foregroundOf({ 0xFFFF, 0x8000, 0x0000, 1, 2, 3, 4, 5, 6, 7, 8, 9 }),
            OptColour(QColor(0xFF, 0x80, 0x00)));
        QCOMPARE(TrayAppearance::foregroundOf({ 0xFFFF, 0xFFFF, 0xFFFF }), OptColour(QColor(Qt::white)));
        // Out of range is clamped; too short is nothing.
        QCOMPARE(TrayAppearance::foregroundOf({ 0x1FFFF, 0, 0 }), OptColour(QColor(0xFF, 0, 0)));
        QCOMPARE(TrayAppearance::foregroundOf({ 0xFFFF, 0xFFFF }), OptColour());
        QCOMPARE(TrayAppearance::foregroundOf({}), OptColour());

        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant(1u)), Scheme::dark);
        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant::fromValue(QDBusVariant(QVariant(2u)))), Scheme::light);
        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant(0u)), Scheme::noPreference);
        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant(7u)), Scheme::noPreference);
        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant(QStringLiteral("dark"))), Scheme::noPreference);
        QCOMPARE(TrayAppearance::colorSchemeOf(QVariant()), Scheme::noPreference);
    }
};

QTEST_MAIN(tst_TrayAppearance)
#include "tst_TrayAppearance.moc"
