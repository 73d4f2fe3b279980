/*
 * Asks the desktop portal over the session bus to watch one shortcut and turns its signals into
 * pressed() and revoked(). grab() sends CreateSession and returns; the portal's Response signal
 * then runs sessionResponse(), which calls bind(), whose own Response runs bindResponse().
 * m_trigger carries the wanted keys from grab() to bind(), and m_sessionHandle names the session
 * whose presses count, so none get through while it is empty.
 */
#include "platform/HotKeyPortal.h"

#include "platform/HotKeyCodes.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QStringList>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kShortcutID = QStringLiteral("show-panel");

// Goes over the bus as the structure (sa{sv}), a text and then a map. Both operators below must
// keep this order, as D-Bus matches structure members by position.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

bool HotKeyPortal::isOffered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Reading a property of the interface is the test: a portal without GlobalShortcuts, or no
    // answer within two seconds, gives an error message instead of a reply.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

HotKeyPortal::HotKeyPortal(QObject* parent)
    : HotKeyBackend(parent)
{
    // bind() packs a list of these into a QVariant, which QtDBus can send only once the element
    // and the list type are both registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The slot's argument types are looked up by name: they must be known before connecting.
    qRegisterMetaType<QDBusObjectPath>();
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
        SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

HotKeyPortal::~HotKeyPortal()
{
    closeSession();
}

// Key code 49 with flags 0x120000 (command and shift) gives "CTRL+SHIFT+space". A key without a
// keysym or a name gives an empty text, which grab() takes as a refusal.
QString HotKeyPortal::triggerText(quint32 keyCode, quint64 modifiers)
{
    const quint32 keysym = HotKeyCodes::keysymForKeyCode(keyCode);
    const QString key = keysym ? HotKeyCodes::keysymName(keysym) : QString();
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (modifiers & HotKeyCodes::CommandFlag)
        parts << QStringLiteral("CTRL");
    if (modifiers & HotKeyCodes::OptionFlag)
        parts << QStringLiteral("ALT");
    if (modifiers & HotKeyCodes::ShiftFlag)
        parts << QStringLiteral("SHIFT");
    if (modifiers & HotKeyCodes::ControlFlag)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString HotKeyPortal::nextToken()
{
    // The counter gives each request of this object its own path ("cubbyhold1", "cubbyhold2" …),
    // so a late answer to an old request does not pass for the current one.
    return QStringLiteral("cubbyhold%1").arg(++m_tokenCounter);
}

QString HotKeyPortal::requestPath(const QString& token) const
{
    // The portal builds the path from the caller's bus name and the token, so the same rule is
    // followed here: ":1.42" and "cubbyhold1" end in request/1_42/cubbyhold1.
    QString sender = QDBusConnection::sessionBus().baseService();
    sender.remove(0, 1); // ":1.42" → "1_42"
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool HotKeyPortal::grab(quint32 keyCode, quint64 modifiers)
{
    release();
    m_trigger = triggerText(keyCode, modifiers);
    if (m_trigger.isEmpty())
        return false;

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listen on the request's path before asking, so that a quick answer is not missed.
    const QString token = nextToken();
    m_sessionRequest = requestPath(token);
    bus.connect(kService, m_sessionRequest, kRequestInterface, QStringLiteral("Response"), this,
        SLOT(sessionResponse(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create << QVariantMap { { QStringLiteral("handle_token"), token },
        { QStringLiteral("session_handle_token"), QStringLiteral("cubbyhold") } };
    // Waits at most five seconds for the portal to accept the request. The session handle comes
    // later, with the Response signal.
    const QDBusMessage reply = bus.call(create, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        release();
        return false;
    }
    return true;
}

void HotKeyPortal::release()
{
    m_trigger.clear();
    // Answers to requests of an earlier grab no longer concern us.
    stopListening(m_sessionRequest, SLOT(sessionResponse(uint, QVariantMap)));
    stopListening(m_bindRequest, SLOT(bindResponse(uint, QVariantMap)));
    closeSession();
}

// Empties the caller's member, so a second call for the same request does nothing. The slot must
// be the one given to connect(), or the connection stays.
void HotKeyPortal::stopListening(QString& request, const char* slot)
{
    if (request.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(
        kService, request, kRequestInterface, QStringLiteral("Response"), this, slot);
    request.clear();
}

void HotKeyPortal::closeSession()
{
    if (m_sessionHandle.isEmpty())
        return;
    QDBusMessage close
        = QDBusMessage::createMethodCall(kService, m_sessionHandle, kSessionInterface, QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(close, QDBus::NoBlock);
    m_sessionHandle.clear();
}

void HotKeyPortal::sessionResponse(uint response, const QVariantMap& results)
{
    stopListening(m_sessionRequest, SLOT(sessionResponse(uint, QVariantMap)));
    m_sessionHandle = results.value(QStringLiteral("session_handle")).toString();
    // Response 0 means success in the portal's protocol. bind() stands last because it sends the
    // handle checked just before it. grab() has already returned true, so revoked() is the only
    // way left to report a failure.
    if (response != 0 || m_sessionHandle.isEmpty() || !bind()) {
        m_sessionHandle.clear();
        m_trigger.clear();
        emit revoked();
    }
}

bool HotKeyPortal::bind()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = nextToken();
    m_bindRequest = requestPath(token);
    bus.connect(kService, m_bindRequest, kRequestInterface, QStringLiteral("Response"), this,
        SLOT(bindResponse(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts { { kShortcutID,
        { { QStringLiteral("description"), QCoreApplication::translate("HotKeyPortal", "Show the Cubbyhold panel") },
            { QStringLiteral("preferred_trigger"), m_trigger } } } };
    QDBusMessage bindCall
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap { { QStringLiteral("handle_token"), token } };
    return bus.call(bindCall, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void HotKeyPortal::bindResponse(uint response, const QVariantMap&)
{
    stopListening(m_bindRequest, SLOT(bindResponse(uint, QVariantMap)));
    // On success nothing is left to do: the session stays open and activated() passes its presses
    // on. A refusal ends the session.
    if (response != 0 && !m_sessionHandle.isEmpty()) {
        closeSession();
        m_trigger.clear();
        emit revoked();
    }
}

void HotKeyPortal::activated(const QDBusObjectPath& session, const QString& shortcutID, qulonglong, const QVariantMap&)
{
    // The signal is connected for the whole interface, so session and id are both compared. Once
    // closeSession() has cleared the handle, a late press is dropped.
    if (!m_sessionHandle.isEmpty() && session.path() == m_sessionHandle && shortcutID == kShortcutID)
        emit pressed();
}
