/*
 * Two pickers that fill the shared list from the user's media folders. The photo picker scans the
 * disk in its constructor, so its items can be read before it shows, and a tap answers directly.
 * The music picker starts with an empty list when its view loads, reads the songs on a background
 * queue and fills in the rows back on the main queue. In both, a row index is also the index into
 * the item list, and an answer closes the sheet before onPick runs.
 */
#include "ui/dialogs/MediaPickers.h"

#include "foundation/Dispatch.h"
#include "media/UserFolders.h"
#include "ui/dialogs/DocumentPicker.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace ui {

namespace {

// Judges by the extension alone, without opening the file: "clip.MOV" is a video, "notes.txt" is
// nothing.
std::optional<PhotoKind> kindOf(const fs::path& p)
{
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(std::tolower(c)); });
    auto has = [&](DocumentKind k) {
        auto list = DocumentPickerController::extensionsOf(k);
        return std::find(list.begin(), list.end(), e) != list.end();
    };
    if (has(DocumentKind::Image)) return PhotoKind::Image;
    if (has(DocumentKind::Video)) return PhotoKind::Video;
    return std::nullopt;
}

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60". Hours are not
// split off: 3725 gives "62:05".
std::string durationText(double seconds)
{
    int s = int(seconds + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

} // namespace

std::vector<fs::path> PhotoPickerController::folders()
{
    std::vector<fs::path> out;
    // Both settings may name the same folder; without the check its files would be listed twice.
    for (auto& f :
         {media::userFolder("PICTURES", "Pictures"), media::userFolder("VIDEOS", "Videos")})
        if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    return out;
}

PhotoPickerController::PhotoPickerController(std::vector<PhotoKind> k) : kinds(std::move(k))
{
    std::vector<std::pair<fs::file_time_type, Picked>> list;
    for (const auto& folder : folders()) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(
                 folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Depth 0 is the folder itself and depth 1 a direct subfolder, so
            // "Pictures/trip/a.jpg" is listed. Anything at depth 2 is skipped and not entered.
            if (it.depth() > 1) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::path& p = it->path();
            if (p.filename().string().starts_with(".")) {
                it.disable_recursion_pending();
                continue;
            }
            std::error_code e2;
            if (!it->is_regular_file(e2)) continue;
            auto kind = kindOf(p);
            if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) continue;
            // If the time cannot be read, the error_code form returns the smallest time, which
            // sorts the file to the end.
            list.push_back({it->last_write_time(e2), {p.string(), *kind}});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [t, item] : list)
        found.push_back(item);
}

void PhotoPickerController::viewDidLoad()
{
    PickerListController::viewDidLoad();
    setHeading("Photos");
    doneButton().setHidden(true);
    std::vector<PickerRow> rows;
    for (auto& item : found)
        rows.push_back({fs::path(item.path).filename().string(),
                        item.kind == PhotoKind::Video ? "Video" : "Photo", false});
    setRows(std::move(rows));
}

void PhotoPickerController::didTapRow(size_t i)
{
    if (i < found.size()) choose(found[i].path);
}

void PhotoPickerController::choose(const std::string& path)
{
    // The path need not be in the list, but its extension must be a known one; otherwise the
    // picker stays open and nothing is reported.
    auto kind = kindOf(path);
    if (!kind) return;
    auto keep = shared_from_this();
    if (!closeWithAnswer()) return;
    if (onPick) onPick({path, *kind});
}

MusicPickerController::MusicPickerController(bool multiple)
{
    allowsMultipleSelection = multiple;
}

void MusicPickerController::viewDidLoad()
{
    PickerListController::viewDidLoad();
    setHeading("Music");
    if (!allowsMultipleSelection) doneButton().setHidden(true);
    // The read may outlast the picker. A weak pointer lets the picker go meanwhile, and the result
    // is then dropped on the main queue.
    std::weak_ptr<ViewController> weak = weak_from_this();
    fs::path where = folder.empty() ? media::musicFolder() : folder;
    fnd::globalQueue().async([weak, where] {
        auto list = media::querySongs(where);
        fnd::mainQueue().async([weak, list = std::move(list)]() mutable {
            auto self = std::static_pointer_cast<MusicPickerController>(weak.lock());
            if (!self) return;
            // The songs are set before the rows, as a tap on row i reads songs[i]. Both change on
            // the main queue, where taps are handled too.
            self->songs = std::move(list);
            self->loaded = true;
            std::vector<PickerRow> rows;
            for (auto& s : self->songs)
                rows.push_back({s.title,
                                (s.artist ? *s.artist + " · " : std::string()) +
                                    durationText(s.playbackDuration),
                                false});
            self->setRows(std::move(rows));
        });
    });
}

void MusicPickerController::didTapRow(size_t i)
{
    if (i >= songs.size()) return;
    if (!allowsMultipleSelection) return finish({songs[i]});
    toggle(i);
}

void MusicPickerController::didTapDone()
{
    std::vector<media::MusicItem> picked;
    for (size_t i : selectedRows())
        picked.push_back(songs[i]);
    if (!picked.empty()) finish(std::move(picked));
}

// A path that is not listed, or any path before loading ends, is looked up by reading its parent
// folder. Paths not found there are dropped, and the picker closes even if nothing is left,
// reporting an empty list.
void MusicPickerController::choose(const std::vector<std::string>& paths)
{
    std::vector<media::MusicItem> picked;
    for (const auto& p : paths) {
        auto it = std::find_if(songs.begin(), songs.end(), [&](auto& s) { return s.path == p; });
        if (it != songs.end()) {
            picked.push_back(*it);
            continue;
        }
        auto read = media::querySongs(fs::path(p).parent_path());
        auto hit = std::find_if(read.begin(), read.end(), [&](auto& s) { return s.path == p; });
        if (hit != read.end()) picked.push_back(*hit);
    }
    finish(std::move(picked));
}

void MusicPickerController::finish(std::vector<media::MusicItem> picked)
{
    auto keep = shared_from_this();
    if (!closeWithAnswer()) return;
    if (onPick) onPick(picked);
}

} // namespace ui
