#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// The app's string table: labels and button titles show lookup(text) for the text they are
// given. Without a lookup set, texts show as given. Main thread only.
void setStringLookup(std::function<std::string(std::string_view)> lookup);
std::string localizedText(std::string_view text);

} // namespace ui
