/*
 * Opens the platform picker that a code selects and turns the picked paths into file models for
 * the delegate. Each pick is copied into Documents first, and the later steps work on that copy. A
 * copy that yields no model is deleted again. A film picked for its sound takes a longer path:
 * extractSound writes a second file and reports from a callback, after the picking method has
 * returned.
 */
#include "ScreenBase/VxFileSelector.h"

#include "Common/VxTools.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/VxImportTools.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Log.h"
#include "ui/controllers/ViewController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/MediaPickers.h"

#include <filesystem>

namespace {

constexpr const char* copyFailed = "The file could not be imported";
constexpr const char* noSound = "The file holds no sound";

} // namespace

std::shared_ptr<VxFileSelector>
VxFileSelector::init(const std::shared_ptr<ui::ViewController>& parent,
                     const std::shared_ptr<VxFileSelectortDelegate>& delegate,
                     bool allowsMultipleItems)
{
    auto selector = std::make_shared<VxFileSelector>();
    // Parent and delegate are stored in weak pointers, so the selector keeps neither alive.
    // Creating the selector as a shared pointer matters too: without one, weak_from_this is empty
    // and the pickers' results would be dropped.
    selector->parentController = parent;
    selector->delegate = delegate;
    selector->allowsMultipleItems = allowsMultipleItems;
    return selector;
}

void VxFileSelector::present(const std::shared_ptr<ui::ViewController>& picker)
{
    picker->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    if (auto parent = parentController.lock()) parent->present(picker, true);
}

void VxFileSelector::presentPicker(int64_t code)
{
    // The callbacks run after this method has returned, so they capture this weak pointer by
    // value. If the selector is gone by then, the pick is ignored before anything is copied.
    std::weak_ptr<VxFileSelector> weak = weak_from_this();
    auto openDocuments = [&](ui::DocumentKind kind) {
        auto picker = std::make_shared<ui::DocumentPickerController>(
            ui::DocumentPickerController::openFiles({kind}));
        picker->onPick = [weak](const std::vector<std::string>& paths) {
            auto self = weak.lock();
            // Only the first path is used, and an empty pick does nothing.
            if (self && !paths.empty()) self->soundOrFilmPicked(paths.front());
        };
        present(picker);
    };
    auto openPhotos = [&](std::vector<ui::PhotoKind> kinds, bool image) {
        auto picker = std::make_shared<ui::PhotoPickerController>(std::move(kinds));
        picker->onPick = [weak, image](const ui::PhotoPickerController::Picked& picked) {
            auto self = weak.lock();
            if (!self) return;
            if (image)
                self->imagePicked(picked.path);
            else
                self->soundOrFilmPicked(picked.path);
        };
        present(picker);
    };
    // The code is stored inside the known cases, so an unknown one leaves eventCode as it was.
    switch (code) {
    case 32:
        eventCode = code;
        openPhotos({ui::PhotoKind::Video}, false);
        break;
    case 34:
        eventCode = code;
        openDocuments(ui::DocumentKind::Audio);
        break;
    case 41: {
        eventCode = code;
        auto picker = std::make_shared<ui::MusicPickerController>(allowsMultipleItems);
        picker->onPick = [weak](const std::vector<media::MusicItem>& items) {
            std::vector<std::string> paths;
            for (const auto& item : items)
                paths.push_back(item.path);
            // An empty list is harmless here: musicPicked then shows no hint and calls no delegate
            // method.
            if (auto self = weak.lock()) self->musicPicked(paths);
        };
        present(picker);
        break;
    }
    case 42:
        eventCode = code;
        openDocuments(ui::DocumentKind::Video);
        break;
    case 43:
        eventCode = code;
        openPhotos({ui::PhotoKind::Image}, true);
        break;
    default:
        break;
    }
}

void VxFileSelector::soundOrFilmPicked(const std::string& path)
{
    auto copy = VxImportTools::copyIntoDocuments(path);
    if (!copy) {
        fnd::log("file selector: " + copy.message());
        return VxImportTools::showHint(copyFailed);
    }
    // The title comes from the picked path, because the copy may have been given another name.
    const std::string title = VxImportTools::plainBaseName(path);
    const bool film = VxImportTools::hasVideo(*copy);
    // A film goes to extraction only when sound is wanted and the film has some. With fileType
    // Audio, a film with sound leaves here; with Video, the same film is kept whole and gets its
    // model below.
    if (film && fileType != VxFileType::Video && VxImportTools::hasSound(*copy))
        return extractSound(*copy, title);
    // When a video is wanted, a file without a picture gets nullptr, so a song picked there ends
    // in the deletion below.
    auto model = fileType != VxFileType::Video ? VxImportTools::fileSelectorModel(*copy, title)
                 : film ? VxMediaDuration::makeFromFile(*copy, title, VxDataSource::FileSelector)
                        : nullptr;
    if (!model) {
        VxTools::deleteFile(*copy);
        return VxImportTools::showHint(noSound);
    }
    if (auto d = delegate.lock()) d->fileSelected(model);
}

void VxFileSelector::extractSound(const std::string& film, const std::string& title)
{
    const std::string sound = uniqueDocumentPath(title, "x.m4a");
    std::weak_ptr<VxFileSelector> weak = weak_from_this();
    // Holds both paths by value since it may run later. It removes the film's copy and whatever
    // was written of the sound.
    auto fail = [film, sound] {
        VxTools::deleteFile(film);
        VxTools::deleteFile(sound);
        VxImportTools::showHint(noSound);
    };
    VxEditAudioTool::fetchVideoBackgroundAudioWithVideoUrl(
        film, sound,
        [weak, film, title, fail](const std::string& path) {
            // The film's copy is no longer needed whether or not the sound gives a model. This
            // cleanup does not depend on the selector, which is locked only to reach the delegate.
            VxTools::deleteFile(film);
            auto model = VxImportTools::fileSelectorModel(path, title);
            if (!model) {
                VxTools::deleteFile(path);
                return VxImportTools::showHint(noSound);
            }
            auto self = weak.lock();
            if (auto d = self ? self->delegate.lock() : nullptr) d->fileSelected(model);
        },
        fail);
}

void VxFileSelector::imagePicked(const std::string& path)
{
    auto copy = VxImportTools::copyIntoDocuments(path);
    if (!copy) {
        fnd::log("file selector: " + copy.message());
        return VxImportTools::showHint(copyFailed);
    }
    // An image is not probed, so each successful copy is reported. The source is set separately
    // because make, unlike makeFromFile above, is not given it.
    auto model = VxFileModel::make(VxImportTools::plainBaseName(path), *copy, std::nullopt,
                                   VxTools::fileSizeText(*copy), VxTools::dateText(), {}, false,
                                   false);
    model->dataSource = VxDataSource::FileSelector;
    if (auto d = delegate.lock()) d->imageSelected(model);
}

// Handles each path on its own, so one bad file does not stop the rest. If one of three fails, the
// delegate gets the other two in a single call and the user sees one hint. If all fail, there is a
// hint and no call.
void VxFileSelector::musicPicked(const std::vector<std::string>& paths)
{
    VxFileModelList models;
    bool failed = false;
    for (const auto& path : paths) {
        auto copy = VxImportTools::copyIntoDocuments(path);
        auto model = copy ? VxImportTools::fileSelectorModel(*copy, VxImportTools::plainBaseName(path))
                          : nullptr;
        // The copy worked but gave no model, so nothing else refers to the file.
        if (copy && !model) VxTools::deleteFile(*copy);
        if (model)
            models.push_back(model);
        else
            failed = true;
    }
    if (failed) VxImportTools::showHint(models.empty() ? noSound : copyFailed);
    if (models.empty()) return;
    if (auto d = delegate.lock()) d->multiFileSelected(models);
}
