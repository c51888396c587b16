/*
 * Browses folders one at a time and turns taps into paths to open or a folder to export into.
 * showDirectory rebuilds the path list and the rows together, so a row index also finds its path;
 * a tap on a folder row calls it again. A tap on a file either answers at once or toggles the row,
 * leaving the answer to Done. Both ways end in choose, which closes the sheet, makes the copies
 * when exporting, and then calls onPick.
 */
#include "ui/dialogs/DocumentPicker.h"

#include "foundation/Log.h"
#include "media/UserFolders.h"

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace ui {

namespace {

// Gives the form the extension lists use: "Song.MP3" becomes "mp3", and a name without an
// extension gives an empty string.
std::string lowerExtension(const fs::path& p)
{
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(std::tolower(c)); });
    return e;
}

} // namespace

std::vector<std::string> DocumentPickerController::extensionsOf(DocumentKind k)
{
    switch (k) {
    case DocumentKind::Audio:
        return {"mp3", "m4a",  "wav", "aac",  "aif", "aiff",
                "caf", "flac", "ogg", "opus", "wma", "amr"};
    case DocumentKind::Video:
        return {"mp4", "mov", "m4v", "avi", "mkv", "webm", "3gp"};
    case DocumentKind::Image:
        return {"png", "jpg", "jpeg", "gif", "heic", "webp", "bmp"};
    }
    return {};
}

// With no kinds the extension list stays empty, which accepts() takes as any file.
DocumentPickerController::Options
DocumentPickerController::openFiles(const std::vector<DocumentKind>& kinds, bool multiple)
{
    Options o;
    for (auto k : kinds)
        for (auto& e : extensionsOf(k))
            o.extensions.push_back(e);
    o.allowsMultipleSelection = multiple;
    return o;
}

// accepts() compares exactly, so the caller's extensions are brought to the form lowerExtension
// returns: ".PDF" becomes "pdf".
DocumentPickerController::Options
DocumentPickerController::openExtensions(std::vector<std::string> extensions, bool multiple)
{
    Options o;
    for (auto& e : extensions) {
        if (!e.empty() && e[0] == '.') e.erase(0, 1);
        std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(std::tolower(c)); });
    }
    o.extensions = std::move(extensions);
    o.allowsMultipleSelection = multiple;
    return o;
}

DocumentPickerController::Options
DocumentPickerController::exportCopies(std::vector<std::string> files)
{
    Options o;
    o.mode = Mode::ExportCopy;
    o.files = std::move(files);
    return o;
}

DocumentPickerController::DocumentPickerController(Options options) : opts(std::move(options))
{
    // The base class reads both flags when it sets up Done and handles taps. Exporting answers
    // with the folder shown, so Done has to work there with no row selected.
    allowsMultipleSelection = opts.allowsMultipleSelection;
    doneNeedsSelection = opts.mode == Mode::Open;
    dir = media::userFolder("DOCUMENTS", "Documents");
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
        const char* home = std::getenv("HOME");
        dir = home && *home ? home : "/";
    }
}

void DocumentPickerController::viewDidLoad()
{
    PickerListController::viewDidLoad();
    if (opts.mode == Mode::ExportCopy)
        setDoneTitle("Save Here");
    else if (!opts.allowsMultipleSelection)
        doneButton().setHidden(true);
    showDirectory(dir);
}

bool DocumentPickerController::accepts(const fs::path& p) const
{
    if (opts.mode == Mode::ExportCopy) return false;
    if (opts.extensions.empty()) return true;
    return std::find(opts.extensions.begin(), opts.extensions.end(), lowerExtension(p)) !=
           opts.extensions.end();
}

// The path is taken by value because didTapRow passes an element of entries, which is cleared
// below while d is still needed.
void DocumentPickerController::showDirectory(fs::path d)
{
    dir = d;
    std::vector<fs::path> folders, files;
    std::error_code ec;
    // With error codes an unreadable folder does not throw: the loop ends, and the list shows what
    // was read until then.
    for (auto it = fs::directory_iterator(d, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename().string().starts_with(".")) continue;
        std::error_code e2;
        if (it->is_directory(e2))
            folders.push_back(p);
        else if (it->is_regular_file(e2) && accepts(p))
            files.push_back(p);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    entries.clear();
    std::vector<PickerRow> rows;
    // The root has itself as parent path, so without the second test it would get a ".." row
    // leading nowhere.
    if (d.has_parent_path() && d != d.root_path()) {
        entries.push_back(d.parent_path());
        rows.push_back({"..", d.parent_path().string(), true});
    }
    for (auto& f : folders) {
        entries.push_back(f);
        rows.push_back({f.filename().string(), {}, true});
    }
    for (auto& f : files) {
        entries.push_back(f);
        rows.push_back({f.filename().string(), {}, false});
    }
    setRows(std::move(rows));
    setHeading(d.filename().empty() ? d.string() : d.filename().string());
}

void DocumentPickerController::didTapRow(size_t i)
{
    if (i >= entries.size()) return;
    if (rows()[i].isFolder) return showDirectory(entries[i]);
    if (!allowsMultipleSelection) return choose({entries[i].string()});
    toggle(i);
}

void DocumentPickerController::didTapDone()
{
    if (opts.mode == Mode::ExportCopy) return choose({dir.string()});
    std::vector<std::string> picked;
    // The selection is an ordered set, so paths are reported in list order, not in the order of
    // the taps.
    for (size_t i : selectedRows())
        picked.push_back(entries[i].string());
    if (!picked.empty()) choose(picked);
}

void DocumentPickerController::choose(const std::vector<std::string>& paths)
{
    if (opts.mode == Mode::ExportCopy && paths.empty()) return;
    // Keeps the controller alive to the end of the method, as opts and onPick are used after
    // closing.
    auto keep = shared_from_this();
    if (!closeWithAnswer()) return;
    std::vector<std::string> result;
    if (opts.mode == Mode::ExportCopy) {
        // A file that fails to copy is left out, so onPick can get fewer paths than there were
        // files, or none.
        for (const auto& f : opts.files) {
            std::string copy = copyIntoFolder(f, paths.front());
            if (!copy.empty()) result.push_back(copy);
        }
    } else {
        result = paths;
    }
    if (onPick) onPick(result);
}

std::string copyIntoFolder(const fs::path& file, const fs::path& folder)
{
    std::error_code ec;
    fs::path stem = file.stem(), ext = file.extension();
    fs::path target = folder / file.filename();
    // When "song.mp3" and "song 2.mp3" are taken, the first pass sets "song 2.mp3" and the second
    // "song 3.mp3", which is free and ends the loop. The numbers stop at 999.
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = folder / (stem.string() + " " + std::to_string(n) + ext.string());
    // A folder (a project package) is copied whole; a half-made copy is taken away again.
    if (fs::is_directory(file, ec))
        fs::copy(file, target, fs::copy_options::recursive, ec);
    else if (!fs::copy_file(file, target, fs::copy_options::none, ec) && !ec)
        ec = std::make_error_code(std::errc::file_exists);
    if (ec) {
        fnd::log("document picker: cannot copy " + file.string() + " to " + folder.string() + ": " +
                 ec.message());
        std::error_code ignored;
        if (fs::is_directory(file, ignored)) fs::remove_all(target, ignored);
        return {};
    }
    return target.string();
}

} // namespace ui
