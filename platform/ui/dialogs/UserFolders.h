#pragma once

#include <filesystem>
#include <string>

namespace ui {

// A folder of the user's from the XDG user-dirs file ($XDG_CONFIG_HOME or ~/.config), by its
// key ("PICTURES", "VIDEOS", "DOCUMENTS"); else the home's folder of the fallback name.
// Empty when the entry points at the home itself (the folder is switched off).
std::filesystem::path userFolder(const std::string& key, const std::string& fallback);

} // namespace ui
