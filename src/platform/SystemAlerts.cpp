/*
 * Answers whether a listed window of a known prompt program is showing, by asking the X server
 * directly over Qt's own xcb connection. The window list is read first, then the properties of
 * each window, and a match needs a viewable window that is not marked hidden and has a known class
 * name. Without an X11 connection, or with an unreadable list, the answer is false. Replies are
 * allocated by xcb and freed here.
 */
#include "platform/SystemAlerts.h"

#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace SystemAlerts {

namespace {

// The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE comes back only
// when the request itself fails. This waits for the server's answer.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

const QSet<QString>& ownerClasses()
{
    static const QSet<QString> owners {
        QStringLiteral("polkit-gnome-authentication-agent-1"),
        QStringLiteral("polkit-kde-authentication-agent-1"),
        QStringLiteral("polkit-mate-authentication-agent-1"),
        QStringLiteral("lxpolkit"),
        QStringLiteral("xfce-polkit"),
        QStringLiteral("gcr-prompter"),
        QStringLiteral("pinentry"),
        QStringLiteral("ssh-askpass"),
        QStringLiteral("ksshaskpass"),
        QStringLiteral("xdg-desktop-portal-gnome"),
        QStringLiteral("xdg-desktop-portal-kde"),
        QStringLiteral("xdg-desktop-portal-gtk"),
    };
    return owners;
}

bool isAlertOnScreen()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // Static, so the round trips for the atoms are paid on the first call only.
    static const xcb_atom_t clientList = internAtom(c, "_NET_CLIENT_LIST");
    static const xcb_atom_t wmState = internAtom(c, "_NET_WM_STATE");
    static const xcb_atom_t hidden = internAtom(c, "_NET_WM_STATE_HIDDEN");
    if (clientList == XCB_ATOM_NONE)
        return false;

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<xcb_window_t> windows;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 16384), nullptr)) {
        // A property that is not set comes back with format 0, which leaves the list empty.
        if (reply->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            // The value length is in bytes and a window id takes four: 12 bytes are 3 windows.
            windows = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }

    // All questions first, then the answers: one round trip for the whole list.
    struct Pending {
        xcb_get_property_cookie_t wmClass;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
    };
    QList<Pending> pending;
    pending.reserve(windows.size());
    for (const xcb_window_t window : std::as_const(windows)) {
        pending.append({ xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            xcb_get_window_attributes(c, window), xcb_get_property(c, 0, window, wmState, XCB_ATOM_ATOM, 0, 64) });
    }

    bool found = false;
    // The loop goes on after a match because every request sent above has a reply to collect and
    // free.
    for (const Pending& p : std::as_const(pending)) {
        xcb_get_property_reply_t* wmClass = xcb_get_property_reply(c, p.wmClass, nullptr);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, p.attributes, nullptr);
        xcb_get_property_reply_t* state = xcb_get_property_reply(c, p.state, nullptr);
        // A window can close between the listing and these questions; its replies are then null
        // and it is skipped.
        if (!found && wmClass && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            bool isHidden = false;
            if (state && state->format == 32) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state));
                const int count = xcb_get_property_value_length(state) / 4;
                // A minimised window may stay mapped, so the viewable state alone does not show
                // that the person can see it.
                isHidden = std::find(atoms, atoms + count, hidden) != atoms + count;
            }
            // WM_CLASS holds the instance and the class, each ended by a zero byte.
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(wmClass)),
                xcb_get_property_value_length(wmClass));
            // "pinentry", zero, "Pinentry", zero splits into both names and an empty tail, which
            // the loop passes over.
            const QList<QByteArray> names = value.split('\0');
            for (const QByteArray& name : names) {
                if (!isHidden && !name.isEmpty() && ownerClasses().contains(QString::fromUtf8(name)))
                    found = true;
            }
        }
        std::free(wmClass);
        std::free(attributes);
        std::free(state);
    }
    return found;
}

} // namespace SystemAlerts
