/*
 * Keeps one lookup function for the whole program and passes texts through it.
 */
#include "ui/Strings.h"

namespace ui {

namespace {
std::function<std::string(std::string_view)>& lookupSlot()
{
    static std::function<std::string(std::string_view)> fn;
    return fn;
}
} // namespace

void setStringLookup(std::function<std::string(std::string_view)> lookup)
{
    lookupSlot() = std::move(lookup);
}

std::string localizedText(std::string_view text)
{
    // Calling an unset std::function would throw, hence the check.
    if (text.empty() || !lookupSlot()) return std::string(text);
    return lookupSlot()(text);
}

} // namespace ui
