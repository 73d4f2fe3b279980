/*
 * Opens a second connection to the X server and probes key grabs on the root window through it.
 * The constructor finds that root, which the grabs and the pointer query then use, so check
 * isConnected() first.
 */
#include "support/OtherXClient.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

OtherXClient::OtherXClient()
    : m_connection(xcb_connect(nullptr, nullptr))
    , m_root(0)
{
    // xcb_connect returns an object even on failure, so the error state is tested before the setup
    // is read; otherwise the root stays 0.
    if (isConnected())
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

OtherXClient::~OtherXClient()
{
    xcb_disconnect(m_connection);
}

bool OtherXClient::isConnected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

uint8_t OtherXClient::keycode(uint32_t keysym)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

bool OtherXClient::grab(uint8_t code, uint16_t modifiers)
{
    xcb_generic_error_t* error = xcb_request_check(m_connection,
        xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
}

void OtherXClient::ungrab(uint8_t code, uint16_t modifiers)
{
    std::free(xcb_request_check(m_connection, xcb_ungrab_key_checked(m_connection, code, m_root, modifiers)));
}

bool OtherXClient::isTaken(uint8_t code, uint16_t modifiers)
{
    // A successful trial grab is released at once. A key this same client already holds counts as
    // free, and loses its grab here.
    if (!grab(code, modifiers))
        return true;
    ungrab(code, modifiers);
    return false;
}

uint16_t OtherXClient::keyboardState()
{
    // The mask carries pointer button bits too; a failed query reads as 0.
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}
