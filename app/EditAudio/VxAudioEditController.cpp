/*
 * Runs the multitrack editor screen: it builds the bars and canvas, opens a file or project into
 * the session, turns bar codes into edits and drives playback. Edit and toolbar codes wait 0.1 s
 * on the main queue before they act. Playback pairs the engine with a clock: togglePlay records a
 * start position and time, and a 0.5 s timer computes the position from them. The timer pointer
 * doubles as the playing flag, so stopping must reset it. setupViews creates the session and
 * canvas; the open calls poll until the canvas exists, and resetEditor drops both.
 */
#include "EditAudio/VxAudioEditController.h"

#include "EditAudio/VxEditGuideController.h"
#include "EditAudio/VxUpdateView.h"
#include "Engine/VxMediaDuration.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Engine/VxAudioPlayer.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "services/ReviewPrompt.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using ui::Rect;

namespace {

// The screen owns its buttons and they own their actions, so a strong capture here would form a
// cycle. The screen must already be held by a shared_ptr, or the weak pointer is empty and the
// action does nothing. The downcast holds because the pointer was taken from a
// VxAudioEditController.
template <typename Fn> ui::Control::Action weakAction(VxAudioEditController& screen, Fn fn)
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    return [weak, fn](ui::Control&) {
        if (auto s = weak.lock()) fn(static_cast<VxAudioEditController&>(*s));
    };
}

// The icon ignores touches so that a tap on it reaches the button, whose 20 by 30 area is larger
// than the picture.
std::shared_ptr<ui::Button> iconButton(const char* image, const Rect& iconFrame)
{
    auto b = ui::make<ui::Button>(Rect(0, 0, 20, 30));
    auto icon = ui::make<ui::ImageView>(iconFrame);
    icon->setImage(ui::Image::named(image));
    icon->setUserInteractionEnabled(false);
    b->addSubview(icon);
    return b;
}

// The tag is the action code that buttonAction passes on to runToolbarAction: 2 zooms in and 3
// zooms out. Both states get the same image, so selection does not change the look.
std::shared_ptr<ui::Button> zoomButton(VxAudioEditController& screen, long tag, const char* image,
                                       const Rect& frame)
{
    auto b = ui::make<ui::Button>(frame);
    for (unsigned state : {ui::StateNormal, ui::StateSelected})
        b->setImage(ui::Image::named(image), state);
    b->setTag(tag);
    b->layer().setZPosition(999);
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    b->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto s = weak.lock())
            static_cast<VxAudioEditController&>(*s).buttonAction(static_cast<ui::Button&>(c));
    });
    return b;
}

} // namespace

VxAudioEditController::~VxAudioEditController()
{
    fnd::log("edit deinit...");
    // A screen that goes while playing leaves nothing running behind it.
    if (timer) {
        // Cleared only when this screen has a timer, so that a screen which is not playing does
        // not wipe information another player has set.
        timer->invalidate();
        NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    }
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

// Throws std::bad_weak_ptr when no shared_ptr owns the screen, so neither this nor setupViews,
// which calls it, can run from a constructor.
std::shared_ptr<VxAudioEditController> VxAudioEditController::self()
{
    return std::static_pointer_cast<VxAudioEditController>(shared_from_this());
}

// A screen that has gone drops the call. One that is still alive may have been through resetEditor
// during the delay, so fn has to check the members it uses.
void VxAudioEditController::after(double seconds, std::function<void(VxAudioEditController&)> fn)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().asyncAfter(seconds, [weak, fn = std::move(fn)] {
        if (auto s = weak.lock()) fn(static_cast<VxAudioEditController&>(*s));
    });
}

void VxAudioEditController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(nullptr);
    titleLabel->setFrame({0, 0, 180, 30});
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    setTitle("新项目");

    // One bar item holds the three buttons, the export button rightmost.
    constexpr double gap = 12;
    // With the sizes used here the item is 90 + 20 + 20 + 24 = 154 points wide: effects at 0,
    // settings at 32, export from 64 to 154.
    const double width = saveBtn()->frame().width() + projectBtn()->frame().width() +
                         projectFxBtn()->frame().width() + 2 * gap;
    auto items = ui::make<ui::View>(Rect(0, 0, width, saveBtn()->frame().height()));
    double x = 0;
    for (auto* b : {projectFxBtn().get(), projectBtn().get(), saveBtn().get()}) {
        Rect f = b->frame();
        f.origin = {x, (items->bounds().height() - f.height()) / 2};
        b->setFrame(f);
        x = f.maxX() + gap;
    }
    items->addSubview(projectFxBtn());
    items->addSubview(projectBtn());
    items->addSubview(saveBtn());
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withView(items));

    // Has to come before the project is assigned, because it creates the editorSession that
    // receives it.
    setupViews();
    // openWithProject may have stored a project before the view loaded; that one is kept, and its
    // delayed call hands it to the session.
    if (!projectModel) {
        projectModel = VxProjectModel::make();
        editorSession->parentProject = projectModel;
    }
    fnd::NotificationCenter::defaultCenter().post(libraryStopPlayNotification);
    stopSharedPlayers();
    observeIncomingMaterial();
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>();
    installPlayBarHooks();
    mixEditView->showHideToolBar(false);
    countEditorOpening();
}

// The order matters: the canvas fills the space between the two bars, so both need their frames
// first, and the zoom buttons are placed from the feature bar's top edge.
void VxAudioEditController::setupViews()
{
    const double w = screenWidth();
    view().addSubview(topBlankView());

    const double barHeight = SystemUtils::shared().deviceInfo->isIPad ? 95 : 65;
    // The navigation bar's height is subtracted because y counts from below it. For example, a
    // height of 800, a navigation bar of 88, a bottom inset of 34 and a 65-point bar give 613.
    const double barY = std::trunc(screenHeight()) - std::trunc(navigationBarHeight()) -
                        std::trunc(bottomSafeHeight()) - barHeight;
    editToolbar = ui::make<VxEditToolbar>(Rect(0, barY, w, barHeight));
    editToolbar->delegate = self();
    view().addSubview(editToolbar);

    editTopToolbar = ui::make<VxEditTopToolbar>(Rect(0, topBlankView()->frame().height(), w, 50));
    editTopToolbar->delegate = self();
    view().addSubview(editTopToolbar);

    const double top = editTopToolbar->frame().maxY();
    editorSession = VxEditorSession::make();
    // With the bar at 613 and top at 15 + 50 = 65, the canvas is 548 points high. The session must
    // exist by now, since the canvas takes it in its constructor.
    mixEditView = ui::make<VxAudioEditView>(Rect(0, top, w, editToolbar->frame().minY() - top),
                                            std::weak_ptr<MixAudioDelegate>(self()), editorSession);
    mixEditView->parentController = self();
    editorSession->addObserver(self());
    view().addSubview(mixEditView);
    view().addSubview(zoomInBtn());
    view().addSubview(zoomOutBtn());
}

// Does nothing outside a navigation controller. A null image selects the standard close icon,
// which is what viewDidLoad asks for.
void VxAudioEditController::setBackButton(std::shared_ptr<ui::Image> image)
{
    if (!navigationController()) return;
    auto button = ui::make<ui::Button>(Rect(0, 0, 30, 50));
    button->setContentEdgeInsets({0, 0, 0, 6}); // content at the left
    button->setImage(image ? image : ui::Image::named("icon_close"));
    button->addTarget(ui::TouchUpInside,
                      weakAction(*this, [](VxAudioEditController& s) { s.backAction(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withView(button));
}

// Tries again every 0.2 s while there is no canvas, then leaves another 0.1 s before opening. The
// file is held by the pending call, so the caller need not keep it.
void VxAudioEditController::openWithFile(const VxFileModelPtr& file)
{
    if (!file) return;
    if (!mixEditView) {
        after(0.2, [file](VxAudioEditController& s) { s.openWithFile(file); });
        return;
    }
    after(0.1, [file](VxAudioEditController& s) { s.openFileNow(file); });
}

void VxAudioEditController::openFileNow(const VxFileModelPtr& file)
{
    // The canvas was there when this call was queued, but resetEditor may have run in the
    // meantime.
    if (!mixEditView) return;
    projectModel = VxProjectModel::make();
    // The session must point at the new project before the clip is added, because adding autosaves
    // and would otherwise write into the previous project.
    editorSession->parentProject = projectModel;
    resetClipTimes(*file);
    file->initPosOnTrack = 0;
    mixEditView->addFileToTrack(file, true); // recorded and autosaved
    showEditGuideOnce();
}

// The model is stored at once, not after the delay, so that a viewDidLoad running in between finds
// it and does not create an empty project.
void VxAudioEditController::openWithProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    projectModel = project;
    after(0.3, [](VxAudioEditController& s) { s.openProjectNow(); });
}

// Reads projectModel instead of a captured argument: if two projects are handed over within the
// delay, both calls open the later one. A reset during the wait leaves no model and ends the
// polling.
void VxAudioEditController::openProjectNow()
{
    if (!projectModel) return;
    // Handed over before the screen has loaded (its presentation waited for another): wait.
    if (!mixEditView) {
        after(0.2, [](VxAudioEditController& s) { s.openProjectNow(); });
        return;
    }
    editorSession->parentProject = projectModel;
    setTitle(projectModel->name.value_or(""));
    mixEditView->loadProject(projectModel);
    mixEditView->showHideToolBar(true);
    editorSession->save();
}

// Makes the clip span its whole file: a 12.5 s file gets 0 to 12.5 in both the current and the
// initial trim fields. A clip without a path keeps its old times. Its position on the track is not
// touched, so callers set that themselves.
void VxAudioEditController::resetClipTimes(VxFileModel& clip)
{
    if (!clip.filePath) return;
    const double d = VxAESUtils::audioDurationSeconds(*clip.filePath, 1.0);
    clip.startTime = 0;
    clip.initStartTime = 0;
    clip.endTime = d;
    clip.initEndTime = d;
    clip.totalTime = d;
}

void VxAudioEditController::showEditGuideOnce()
{
    if (SystemUtils::haveShowEditGuide()) return;
    // Over the editor, which stays visible under the guide's dimmed background.
    auto guide = std::make_shared<VxEditGuideController>();
    guide->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    present(guide, true);
    auto& defaults = fnd::UserDefaults::standard();
    // Stored as soon as the guide is presented, without waiting for the user to close it.
    defaults.setBool("haveShowEditGuide", true);
    defaults.synchronize();
}

// The screen object can outlive this call, for instance while a delayed block or an action holds
// it, so the other methods must expect null members afterwards. The canvas is taken down before
// the session it shows is released.
void VxAudioEditController::resetEditor()
{
    if (allProjectArray) allProjectArray->clear();
    if (mixEditView) {
        // A dialog taken out of the view stops its preview.
        if (mixEditView->fxSettingView) mixEditView->fxSettingView->removeFromSuperview();
        mixEditView->removeFromSuperview();
        mixEditView->resetCanvas();
    }
    mixEditView.reset();
    editorSession.reset();
    editToolbar.reset();
    // Invalidated before the pointer is dropped, so that stopping the repeating timer does not
    // depend on who else holds it.
    if (timer) timer->invalidate();
    timer.reset();
    projectModel.reset();
    audioGraphCtrl.reset();
    clipBoard.reset();
    saveFormat.reset();
    effectsSetting.reset();
    exportEditView.reset();
    projectNameEditView.reset();
    projectSettingMenu.reset();
    addMenuView.reset();
    fileSelector.reset();
    effectsSoundsNavigationController.reset();
}

// The value read is the count before this opening, so 1 means the second one. If the application
// is not active at that moment the prompt is skipped, and since the count still rises to 2, it is
// not tried again at the next opening.
void VxAudioEditController::countEditorOpening()
{
    const int64_t times = SystemUtils::openEditPageTimes();
    if (times == 1 && foregroundActiveScene()) services::ReviewPrompt::requestReview();
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setInteger("openEditPageTimes", times + 1);
    defaults.synchronize();
}

void VxAudioEditController::postAdNotificationIfDue()
{
    // The delay is 3 × 86,400 = 259,200 s. Nothing records that the notification was posted, so
    // each later call posts it again.
    if (fnd::nowSeconds() - SystemUtils::appInstallTime() > adDelaySeconds)
        fnd::NotificationCenter::defaultCenter().post(showAdViewNotification);
}

ui::Window* VxAudioEditController::foregroundActiveScene()
{
    if (ui::Application::shared().state() != ui::ApplicationState::Active) return nullptr;
    // While the view loads it is in no window yet: the window of the screens below counts.
    for (ui::ViewController* vc = this; vc;
         vc = vc->parent() ? vc->parent() : vc->presentingViewController())
        if (ui::Window* w = vc->window()) return w;
    return nullptr;
}

// The play line stays where it is, so a following togglePlay resumes there. Remote-control hooks
// pass true to keep the now-playing entry while they stop or move the line. The members are
// checked one by one because this can run with the screen partly built or already reset.
void VxAudioEditController::stopPlayback(bool keepNowPlaying)
{
    if (!keepNowPlaying) NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    if (editTopToolbar) editTopToolbar->playBtn().setSelected(false);
    if (audioGraphCtrl) audioGraphCtrl->stop();
    if (timer) timer->invalidate();
    timer.reset();
}

// Asks the engine, not the timer, whether anything plays. It has to stop first: togglePlay takes
// an existing timer as a request to stop, and only without one does it start from the play line.
// When the edit removed the last row, playback just stays stopped.
void VxAudioEditController::refreshPlayback()
{
    if (!audioGraphCtrl || !audioGraphCtrl->getInProgressing()) return;
    stopPlayback(false);
    if (mixEditView && !mixEditView->dataArray.empty()) togglePlay();
}

// The pop-up previews and the shared player run apart from the project's engine, so stopPlayback
// alone would leave them sounding.
void VxAudioEditController::stopAllPlay()
{
    stopPlayback(false);
    if (mixEditView)
        for (auto& popUp : {mixEditView->volumeEditView, mixEditView->panEditView})
            if (popUp) popUp->stopPreview();
    VxAudioPlayer::shared().silence();
}

void VxAudioEditController::togglePlay()
{
    fnd::NotificationCenter::defaultCenter().post(libraryStopPlayNotification);
    // The timer's existence decides the direction: with one, this call is a stop and ends here.
    if (timer) {
        timer->invalidate();
        timer.reset();
        NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
        if (audioGraphCtrl) audioGraphCtrl->stop();
        if (editTopToolbar) editTopToolbar->playBtn().setSelected(false);
        return;
    }
    if (!mixEditView || !audioGraphCtrl) return;
    if (editTopToolbar) editTopToolbar->playBtn().setSelected(true);
    const double length = tracksEndTime(mixEditView->dataArray);
    allTracksMaxSecond = length;
    double start = mixEditView->playLineTime();
    // Less than about 0.1 s left counts as the end: with a length of 10, a line at 9.95 starts
    // again from 0, while one at 9.8 plays on from there.
    if (length <= start + 0.1) {
        mixEditView->resetPlayLine();
        start = 0;
    }
    // These two values belong together: currentPlaySecond adds the time elapsed since
    // startPlayTime to currentTimeOfPlay, so changing just one makes the position jump.
    startPlayTime = fnd::nowSeconds();
    currentTimeOfPlay = start;
    // No cleanup is needed here, as startEngine has already deselected the button through
    // stopPlayback.
    if (!startEngine(start)) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    timer = fnd::Timer::scheduled(0.5, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto s = weak.lock()) static_cast<VxAudioEditController&>(*s).forTimer();
    });
    // Gives the first progress update without waiting half a second. The timer member is already
    // set, which the check in forTimer relies on.
    timer->fire();
    updateNowPlayingInfo();
}

// On failure it undoes the whole playing state, including the timer and the play button, so
// callers only need to return.
bool VxAudioEditController::startEngine(double second)
{
    if (audioGraphCtrl &&
        audioGraphCtrl->mixPlay(projectModel, mixEditView->dataArray, false, false, second))
        return true;
    fnd::log("mixPlay failed at " + std::to_string(second));
    stopPlayback(false);
    VxCommonHud::showTipsHint(std::string(playFailedHint));
    return false;
}

// The update is queued, so playback can stop between the tick and the update; the timer check then
// drops it and the stopped line does not move again.
void VxAudioEditController::forTimer()
{
    after(0, [](VxAudioEditController& s) {
        if (s.timer) s.updatePlayProgress();
    });
}

// The position comes from the clock, not from the engine. Started at 3 with 1.237 s elapsed, it is
// printed as 4.24 and read back as that number. A result that is not finite becomes 0.
double VxAudioEditController::currentPlaySecond()
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f",
                  currentTimeOfPlay + (fnd::nowSeconds() - startPlayTime));
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text && std::isfinite(v) ? v : 0;
}

void VxAudioEditController::updatePlayProgress()
{
    if (!mixEditView) return;
    const double position = currentPlaySecond();
    // togglePlay caches the length at each start; it is worked out here only when no value is
    // there yet.
    if (!allTracksMaxSecond) allTracksMaxSecond = tracksEndTime(mixEditView->dataArray);
    const double total = *allTracksMaxSecond;
    if (position < total) {
        showPlayProgress(position, total);
        return;
    }
    // Runs for both outcomes, so a repeat also begins with a stopped engine. With a length of 10,
    // the tick at 9.9 still shows progress and the one at about 10.4 arrives here.
    finishPlayback(total);
    if (editTopToolbar && editTopToolbar->repeatBtn().isSelected()) {
        replayFromStart(position, total);
        return;
    }
    if (timer) timer->invalidate();
    timer.reset();
    if (editTopToolbar) editTopToolbar->playBtn().setSelected(false);
}

void VxAudioEditController::showPlayProgress(double position, double total)
{
    // The canvas label changes only for a position within a project of positive length; the top
    // bar's labels and the line change in any case.
    if (position <= total && total > 0)
        mixEditView->timeLabel()->setText(UtilityTools::durationText(position) + "/" +
                                          UtilityTools::durationText(total));
    if (editTopToolbar) {
        editTopToolbar->playTimeLabel().setText(UtilityTools::durationText(position));
        editTopToolbar->totalTimeLabel().setText(UtilityTools::durationText(total));
    }
    glidePlayLine(position);
}

// Leaves the timer and the play button alone, because a repeat goes on with both.
// updatePlayProgress clears them when nothing repeats.
void VxAudioEditController::finishPlayback(double total)
{
    if (audioGraphCtrl) audioGraphCtrl->stop();
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    if (editTopToolbar) {
        editTopToolbar->playTimeLabel().setText(UtilityTools::durationText(0));
        editTopToolbar->totalTimeLabel().setText(UtilityTools::durationText(total));
    }
    glidePlayLine(0);
}

// The running timer is kept and only its clock base moves, so the next tick counts from 0 again.
void VxAudioEditController::replayFromStart(double position, double total)
{
    startPlayTime = fnd::nowSeconds();
    currentTimeOfPlay = 0;
    if (startEngine(0)) {
        updateNowPlayingInfo();
        return;
    }
    // startEngine has already stopped everything; this puts the labels and the line back to the
    // position reached, which finishPlayback had set to 0.
    showPlayProgress(position, total);
}

void VxAudioEditController::glidePlayLine(double second)
{
    if (!mixEditView) return;
    // The copy keeps the canvas alive for the animation even if resetEditor drops the member
    // meanwhile. The 0.3 s glide ends before the next 0.5 s tick starts another.
    auto canvas = mixEditView;
    ui::animate(
        0.3, [canvas, second] { canvas->movePlayLine(second); }, {}, ui::AnimationCurve::EaseOut);
}

void VxAudioEditController::installPlayBarHooks()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The hooks live on this screen: holding it strongly would keep it alive forever.
    auto with = [weak](auto fn) {
        // The local shared pointer keeps the screen alive during the call. Once the screen has
        // gone, fn receives null, so each hook has to handle that and give a neutral answer.
        return [weak, fn] {
            auto s = weak.lock();
            return fn(s ? static_cast<VxAudioEditController*>(s.get()) : nullptr);
        };
    };
    baseShouldShowPlayBar = with([](VxAudioEditController* s) {
        return s && s->audioGraphCtrl && s->audioGraphCtrl->getInProgressing();
    });
    baseAllTracksMaxSecond = with([](VxAudioEditController* s) {
        return s && s->mixEditView ? tracksEndTime(s->mixEditView->dataArray) : 0.0;
    });
    basePlayAudio = with([](VxAudioEditController* s) {
        if (s) s->togglePlay();
    });
    baseStopAllPlay = with([](VxAudioEditController* s) {
        if (s) s->stopPlayback(true);
    });
    // There is no following track in an editor, so the line goes to the end of the project.
    // Playing again from there starts at 0.
    basePlayNextTrack = with([](VxAudioEditController* s) {
        if (!s || !s->mixEditView) return;
        s->stopPlayback(true);
        s->glidePlayLine(tracksEndTime(s->mixEditView->dataArray));
    });
    basePlayPreviousTrack = with([](VxAudioEditController* s) {
        if (!s || !s->mixEditView) return;
        // Without this stop, togglePlay below would find the timer of a running playback and end
        // it instead of starting over.
        s->stopPlayback(true);
        s->glidePlayLine(0);
        s->togglePlay();
    });
    // An unnamed project takes the title of its clip only when it holds exactly one row with one
    // clip; with more there is no single title to show.
    basePlayAudioName = with([](VxAudioEditController* s) -> std::optional<std::string> {
        if (!s) return std::nullopt;
        if (s->projectModel && s->projectModel->name && !s->projectModel->name->empty())
            return s->projectModel->name;
        if (s->mixEditView && s->mixEditView->dataArray.size() == 1 &&
            s->mixEditView->dataArray[0].size() == 1 && s->mixEditView->dataArray[0][0])
            return s->mixEditView->dataArray[0][0]->title;
        return std::nullopt;
    });
}

void VxAudioEditController::transferEditFunc(const std::any& event)
{
    // any_cast matches the exact type only, so an int is not found as an int64_t. int64_t is long
    // on some platforms and long long on others, which is why long is tried as well. Any other
    // payload is ignored.
    std::optional<int64_t> tag;
    if (auto* v = std::any_cast<int64_t>(&event))
        tag = *v;
    else if (auto* v = std::any_cast<int>(&event))
        tag = *v;
    else if (auto* v = std::any_cast<long>(&event))
        tag = *v;
    if (!tag) return;
    after(0.1, [t = *tag](VxAudioEditController& s) { s.runToolbarAction(t); });
}

void VxAudioEditController::runToolbarAction(int64_t tag)
{
    switch (tag) {
    // Undo and redo: playback restarts once the replay has run (commandReplayed).
    case 0:
        if (editorSession) editorSession->undo();
        VxAnalyseTools::eventTrace("edit_click_undo");
        break;
    case 1:
        if (editorSession) editorSession->redo();
        VxAnalyseTools::eventTrace("edit_click_redo");
        break;
    case 2:
        if (mixEditView) mixEditView->zoomIn();
        VxAnalyseTools::eventTrace("edit_click_zoom_in");
        break;
    case 3:
        if (mixEditView) mixEditView->zoomOut();
        VxAnalyseTools::eventTrace("edit_click_zoom_out");
        break;
    case VxEditTopToolbar::repeatCode:
        // Only the button's state changes. updatePlayProgress reads it when the end is reached, so
        // a change made during playback still counts for the current pass.
        if (editTopToolbar)
            editTopToolbar->repeatBtn().setSelected(!editTopToolbar->repeatBtn().isSelected());
        break;
    case VxEditTopToolbar::playCode:
        togglePlay();
        VxAnalyseTools::eventTrace("edit_click_play");
        break;
    case 5:
        // Track -1 stands for all tracks, so the chosen scene goes into every clip.
        showEffectsSetting(-1);
        VxAnalyseTools::eventTrace("edit_click_reverb_icon");
        break;
    default:
        break;
    }
}

void VxAudioEditController::buttonAction(ui::Button& button)
{
    fnd::log("Action..." + std::to_string(button.tag()));
    VxMediaViewTools::playHapticFeedback();
    // The cast puts an int64_t into the std::any, the first type transferEditFunc looks for.
    transferEditFunc(int64_t(button.tag()));
}

// Made once, with the frame computed at that moment. setupViews therefore asks for it after
// creating the feature bar; without the bar the view's bottom edge is used.
const std::shared_ptr<ui::Button>& VxAudioEditController::zoomInBtn()
{
    if (!zoomIn) {
        const double y = editToolbar ? editToolbar->frame().minY() : view().bounds().height();
        // Left of the lanes' right toolbar column, so that no lane's buttons are covered.
        const double column = std::trunc(screenWidth()) -
                              double(SystemUtils::shared().editPageProperty->rightToolBarWidth);
        const double right = std::min(view().bounds().maxX(), column);
        // For example, a 390-point width with a 50-point column and a bar at 613 gives right = 340
        // and the frame (284, 523, 40, 40): 16 points left of the column and 50 above the bar.
        zoomIn = zoomButton(*this, 2, "tb_zoom_in", Rect(right - 16 - 40, y - 50 - 40, 40, 40));
    }
    return zoomIn;
}

const std::shared_ptr<ui::Button>& VxAudioEditController::zoomOutBtn()
{
    if (!zoomOut) {
        const Rect in = zoomInBtn()->frame();
        // Sits directly on top of the zoom-in button, so with that one at y 523 this one is at
        // 483.
        zoomOut = zoomButton(*this, 3, "tb_zoom_out", Rect(in.x(), in.y() - 40, 40, 40));
    }
    return zoomOut;
}

const std::shared_ptr<ui::View>& VxAudioEditController::topBlankView()
{
    if (!topBlank) {
        topBlank = ui::make<ui::View>(Rect(0, 0, screenWidth(), 15));
        topBlank->setBackgroundColor(ui::Color::fromHex("#1F1F1F"));
    }
    return topBlank;
}

const std::shared_ptr<ui::Button>& VxAudioEditController::saveBtn()
{
    if (!exportButton) {
        exportButton = ui::make<ui::Button>(Rect(0, 0, 90, 29));
        for (unsigned state : {ui::StateNormal, ui::StateSelected}) {
            exportButton->setBackgroundImage(ui::Image::named("bg_export"), state);
            exportButton->setTitleColor(ui::Color::black(), state);
        }
        exportButton->setTitle("导出");
        exportButton->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 14));
        exportButton->addTarget(
            ui::TouchUpInside, weakAction(*this, [](VxAudioEditController& s) { s.saveAction(); }));
    }
    return exportButton;
}

const std::shared_ptr<ui::Button>& VxAudioEditController::projectBtn()
{
    if (!settingButton) {
        // The offset centres the icon in the 30-point button: (30 - 21) / 2 = 4.5. The effects
        // icon, 19 high, gets 5.5 in the same way.
        settingButton = iconButton("project_setting", Rect(0, 4.5, 20, 21));
        settingButton->addTarget(ui::TouchUpInside, weakAction(*this, [](VxAudioEditController& s) {
                                     s.settingAction();
                                 }));
    }
    return settingButton;
}

const std::shared_ptr<ui::Button>& VxAudioEditController::projectFxBtn()
{
    if (!fxButton) {
        fxButton = iconButton("fx_all_track", Rect(0, 5.5, 20, 19));
        fxButton->addTarget(ui::TouchUpInside, weakAction(*this, [](VxAudioEditController& s) {
                                s.projectFxAction();
                            }));
    }
    return fxButton;
}

// --- Commands of the two bars and the clipboard -------------------------------------------

void VxAudioEditController::transfer(const std::any& event)
{
    // An add-menu click is handled at once; an edit type waits 0.1 s. Payloads of other types are
    // dropped.
    if (const auto* e = std::any_cast<PurperEvent>(&event)) {
        if (e->kind == PurperEvent::Case::AddMenuClick) addMenuClicked(e->addMenuCode);
        return;
    }
    const auto* type = std::any_cast<VxEditType>(&event);
    if (!type) return;
    const VxEditType t = *type;
    after(0.1, [t](VxAudioEditController& s) { s.runEditCommand(t); });
}

// Commands that alter the clips are followed by refreshPlayback, which restarts a running playback
// with the new arrangement and does nothing otherwise. Copying changes no clip and needs no
// restart.
void VxAudioEditController::runEditCommand(VxEditType type)
{
    if (!mixEditView) return;
    const bool focused = mixEditView->focusedClip() != nullptr;
    const char* noFocus = "请先选择音频片段";
    switch (type) {
    case VxEditType::split:
        if (focused)
            mixEditView->splitAtPlayLine();
        else
            VxCommonHud::showTipsHint(noFocus);
        refreshPlayback();
        VxAnalyseTools::eventTrace("edit_click_split");
        break;
    case VxEditType::delete_:
        deleteFocusedClip();
        refreshPlayback();
        VxAnalyseTools::eventTrace("edit_click_delete");
        break;
    case VxEditType::copy:
        copyFocusedClip();
        VxAnalyseTools::eventTrace("edit_click_copy");
        break;
    case VxEditType::cut:
        cutFocusedClip();
        refreshPlayback();
        VxAnalyseTools::eventTrace("edit_click_cut");
        break;
    case VxEditType::paste:
        pasteClipboard();
        refreshPlayback();
        VxAnalyseTools::eventTrace("edit_click_paste");
        break;
    case VxEditType::insert:
        showAddMenu();
        VxAnalyseTools::eventTrace("edit_click_insert");
        break;
    case VxEditType::fx:
        // Stopped, not restarted, so that the project does not play on under the effects dialog,
        // which has its own preview.
        stopPlayback(false);
        mixEditView->showClipFx();
        VxAnalyseTools::eventTrace("edit_click_fx");
        break;
    case VxEditType::fade:
    case VxEditType::speed:
    case VxEditType::reduceNoise:
    case VxEditType::reverse:
    case VxEditType::vol:
    case VxEditType::pan:
        runClipValueCommand(type);
        break;
    default:
        break;
    }
}

void VxAudioEditController::copyFocusedClip()
{
    auto clip = mixEditView ? mixEditView->focusedClip() : nullptr;
    if (!clip) {
        VxCommonHud::showTipsHint("请先选择音频片段");
        return;
    }
    // A deep copy, so later edits of the original do not reach the clipboard. It is stored at
    // second 0 and gets its real position when pasted.
    clipBoard = clip->deepCopy();
    VxEditorSession::placeAt(*clipBoard, 0);
    mixEditView->showHideToolBar(true);
}

// Checks the focus itself because copyFocusedClip does not report a failure. The copy has to come
// before the deletion, which removes the clip it is taken from.
void VxAudioEditController::cutFocusedClip()
{
    if (!mixEditView || !mixEditView->focusedClip()) {
        VxCommonHud::showTipsHint("请先选择音频片段");
        return;
    }
    copyFocusedClip();
    mixEditView->deleteFocusedParts();
}

void VxAudioEditController::deleteFocusedClip()
{
    if (!mixEditView || !mixEditView->focusedClip()) {
        VxCommonHud::showTipsHint("请先选择音频片段");
        return;
    }
    mixEditView->deleteFocusedParts();
}

void VxAudioEditController::pasteClipboard()
{
    if (!clipBoard) {
        VxCommonHud::showTipsHint("请先复制或剪切");
        return;
    }
    if (!mixEditView) return;
    // Each paste makes another copy with a new id, so pasting twice gives two independent clips
    // and leaves the clipboard unchanged for the next time.
    auto copy = clipBoard->deepCopy();
    copy->id = IdGenerater::shared().next();
    VxEditorSession::placeAt(*copy, mixEditView->playLineTime());
    mixEditView->insertPartAtPlayLine(copy, mixEditView->selectedTrackIndex() < 0);
}

// --- Effects ---------------------------------------------------------------------------------

void VxAudioEditController::projectFxAction()
{
    if (!mixEditView || mixEditView->dataArray.empty()) return;
    mixEditView->showTrackFxSetting(Rect(2, 2, 2, 2));
}

void VxAudioEditController::showEffectsSetting(int64_t trackIndex)
{
    // Remembered for sceneChecked, which is told only the scene and not the track.
    currentTrackIndex = trackIndex;
    if (!effectsSetting) {
        effectsSetting = ui::make<VxEffectsSetting>(Rect(0, 0, screenWidth(), view().bounds().height()));
        effectsSetting->layer().setZPosition(400);
        // The delegate interface is a sibling base of the view controller, so a static cast cannot
        // get from one to the other.
        effectsSetting->delegate = std::dynamic_pointer_cast<EffectsSettingDelegate>(shared_from_this());
        view().addSubview(effectsSetting);
    }
    // The sheet opens with the scene of the row's first clip. The test for a negative index must
    // come before the casts to size_t, where -1 would turn into a huge number. For -1 or an empty
    // row the sheet keeps its former choice.
    if (trackIndex >= 0 && mixEditView &&
        trackIndex < static_cast<int64_t>(mixEditView->dataArray.size()) &&
        !mixEditView->dataArray[static_cast<size_t>(trackIndex)].empty())
        effectsSetting->setDefaultScene(mixEditView->dataArray[static_cast<size_t>(trackIndex)].front()->scene);
    effectsSetting->setHidden(false);
}

void VxAudioEditController::sceneChecked(int64_t scene)
{
    fnd::log("VxAudioEditController sceneChecked=" + std::to_string(scene));
    if (!mixEditView) return;
    auto& rows = mixEditView->dataArray;
    // With three rows, index 1 changes only the second row, while -1, no index or one past the end
    // changes all three.
    const int64_t i = currentTrackIndex.value_or(-1);
    const bool one = i >= 0 && i < static_cast<int64_t>(rows.size());
    for (size_t t = 0; t < rows.size(); ++t) {
        if (one && t != static_cast<size_t>(i)) continue;
        for (auto& clip : rows[t])
            if (clip) clip->scene = scene;
    }
    // The restart comes after the loop, so a running playback picks up the scene just written to
    // the clips.
    refreshPlayback();
    saveAfterEffects();
}

void VxAudioEditController::closeEffectsSetting()
{
    closeView();
}

void VxAudioEditController::saveAfterEffects()
{
    if (!projectModel || !editorSession) return;
    editorSession->save();
}
