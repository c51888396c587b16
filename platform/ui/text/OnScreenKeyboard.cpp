/*
 * Keeps one flag, false at the start, which only the testing setter changes.
 */
#include "ui/text/OnScreenKeyboard.h"

namespace ui {

namespace {
bool pretended = false;
}

bool onScreenKeyboardShown()
{
    return pretended;
}

void setOnScreenKeyboardForTesting(bool shown)
{
    pretended = shown;
}

} // namespace ui
