#pragma once

// The desktop portal's Settings interface (org.freedesktop.portal.Settings) as
// xdg-desktop-portal serves it, on a connection of its own to the test's private session bus:
// Read answers the values set here (wrapped in a variant twice, as the portal does, or once, as
// older portals do) and NotFound for any other; change() signals SettingChanged.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

class FakeSettingsPortal : public QDBusVirtualObject {
public:
    FakeSettingsPortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
    }
    ~FakeSettingsPortal() override
    {
        m_bus.unregisterService(service());
        m_bus.unregisterObject(path());
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    static QString service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString path() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString interface() { return QStringLiteral("org.freedesktop.portal.Settings"); }

    bool publish() { return m_bus.registerVirtualObject(path(), this) && m_bus.registerService(service()); }

    // The value Read answers for the setting from now on.
    void set(const QString& group, const QString& key, const QVariant& value) { m_values.insert({ group, key }, value); }

    // Signals a change of a setting, as the portal does when the desktop's setting changes.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path(), interface(), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != interface() || message.member() != QLatin1String("Read"))
            return false;
        ++reads;
        const QVariantList args = message.arguments();
        const auto found = m_values.constFind({ args.value(0).toString(), args.value(1).toString() });
        if (found == m_values.constEnd()) {
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
            return true;
        }
        // Read wraps the setting's own variant in the reply's variant.
        const QVariant value = doubleWrapped ? QVariant::fromValue(QDBusVariant(*found)) : *found;
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    bool doubleWrapped = true;
    int reads = 0;

private:
    QDBusConnection m_bus;
    QHash<QPair<QString, QString>, QVariant> m_values;
};
