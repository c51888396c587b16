#pragma once

#include "ui/Geometry.h"

#include <string>

namespace ui {

enum KeyModifier : unsigned { ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

enum class Key {
    Other, Return, Escape, Backspace, Delete, Tab, Left, Right, Up, Down, Home, End,
    PageUp, PageDown, Character
};

// A key press for the first responder; text holds the character of Key::Character.
struct KeyEvent
{
    Key key = Key::Other;
    unsigned modifiers = 0;
    std::string text;
    bool hasModifier(KeyModifier m) const { return modifiers & m; }
};

enum class WheelPhase { Changed, Ended };

// The mouse wheel (or a touchpad's two-finger scroll) in points; location in the receiving
// view's coordinates when delivered. Positive dx and dy scroll content left and up (towards
// the end). `modifiers` are the KeyModifier keys held.
struct WheelEvent
{
    Point windowLocation;
    double dx = 0;
    double dy = 0;
    WheelPhase phase = WheelPhase::Changed;
    double timestamp = 0;
    unsigned modifiers = 0;
    bool hasModifier(KeyModifier m) const { return modifiers & m; }
};

} // namespace ui
