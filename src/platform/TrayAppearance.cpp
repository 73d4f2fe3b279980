#include "platform/TrayAppearance.h"

#include "platform/Logging.h"
#include "platform/PortalSetting.h"
#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// Follows the owner of the tray selection and its _NET_SYSTEM_TRAY_COLORS on an X connection
// of its own: Qt's tray code sets its own event mask on the tray's window, which would
// replace ours on a shared connection (the mask is one per client and window). XFixes tells
// of a new owner (and a MANAGER message on the root window, where XFixes is missing),
// property events of a change of colours.
class TrayAppearance::TrayWatch {
public:
    explicit TrayWatch(TrayAppearance* owner)
        : m_owner(owner)
    {
    }

    ~TrayWatch()
    {
        delete m_notifier;
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool start()
    {
        // Only where the program itself runs on X11.
        if (!connection())
            return false;
        int screen = 0;
        m_connection = xcb_connect(nullptr, &screen);
        xcb_connection_t* c = m_connection;
        if (xcb_connection_has_error(c))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = screen; i > 0 && screens.rem > 1; --i)
            xcb_screen_next(&screens);
        m_root = screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
        m_selection = X11Windows::atom(c, QByteArray("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen));
        m_colors = X11Windows::atom(c, "_NET_SYSTEM_TRAY_COLORS");
        m_manager = X11Windows::atom(c, "MANAGER");
        if (m_root == XCB_WINDOW_NONE || m_selection == XCB_ATOM_NONE || m_colors == XCB_ATOM_NONE)
            return false;
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &rootMask);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (extension && extension->present) {
            std::free(xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
            m_firstXfixesEvent = extension->first_event;
            // Asked before the owner is, so that no change falls between the two.
            xcb_xfixes_select_selection_input(c, m_root, m_selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_owner, [this] { processEvents(); });
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
        const xcb_window_t current = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        follow(current);
        // Events that came in with the replies wait in the connection's queue, not the socket.
        processEvents();
        return true;
    }

private:
    void processEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) && m_notifier)
            m_notifier->setEnabled(false);
    }

    void handle(const xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_tray && notify->atom == m_colors)
                read();
        } else if (m_firstXfixesEvent && type == m_firstXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->selection == m_selection)
                follow(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner
                                                                                         : xcb_window_t(XCB_WINDOW_NONE));
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->window == m_root && client->type == m_manager && client->format == 32
                && client->data.data32[1] == m_selection && client->data.data32[2] != m_tray)
                follow(client->data.data32[2]);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (destroyed->window == m_tray && m_tray != XCB_WINDOW_NONE)
                follow(XCB_WINDOW_NONE);
        }
    }

    void follow(xcb_window_t tray)
    {
        qCDebug(lcApp, "Tray selection owner: 0x%x", unsigned(tray));
        m_tray = tray;
        if (tray != XCB_WINDOW_NONE) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            // Checked: a tray gone meanwhile is no error, only no tray.
            xcb_generic_error_t* error = xcb_request_check(m_connection,
                xcb_change_window_attributes_checked(m_connection, tray, XCB_CW_EVENT_MASK, &mask));
            if (error)
                m_tray = XCB_WINDOW_NONE;
            std::free(error);
        }
        read();
    }

    void read()
    {
        std::optional<QColor> colour;
        if (m_tray != XCB_WINDOW_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, m_tray, m_colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
            if (reply && reply->format == 32) {
                const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                const int count = xcb_get_property_value_length(reply) / 4;
                colour = foregroundOf(QList<quint32>(values, values + count));
            }
            std::free(reply);
        }
        m_owner->setTrayForeground(colour);
    }

    TrayAppearance* m_owner;
    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_tray = XCB_WINDOW_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_colors = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    uint8_t m_firstXfixesEvent = 0;
};

TrayAppearance::TrayAppearance(QObject* parent)
    : QObject(parent)
{
    m_watch = new TrayWatch(this);
    if (!m_watch->start()) {
        delete m_watch;
        m_watch = nullptr;
    }
    askPortal();
}

TrayAppearance::~TrayAppearance()
{
    delete m_watch;
}

QColor TrayAppearance::iconColour(const QColor& fallback) const
{
    return iconColour(m_trayForeground, m_colorScheme, fallback);
}

QColor TrayAppearance::iconColour(const std::optional<QColor>& trayForeground, ColorScheme scheme, const QColor& fallback)
{
    if (trayForeground)
        return *trayForeground;
    switch (scheme) {
    case ColorScheme::dark: return QColor(255, 255, 255);
    case ColorScheme::light: return QColor(0, 0, 0);
    case ColorScheme::noPreference: break;
    }
    return fallback;
}

std::optional<QColor> TrayAppearance::foregroundOf(const QList<quint32>& trayColors)
{
    if (trayColors.size() < 3)
        return std::nullopt;
    const auto channel = [&trayColors](int i) { return int(std::min<quint32>(trayColors[i], 0xFFFF) >> 8); };
    return QColor(channel(0), channel(1), channel(2));
}

TrayAppearance::ColorScheme TrayAppearance::colorSchemeOf(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return ColorScheme::noPreference;
    switch (scheme) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::noPreference;
    }
}

void TrayAppearance::askPortal()
{
    auto* setting = new PortalSetting(kAppearanceGroup, kColorSchemeKey, this);
    connect(setting, &PortalSetting::valueChanged, this,
        [this](const QVariant& value) { setColorScheme(colorSchemeOf(value)); });
}

void TrayAppearance::setTrayForeground(const std::optional<QColor>& colour)
{
    if (m_trayForeground == colour)
        return;
    m_trayForeground = colour;
    qCDebug(lcApp) << "Tray's icon colour:" << (colour ? colour->name() : QStringLiteral("none"));
    emit changed();
}

void TrayAppearance::setColorScheme(ColorScheme scheme)
{
    if (m_colorScheme == scheme)
        return;
    m_colorScheme = scheme;
    qCDebug(lcApp) << "Colour scheme:" << int(scheme);
    emit changed();
}
