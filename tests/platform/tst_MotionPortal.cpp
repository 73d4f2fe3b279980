// The reduce-motion preference from GNOME's setting, through a desktop portal of our own on a
// private session bus that answers as xdg-desktop-portal's Settings interface does.
#include "platform/MotionPreference.h"

#include "support/FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kGnomeGroup = "org.gnome.desktop.interface";
const QString kGnomeKey = "enable-animations";

} // namespace

class tst_MotionPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus of a dbus test");
        qunsetenv("CUBBYHOLD_REDUCE_MOTION");
    }

    void followsGnome_data()
    {
        QTest::addColumn<bool>("doubleWrapped");
        QTest::newRow("value in a variant in a variant") << true;
        QTest::newRow("value in one variant") << false;
    }
    void followsGnome()
    {
        QFETCH(bool, doubleWrapped);
        FakeSettingsPortal portal;
        portal.set(kGnomeGroup, kGnomeKey, false);
        portal.doubleWrapped = doubleWrapped;
        QVERIFY(portal.publish());
        MotionPreference preference;
        QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
        QTRY_VERIFY(preference.reduceMotion());
        QCOMPARE(portal.reads, 1);

        // The person turns animations back on: the portal says so and motion is no longer reduced.
        portal.change("org.gnome.desktop.interface", "enable-animations", true);
        QTRY_VERIFY(!preference.reduceMotion());
        QCOMPARE(changed.count(), 2);
        // Other settings change nothing.
        portal.change("org.gnome.desktop.interface", "gtk-theme", false);
        portal.change("org.gnome.desktop.a11y", "enable-animations", false);
        QTest::qWait(200);
        QVERIFY(!preference.reduceMotion());
        QCOMPARE(changed.count(), 2);
    }

    void theEnvironmentWins()
    {
        FakeSettingsPortal portal;
        portal.set(kGnomeGroup, kGnomeKey, false);
        QVERIFY(portal.publish());
        qputenv("CUBBYHOLD_REDUCE_MOTION", "0");
        MotionPreference preference;
        QTest::qWait(300);
        qunsetenv("CUBBYHOLD_REDUCE_MOTION");
        QVERIFY(!preference.reduceMotion());
        QCOMPARE(portal.reads, 0);
    }

    void withoutAPortalMotionIsNotReduced()
    {
        MotionPreference preference;
        QTest::qWait(300);
        QVERIFY(!preference.reduceMotion());
    }
};

QTEST_MAIN(tst_MotionPortal)
#include "tst_MotionPortal.moc"
