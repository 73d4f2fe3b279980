// The colour a one-colour tray icon should have: the desktop's colour scheme through a desktop
// portal of our own on a private session bus (it answers as xdg-desktop-portal's Settings
// interface does, and signals changes), and how the tray's own colours and the scheme decide.
#include "platform/TrayAppearance.h"

#include "support/FakeSettingsPortal.h"

#include <QDBusConnection>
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
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QColor>("expected");
        const QColor amber(0xf0, 0xc6, 0x74);
        QTest::newRow("the tray's colour wins over a dark scheme") << OptColour(amber) << Scheme::dark << amber;
        QTest::newRow("the tray's colour wins over a light scheme") << OptColour(amber) << Scheme::light << amber;
        QTest::newRow("dark scheme: light icon") << OptColour() << Scheme::dark << QColor(Qt::white);
        QTest::newRow("light scheme: dark icon") << OptColour() << Scheme::light << QColor(Qt::black);
        QTest::newRow("nothing known: the fallback") << OptColour() << Scheme::noPreference << QColor(Qt::blue);
    }
    void colourRule()
    {
        QFETCH(OptColour, tray);
        QFETCH(Scheme, scheme);
        QFETCH(QColor, expected);
        QCOMPARE(TrayAppearance::iconColour(tray, scheme, Qt::blue), expected);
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
