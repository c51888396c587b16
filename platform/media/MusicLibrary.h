#pragma once

#include "media/FileUrl.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace media {

// A song of the user's music folder.
struct MusicItem
{
    std::string path;
    std::string assetUrl; // file:// address of the song
    std::string title;    // the title tag, else the file name without its extension (UTF-8)
    std::optional<std::string> artist;
    double playbackDuration = 0; // seconds
    bool hasArtwork = false;     // read it with attachedPicture(path)
};

// The user's music folder: XDG_MUSIC_DIR of the user-dirs file ($XDG_CONFIG_HOME or
// ~/.config), else ~/Music; empty when the user-dirs file sets it to the home itself.
std::filesystem::path musicFolder();

// Every sound file under the music folder (films and unreadable files left out), by title.
// Reads every file: call it off the main thread for a large folder.
std::vector<MusicItem> querySongs();
std::vector<MusicItem> querySongs(const std::filesystem::path& folder);

} // namespace media
