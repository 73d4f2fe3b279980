#include "platform/InputState.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

Qt::KeyboardModifiers DesktopInputState::modifiers() const
{
    return QGuiApplication::queryKeyboardModifiers();
}

std::optional<bool> DesktopInputState::isLeftButtonDown() const
{
    // Qt sees the buttons only while they are pressed on one of its own windows, not
    // while another program drags something over us; the X server always knows.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screens.data->root), nullptr);
    if (!reply)
        return std::nullopt;
    const bool down = reply->mask & XCB_BUTTON_MASK_1;
    std::free(reply);
    return down;
}
