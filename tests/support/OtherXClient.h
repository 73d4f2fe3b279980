#pragma once

#include <cstdint>

struct xcb_connection_t;

// Another client of the X server of the test environment: a program of its own as far as
// the server is concerned, to see which keys the program under test holds.
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isConnected() const;

    // The first key code that types the keysym; 0 when none does.
    uint8_t keycode(uint32_t keysym);

    // False when someone else holds the key with these modifiers.
    bool grab(uint8_t code, uint16_t modifiers);
    // Checked, so the server has done it before anyone asks for the key.
    void ungrab(uint8_t code, uint16_t modifiers);
    // Whether the key is held by someone else: a grab of our own is refused.
    bool isTaken(uint8_t code, uint16_t modifiers);

    // The modifier and lock state of the keyboard.
    uint16_t keyboardState();

private:
    xcb_connection_t* m_connection;
    uint32_t m_root;
};
