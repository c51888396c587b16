#pragma once

#include "Model/VxFileModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

enum class VxFileType
{
    Video = 0,
    Audio = 1,
    Image = 2,
    Project = 3,
};

// Receives what a file selector picked, on the main thread. Each requirement is optional.
class VxFileSelectortDelegate
{
public:
    virtual ~VxFileSelectortDelegate() = default;
    // One file: a photo-library pick or the first document-picker pick.
    virtual void fileSelected(const VxFileModelPtr&) {}
    // The music-folder picks, all at once.
    virtual void multiFileSelected(const VxFileModelList&) {}
    // A picked image, copied into Documents.
    virtual void imageSelected(const VxFileModelPtr&) {}
};

// Presents the platform pickers over its parent and reports each pick as a copy (or, for a
// film picked for sound, its sound as M4A) in Documents under a free name. A pick that cannot
// be copied or holds no sound shows a hint and leaves nothing; a cancel reports nothing.
// Make it with `init` and keep it while a picker is up. Main thread only.
class VxFileSelector : public std::enable_shared_from_this<VxFileSelector>
{
public:
    static std::shared_ptr<VxFileSelector> init(const std::shared_ptr<ui::ViewController>& parent,
                                                const std::shared_ptr<VxFileSelectortDelegate>& delegate,
                                                bool allowsMultipleItems);

    // What the next pick brings; decides what a film picked with code 32 becomes.
    VxFileType fileType = VxFileType::Audio;

    // 32 photo library (audio and video), 34 documents (audio), 41 music folder, 42 documents
    // (video), 43 photo library (images); any other code does nothing.
    void presentPicker(int64_t code);

    // What a chosen file becomes (the pickers call these).
    void soundOrFilmPicked(const std::string& path);
    void imagePicked(const std::string& path);
    void musicPicked(const std::vector<std::string>& paths);

    int64_t eventCode = 0;
    bool allowsMultipleItems = false;

private:
    void present(const std::shared_ptr<ui::ViewController>& picker);
    void extractSound(const std::string& film, const std::string& title);
    std::weak_ptr<ui::ViewController> parentController;
    std::weak_ptr<VxFileSelectortDelegate> delegate;
};
