/*
 * Keeps each text that is set in the process and also hands it to SDL when a real video driver
 * runs. Reading prefers SDL's text and falls back to the local copy if there is no such driver or
 * SDL returns null.
 */
#include "ui/Clipboard.h"

#include <SDL.h>

namespace ui {

namespace {
std::string& localText()
{
    static std::string text;
    return text;
}

bool systemClipboard()
{
    // The dummy and offscreen drivers have no clipboard.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::string(driver) != "dummy" && std::string(driver) != "offscreen";
}
} // namespace

void Clipboard::setText(const std::string& text)
{
    localText() = text;
    if (systemClipboard()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::text()
{
    if (systemClipboard()) {
        if (char* t = SDL_GetClipboardText()) {
            std::string s = t;
            SDL_free(t);
            return s;
        }
    }
    return localText();
}

bool Clipboard::hasText()
{
    return !text().empty();
}

} // namespace ui
