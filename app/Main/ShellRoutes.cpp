/*
 * Turns a route value into the screen that shows it. The navigator calls the opener set by
 * installShellRoutes, std::visit picks the Maker overload for the route's type, and that overload
 * builds the controller, hands it the route's data and returns it. Presenting the screen is left
 * to the navigator's side. The makers keep nothing between openings, and installShellRoutes has to
 * run before a route can be opened through them.
 */
#include "Main/ShellRoutes.h"

#include "EditAudio/VxAudioEditController.h"
#include "Effects/VxEffectsController.h"
#include "EffectsSounds/EffectsSoundsTypeController.h"
#include "Engine/VxMediaDuration.h"
#include "Export/VxSetRingtoneController.h"
#include "Home/VxMediaListController.h"
#include "ImportFiles/ImportFromWebController.h"
#include "ImportFiles/ImportMenuController.h"
#include "Messages/VxMessageListController.h"
#include "PlayList/VxPlayListsController.h"
#include "Recording/VxRecordingController.h"
#include "Recording/VxSimpleRecordView.h"
#include "ScreenBase/Navigator.h"
#include "Separator/VxSepTutorialController.h"
#include "Separator/VxSeparatorController.h"
#include "Separator/VxSeparatorMixController.h"
#include "Speech/TtsController.h"
#include "Transfer/WiFiTransferController.h"
#include "Video/VxComposeVideoController.h"
#include "Video/VxVideoPageMenuController.h"

#include "foundation/FileManager.h"

#include <memory>

namespace {

using Screen = std::shared_ptr<ui::ViewController>;

// One maker per route; a route without one does not build.
struct Maker
{
    Screen operator()(const route::Editor&) const
    {
        return std::make_shared<VxAudioEditController>();
    }
    Screen operator()(const route::Ringtone& r) const
    {
        auto page = std::make_shared<VxSetRingtoneController>();
        page->fileModel = r.file;
        return page;
    }
    Screen operator()(const route::Separator& r) const
    {
        auto page = std::make_shared<VxSeparatorController>();
        page->fileModel = r.file;
        return page;
    }
    // The project's first track holds the song and its second the stems. With tracks {[song], [a,
    // b]} the mixer gets the song as fileModel, a and b as its track files and a trackNum of 2.
    Screen operator()(const route::SeparatorMix& r) const
    {
        // Static, because the reference below may bind to it; a route without a project is then
        // handled like a project without tracks.
        static const std::vector<VxFileModelList> noTracks;
        const auto& tracks = r.project ? r.project->trackDataArray : noTracks;
        // A track that is missing or empty gives null, so neither lookup below can index past the
        // end.
        auto firstClip = [&](size_t track) -> VxFileModelPtr {
            return track < tracks.size() && !tracks[track].empty() ? tracks[track].front()
                                                                   : nullptr;
        };
        // The song whose file is gone is stood in for by the first stem.
        auto song = firstClip(0);
        // When there is no stem either, song becomes null and the mixer is still made, with a null
        // fileModel.
        if (!song || !fnd::FileManager::exists(song->filePath.value_or(""))) song = firstClip(1);
        // Projects with fewer than two tracks give an empty list and a trackNum of 0.
        const VxFileModelList stems = tracks.size() > 1 ? tracks[1] : VxFileModelList{};
        auto mixer = std::make_shared<VxSeparatorMixController>();
        mixer->fileModel = song;
        mixer->trackNum = int64_t(stems.size());
        mixer->appendTrackFiles(stems);
        mixer->projectModel = r.project;
        return mixer;
    }
    Screen operator()(const route::Effects& r) const
    {
        auto page = std::make_shared<VxEffectsController>();
        page->fileModel = r.file;
        // The effects work on the whole file, whatever part of it the item played.
        if (r.file) VxMediaDuration::initTimeParams(*r.file);
        return page;
    }
    Screen operator()(const route::Messages&) const
    {
        return std::make_shared<VxMessageListController>();
    }
    Screen operator()(const route::Recording&) const
    {
        return std::make_shared<VxRecordingController>();
    }
    Screen operator()(const route::SimpleRecord& r) const
    {
        // The one screen here that is built by its own factory, which takes the route's values as
        // arguments instead of having fields set afterwards.
        return VxSimpleRecordView::make(r.type, r.notificationName);
    }
    Screen operator()(const route::WiFiTransfer&) const
    {
        return std::make_shared<WiFiTransferController>();
    }
    Screen operator()(const route::SeparatorTutorial& r) const
    {
        auto page = std::make_shared<VxSepTutorialController>();
        page->openFileSelectorForSep = r.openFileSelector;
        return page;
    }
    Screen operator()(const route::ImportFromWeb& r) const
    {
        auto page = std::make_shared<ImportFromWebController>();
        // The page gets the route's callback as it is; an unset one is not replaced here.
        page->fileDownloaded = r.fileDownloaded;
        return page;
    }
    Screen operator()(const route::TextToSpeech& r) const
    {
        auto page = std::make_shared<TtsController>();
        page->ttsCallback = r.saved;
        return page;
    }
    Screen operator()(const route::MediaPicker& r) const
    {
        auto list = std::make_shared<VxMediaListController>();
        // The registration is passed the owning pointer, which exists only once make_shared has
        // returned, so it is done here and not in the list's constructor.
        VxMediaListController::observeLibraryReloads(list);
        list->pageType = r.type;
        list->notificationName = r.notificationName;
        list->audioSelected = r.audioSelected;
        return list;
    }
    Screen operator()(const route::ImportMenu& r) const
    {
        auto menu = std::make_shared<ImportMenuController>();
        menu->pageType = r.type;
        menu->menuDelegate = r.delegate;
        return menu;
    }
    Screen operator()(const route::VideoMenu& r) const
    {
        auto menu = std::make_shared<VxVideoPageMenuController>();
        menu->pageType = r.type;
        menu->menuDelegate = r.delegate;
        // The menu is told its parent by the route, since the maker itself does not know which
        // page asked for it.
        menu->parentController = r.parent;
        return menu;
    }
    Screen operator()(const route::PlayLists&) const
    {
        return std::make_shared<VxPlayListsController>();
    }
    Screen operator()(const route::SoundLibrary&) const
    {
        return std::make_shared<EffectsSoundsTypeController>();
    }
    Screen operator()(const route::ComposeVideo& r) const
    {
        auto page = std::make_shared<VxComposeVideoController>();
        page->fileModel = r.file;
        return page;
    }
};

} // namespace

void installShellRoutes()
{
    // The lambda captures nothing and makes a new Maker for each call, so it can stay installed
    // for the life of the app.
    navigator::setOpener([](const Route& route) { return std::visit(Maker{}, route); });
}
