// The reduce-motion preference from GNOME's setting, through a desktop portal of our own on a
// private session bus that answers as xdg-desktop-portal's Settings interface does.
#include "platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";

class FakePortal : public QDBusVirtualObject {
public:
    FakePortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
    }
    ~FakePortal() override
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    bool publish() { return m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != kInterface || message.member() != "Read")
            return false;
        ++reads;
        const QVariantList args = message.arguments();
        if (args.value(0) != "org.gnome.desktop.interface" || args.value(1) != "enable-animations") {
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
            return true;
        }
        // Portals wrap the setting's own variant in the reply's variant.
        const QVariant value = doubleWrapped ? QVariant::fromValue(QDBusVariant(QVariant(animations)))
                                             : QVariant(animations);
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    bool animations = true;
    bool doubleWrapped = true;
    int reads = 0;

private:
    QDBusConnection m_bus;
};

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
        FakePortal portal;
        portal.animations = false;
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
        FakePortal portal;
        portal.animations = false;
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
