#pragma once

#include <filesystem>
#include <string>

namespace media {

// A folder of the user's from the XDG user-dirs file ($XDG_CONFIG_HOME or $HOME/.config), by
// its key ("MUSIC", "PICTURES", "VIDEOS", "DOCUMENTS"), else $HOME/<fallback>. The entry is
// "$HOME/..." or an absolute path, quoted or not. Empty when the entry points at the home
// itself (the folder is switched off).
std::filesystem::path userFolder(const std::string& key, const std::string& fallback);

} // namespace media
