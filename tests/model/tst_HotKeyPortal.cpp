// The hot key through the desktop portal, against a portal of our own on a private
// session bus: it answers as xdg-desktop-portal's GlobalShortcuts interface does.
#include "model/HotKeyCenter.h"
#include "platform/HotKeyBackend.h"
#include "platform/HotKeyPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.GlobalShortcuts";

// Lives on a thread of its own with a bus connection of its own, so that the blocking
// calls of the code under test get their answers.
class FakePortal : public QDBusVirtualObject {
public:
    // connectToBus() with a name of its own opens a separate connection, whereas sessionBus()
    // would return the one shared by the process.
    explicit FakePortal(const QString& connectionName)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }

    bool publish()
    {
        // The object is registered before the service name, so whoever sees the name can already
        // get answers. SubPath also brings in calls to paths below kPath, which Close on a session
        // needs.
        return m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) && m_bus.registerService(kService);
    }

    QString introspect(const QString&) const override { return {}; }

    // Returning true means the message has been answered here; false leaves it to QtDBus. Requests
    // follow the portal pattern: the method reply only names a request object, and the outcome
    // comes later as a Response signal from that path.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        // The bus name becomes a path element: ":1.42" turns into "1_42". The caller can work out
        // the request path in the same way and listen on it before it makes the call.
        const QString sender = QString(message.service()).remove(0, 1).replace('.', '_');
        // Every property reads as the unsigned number 1, whichever one is asked for.
        if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get") {
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (message.interface() == "org.freedesktop.portal.Session" && member == "Close") {
            QMutexLocker lock(&m_mutex);
            m_closed << message.path();
            m_bus.send(message.createReply());
            return true;
        }
        if (message.interface() != kInterface)
            return false;
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString request = kPath + "/request/" + sender + "/" + options.value("handle_token").toString();
            // The running number makes each session path different even when the caller repeats
            // its token: "abc" gives "abc1", then "abc2". The caller therefore has to take the
            // path from the Response.
            const QString session = kPath + "/session/" + sender + "/"
                + options.value("session_handle_token").toString() + QString::number(++m_sessions);
            m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, 0, { { "session_handle", session } });
            return true;
        }
        if (member == "BindShortcuts") {
            // Argument 0 is the session, 1 the list of shortcuts and 3 the options; argument 2 is
            // not looked at.
            const auto args = message.arguments();
            const QString session = qdbus_cast<QDBusObjectPath>(args.at(0)).path();
            const QDBusArgument shortcuts = args.at(1).value<QDBusArgument>();
            QStringList triggers;
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                // An entry reads like "show-panel=CTRL+SHIFT+space", which the tests compare as a
                // whole.
                triggers << id + "=" + properties.value("preferred_trigger").toString();
            }
            shortcuts.endArray();
            const QVariantMap options = qdbus_cast<QVariantMap>(args.at(3));
            const QString request = kPath + "/request/" + sender + "/" + options.value("handle_token").toString();
            bool refuse = false;
            {
                // The attempt is recorded before the answer goes out, and refused ones are
                // recorded too. The flag is copied so that the lock is not held while sending.
                QMutexLocker lock(&m_mutex);
                m_bound << triggers;
                m_session = session;
                refuse = m_refuseBinding;
            }
            m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // Response 0 reports success; 1 stands for the refusal.
            respond(request, refuse ? 1 : 0, {});
            return true;
        }
        return false;
    }

    void activate(const QString& shortcutID, QString session = {})
    {
        // With no session given, the one from the latest BindShortcuts call is used. The signal
        // has no addressee, so a listener must itself compare the session and the shortcut's name.
        if (session.isEmpty())
            session = currentSession();
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "Activated");
        signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutID << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

    QStringList bound() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bound;
    }
    QStringList closed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_closed;
    }
    QString currentSession() const
    {
        QMutexLocker lock(&m_mutex);
        return m_session;
    }
    void setRefuseBinding(bool refuse)
    {
        QMutexLocker lock(&m_mutex);
        m_refuseBinding = refuse;
    }

private:
    void respond(const QString& request, uint response, const QVariantMap& results)
    {
        QDBusMessage signal = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        signal << response << results;
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    // Guards the two lists, the session and the refusal flag, which the test thread and the
    // portal's thread share. It is mutable so that the const getters can lock it. m_sessions needs
    // no lock, as only handleMessage() touches it.
    mutable QMutex m_mutex;
    QStringList m_bound;
    QStringList m_closed;
    QString m_session;
    bool m_refuseBinding = false;
    int m_sessions = 0;
};

} // namespace

// One FakePortal serves all tests, while each binding test makes its own HotKeyCenter and so its
// own session. The portal's lists are never cleared: boundShortcutRunsTheAction() reads entry 0
// and must stay the first test that binds, and later ones count from the size they find.
// Registering returns before the portal has answered, so its effects are polled.
class TestHotKeyPortal : public QObject {
    Q_OBJECT

private:
    QThread m_thread;
    FakePortal* m_portal = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the private session bus of a dbus test");
        // Without a portal on the bus nothing is offered, and a Wayland session has no hot key.
        QVERIFY(!HotKeyPortal::isOffered());
        // The variable stays set for the tests that follow.
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        auto none = HotKeyBackend::create();
        QVERIFY(!qobject_cast<HotKeyPortal*>(none.get()));
        // create() still gives a usable object without a portal, but one that refuses the grab.
        QVERIFY(!none->grab(49, 1179648));

        m_thread.start();
        m_portal = new FakePortal("fake-portal");
        m_portal->moveToThread(&m_thread);
        bool published = false;
        // The call blocks until publish() has run on the portal's thread, so the captured local
        // stays valid and can be read right after. The thread must already be running, or this
        // would wait forever.
        QMetaObject::invokeMethod(
            m_portal, [&] { published = m_portal->publish(); }, Qt::BlockingQueuedConnection);
        QVERIFY(published);
        QVERIFY(HotKeyPortal::isOffered());
    }

    void cleanupTestCase()
    {
        // The portal is deleted on its own thread, which has to happen before quit() ends the
        // event loop that runs this call.
        QMetaObject::invokeMethod(
            m_portal, [this] { delete m_portal; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void waylandSessionUsesThePortal()
    {
        auto backend = HotKeyBackend::create();
        QVERIFY(qobject_cast<HotKeyPortal*>(backend.get()));
    }

    void triggerText_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 49u << quint64(1179648) << "CTRL+SHIFT+space";
        // 1835008 is 0x100000 + 0x80000 + 0x40000, which gives CTRL, ALT and LOGO in that fixed
        // order.
        QTest::newRow("fallback") << 49u << quint64(1835008) << "CTRL+ALT+LOGO+space";
        QTest::newRow("F1") << 122u << quint64(0) << "F1";
        // Key code 0 is a real key, the letter a, and must not be taken for "no key".
        QTest::newRow("letter") << 0u << quint64(0x80000) << "ALT+a";
        QTest::newRow("unknown key") << 10u << quint64(0) << "";
    }

    void triggerText()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, text);
        QCOMPARE(HotKeyPortal::triggerText(keyCode, modifiers), text);
    }

    void boundShortcutRunsTheAction()
    {
        HotKeyCenter center(std::make_unique<HotKeyPortal>());
        int presses = 0;
        QVERIFY(center.registerHotKey(KeyCombo::defaultHotKey(), [&] { ++presses; }));
        // value(0) gives an empty string while the list is still empty, so polling can start
        // before the binding arrives.
        QTRY_COMPARE(m_portal->bound().value(0), "show-panel=CTRL+SHIFT+space");

        m_portal->activate("show-panel");
        QTRY_COMPARE(presses, 1);
        // Another shortcut, or another session's, is not ours.
        m_portal->activate("something-else");
        m_portal->activate("show-panel", kPath + "/session/other/x");
        QTest::qWait(300);
        QCOMPARE(presses, 1);

        center.setSuspended(true);
        m_portal->activate("show-panel");
        QTest::qWait(300);
        QCOMPARE(presses, 1);
        center.setSuspended(false);

        // Remembered so that the same session can be checked, and signalled once more, after it is
        // closed.
        const QString session = m_portal->currentSession();
        center.unregister();
        QTRY_VERIFY(m_portal->closed().contains(session));
        m_portal->activate("show-panel", session);
        QTest::qWait(300);
        QCOMPARE(presses, 1);
    }

    void registeringAnotherCombinationRebinds()
    {
        HotKeyCenter center(std::make_unique<HotKeyPortal>());
        int presses = 0;
        const int before = m_portal->bound().size();
        QVERIFY(center.registerHotKey(KeyCombo::defaultHotKey(), [&] { ++presses; }));
        QTRY_COMPARE(m_portal->bound().size(), before + 1);
        // Read only after the new binding has been counted; earlier it could still be a previous
        // test's session.
        const QString firstSession = m_portal->currentSession();
        QVERIFY(center.registerHotKey(KeyCombo { 122, 0x40000 }, [&] { ++presses; }));
        QTRY_COMPARE(m_portal->bound().size(), before + 2);
        QCOMPARE(m_portal->bound().last(), "show-panel=LOGO+F1");
        // Rebinding opens a new session and must close the old one, or the old trigger would stay
        // bound.
        QTRY_VERIFY(m_portal->closed().contains(firstSession));
        QVERIFY(m_portal->currentSession() != firstSession);
        // A signal that still names the old session must not run the new action.
        m_portal->activate("show-panel", firstSession);
        QTest::qWait(300);
        QCOMPARE(presses, 0);
        m_portal->activate("show-panel");
        QTRY_COMPARE(presses, 1);
    }

    void refusalByTheDesktopIsReported()
    {
        m_portal->setRefuseBinding(true);
        HotKeyCenter center(std::make_unique<HotKeyPortal>());
        // The spy is in place before registering, so the signal cannot be missed.
        QSignalSpy lost(&center, &HotKeyCenter::registrationLost);
        // Registration succeeds at first because the desktop's refusal comes only with the later
        // Response. The center then reports the loss and forgets the combination.
        QVERIFY(center.registerHotKey(KeyCombo::defaultHotKey(), [] {}));
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(center.registered(), std::nullopt);
        // The portal is shared, so a test added after this one would otherwise be refused as well.
        m_portal->setRefuseBinding(false);
    }
};

// An application without a GUI is enough, since the presses come as D-Bus signals and not from a
// window system.
QTEST_GUILESS_MAIN(TestHotKeyPortal)
#include "tst_HotKeyPortal.moc"
