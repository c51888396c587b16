#include "EditAudio/VxAudioEditController.h"

#include "EditAudio/VxEditGuideController.h"

#include "Common/SystemUtils.h"
#include "Common/VxAESUtilsDuration.h"
#include "Common/Widgets/AppConstants.h"
#include "Main/NowPlayingInfoCenter.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "services/ReviewPrompt.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"

#include <cmath>

using ui::Rect;

namespace {

template <typename Fn> ui::Control::Action weakAction(VxAudioEditController& screen, Fn fn)
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    return [weak, fn](ui::Control&) {
        if (auto s = weak.lock()) fn(static_cast<VxAudioEditController&>(*s));
    };
}

std::shared_ptr<ui::Button> iconButton(const char* image, const Rect& iconFrame)
{
    auto b = ui::make<ui::Button>(Rect(0, 0, 20, 30));
    auto icon = ui::make<ui::ImageView>(iconFrame);
    icon->setImage(ui::Image::named(image));
    icon->setUserInteractionEnabled(false);
    b->addSubview(icon);
    return b;
}

} // namespace

VxAudioEditController::~VxAudioEditController()
{
    fnd::log("edit deinit...");
}

std::shared_ptr<VxAudioEditController> VxAudioEditController::self()
{
    return std::static_pointer_cast<VxAudioEditController>(shared_from_this());
}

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

    setupViews();
    if (!projectModel) {
        projectModel = VxProjectModel::make();
        mixEditView->parentProject = projectModel;
    }
    fnd::NotificationCenter::defaultCenter().post(libraryStopPlayNotification);
    stopSharedPlayers();
    // FIXME: material added from the library lists and sound library arrives through
    // notifications once those screens exist.
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>();
    mixEditView->showHideToolBar(false);
    countEditorOpening();
}

void VxAudioEditController::setupViews()
{
    const double w = screenWidth();
    view().addSubview(topBlankView());

    const double barHeight = SystemUtils::shared().deviceInfo->isIPad ? 95 : 65;
    const double barY = std::trunc(screenHeight()) - std::trunc(navigationBarHeight()) -
                        std::trunc(bottomSafeHeight()) - barHeight;
    editToolbar = ui::make<VxEditToolbar>(Rect(0, barY, w, barHeight));
    editToolbar->delegate = self();
    view().addSubview(editToolbar);

    editTopToolbar = ui::make<VxEditTopToolbar>(Rect(0, topBlankView()->frame().height(), w, 50));
    editTopToolbar->delegate = self();
    view().addSubview(editTopToolbar);

    const double top = editTopToolbar->frame().maxY();
    mixEditView = ui::make<VxAudioEditView>(Rect(0, top, w, editToolbar->frame().minY() - top),
                                            std::weak_ptr<MixAudioDelegate>(self()));
    mixEditView->parentController = self();
    view().addSubview(mixEditView);
    // FIXME: the zoom buttons come with zooming.
}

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

void VxAudioEditController::backAction()
{
    stopPlayback(false);
    if (projectModel && mixEditView) projectModel->trackDataArray = mixEditView->dataArray;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dismiss(true, [weak] {
        if (auto s = weak.lock()) static_cast<VxAudioEditController&>(*s).resetEditor();
    });
    postAdNotificationIfDue();
}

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
    if (!mixEditView) return;
    projectModel = VxProjectModel::make();
    mixEditView->parentProject = projectModel;
    resetClipTimes(*file);
    file->initPosOnTrack = 0;
    mixEditView->addFileToTrack(file, true);
    mixEditView->showHideToolBar(true);
    showEditGuideOnce();
    projectModel->trackDataArray = mixEditView->dataArray;
    VxCacheManager::shared().saveTempProject(projectModel);
}

void VxAudioEditController::openWithProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    projectModel = project;
    after(0.3, [](VxAudioEditController& s) { s.openProjectNow(); });
}

void VxAudioEditController::openProjectNow()
{
    if (!projectModel) return;
    if (mixEditView) mixEditView->parentProject = projectModel;
    setTitle(projectModel->name.value_or(""));
    if (mixEditView) {
        mixEditView->loadProject(projectModel);
        mixEditView->showHideToolBar(true);
        projectModel->trackDataArray = mixEditView->dataArray;
    }
    VxCacheManager::shared().saveTempProject(projectModel);
}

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
    defaults.setBool("haveShowEditGuide", true);
    defaults.synchronize();
}

void VxAudioEditController::resetEditor()
{
    if (allProjectArray) allProjectArray->clear();
    if (mixEditView) {
        mixEditView->removeFromSuperview();
        mixEditView->resetCanvas();
    }
    mixEditView.reset();
    editToolbar.reset();
    if (timer) timer->invalidate();
    timer.reset();
    projectModel.reset();
    audioGraphCtrl.reset();
    clipBoard.reset();
    saveFormat.reset();
}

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

void VxAudioEditController::stopPlayback(bool keepNowPlaying)
{
    if (!keepNowPlaying) NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    if (editTopToolbar) editTopToolbar->playBtn().setSelected(false);
    if (audioGraphCtrl) audioGraphCtrl->stop();
    if (timer) timer->invalidate();
    timer.reset();
}

void VxAudioEditController::refreshPlayback()
{
    if (!audioGraphCtrl || !audioGraphCtrl->getInProgressing()) return;
    stopPlayback(false);
    if (mixEditView && !mixEditView->dataArray.empty()) togglePlay();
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
