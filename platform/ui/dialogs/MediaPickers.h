#pragma once

#include "media/MusicLibrary.h"
#include "ui/dialogs/PickerList.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class PhotoKind
{
    Image,
    Video
};

// The photo picker: images and films of the user's Pictures and Videos folders (and one
// level of subfolders), newest first. A tap picks one and closes it.
class PhotoPickerController : public PickerListController
{
public:
    struct Picked
    {
        std::string path;
        PhotoKind kind = PhotoKind::Image;
    };
    explicit PhotoPickerController(std::vector<PhotoKind> kinds);
    std::function<void(const Picked&)> onPick;
    // What it lists (also before it shows).
    const std::vector<Picked>& items() const { return found; }
    // As if the user picked this file.
    void choose(const std::string& path);
    // The folders it looks in.
    static std::vector<std::filesystem::path> folders();
    void viewDidLoad() override;

protected:
    void didTapRow(size_t i) override;

private:
    std::vector<PhotoKind> kinds;
    std::vector<Picked> found;
};

// The music-library picker: the songs of the user's Music folder with their tags, read off
// the main thread; one or several are picked, Done reports them.
class MusicPickerController : public PickerListController
{
public:
    explicit MusicPickerController(bool multiple = false);
    // Another folder than the user's Music folder (tests).
    std::filesystem::path folder;
    std::function<void(const std::vector<media::MusicItem>&)> onPick;
    const std::vector<media::MusicItem>& items() const { return songs; }
    bool isLoaded() const { return loaded; }
    // As if the user picked these songs (by path; paths it does not list are read as they are).
    void choose(const std::vector<std::string>& paths);
    void viewDidLoad() override;

protected:
    void didTapRow(size_t i) override;
    void didTapDone() override;

private:
    void finish(std::vector<media::MusicItem> picked);
    std::vector<media::MusicItem> songs;
    bool loaded = false;
};

} // namespace ui
