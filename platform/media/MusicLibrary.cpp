#include "media/MusicLibrary.h"

#include "media/MediaProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace media {

namespace fs = std::filesystem;

namespace {

fs::path userHome()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// XDG_MUSIC_DIR="$HOME/Music" from the user-dirs file.
std::optional<fs::path> configuredMusicFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path base = config && *config ? fs::path(config) : userHome() / ".config";
    std::ifstream in(base / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) return fs::path(userHome().string() + value.substr(5));
        if (!value.empty() && value.front() == '/') return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

fs::path musicFolder()
{
    if (auto configured = configuredMusicFolder()) {
        // A user-dirs entry that points at the home itself means "no music folder".
        std::error_code ec;
        if (fs::equivalent(*configured, userHome(), ec)) return {};
        return *configured;
    }
    return userHome() / "Music";
}

std::vector<MusicItem> querySongs()
{
    return querySongs(musicFolder());
}

std::vector<MusicItem> querySongs(const fs::path& folder)
{
    std::vector<MusicItem> songs;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return songs;
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename().string().front() == '.') {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        auto info = probe(p.string());
        if (!info || !info->firstAudio() || info->firstVideo()) continue;
        MusicItem item;
        item.path = p.string();
        item.assetUrl = fileUrl(item.path);
        const auto title = info->tags.find("title");
        item.title =
            title != info->tags.end() && !title->second.empty() ? title->second : p.stem().string();
        const auto artist = info->tags.find("artist");
        if (artist != info->tags.end() && !artist->second.empty()) item.artist = artist->second;
        item.playbackDuration = info->audioDuration > 0 ? info->audioDuration : info->duration;
        for (const StreamInfo& s : info->streams)
            item.hasArtwork = item.hasArtwork || s.attachedPicture;
        songs.push_back(std::move(item));
    }
    std::sort(songs.begin(), songs.end(), [](const MusicItem& a, const MusicItem& b) {
        return a.title != b.title ? a.title < b.title : a.path < b.path;
    });
    return songs;
}

} // namespace media
