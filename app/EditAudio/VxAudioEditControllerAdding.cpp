// Adding material: the add menu, the import sources, picked files, recordings and library
// sounds, each on a new lane at the play line.
#include "EditAudio/VxAudioEditController.h"

#include "EditAudio/AddMenuView.h"
#include "Engine/VxMediaDuration.h"

#include "Common/VxTools.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxMenuController.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxDownloadAudioTools.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "ui/Clipboard.h"
#include "ui/Strings.h"
#include "ui/controllers/NavigationController.h"

#include <cstdio>

namespace {

// The add menu's rows.
std::vector<AddMenuItem> addMenuRows()
{
    return {
        {Add_Menu_Code::Music, "音乐", "Add_Music_Icon"},
        {Add_Menu_Code::Effects, "Effects", "Add_Effects_Icon"},
        {Add_Menu_Code::Recorder, "Recorder", "Add_Recorder_Icon"},
        {Add_Menu_Code::Text_To_Speech, "Text To Speech", "Add_Text_To_Speech_Icon"},
    };
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing. The poster must
// have stored exactly a std::shared_ptr<T>; any other held type, or no object at all, comes back
// as nullptr and the observers below ignore the notification.
template <typename T> std::shared_ptr<T> objectOf(const fnd::Notification& n)
{
    if (auto* p = std::any_cast<std::shared_ptr<T>>(&n.object)) return *p;
    return nullptr;
}

} // namespace

// The handlers hold the controller weakly, so a registration does not keep it alive. There is no
// check for an earlier registration, so call this once per controller: a second call adds a second
// pair of observers.
void VxAudioEditController::observeIncomingMaterial()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    observers.push_back(
        center.addObserver(appendFileNotification, weak, [weak](const fnd::Notification& n) {
            // The locked pointer keeps the controller alive for the length of the call. The
            // unchecked cast is valid because the weak pointer was taken from this very
            // controller. audioMixAppendFileFinish() dereferences the file without a test, so the
            // null check has to stay here.
            auto s = weak.lock();
            auto file = objectOf<VxFileModel>(n);
            if (s && file) static_cast<VxAudioEditController&>(*s).audioMixAppendFileFinish(file);
        }));
    observers.push_back(center.addObserver(
        effectsSoundsAddedNotification, weak, [weak](const fnd::Notification& n) {
            auto s = weak.lock();
            auto music = objectOf<MusicModel>(n);
            if (s && music) static_cast<VxAudioEditController&>(*s).effectsSoundsAdded(music);
        }));
}

// The view is built when there is none and otherwise just unhidden. addMenuClicked() drops it
// after a choice, so the next opening builds its rows afresh.
void VxAudioEditController::showAddMenu()
{
    if (!addMenuView) {
        addMenuView = ui::make<AddMenuView>(view().bounds());
        addMenuView->delegate = std::static_pointer_cast<VxAudioEditController>(shared_from_this());
        addMenuView->dataArray = addMenuRows();
        addMenuView->setupItems();
        addMenuView->layer().setZPosition(1000);
        view().addSubview(addMenuView);
    }
    addMenuView->setHidden(false);
}

void VxAudioEditController::addMenuClicked(Add_Menu_Code code)
{
    stopPlayback(false);
    switch (code) {
    case Add_Menu_Code::Music: {
        // Set before the menu opens because it is read only when a file arrives, in
        // appendPickedFile() and audioMixAppendFileFinish(), which pass it on to
        // insertPartAtPlayLine().
        isAppendTrack = true;
        auto menu = navigator::open(
            route::ImportMenu{ImportPageType::select_for_edit,
                              std::static_pointer_cast<VxAudioEditController>(shared_from_this())});
        auto nav = std::make_shared<ui::NavigationController>(menu);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(nav, false);
        break;
    }
    case Add_Menu_Code::Recorder:
        // The recorder is handed the notification name that observeIncomingMaterial() listens for,
        // so a file posted under it reaches audioMixAppendFileFinish().
        present(navigator::open(route::SimpleRecord{MenuControlType::Select_Simple_Record,
                                                    std::string(appendFileNotification)}),
                true);
        break;
    case Add_Menu_Code::Effects:
        // Kept in a member because effectsSoundsAdded() has to dismiss this same controller, and
        // ignores an added sound when there is none.
        effectsSoundsNavigationController =
            std::make_shared<ui::NavigationController>(navigator::open(route::SoundLibrary{}));
        effectsSoundsNavigationController->modalPresentationStyle =
            ui::PresentationStyle::FullScreen;
        present(effectsSoundsNavigationController, false);
        break;
    case Add_Menu_Code::Text_To_Speech: {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        auto tts = navigator::open(route::TextToSpeech{[weak](const std::string& path) {
            if (auto s = weak.lock())
                static_cast<VxAudioEditController&>(*s).appendSpeechFile(path);
        }});
        tts->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        present(tts, true);
        break;
    }
    }
    if (addMenuView) addMenuView->removeFromSuperview();
    addMenuView.reset();
}

// A chosen file comes back by one of three routes: the file selector calls fileSelected() or
// multiFileSelected(), the web and clipboard imports call oneFile, and the media library and
// recorder get the append notification's name. A code without a case does nothing.
void VxAudioEditController::importSourceClicked(int64_t code)
{
    auto self = std::static_pointer_cast<VxAudioEditController>(shared_from_this());
    // Captures by reference, which is fine only because it runs before this function returns. The
    // selector is created on first use and kept for later picks.
    auto picker = [&](int64_t pickerCode) {
        if (!fileSelector) fileSelector = VxFileSelector::init(self, self, false);
        fileSelector->presentPicker(pickerCode);
    };
    std::weak_ptr<VxAudioEditController> weak = self;
    // Handed to imports that may finish after this function has returned, so it captures the weak
    // pointer by value. A null file or one without a path is dropped silently, and so is a result
    // that arrives after the controller has gone.
    auto oneFile = [weak](const VxFileModelPtr& file) {
        if (!file || !file->filePath) return;
        if (auto s = weak.lock())
            s->after(0.1, [file](VxAudioEditController& e) { e.appendPickedFile(file); });
    };
    switch (code) {
    case ImportSource::mediaLibraryCode: {
        auto list = navigator::open(
            route::MediaPicker{MediaPageType::Append, std::string(appendFileNotification), {}});
        if (auto nav = navigationController()) nav->pushViewController(list, true);
        VxAnalyseTools::eventTrace("edit_menu_choose_library");
        break;
    }
    case ImportSource::photoLibraryCode:
        picker(32);
        VxAnalyseTools::eventTrace("edit_menu_choose_album");
        break;
    case ImportSource::musicLibraryCode:
        picker(41);
        break;
    case ImportSource::filesCode:
        picker(34);
        VxAnalyseTools::eventTrace("edit_menu_choose_files");
        break;
    case ImportSource::cloudDriveCode: {
        auto web = navigator::open(route::ImportFromWeb{oneFile});
        web->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(web, true);
        VxAnalyseTools::eventTrace("edit_menu_choose_cloud_driver");
        break;
    }
    case ImportSource::clipboardLinkCode: {
        const std::string text = ui::Clipboard::text();
        if (text.empty()) {
            VxCommonHud::showFailedHint(std::string("There is no URL in the clipboard"), nullptr);
            break;
        }
        VxDownloadAudioTools::importFromLinkText(text, oneFile);
        break;
    }
    case ImportSource::recordingCode:
        present(navigator::open(route::SimpleRecord{MenuControlType::Select_Simple_Record,
                                                    std::string(appendFileNotification)}),
                true);
        break;
    default:
        break;
    }
}

void VxAudioEditController::fileSelected(const VxFileModelPtr& file)
{
    if (!file) return;
    after(0.1, [file](VxAudioEditController& s) { s.appendPickedFile(file); });
}

// One file is taken per pick: the first is added and the rest of the list is ignored.
void VxAudioEditController::multiFileSelected(const VxFileModelList& files)
{
    if (!files.empty()) fileSelected(files.front());
}

// Runs a moment after the pick, so the view is tested here and the play line is read at insertion
// time. The position must be set before insertPartAtPlayLine() receives the file.
void VxAudioEditController::appendPickedFile(const VxFileModelPtr& file)
{
    if (!file || !mixEditView) return;
    resetFileTimes(*file);
    file->initPosOnTrack = mixEditView->playLineTime();
    mixEditView->insertPartAtPlayLine(file, isAppendTrack); // recorded and autosaved
    showEditGuideOnce();
}

// Takes the same steps as appendPickedFile() but resets the times with resetClipTimes(). The file
// must not be null; the observer checks that before calling.
void VxAudioEditController::audioMixAppendFileFinish(const VxFileModelPtr& file)
{
    after(0.1, [file](VxAudioEditController& s) {
        if (!s.mixEditView) return;
        resetClipTimes(*file);
        file->initPosOnTrack = s.mixEditView->playLineTime();
        s.mixEditView->insertPartAtPlayLine(file, s.isAppendTrack);
        s.showEditGuideOnce();
    });
}

namespace {

// Duration and size text are taken from the path, so the file should be completely written before
// this is called. The title may be empty, as it is for speech.
VxFileModelPtr newClip(const std::string& title, const std::string& path)
{
    auto clip =
        VxFileModel::make(title, path, VxAESUtils::audioDurationFromUrl(path, 1.0),
                          VxTools::fileSizeText(path), VxTools::dateText(), {}, false, false);
    clip->id = IdGenerater::shared().next();
    VxMediaDuration::initTimeParams(*clip);
    return clip;
}

} // namespace

void VxAudioEditController::appendSpeechFile(const std::string& path)
{
    if (!mixEditView) return;
    mixEditView->addFileToTrack(newClip("", path), true);
}

// Needs localFilePath, which addLibrarySound() fills in before it calls here. A sound without a
// source name gets an empty title.
void VxAudioEditController::appendSoundTrack(const MusicModelPtr& music)
{
    if (!mixEditView || !music || !music->localFilePath) return;
    mixEditView->addFileToTrack(newClip(music->sourceName.value_or(""), *music->localFilePath),
                                true);
}

// The sound is added from the dismissal's completion, so the loading hint and any error appear
// once the library has been closed.
void VxAudioEditController::effectsSoundsAdded(const MusicModelPtr& music)
{
    if (!effectsSoundsNavigationController) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    effectsSoundsNavigationController->dismiss(true, [weak, music] {
        if (auto s = weak.lock()) static_cast<VxAudioEditController&>(*s).addLibrarySound(music);
    });
}

std::string VxAudioEditController::librarySoundName(const MusicModel& music)
{
    // The name doubles as the cache key, so changing its form, even the literal "Optional(", would
    // stop saved sounds from being found. Id 42 with extension wav gives
    // "EffectsSounds_Optional(42).wav"; without an extension it ends in ".mp3".
    const std::string id = music.id ? "Optional(" + std::to_string(*music.id) + ")" : "nil";
    // The extension comes from the address's path only: server text never names a folder.
    std::string ext = VxDownloadAudioTools::linkExtension(music.musicSourceUrl.value_or(""));
    if (ext.empty()) ext = "mp3";
    return "EffectsSounds_" + id + "." + ext;
}

void VxAudioEditController::addLibrarySound(const MusicModelPtr& music)
{
    if (!music) return;
    const std::string processing = ui::localizedText("音频处理中...");
    VxCommonHud::showLoading(processing);
    after(0.1, [music, processing](VxAudioEditController& s) {
        fnd::log("EffectsSoundsAdded...");
        const std::string path = VxFilePathManager::documentsDir() + "/" + librarySoundName(*music);
        // downloadMusic() is given no separate path, and appendSoundTrack() reads this field, so
        // it is set before either is called.
        music->localFilePath = path;
        // Existence alone counts as a cache hit. That is why a failed download must delete what it
        // left behind: otherwise the next try would add the broken file.
        if (!fnd::FileManager::isMissing(path)) {
            s.appendSoundTrack(music);
            VxCommonHud::hideLoading();
            return;
        }
        // Shared by the two callbacks, which outlive this block: progress stores the byte count
        // and completion tests it.
        auto total = std::make_shared<int64_t>(0);
        std::weak_ptr<ui::ViewController> weak = s.weak_from_this();
        VxDownloadAudioTools::downloadMusic(
            music,
            [total, processing](int64_t bytes, double fraction) {
                *total = bytes;
                // Sixteen bytes leave ample room, as "100%" needs five with its terminator. A
                // fraction of 0.426 shows as "43%".
                char percent[16];
                std::snprintf(percent, sizeof percent, "%.0f%%", fraction * 100);
                VxCommonHud::updateLoadingText(processing + percent);
            },
            [weak, music, total, path](int code) {
                VxCommonHud::hideLoading();
                auto s = weak.lock();
                // Status 200 is not enough: a 90-byte reply is deleted and reported as a failure,
                // and so is one of exactly 128 bytes. If progress was not reported, the total is
                // still 0 and the download also counts as failed.
                if (code == 200 && *total > 128 && s) {
                    static_cast<VxAudioEditController&>(*s).appendSoundTrack(music);
                    return;
                }
                // A short reply (an error page) is no sound.
                if (!fnd::FileManager::isMissing(path)) (void)fnd::FileManager::removeItem(path);
                VxCommonHud::showFailedHint(std::string("导入失败"), nullptr);
            });
    });
}
