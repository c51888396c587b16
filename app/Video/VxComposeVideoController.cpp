/*
 * Shows a page that previews a film together with one added sound and exports the two as a new
 * film. The film runs in a player that startPlay builds afresh, while the added sound runs beside
 * it in the audio graph, started at the film's current time. currentPlayTime ties the two together
 * and outlives stopPlay, so a pause, a slider drag or a change of sound resumes from it. An export
 * goes from the name panel through makeFile, startCompose and doExportFile to composeFinished,
 * with composing telling a live export from an abandoned one. Work put off to the main queue holds
 * the page weakly.
 */
#include "Video/VxComposeVideoController.h"

#include "Common/VxAESUtilsDuration.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Common/Widgets/VxTitleView.h"
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "Engine/VxVideoTools.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Video/VxComposeVideoExportView.h"
#include "Video/VxVideoPageMenuController.h"

#include "audio/film/Player.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "media/MediaTime.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/controllers/PlayerViewController.h"
#include "ui/dialogs/AlertController.h"
#include "ui/scroll/ScrollView.h"

#include <cmath>
#include <cstdio>

using ui::Rect;

namespace {

// Height of the audio section with just the add button, and with the panel of an added sound. The
// panel's rows end at 46 (title), 92 (cycle) and 138 (volume), which leaves 10 below the last one
// in 148.
constexpr double noAudioHeight = 60;
constexpr double withAudioHeight = 148;

std::shared_ptr<ui::Label> pageLabel(double size, const char* color, const char* text)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named("PingFangSC-Medium", size));
    label->setTextColor(colorFromHex(color));
    label->setText(text);
    return label;
}

// Rounds to a whole percent, so 0.456 gives "46%".
std::string percentText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", v * 100);
    return text;
}

// Deletes files from disk for models that came through the file selector. Files of models from any
// other source stay where they are, and null entries are skipped.
void deleteSelectorCopies(const VxFileModelList& models)
{
    for (const auto& m : models)
        if (m && m->dataSource == VxDataSource::FileSelector) VxTools::deleteFile(m->filePath);
}

} // namespace

VxComposeVideoController::VxComposeVideoController() = default;

// The page can go away without cleanup having run, so the repeating timer and the notification
// registration are ended here as well.
VxComposeVideoController::~VxComposeVideoController()
{
    if (openingTimer) openingTimer->invalidate();
    if (observingEnd) fnd::NotificationCenter::defaultCenter().removeObserver(endObserver);
}

// Needs the page to be held by a shared_ptr already, so it can't be used from the constructor.
std::shared_ptr<VxComposeVideoController> VxComposeVideoController::self()
{
    return std::static_pointer_cast<VxComposeVideoController>(shared_from_this());
}

// Maps a film time to the position in the added sound where playing should begin; nullopt means
// the sound is silent at that time. With a 10 second sound and the film at 25, looping gives 5 and
// not looping gives nullopt. A sound without a length is silent in both cases.
std::optional<double> VxComposeVideoController::addedAudioStart(double t, double end, bool loop)
{
    if (end <= 0) return std::nullopt;
    if (loop) {
        if (t <= end) return t;
        // Whole seconds from one second on; a shorter sound has no whole second to divide by.
        if (end < 1) return std::fmod(t, end);
        // Both sides lose their fraction first: 25.7 in a 10 second sound starts at 25 % 10 = 5.
        return static_cast<double>(static_cast<int64_t>(t) % static_cast<int64_t>(end));
    }
    if (end < t) return std::nullopt;
    return t;
}

// Lays the sound out along the film for the export. For a 25 second film and a looped 10 second
// sound it gives clips at 0, 10 and 20 that end at 10, 10 and 5. Without looping, or when one pass
// covers the film, it gives a single clip cut at the film's end. The clips are deep copies, so the
// model used by the preview keeps its own length. An empty list means there is no sound or that it
// has no length.
VxFileModelList VxComposeVideoController::makeAudioClips(double filmEnd,
                                                         const VxFileModelPtr& audio, bool loop)
{
    if (!audio) return {};
    const double length = audio->endTime.value_or(0);
    if (length <= 0) return {};
    if (!loop || filmEnd <= length) {
        auto copy = audio->deepCopy();
        if (filmEnd < length) copy->endTime = filmEnd;
        return {copy};
    }
    VxFileModelList clips;
    // The strict comparison avoids an empty last clip: a 20 second film with a 10 second sound
    // stops after k = 1. Each position is multiplied out from k, so rounding errors don't add up
    // over many clips.
    for (int64_t k = 0; static_cast<double>(k) * length < filmEnd; ++k) {
        auto copy = audio->deepCopy();
        const double pos = static_cast<double>(k) * length;
        copy->posOnTrack = pos;
        copy->endTime = std::min(length, filmEnd - pos);
        clips.push_back(copy);
    }
    return clips;
}

// Reads the recycleCheck field and not its accessor, so asking for clips builds no view; a button
// that doesn't exist yet counts as not looping.
VxFileModelList VxComposeVideoController::makeAudioClips()
{
    return makeAudioClips(filmEnd(),
                          addedAudioFileModel.empty() ? nullptr : addedAudioFileModel.front(),
                          recycleCheck && recycleCheck->isSelected());
}

// Zero stands for both a missing film and a film without an end time.
double VxComposeVideoController::filmEnd() const
{
    return fileModel ? fileModel->endTime.value_or(0) : 0;
}

// A film without a volume effect plays at full volume, 1.
double VxComposeVideoController::filmVolume() const
{
    return fileModel && fileModel->volumeEffectItem ? fileModel->volumeEffectItem->volume : 1;
}

// Builds the page from the top down. The order matters: setupViews places its rows below the
// player's frame, so setupPlayerView has to come first. Without a film the page stays bare and the
// tools stay null, which is why later methods check them before use.
void VxComposeVideoController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    if (!fileModel) return;
    view().setBackgroundColor(colorFromHex("#232323"));
    videoAllTimeStr = VxAESUtils::audioDurationString(filmEnd());
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrlWithTimer>();
    videoTools = std::make_shared<VxVideoTools>();
    fileSelector = VxFileSelector::init(self(), self(), false);
    setupTitleView();
    setupPlayerView();
    setupViews();
    updatePlayTimeLabel();
    updateVideoVolumeLabel();
    bgmVolumeSliderView().setValue(filmVolume());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Playback begins in a later turn of the main queue, once viewDidLoad has returned; if the
    // page is gone by then, nothing starts.
    fnd::mainQueue().async([weak] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->startPlay();
    });
}

// The page keeps its fixed dark background in both themes, so it sets the colour after the base
// class has applied its own.
void VxComposeVideoController::applyTheme(const std::string& lightBackgroundHex,
                                          const std::string& darkBackgroundHex)
{
    VxBaseViewController::applyTheme(lightBackgroundHex, darkBackgroundHex);
    view().setBackgroundColor(colorFromHex("#232323"));
}

// The bar is 50 high below the status bar; bgScrollView starts at that same offset, so the two
// heights must change together.
void VxComposeVideoController::setupTitleView()
{
    const double w = view().bounds().width();
    titleView =
        ui::make<VxTitleView>(Rect(0, statusBarHeight(), w, 50), std::string(), weak_from_this());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Back doesn't leave at once: confirmLeave asks first, since leaving discards the work.
    titleView->backClicked = [weak] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->confirmLeave();
    };
    auto exportBtn = ui::make<ui::Button>(Rect(w - 16 - 30, 0, 30, 30));
    exportBtn->setImage(ui::Image::named("export_white"), ui::StateNormal);
    // The zero y in the button's frame is provisional; here it is lined up with the back button's
    // centre.
    exportBtn->setCenter({exportBtn->center().x, titleView->backBtn().center().y});
    exportBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->exportAction();
    });
    titleView->addSubview(exportBtn);
    view().addSubview(titleView);
}

// Puts the player at the top of the scroll view in a 4:3 box, 400 wide by 300 high for example.
// The film is fitted inside it, and a cover picture lies over it until playback has begun.
void VxComposeVideoController::setupPlayerView()
{
    const double w = view().bounds().width();
    view().addSubview(bgScrollView().sharedFromThis());
    playerViewController = std::make_shared<ui::PlayerViewController>();
    addChild(playerViewController);
    auto& pv = playerViewController->view();
    pv.setFrame(Rect(0, 0, w, w * 3 / 4));
    pv.setBackgroundColor(colorFromHex("#3D3D3D"));
    playerViewController->setVideoGravity(ui::VideoGravity::ResizeAspect);
    bgScrollView().addSubview(pv.sharedFromThis());
    pv.layoutIfNeeded();
    thumbnailImageView = VxMediaViewTools::addVideoCoverImage(
        *fileModel, playerViewController->contentOverlayView());
    // There may be no cover, so each use of it checks for null.
    if (thumbnailImageView) thumbnailImageView->setFrame(pv.bounds());
}

// Stacks the rows, each placed from the bottom edge of the one above. On a page 400 wide the
// player ends at 300, the play row takes 310 to 360, the film's volume row 390 to 440 and the
// audio section 470 to 530, which makes the content 550 high.
void VxComposeVideoController::setupViews()
{
    auto& s = bgScrollView();
    const double w = view().bounds().width();
    videoPlayBgView().setFrame(Rect(0, playerViewController->view().frame().maxY() + 10, w, 50));
    s.addSubview(videoPlayBgView().sharedFromThis());
    videoBgmVolumeBgView().setFrame(Rect(0, videoPlayBgView().frame().maxY() + 30, w, 50));
    s.addSubview(videoBgmVolumeBgView().sharedFromThis());
    audioBgView().setFrame(
        Rect(16, videoBgmVolumeBgView().frame().maxY() + 30, w - 32, noAudioHeight));
    s.addSubview(audioBgView().sharedFromThis());
    audioBgView().addSubview(addAudioBtn().sharedFromThis());
    audioBgView().addSubview(addedAudioBgView().sharedFromThis());
    // The add button and the panel lie on top of each other in the section; audioPicked and
    // deleteAudio swap which of them is visible.
    addedAudioBgView().setHidden(true);
    s.setContentSize(ui::Size{w, audioBgView().frame().maxY() + 20});
}

// Resizes the section and then the scroll content below it. The section clips its children, so the
// lower rows of the panel can't be seen until the height is withAudioHeight.
void VxComposeVideoController::setAudioSectionHeight(double height)
{
    Rect f = audioBgView().frame();
    f.size.height = height;
    audioBgView().setFrame(f);
    bgScrollView().setContentSize(ui::Size{bgScrollView().bounds().width(), f.maxY() + 20});
}

// The total after the slash was formatted once in viewDidLoad; just the first half changes during
// playback.
void VxComposeVideoController::updatePlayTimeLabel()
{
    playTimeLabel().setText(VxAESUtils::audioDurationString(currentPlayTime) + "/" +
                            videoAllTimeStr.value_or(""));
}

void VxComposeVideoController::updateAddedAudioVolumeLabel()
{
    const double v = addedAudioFileModel.empty() || !addedAudioFileModel.front()->volumeEffectItem
                         ? 1
                         : addedAudioFileModel.front()->volumeEffectItem->volume;
    addedAudioVolumeLabel().setText(percentText(v));
}

void VxComposeVideoController::updateVideoVolumeLabel()
{
    bgmVolumeLabel().setText(percentText(filmVolume()));
}

// Starts or restarts film and sound at currentPlayTime. Any earlier player is taken down first,
// with its time observer removed while that player still exists, because the token belongs to it.
// Without a film or a video path nothing changes, and the button stays as it was.
void VxComposeVideoController::startPlay()
{
    if (!fileModel || !fileModel->videoFilePath) return;
    playBtn().setSelected(true);
    if (player) {
        if (timeObserverToken) player->removeTimeObserver(*timeObserverToken);
        player->pause();
        player.reset();
    }
    if (audioGraphCtrl && audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The cover stays for 0.2 seconds after the start and is then removed. Nothing puts it back,
    // so later starts find it gone already.
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock());
        if (page && page->thumbnailImageView) page->thumbnailImageView->removeFromSuperview();
    });
    fileModel->played = true;
    player = audio::Player::make(*fileModel->videoFilePath);
    player->setRate(fileModel->rateEffectItem ? static_cast<float>(fileModel->rateEffectItem->rate)
                                              : 1.0f);
    playerViewController->setPlayer(player);
    playerViewController->setVideoGravity(ui::VideoGravity::ResizeAspect);

    // A restart without stopPlay in between, such as the one after viewDidLoad followed by
    // another, would otherwise register a second observer and handle the film's end twice.
    if (!observingEnd) {
        endObserver = fnd::NotificationCenter::defaultCenter().addObserver(
            audio::Player::kDidPlayToEndTimeNotification, weak, [weak](const fnd::Notification&) {
                // The player posts from its own timer: restart once that has returned.
                fnd::mainQueue().async([weak] {
                    if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                        page->videoDidFinishPlaying();
                });
            });
        observingEnd = true;
    }
    // Ten times a second the player's time is copied to currentPlayTime, the slider and the label.
    // This is the value that the added sound and the next start go by.
    timeObserverToken = player->addPeriodicTimeObserver(
        media::MediaTime::fromSeconds(0.1, 1000000000), [weak](double seconds) {
            auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock());
            if (!page) return;
            page->currentPlayTime = seconds;
            fnd::log("当前播放时间：" + std::to_string(seconds) + "秒");
            page->videoPlayProgressView().setValue(seconds);
            page->updatePlayTimeLabel();
        });
    // A new player stands at the beginning, so zero needs no seek.
    if (currentPlayTime > 0) player->seek(media::MediaTime::fromSeconds(currentPlayTime, 600));
    player->play();
    player->setVolume(static_cast<float>(filmVolume()));
    watchOpening();
    // Comes last because it derives the sound's start from currentPlayTime, the same position the
    // film was just sent to.
    playAddedAudio();
}

// Checks every 0.1 seconds whether the player could open the film, until its status is no longer
// Unknown. A failure stops playback and shows a hint; any other result just ends the timer.
void VxComposeVideoController::watchOpening()
{
    if (openingTimer) openingTimer->invalidate();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Held weakly, so the timer doesn't keep a dropped player alive. After stopPlay or a restart
    // the check below finds no player or a different one and ends the timer.
    std::weak_ptr<audio::Player> watched = player;
    openingTimer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak, watched](fnd::Timer& t) {
        auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock());
        auto p = watched.lock();
        if (!page || !p || p != page->player) return t.invalidate();
        if (p->status() == audio::Player::Status::Unknown) return;
        t.invalidate();
        if (p->status() != audio::Player::Status::Failed) return;
        fnd::log("compose video: the film cannot be played: " + p->errorMessage());
        // stopPlay drops the page's player, so the error text is read before it; the local p keeps
        // the object alive until the callback ends.
        page->stopPlay();
        VxCommonHud::showTipsHint("无法播放该视频");
    });
}

// Loops the film. The time goes back to zero before startPlay, which would otherwise seek to the
// end again. If playback was stopped between the notification and this call, there is no player
// and the film stays stopped.
void VxComposeVideoController::videoDidFinishPlaying()
{
    if (!player) return;
    fnd::log("视频播放完成");
    currentPlayTime = 0;
    stopPlay();
    startPlay();
}

// Stops film and sound and takes the player down, but leaves currentPlayTime alone, so the next
// startPlay continues from the same place. The end observer goes too, and clearing observingEnd
// lets startPlay register it again.
void VxComposeVideoController::stopPlay()
{
    playBtn().setSelected(false);
    if (audioGraphCtrl) audioGraphCtrl->stop();
    if (player) {
        if (timeObserverToken) player->removeTimeObserver(*timeObserverToken);
        player->pause();
        player.reset();
    }
    timeObserverToken.reset();
    if (fileModel) fileModel->played = false;
    if (observingEnd) fnd::NotificationCenter::defaultCenter().removeObserver(endObserver);
    observingEnd = false;
}

void VxComposeVideoController::exportAction()
{
    showExportView();
}

// The button's selected state is the page's record of whether it is playing; other methods ask it
// as well.
void VxComposeVideoController::playAction()
{
    if (playBtn().isSelected())
        stopPlay();
    else
        startPlay();
}

// Plays the added sound from the place that matches the film's time. If the sound has already
// ended at that time and doesn't loop, nothing is started.
void VxComposeVideoController::playAddedAudio()
{
    if (addedAudioFileModel.empty() || !audioGraphCtrl) return;
    const double end = addedAudioFileModel.front()->endTime.value_or(0);
    const auto start = addedAudioStart(currentPlayTime, end, audioRecycleCheckBtn().isSelected());
    if (!start) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    audioGraphCtrl->mixPlay(
        nullptr, {addedAudioFileModel}, false,
        [weak](double position) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->addedAudioProgress(position);
        },
        *start);
}

// Repeats a looping sound: once its position reaches the end, it is stopped and started again
// through playAddedAudio. The new start is worked out from the film's time, so the loop follows
// the film and not its own count.
void VxComposeVideoController::addedAudioProgress(double position)
{
    if (addedAudioFileModel.empty() || !audioRecycleCheckBtn().isSelected()) return;
    if (position < addedAudioFileModel.front()->endTime.value_or(0)) return;
    audioGraphCtrl->stop();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Restarting waits for a later turn of the main queue because this runs inside the graph's own
    // progress callback. The button is checked again there, as playback may have been stopped in
    // the meantime.
    fnd::mainQueue().async([weak] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            if (page->playBtn().isSelected()) page->playAddedAudio();
    });
}

void VxComposeVideoController::addAudio()
{
    VxAnalyseTools::eventTrace("compose_video_add_audio");
    auto menu = std::make_shared<VxVideoPageMenuController>();
    menu->pageType = VideoMenuPageType::import_audio;
    menu->menuDelegate = self();
    menu->parentController = self();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The chosen sound comes back through this callback; audioPicked does the rest.
    menu->audioSelected = [weak](const VxFileModelPtr& model) {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->audioPicked(model);
    };
    menu->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(menu, true);
}

// Takes over the chosen sound and swaps the add button for the panel. With that button hidden no
// second sound can be added through it until deleteAudio, which is why other methods work with the
// front of the list.
void VxComposeVideoController::audioPicked(const VxFileModelPtr& model)
{
    if (!model) return;
    addAudioBtn().setHidden(true);
    addedAudioBgView().setHidden(false);
    setAudioSectionHeight(withAudioHeight);
    addedAudioFileModel.push_back(model);
    addedAudioTitleLabel().setText(model->title.value_or(""));
    addedAudioVolumeSliderView().setValue(model->volumeEffectItem ? model->volumeEffectItem->volume
                                                                  : 1);
    updateAddedAudioVolumeLabel();
    // Film and sound restart together at the current time, so the new sound is heard at once. On a
    // stopped page it waits for the next play.
    if (playBtn().isSelected()) {
        stopPlay();
        startPlay();
    }
}

// Deletes the files before clearing the list, since the paths are held by the models. The film
// itself plays on.
void VxComposeVideoController::deleteAudio()
{
    deleteSelectorCopies(addedAudioFileModel);
    addedAudioFileModel.clear();
    addAudioBtn().setHidden(false);
    addedAudioBgView().setHidden(true);
    setAudioSectionHeight(noAudioHeight);
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

// Restarts just the added sound. With the film at 25 and a 10 second sound, switching the loop on
// starts it at 5, and switching it off leaves it silent.
void VxComposeVideoController::toggleAudioCycle()
{
    audioRecycleCheckBtn().setSelected(!audioRecycleCheckBtn().isSelected());
    if (playBtn().isSelected()) {
        if (audioGraphCtrl) audioGraphCtrl->stop();
        playAddedAudio();
    }
}

// Tells the sliders apart by address, through the fields and not the accessors, so no slider is
// built by asking. The progress slider counts in seconds, the two volume sliders run from 0 to 1.
void VxComposeVideoController::sliderValueChanging(VxBaseSliderView& slider, double value)
{
    if (&slider == progressSlider.get()) {
        // During a drag the player is already stopped, so this just records the target; the seek
        // follows in startPlay when the drag ends.
        currentPlayTime = value;
        updatePlayTimeLabel();
    } else if (&slider == filmSoundSlider.get()) {
        // Stored in the film's model, because startPlay sets the volume of each new player from
        // there.
        if (fileModel && fileModel->volumeEffectItem) fileModel->volumeEffectItem->volume = value;
        updateVideoVolumeLabel();
        if (player) player->setVolume(static_cast<float>(value));
    } else if (&slider == addedVolumeSlider.get() && !addedAudioFileModel.empty()) {
        if (auto& v = addedAudioFileModel.front()->volumeEffectItem) v->volume = value;
        updateAddedAudioVolumeLabel();
        // Track 0 is the added sound, the single track given to mixPlay.
        if (audioGraphCtrl) audioGraphCtrl->setTrackVolume(0, value);
    }
}

// Ends a drag by playing from the chosen time, also when the film was stopped before the drag.
void VxComposeVideoController::sliderValueDidChange(VxBaseSliderView& slider, double)
{
    if (&slider == progressSlider.get()) startPlay();
}

// Stopping removes the time observer, which would otherwise overwrite currentPlayTime while the
// user drags.
void VxComposeVideoController::sliderWillChange(VxBaseSliderView& slider)
{
    if (&slider == progressSlider.get()) stopPlay();
}

// A missing title and an empty one both become "Video"; the timestamp sets apart exports of the
// same film.
std::string VxComposeVideoController::defaultExportName() const
{
    std::string title = fileModel && fileModel->title ? *fileModel->title : std::string();
    if (title.empty()) title = "Video";
    return title + "-" + VxTools::makeTimestampName();
}

// Replaces an earlier panel, which makeFile merely hides, and proposes a fresh name each time.
void VxComposeVideoController::showExportView()
{
    stopPlay();
    if (composeVideoExportView) composeVideoExportView->removeFromSuperview();
    composeVideoExportView = ui::make<VxComposeVideoExportView>(
        Rect(0, 0, view().bounds().width(), view().bounds().height()));
    view().addSubview(composeVideoExportView);
    composeVideoExportView->delegate = self();
    composeVideoExportView->tfFileName().setText(defaultExportName());
}

// Hides the panel now and starts composing in a later turn of the main queue; name and format are
// copied into the step because the references may not last that long.
void VxComposeVideoController::makeFile(const std::string& name, const std::string& format)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().async([weak, name, format] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->startCompose(name, format);
    });
    if (composeVideoExportView) composeVideoExportView->setHidden(true);
}

// Marks the export as running before the overlay with its cancel action appears, so a cancel finds
// it active. The file of the previous export is deleted first; the page keeps one result at a
// time.
void VxComposeVideoController::startCompose(const std::string& name, const std::string& format)
{
    inputTitle = name;
    inputFormat = format;
    composing = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    VxCommonHud::showLoading("0%", [weak] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->cancelCompose();
    });
    if (exportedFileModel && exportedFileModel->filePath) {
        VxTools::deleteFile(exportedFileModel->filePath);
        exportedFileModel.reset();
    }
    // Leaves 0.2 seconds between showing the overlay and starting the work. A cancel during that
    // time clears composing, and doExportFile then returns without doing anything.
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
            page->doExportFile();
    });
}

// The flag is cleared before the tools are told to cancel, so a result that still arrives is
// treated as abandoned. Calling it with no export running does nothing.
void VxComposeVideoController::cancelCompose()
{
    if (!composing) return;
    composing = false;
    if (videoTools) videoTools->cancel();
}

void VxComposeVideoController::doExportFile()
{
    if (!videoTools || !composing) return;
    VxFileModelList clips = makeAudioClips();
    // A chosen sound without a length would leave the film without it.
    if (!addedAudioFileModel.empty() && clips.empty())
        return composeFinished(-1, "the added sound has no length", nullptr);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    videoTools->fractionDone = [weak](double fraction) {
        auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock());
        // Progress after a cancel is ignored. The percentage is cut, not rounded: 0.999 shows
        // "99%", so 100% appears just when the work is complete.
        if (page && page->composing)
            VxCommonHud::updateLoadingText(std::to_string(static_cast<int>(fraction * 100)) + "%");
    };
    videoTools->composeVideo(
        fileModel, clips, std::nullopt, inputTitle, inputFormat,
        [weak](int code, const std::string& message, VxFileModelPtr model) {
            // The result is passed to the main queue, so composeFinished changes the page and its
            // overlay from there.
            fnd::mainQueue().async([weak, code, message, model] {
                if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                    page->composeFinished(code, message, model);
            });
        });
}

// Ends an export. Code 200 together with a model counts as success; any other pair is a failure.
void VxComposeVideoController::composeFinished(int code, const std::string& message,
                                               const VxFileModelPtr& model)
{
    // A cancelled composition leaves the page as it was; its overlay is gone already. One that
    // ended just before the Cancel reached it leaves nothing either.
    if (!composing) {
        fnd::log("compose video: " + message);
        // Nobody will share this result, and exportedFileModel doesn't refer to it, so its files
        // are deleted here.
        if (code == 200 && model) {
            VxTools::deleteFile(model->videoFilePath);
            VxTools::deleteFile(model->filePath);
        }
        return;
    }
    composing = false;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    if (code == 200 && model) {
        // Kept so that the next export or cleanup can delete the file.
        exportedFileModel = model;
        const std::string path = model->videoFilePath.value_or("");
        fnd::log("doExportFile filePath=" + path);
        fnd::mainQueue().async([weak, path] {
            // Runs outside the page check, so the overlay goes away even when the page no longer
            // exists.
            VxCommonHud::hideLoading();
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->shareFiles(path);
        });
        return;
    }
    fnd::log("compose video failed: " + std::to_string(code) + " " + message);
    fnd::mainQueue().async([] {
        VxCommonHud::hideLoading();
        VxCommonHud::showFailedHint("保存失败", nullptr);
    });
}

// Stops playback before asking. If the user stays, the page remains stopped at the same time and
// play continues from there.
void VxComposeVideoController::confirmLeave()
{
    stopPlay();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = VxCommonWidget::makeOkCancelAlert(
        "是否放弃当前配音？", "",
        [weak](const ui::AlertAction&) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock())) {
                // The local page pointer keeps the object alive through both calls, even if
                // dismissing drops the last other reference.
                page->dismissToRoot(true);
                page->cleanup();
            }
        },
        [](const ui::AlertAction&) {});
    present(alert, true);
}

// Releases what the page holds and deletes its temporary files. Files go before their models,
// since the paths are in them; the time observer goes before its player; and the export is
// cancelled while videoTools still exists. Afterwards fileModel is null, so a late startPlay
// returns at once.
void VxComposeVideoController::cleanup()
{
    cancelCompose();
    if (exportedFileModel) VxTools::deleteFile(exportedFileModel->filePath);
    exportedFileModel.reset();
    deleteSelectorCopies(addedAudioFileModel);
    // A film from another source than the file selector keeps its file.
    if (fileModel && fileModel->dataSource == VxDataSource::FileSelector)
        VxTools::deleteFile(fileModel->filePath);
    if (player && timeObserverToken) player->removeTimeObserver(*timeObserverToken);
    if (observingEnd) fnd::NotificationCenter::defaultCenter().removeObserver(endObserver);
    observingEnd = false;
    if (openingTimer) openingTimer->invalidate();
    if (audioGraphCtrl) audioGraphCtrl->stop();
    fileModel.reset();
    addedAudioFileModel.clear();
    if (playerViewController) {
        // Detached first, so the view controller doesn't hold on to the player that is released
        // below.
        playerViewController->setPlayer(nullptr);
        playerViewController->removeFromParent();
        playerViewController->view().removeFromSuperview();
    }
    playerViewController.reset();
    player.reset();
    if (thumbnailImageView) thumbnailImageView->removeFromSuperview();
    thumbnailImageView.reset();
    timeObserverToken.reset();
    if (composeVideoExportView) composeVideoExportView->removeFromSuperview();
    composeVideoExportView.reset();
    videoTools.reset();
    audioGraphCtrl.reset();
    fileSelector.reset();
}

// --- views, made on first use

std::shared_ptr<VxHorizonSliderView> VxComposeVideoController::makeSlider(const Rect& frame,
                                                                          double max, double value,
                                                                          const char* blockImage)
{
    // Passes self() along, so sliders can't be made before a shared_ptr owns the page. The range
    // runs from 0 to max.
    auto parameters = makeSliderParameters(self(), 0, max, value);
    parameters->sliderBlockImageName = blockImage;
    auto slider = ui::make<VxHorizonSliderView>(frame, parameters);
    slider->setValue(value);
    return slider;
}

// As with the other accessors below, the view is made on the first call and reused after that; its
// frame comes from the page's size at that moment.
ui::ScrollView& VxComposeVideoController::bgScrollView()
{
    if (!scroll) {
        const double top = statusBarHeight() + 50;
        scroll = ui::make<ui::ScrollView>(
            Rect(0, top, view().bounds().width(), view().bounds().height() - top));
        scroll->showsVerticalScrollIndicator = false;
    }
    return *scroll;
}

// Building the row also builds its three children through their accessors; their frames are
// relative to the row.
ui::View& VxComposeVideoController::videoPlayBgView()
{
    if (!playRow) {
        playRow = ui::make<ui::View>(Rect(0, 0, view().bounds().width(), 50));
        playRow->addSubview(playBtn().sharedFromThis());
        playRow->addSubview(playTimeLabel().sharedFromThis());
        playRow->addSubview(videoPlayProgressView().sharedFromThis());
    }
    return *playRow;
}

ui::Button& VxComposeVideoController::playBtn()
{
    if (!play) {
        play = ui::make<ui::Button>(Rect(16, 5, 40, 40));
        // The icon shows what a tap will do: play while stopped, stop while selected.
        play->setImage(ui::Image::named("video_play"), ui::StateNormal);
        play->setImage(ui::Image::named("video_stop"), ui::StateSelected);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        play->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->playAction();
        });
    }
    return *play;
}

ui::Label& VxComposeVideoController::playTimeLabel()
{
    if (!timeLabel) {
        const double w = view().bounds().width();
        timeLabel = pageLabel(12, "#FFFFFF", "00:00/00:00");
        timeLabel->setFrame(Rect(w - 16 - 80, 10, 80, 30));
        timeLabel->setTextAlignment(ui::TextAlignment::Right);
    }
    return *timeLabel;
}

// Fills the space between button and time label with 10 free on each side: on a page 400 wide it
// runs from 66 to 294. The maximum is the film's length in seconds, with 0.001 as the least, so a
// film without a length still gives a range that isn't empty.
VxHorizonSliderView& VxComposeVideoController::videoPlayProgressView()
{
    if (!progressSlider) {
        const double left = playBtn().frame().maxX() + 10;
        const double right = playTimeLabel().frame().minX() - 10;
        progressSlider = makeSlider(Rect(left, 10, right - left, 30), std::max(filmEnd(), 0.001), 0,
                                    "video_progress_block");
    }
    return *progressSlider;
}

ui::View& VxComposeVideoController::videoBgmVolumeBgView()
{
    if (!filmSoundRow) {
        filmSoundRow = ui::make<ui::View>(Rect(0, 0, view().bounds().width(), 50));
        filmSoundRow->addSubview(bgmAudioTitleLabel().sharedFromThis());
        filmSoundRow->addSubview(bgmVolumeLabel().sharedFromThis());
        filmSoundRow->addSubview(bgmVolumeSliderView().sharedFromThis());
    }
    return *filmSoundRow;
}

ui::Label& VxComposeVideoController::bgmAudioTitleLabel()
{
    if (!filmSoundTitle) {
        filmSoundTitle = pageLabel(14, "#FFFFFF", "视频原音");
        filmSoundTitle->setFrame(Rect(16, 10, 118, 30));
    }
    return *filmSoundTitle;
}

ui::Label& VxComposeVideoController::bgmVolumeLabel()
{
    if (!filmSoundLabel) {
        filmSoundLabel = pageLabel(12, "#FFFFFF", "100%");
        filmSoundLabel->setFrame(Rect(view().bounds().width() - 16 - 40, 10, 40, 30));
        filmSoundLabel->setTextAlignment(ui::TextAlignment::Right);
    }
    return *filmSoundLabel;
}

// Runs from the title to the percent label, 144 to 334 on a page 400 wide.
VxHorizonSliderView& VxComposeVideoController::bgmVolumeSliderView()
{
    if (!filmSoundSlider) {
        const double left = bgmAudioTitleLabel().frame().maxX() + 10;
        const double right = bgmVolumeLabel().frame().minX() - 10;
        filmSoundSlider =
            makeSlider(Rect(left, 10, right - left, 30), 1, filmVolume(), "video_volume_block");
    }
    return *filmSoundSlider;
}

ui::View& VxComposeVideoController::audioBgView()
{
    if (!audioSection) {
        audioSection = ui::make<ui::View>(Rect(16, 0, view().bounds().width() - 32, noAudioHeight));
        audioSection->setBackgroundColor(colorFromHex("#38393E"));
        audioSection->layer().setCornerRadius(6);
        // Cuts off the panel while the section is at its smaller height and keeps the children
        // inside the rounded corners.
        audioSection->setClipsToBounds(true);
    }
    return *audioSection;
}

ui::Button& VxComposeVideoController::addAudioBtn()
{
    if (!addButton) {
        addButton = ui::make<ui::Button>(Rect(0, 0, audioBgView().bounds().width(), noAudioHeight));
        addButton->setImage(ui::Image::named("video_add_audio"), ui::StateNormal);
        addButton->setTitle("选择音频");
        addButton->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
        addButton->setTitleColor(ui::Color::white());
        // The opposite insets push image and title 5 apart each, which widens the gap by 10
        // without changing the button's size.
        addButton->imageEdgeInsets = ui::EdgeInsets{0, -5, 0, 5};
        addButton->titleEdgeInsets = ui::EdgeInsets{0, 5, 0, -5};
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        addButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->addAudio();
        });
    }
    return *addButton;
}

// Made at its full height from the start, although the section is lower until audioPicked enlarges
// it.
ui::View& VxComposeVideoController::addedAudioBgView()
{
    if (!addedPanel) {
        addedPanel =
            ui::make<ui::View>(Rect(0, 0, audioBgView().bounds().width(), withAudioHeight));
        addedPanel->addSubview(deleteAudioBtn().sharedFromThis());
        addedPanel->addSubview(addedAudioTitleLabel().sharedFromThis());
        addedPanel->addSubview(recycleTitleLabel().sharedFromThis());
        addedPanel->addSubview(audioRecycleCheckBtn().sharedFromThis());
        addedPanel->addSubview(addedAudioVolumeTitleLabel().sharedFromThis());
        addedPanel->addSubview(addedAudioVolumeLabel().sharedFromThis());
        addedPanel->addSubview(addedAudioVolumeSliderView().sharedFromThis());
    }
    return *addedPanel;
}

ui::Button& VxComposeVideoController::deleteAudioBtn()
{
    if (!deleteButton) {
        const double w = audioBgView().bounds().width();
        deleteButton = ui::make<ui::Button>(Rect(w - 6 - 40, 6, 40, 40));
        deleteButton->setImage(ui::Image::named("video_delete_audio"), ui::StateNormal);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        deleteButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->deleteAudio();
        });
    }
    return *deleteButton;
}

ui::Label& VxComposeVideoController::addedAudioTitleLabel()
{
    if (!addedTitle) {
        addedTitle = pageLabel(18, "#FDFDFD", "");
        // The width is chosen so that the title ends where the delete button begins: in a section
        // 368 wide the button starts at 322, and 16 + 306 = 322.
        addedTitle->setFrame(Rect(16, 16, deleteAudioBtn().frame().minX() - 16, 30));
    }
    return *addedTitle;
}

ui::Label& VxComposeVideoController::recycleTitleLabel()
{
    if (!recycleTitle) {
        recycleTitle = pageLabel(14, "#FDFDFD", "Music Cycle");
        recycleTitle->setFrame(Rect(16, addedAudioTitleLabel().frame().maxY() + 16, 300, 30));
    }
    return *recycleTitle;
}

// The selected state of this button is the loop setting itself; preview and export both read it
// from here.
ui::Button& VxComposeVideoController::audioRecycleCheckBtn()
{
    if (!recycleCheck) {
        const double w = audioBgView().bounds().width();
        recycleCheck =
            ui::make<ui::Button>(Rect(w - 16 - 39, recycleTitleLabel().frame().y(), 39, 30));
        recycleCheck->setImage(ui::Image::named("video_audio_check"), ui::StateNormal);
        recycleCheck->setImage(ui::Image::named("video_audio_check_selected"), ui::StateSelected);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        recycleCheck->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto page = std::static_pointer_cast<VxComposeVideoController>(weak.lock()))
                page->toggleAudioCycle();
        });
    }
    return *recycleCheck;
}

ui::Label& VxComposeVideoController::addedAudioVolumeTitleLabel()
{
    if (!addedVolumeTitle) {
        addedVolumeTitle = pageLabel(14, "#FFFFFF", "Music");
        addedVolumeTitle->setFrame(Rect(16, recycleTitleLabel().frame().maxY() + 16, 80, 30));
    }
    return *addedVolumeTitle;
}

ui::Label& VxComposeVideoController::addedAudioVolumeLabel()
{
    if (!addedVolumeLabel) {
        const double w = audioBgView().bounds().width();
        addedVolumeLabel = pageLabel(12, "#FFFFFF", "100%");
        addedVolumeLabel->setFrame(
            Rect(w - 16 - 40, addedAudioVolumeTitleLabel().frame().y(), 40, 30));
        addedVolumeLabel->setTextAlignment(ui::TextAlignment::Right);
    }
    return *addedVolumeLabel;
}

// Takes its row from the title label, so it moves with the rows above. The initial value is
// provisional: audioPicked sets the sound's own volume when the panel is shown.
VxHorizonSliderView& VxComposeVideoController::addedAudioVolumeSliderView()
{
    if (!addedVolumeSlider) {
        const Rect title = addedAudioVolumeTitleLabel().frame();
        const double left = title.maxX() + 10;
        const double right = addedAudioVolumeLabel().frame().minX() - 10;
        addedVolumeSlider = makeSlider(Rect(left, title.y(), right - left, 30), 1, filmVolume(),
                                       "video_volume_block");
    }
    return *addedVolumeSlider;
}
