/*
 * Subscribes to the portal's change signal before sending the asynchronous read, so a change made
 * between the two is not missed. Both paths end in valueChanged(), and m_changed decides whether
 * the read's answer still counts.
 */
#include "platform/PortalSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

PortalSetting::PortalSetting(const QString& group, const QString& key, QObject* parent)
    : QObject(parent)
    , m_group(group)
    , m_key(key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot names QDBusVariant by name: its type must be known before the connection is made.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << m_group << m_key;
    // As a child of this object the watcher goes with it, and a late answer then reaches nobody.
    // With no reply in 2000 ms the call finishes with an error message, which the type check below
    // drops.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (m_changed || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        emit valueChanged(reply.arguments().constFirst());
    });
}

void PortalSetting::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // Changes of other settings arrive here too; they must not set m_changed, or the first answer
    // for this one would be dropped.
    if (group != m_group || key != m_key)
        return;
    m_changed = true;
    emit valueChanged(value.variant());
}
