/*
 * Looks a folder up in the user-dirs file, which is read anew on each call, and falls back to a
 * name under the home when there is no usable entry.
 */
#include "media/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace media {

namespace {

fs::path userHome()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// XDG_<KEY>_DIR="$HOME/Folder" from the user-dirs file.
std::optional<fs::path> configured(const std::string& key)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path base = config && *config ? fs::path(config) : userHome() / ".config";
    std::ifstream in(base / "user-dirs.dirs");
    const std::string prefix = "XDG_" + key + "_DIR=";
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(" \t");
        // Commented-out lines fail this test too, as `#` stands where the prefix should.
        if (at == std::string::npos || line.compare(at, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(at + prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) return fs::path(userHome().string() + value.substr(5));
        if (!value.empty() && value.front() == '/') return fs::path(value);
        // The first matching line decides: a relative or empty value ends the search and leaves
        // the fallback.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

fs::path userFolder(const std::string& key, const std::string& fallback)
{
    if (auto c = configured(key)) {
        std::error_code ec;
        // For a folder that does not exist this is false, so its path is still returned.
        if (fs::equivalent(*c, userHome(), ec)) return {};
        return *c;
    }
    return userHome() / fallback;
}

} // namespace media
