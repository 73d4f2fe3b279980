#pragma once

#include <Qt>
#include <optional>

// The keyboard modifiers and mouse button held right now, wherever the pointer is
// (also while another program's drag passes over one of our windows).
class InputState {
public:
    virtual ~InputState() = default;
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    // Whether the left button is down; none when the display server does not say.
    virtual std::optional<bool> isLeftButtonDown() const = 0;
};

// Asks the display server: the keyboard through Qt, the button through the X server's
// pointer query. Under other display servers the button is unknown.
class DesktopInputState : public InputState {
public:
    Qt::KeyboardModifiers modifiers() const override;
    std::optional<bool> isLeftButtonDown() const override;
};
