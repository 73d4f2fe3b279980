#pragma once

#include "platform/HotKeyBackend.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

// The hot key through the desktop portal's GlobalShortcuts interface (Wayland desktops
// that offer it). The portal answers asynchronously and may ask the person first:
// grab() is true once the portal took the request, and a later refusal by the desktop
// is reported through revoked().
class HotKeyPortal : public HotKeyBackend {
    Q_OBJECT
public:
    // Whether the session bus has a portal with the GlobalShortcuts interface.
    static bool isOffered();

    explicit HotKeyPortal(QObject* parent = nullptr);
    ~HotKeyPortal() override;

    bool grab(quint32 keyCode, quint64 modifiers) override;
    void release() override;

    // The trigger in the form of the XDG shortcuts text: "CTRL+SHIFT+space".
    static QString triggerText(quint32 keyCode, quint64 modifiers);

private slots:
    void sessionResponse(uint response, const QVariantMap& results);
    void bindResponse(uint response, const QVariantMap& results);
    void activated(
        const QDBusObjectPath& session, const QString& shortcutID, qulonglong timestamp, const QVariantMap& options);

private:
    QString nextToken();
    QString requestPath(const QString& token) const;
    bool bind();
    void closeSession();
    void stopListening(QString& request, const char* slot);

    QString m_sessionHandle;
    QString m_trigger;
    // The request objects whose answers are awaited.
    QString m_sessionRequest;
    QString m_bindRequest;
    int m_tokenCounter = 0;
};
