#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

// One setting of the desktop portal (org.freedesktop.portal.Settings on the session bus),
// read once without blocking and followed while the program runs: valueChanged() brings the
// first answer and every change after it. A change signalled before the first answer arrives
// is newer than that answer, which is then dropped. Without a portal nothing is ever emitted.
class PortalSetting : public QObject {
    Q_OBJECT
public:
    PortalSetting(const QString& group, const QString& key, QObject* parent = nullptr);

signals:
    void valueChanged(const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QString m_group;
    QString m_key;
    bool m_changed = false;
};
