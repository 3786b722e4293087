#pragma once
// Keyboard keys the engine reports, independent of the window library.

#include <optional>
#include <string_view>

namespace engine {

enum class Key {
    Unknown = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    Home,
    End,
    Left,
    Right,
    Up,
    Down,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// The key's name as scripts and settings write it ("W", "Space", "Left", "1", "F5").
std::string_view KeyName(Key key);
// The key of a name, ignoring case; also "Enter", "Esc", "Shift", "Ctrl", "Alt" and "Num1".
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace engine
