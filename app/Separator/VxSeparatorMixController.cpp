/*
 * Runs the stems mixer screen, from building its views to saving or discarding the result on
 * leaving. appendTrackFiles fills dataArray, setupStemTitles picks the stems of the mix into
 * realDataArray, and a stem's position there ties together its title, its fader and its engine
 * track. Both lists hold the same stem objects, so a fader change is seen through either one,
 * while the one-stem panel and the saved projects work on deep copies. Leaving goes through
 * backAction, then saveAndClose or the discard branch of the prompt, and ends in closeMixer, which
 * queues releaseAll. Hooks and delayed calls hold the screen weakly and check members that
 * releaseAll may have emptied.
 */
#include "Separator/VxSeparatorMixController.h"

#include "Engine/VxMediaDuration.h"
#include "Separator/SeparationTheme.h"
#include "Separator/VxAllVolumeView.h"
#include "Separator/VxSeparatorFxView.h"
#include "Separator/VxSeparatorPlayViewV2.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Common/Widgets/VxTrackVolumeSlideView.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Model/VxDeviceInfo.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationItem.h"

#include <algorithm>

using ui::Rect;

namespace {

// With no device info the device counts as a phone.
bool isTablet()
{
    const auto& info = SystemUtils::shared().deviceInfo;
    return info && info->isIPad;
}

void post(const char* name)
{
    fnd::NotificationCenter::defaultCenter().post(name);
}

// Gives a project its own stem objects, so later fader moves in the mixer don't reach what was
// saved. Needs a non-null stem; appendTrackFiles keeps nulls out of the lists that callers pass
// from.
VxFileModelPtr separatorCopy(const VxFileModel& stem)
{
    auto copy = stem.deepCopy();
    VxMediaDuration::initTimeParams(*copy);
    copy->dataSource = VxDataSource::Separator;
    return copy;
}

} // namespace

VxSeparatorMixController::~VxSeparatorMixController()
{
    // The engine is a shared object and may outlive the screen, so a running one is stopped here.
    // After releaseAll the pointer is null and nothing is left to do.
    if (audioGraphCtrl && audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
}

void VxSeparatorMixController::after(double seconds,
                                     std::function<void(VxSeparatorMixController&)> fn)
{
    // A weak pointer keeps a pending delay from prolonging the screen's life; if the screen is
    // gone when the delay ends, fn isn't run.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().asyncAfter(seconds, [weak, fn = std::move(fn)] {
        if (auto s = weak.lock()) fn(static_cast<VxSeparatorMixController&>(*s));
    });
}

void VxSeparatorMixController::appendTrackFiles(const VxFileModelList& files)
{
    for (const auto& file : files) {
        // Skipping nulls here lets the rest of the screen dereference stems without a check. It
        // also moves later stems up one place, so positions count the kept stems only.
        if (!file) continue;
        auto copy = file->deepCopy();
        VxMediaDuration::initTimeParams(*copy);
        dataArray.push_back(copy);
    }
}

void VxSeparatorMixController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(ui::Image::named("cm_back_white"));
    // The button has to exist before it is wrapped as the bar item.
    makeExportButton();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withView(exportBtn));
    setupViews();
}

void VxSeparatorMixController::applyTheme(const std::string&, const std::string&)
{
    applySeparationTheme(*this);
}

void VxSeparatorMixController::makeExportButton()
{
    auto title = std::make_shared<ui::Label>();
    title->setFont(ui::Font::named("PingFangSC-Regular", 15));
    title->setTextColor(ui::Color::white());
    title->setText("Save to library");
    const double textW = std::ceil(title->intrinsicContentSize().width);
    // The sum is padding, icon, gap, text and padding, with 110 as the least width. A text 60 wide
    // needs 104 and gets 110; one 100 wide gets 144.
    const double width = std::max(110.0, 12 + 16 + 4 + textW + 12);
    exportBtn = std::make_shared<ui::Button>(Rect(0, 0, width, 34));
    exportBtn->setBackgroundColor(ui::Color::clear());
    exportBtn->layer().setBorderColor(ui::Color::white());
    exportBtn->layer().setBorderWidth(1);
    exportBtn->layer().setCornerRadius(15);
    // Centres icon and text as one group. In the 110 wide button with a 60 wide text, left is (110
    // - 80) / 2 = 15; at 144 it is the plain 12 of padding.
    const double left = (width - (16 + 4 + textW)) / 2;
    auto icon = std::make_shared<ui::ImageView>(Rect(left, (34 - 15) / 2.0, 16, 15));
    icon->setImage(ui::Image::named("sep_export"));
    exportBtn->addSubview(icon);
    title->setFrame(Rect(icon->frame().maxX() + 4, 0, textW, 34));
    exportBtn->addSubview(title);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    exportBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) static_cast<VxSeparatorMixController&>(*s).exportAction();
    });
}

// Rebuilds both lists from scratch, so it can be called again after dataArray or trackNum changes.
// A missing trackNum counts as 2, and counts other than 2, 4 and 6 leave both lists empty. With
// too few stems the titles are set but realDataArray stays empty, so code going from a title to a
// stem must check the index against realDataArray.
void VxSeparatorMixController::setupStemTitles()
{
    titleArray.clear();
    realDataArray.clear();
    const int64_t n = trackNum.value_or(2);
    if (n != 2 && n != 4 && n != 6) return;
    titleArray = VxAllVolumeView::stemNames(n);
    const size_t take =
        n == 6 ? dataArray.size() : (n == 4 ? std::min<size_t>(dataArray.size(), 4) : 2);
    // Two names need two stems; four take the first three, then a fourth when there is one.
    if (n == 2 && dataArray.size() < 2) return;
    if (n == 4 && dataArray.size() < 3) return;
    realDataArray.assign(dataArray.begin(), dataArray.begin() + std::ptrdiff_t(take));
}

void VxSeparatorMixController::setupViews()
{
    const double W = screenWidth();
    double H = view().bounds().height();
    // A view that has no height yet would push the bottom-anchored card off the top, so the screen
    // height stands in.
    if (H <= 0) H = screenHeight();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));

    pageTitleLabel = std::make_shared<ui::Label>(Rect(12, 10, W - 24, 20));
    pageTitleLabel->setFont(ui::Font::named("PingFangSC-Regular", 18));
    pageTitleLabel->setTextColor(colorFromHex("#FFFFFF"));
    pageTitleLabel->setText(fileModel ? fileModel->title.value_or("") : std::string());
    view().addSubview(pageTitleLabel);

    if (fileModel && fileModel->filePath) {
        // The measured length replaces whatever the model held; baseAllTracksMaxSecond later
        // reports this totalTime.
        const double duration = VxAESUtils::audioDurationSeconds(*fileModel->filePath, 1.0);
        fileModel->totalTime = duration;
        fileModel->endTime = duration;
    }
    playView = ui::make<VxSeparatorPlayViewV2>(fileModel, SeparatorType::Separator_detail,
                                               Rect(0, H - 10 - 240, W, 240));
    playView->parentController = std::static_pointer_cast<VxBaseViewController>(shared_from_this());
    view().addSubview(playView);

    setupStemTitles();

    // The lower part is laid out upwards from the play card, so the card must be made first. With
    // H = 800 the card starts at 550, the reset button at 528 and the divider at 518.
    resetBtn =
        std::make_shared<ui::Button>(Rect((W - 60) / 2, playView->frame().minY() - 2 - 20, 60, 20));
    resetBtn->setTitle(std::string("重置"));
    resetBtn->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 13));
    resetBtn->setTitleColor(ui::Color::white());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    resetBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) static_cast<VxSeparatorMixController&>(*s).resetAction();
    });
    view().addSubview(resetBtn);
    dividerView =
        std::make_shared<ui::View>(Rect((W - 160) / 2, resetBtn->frame().minY() - 10, 160, 0.5));
    dividerView->setBackgroundColor(colorFromHex("#9C9C9C").withAlpha(0.2));
    view().addSubview(dividerView);

    // The title ends at 30, so below is 60. On a phone with the divider at 518, the faders get 518
    // - 20 - 60 = 438 and end at 498, 20 above the divider. A very short view gives a height of 0
    // instead of a negative one.
    const double below = pageTitleLabel->frame().maxY() + 30;
    const double top = isTablet() ? pageTitleLabel->frame().maxY() + 80 : below;
    const double height = dividerView->frame().minY() - (isTablet() ? 10 : 20) - below;
    allVolumeView = ui::make<VxAllVolumeView>(Rect(0, top, W, std::max(0.0, height)));
    // The volume delegate is a separate base class of this screen, so the pointer is cast across
    // at run time.
    allVolumeView->delegate = std::dynamic_pointer_cast<VxVolumeChangeDelegate>(shared_from_this());
    allVolumeView->trackNum = trackNum;
    allVolumeView->setupViews();
    view().addSubview(allVolumeView);
    // Stems and faders can differ in number, so the loop ends at the shorter list. The model keeps
    // a factor and the fader a percentage: 0.5 is shown as 50.
    for (size_t i = 0; i < realDataArray.size() && i < allVolumeView->volumeSlideArray.size(); ++i)
        allVolumeView->volumeSlideArray[i]->setVolume(realDataArray[i]->volumeEffectItem->volume *
                                                      100);

    if (!audioGraphCtrl) audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>();
    // A stem's volume is the factor heard, live and in the render.
    audioGraphCtrl->volumeStages = VxVolumeStages::PlayerOnly;
    after(0.5, [](VxSeparatorMixController& s) {
        // The screen may still be alive half a second later with its card already dropped by
        // releaseAll.
        if (!s.playView) return;
        s.playView->initPlay = true;
        s.playView->playButtonClick(false);
    });
    setupRemoteHooks();
}

bool VxSeparatorMixController::fxPanelShowing() const
{
    return trackFxView && !trackFxView->isHidden();
}

// Also false once the panel has been dropped, so remote hooks can call it at any stage of closing.
bool VxSeparatorMixController::previewPlaying() const
{
    return trackFxView && trackFxView->isPreviewing();
}

void VxSeparatorMixController::setupRemoteHooks()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Wraps a function of the screen into a hook without arguments. When the screen is gone, the
    // hook returns a default value of the function's return type: false, 0.0, an empty optional,
    // or nothing for void.
    auto with = [weak](auto fn) {
        return [weak, fn] {
            if (auto s = weak.lock()) return fn(static_cast<VxSeparatorMixController&>(*s));
            return decltype(fn(std::declval<VxSeparatorMixController&>()))();
        };
    };
    baseShouldShowPlayBar = with([](VxSeparatorMixController& s) {
        return VxAudioGraphPlayer::shared().inProgressing || s.previewPlaying();
    });
    baseAllTracksMaxSecond = with(
        [](VxSeparatorMixController& s) { return s.fileModel ? s.fileModel->totalTime : 0.0; });
    basePlayAudioName = with([](VxSeparatorMixController& s) {
        return s.fileModel ? s.fileModel->title : std::optional<std::string>();
    });
    basePlayAudio = with([](VxSeparatorMixController& s) {
        if (!s.fxPanelShowing()) {
            if (s.playView) s.playView->playButtonClick(true);
        } else {
            // playPreview is a toggle: an idle preview goes on from the last position, and a
            // running one is stopped by this same call.
            s.trackFxView->playPreview(s.trackFxView->currentTimeOfPlay);
        }
    });
    baseStopAllPlay = with([](VxSeparatorMixController& s) {
        if (s.fxPanelShowing()) {
            if (s.previewPlaying()) s.trackFxView->stopPreview();
        } else if (s.playView) {
            s.playView->stopPlay();
        }
    });
    // There is no next song here, so the mixer stops with its slider at the end, while the panel
    // starts its preview over.
    basePlayNextTrack = with([](VxSeparatorMixController& s) {
        if (!s.fxPanelShowing()) {
            if (!s.playView) return;
            s.playView->stopPlay();
            s.playView->progressSlider->setValue(
                s.playView->progressSlider->parameters->maxValue.value_or(0));
        } else {
            // Stopping first matters because playPreview is a toggle; on a running preview it
            // would only stop it and not restart from 0.
            s.trackFxView->stopPreview();
            s.trackFxView->playPreview(0);
        }
    });
    basePlayPreviousTrack = with([](VxSeparatorMixController& s) {
        if (!s.fxPanelShowing()) {
            if (!s.playView) return;
            s.playView->stopPlay();
            s.playView->progressSlider->setValue(0);
            s.playView->playButtonClick(true);
        } else {
            s.trackFxView->stopPreview();
            s.trackFxView->playPreview(0);
        }
    });
}

// The title's index is also the engine's track number, so the engine's tracks must be in the order
// of realDataArray, as mixTracks builds them. A fader at 40 stores 0.4. Unknown titles, and titles
// without a stem, are ignored.
void VxSeparatorMixController::trackVolumeChanged(const std::string& title, double volume)
{
    const auto it = std::find(titleArray.begin(), titleArray.end(), title);
    if (it == titleArray.end()) return;
    const size_t i = size_t(it - titleArray.begin());
    if (i >= realDataArray.size()) return;
    realDataArray[i]->volumeEffectItem->volume = volume / 100;
    // The stored factor is enough while nothing plays; a running engine has to be told as well.
    if (playView && playView->isPlaying() && audioGraphCtrl)
        audioGraphCtrl->setTrackVolume(int64_t(i), volume / 100);
}

void VxSeparatorMixController::resetVolumes()
{
    if (!allVolumeView) return;
    for (const auto& slider : allVolumeView->volumeSlideArray)
        slider->setVolume(100);
}

// Silences the mix before something else takes over: the one-stem panel, the effects dialog or the
// closing of the screen. Works with either member missing.
void VxSeparatorMixController::stopEngineAndCard()
{
    if (audioGraphCtrl && audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
    if (playView) playView->stopPlay();
}

void VxSeparatorMixController::showTrackFx(const std::string& title)
{
    // The panel previews through an engine of its own, so the mix must be silent before it opens.
    stopEngineAndCard();
    if (trackFxView) trackFxView->removeFromSuperview();
    trackFxView =
        ui::make<VxSeparatorFxView>(Rect(0, 0, view().bounds().width(), view().bounds().height()));
    view().addSubview(trackFxView);
    trackFxView->parentController = weak_from_this();
    const auto it = std::find(titleArray.begin(), titleArray.end(), title);
    const size_t i = size_t(it - titleArray.begin());
    // The iterator is tested before the index is used, since a title that isn't found gives an
    // index one past the titles. The deep copy keeps the panel's changes out of the mix.
    if (it != titleArray.end() && i < realDataArray.size())
        trackFxView->loadStem(realDataArray[i]->deepCopy(), title);
    trackFxView->setPanelHidden(false);
}

void VxSeparatorMixController::showEffectsDialog()
{
    if (fxSettingView) fxSettingView->removeFromSuperview();
    // Read before stopEngineAndCard, so the dialog's start position doesn't depend on what
    // stopping does to the slider.
    const double start =
        playView && playView->progressSlider ? playView->progressSlider->currentValue() : 0;
    fxSettingView =
        ui::make<VxFxSettingView>(Rect(0, 0, screenWidth(), view().bounds().height()), start);
    fxSettingView->parentController = weak_from_this();
    view().addSubview(fxSettingView);
    stopEngineAndCard();
    // Passes the mixer's own stem objects, not deep copies as showTrackFx does, and takes them
    // from dataArray, which can hold more stems than the mix.
    fxSettingView->setTrackData({dataArray}, 0);
    fxSettingView->setHidden(false);
}

// Four stems give four tracks of one item each, so track i is realDataArray[i] and can have its
// own volume. The tracks share the stem objects, so current volumes go along. With no stems and no
// oneTrackData the list is empty.
VxTrackList VxSeparatorMixController::mixTracks() const
{
    if (oneTrackData) return {{oneTrackData}};
    VxTrackList tracks;
    for (const auto& stem : realDataArray)
        tracks.push_back({stem});
    return tracks;
}

void VxSeparatorMixController::closeView()
{
    if (exportView) exportView->setHidden(true);
}

void VxSeparatorMixController::documentPickerFinished(bool picked)
{
    if (picked)
        VxCommonHud::showSucceedHint(std::string("Save Successful"), nullptr);
    else
        fnd::log("documentPickerWasCancelled");
    // The file was only needed for the picker, so it goes whether the user picked or cancelled.
    // Clearing the path keeps a later call from deleting it again.
    if (saveToLocalDocumentFilePath) VxTools::deleteFile(saveToLocalDocumentFilePath);
    saveToLocalDocumentFilePath.reset();
}

// Deletes the stem files from disk, so it is only for leaving without saving. A file that can't be
// removed is logged and the loop goes on. Both lists are emptied at the end because their stems
// now point to deleted files.
void VxSeparatorMixController::discardStems()
{
    if (projectModel) projectModel->image.reset();
    projectModel.reset();
    for (const auto& stem : dataArray) {
        if (!stem || !stem->filePath) continue;
        if (auto s = fnd::FileManager::removeItem(*stem->filePath); !s)
            fnd::log("deleteFile failed: " + *stem->filePath);
    }
    dataArray.clear();
    realDataArray.clear();
}

void VxSeparatorMixController::fillProjectTracks(VxProjectModel& project) const
{
    const auto& t = project.trackDataArray;
    // A project that already has one song and at least one stem is left as it is, so this call
    // doesn't refresh its stems; backAction replaces them itself.
    if (t.size() == 2 && t[0].size() == 1 && !t[1].empty()) return;
    VxFileModelList song;
    if (fileModel) song.push_back(fileModel->deepCopy());
    VxFileModelList stems;
    for (const auto& stem : realDataArray)
        stems.push_back(separatorCopy(*stem));
    // Two tracks are written even without a song, so the stems stay at index 1, where backAction
    // expects them.
    project.trackDataArray = {song, stems};
}

void VxSeparatorMixController::backAction()
{
    // With the panel open, back closes only the panel; it takes another back to leave the mixer.
    if (trackFxView && !trackFxView->isHidden()) {
        trackFxView->setPanelHidden(true);
        if (trackFxView->timer && trackFxView->playButton->isSelected()) trackFxView->stopPreview();
        trackFxView->removeFromSuperview();
        trackFxView.reset();
        return;
    }
    if (playView) playView->stopPlay();
    if (projectModel) {
        // Without a new cover the project keeps its earlier image.
        if (auto cover = VxMediaViewTools::keyWindowCover()) projectModel->image = cover;
        // The stems as they are now: their volumes and effects go into the project.
        if (projectModel->trackDataArray.size() < 2) {
            fillProjectTracks(*projectModel);
        } else {
            VxFileModelList stems;
            for (const auto& stem : realDataArray)
                stems.push_back(separatorCopy(*stem));
            // Only the stems track is replaced; the song at index 0 stays as saved.
            projectModel->trackDataArray[1] = stems;
        }
        saveAndClose(projectModel);
        return;
    }
    presentLeavePrompt();
}

void VxSeparatorMixController::presentLeavePrompt()
{
    // The project exists only for the prompt: kept once it is saved under a name.
    auto project = VxProjectModel::make();
    if (auto cover = VxMediaViewTools::keyWindowCover()) project->image = cover;
    project->projectType = ProjectType::separator;
    project->index = VxTools::nowSeconds();
    fillProjectTracks(*project);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = VxCommonWidget::makeSaveBeforeExitAlert(
        "项目名称", VxTools::makeDatedTitle("Prjsep"), "请输入项目名称",
        [weak, project](const std::string& name) {
            auto s = std::static_pointer_cast<VxSeparatorMixController>(weak.lock());
            if (!s) return;
            project->name = name;
            s->saveAndClose(project);
        },
        [weak](const ui::AlertAction&) {
            auto s = std::static_pointer_cast<VxSeparatorMixController>(weak.lock());
            if (!s) return;
            // Only a song that came from the file selector is deleted with the stems; songs from
            // other sources keep their file. This happens while fileModel and dataArray still hold
            // the paths, as the releaseAll queued by closeMixer empties both.
            if (s->fileModel && s->fileModel->filePath &&
                s->fileModel->dataSource == VxDataSource::FileSelector)
                VxTools::deleteFile(s->fileModel->filePath);
            s->discardStems();
            s->closeMixer();
            post("ShowAdViewNotification");
        },
        nullptr);
    present(alert, true);
}

void VxSeparatorMixController::saveAndClose(const VxProjectModelPtr& project)
{
    // After a failed save the screen stays open with projectModel unchanged, so a new project that
    // couldn't be saved gets the name prompt again on the next back.
    if (!VxCacheManager::shared().saveProject(project)) {
        VxCommonHud::showTipsHint(std::string("保存项目失败"));
        return;
    }
    projectModel = project;
    post("VxReloadProjectNotification");
    closeMixer();
    post("ShowAdViewNotification");
}

void VxSeparatorMixController::closeMixer()
{
    stopEngineAndCard();
    dismissToRoot(true);
    // Queued rather than called directly, so views and models aren't dropped inside the button or
    // alert callback that is closing the screen.
    after(0, [](VxSeparatorMixController& s) { s.releaseAll(); });
}

// Stops the engine and the preview before dropping the pointers, because afterwards this screen
// can no longer reach them. A second call finds null pointers and empty lists and does nothing.
void VxSeparatorMixController::releaseAll()
{
    if (audioGraphCtrl && audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
    if (trackFxView) trackFxView->stopPreview();
    playView.reset();
    fileModel.reset();
    dataArray.clear();
    titleArray.clear();
    realDataArray.clear();
    audioGraphCtrl.reset();
    exportView.reset();
    trackFxView.reset();
    fxSettingView.reset();
    allVolumeView.reset();
    oneTrackData.reset();
    projectModel.reset();
}
