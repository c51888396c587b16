/*
 * Walks a folder tree, probes its regular files and turns those with sound and no moving video
 * into a sorted list of MusicItems. Names starting with a dot are skipped, directories among them
 * with all they hold. A missing folder gives an empty list, and nothing is kept between calls.
 */
#include "media/MusicLibrary.h"

#include "media/MediaProbe.h"
#include "media/UserFolders.h"

#include "foundation/Utf8.h"

#include <algorithm>
#include <cctype>

namespace media {

namespace fs = std::filesystem;

fs::path musicFolder()
{
    return userFolder("MUSIC", "Music");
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
    // The checks in the body write to ec too, but increment resets it, so only a failed step ends
    // the walk, keeping the songs found so far.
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
        // A cover picture does not count as video here, so songs with artwork pass.
        if (!info || !info->firstAudio() || info->firstVideo()) continue;
        MusicItem item;
        item.path = p.string();
        item.assetUrl = fileUrl(item.path);
        const auto title = info->tags.find("title");
        item.title = title != info->tags.end() && !title->second.empty()
                         ? title->second
                         : fnd::utf8OrLatin1(p.stem().string());
        const auto artist = info->tags.find("artist");
        if (artist != info->tags.end() && !artist->second.empty()) item.artist = artist->second;
        item.playbackDuration = info->audioDuration > 0 ? info->audioDuration : info->duration;
        for (const StreamInfo& s : info->streams)
            item.hasArtwork = item.hasArtwork || s.attachedPicture;
        songs.push_back(std::move(item));
    }
    std::sort(songs.begin(), songs.end(), [](const MusicItem& a, const MusicItem& b) {
        // The path breaks ties, so equal titles keep a fixed order. Titles compare by bytes:
        // "Zebra" comes before "apple".
        return a.title != b.title ? a.title < b.title : a.path < b.path;
    });
    return songs;
}

} // namespace media
