#pragma once

#include <string>

namespace ui {

// The system clipboard through SDL when a window system is up, else a process-local one.
class Clipboard
{
public:
    static void setText(const std::string& text);
    static std::string text();
    static bool hasText();
};

} // namespace ui
