#include "Separator/VxSepTutorialController.h"

#include "Separator/SeparationTheme.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Bundle.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/NavigationItem.h"

using ui::Rect;

namespace {

VxSepTutorialController::VideoMaker& videoMaker()
{
    static auto* maker = new VxSepTutorialController::VideoMaker();
    return *maker;
}

} // namespace

void VxSepTutorialController::setVideoMaker(VideoMaker maker)
{
    videoMaker() = std::move(maker);
}

VxSepTutorialController::~VxSepTutorialController() = default;

void VxSepTutorialController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(ui::Image::named("cm_back_white"));

    nextButton = ui::make<ui::Button>(Rect(0, 0, 80, 40));
    nextButton->setTitle("下一步");
    nextButton->setTitleColor(ui::Color::white());
    nextButton->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
    std::weak_ptr<VxSepTutorialController> weak =
        std::static_pointer_cast<VxSepTutorialController>(shared_from_this());
    nextButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->nextAction();
    });
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withView(nextButton));
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    playerView =
        ui::make<ui::View>(Rect(16, 16, screenWidth() - 32, view().bounds().height() - 32));
    playerView->setAutoresizingMask(ui::FlexibleHeight); // keeps its 16-point margins
    playerView->layer().setCornerRadius(8);
    playerView->setClipsToBounds(true);
    playerView->setBackgroundColor(ui::Color{0, 0, 0, 1});
    view().addSubview(playerView);

    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    stopSharedPlayers();
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        if (auto self = weak.lock()) self->startVideo();
    });
    auto& setting = SystemUtils::shared().systemSetting;
    if (setting && !setting->haveSepSuccess) {
        setting->haveSepSuccess = true;
        if (!VxCacheManager::shared().saveSystemSetting(*setting))
            fnd::log("VxSepTutorialController: the settings could not be saved");
    }
}

void VxSepTutorialController::startVideo()
{
    if (player) player->pause();
    player.reset();
    const auto path = fnd::Bundle::main().pathForResource("sephelp", "mp4");
    if (!path || !videoMaker()) return;
    player = videoMaker()(*this, *playerView, path->string());
}

void VxSepTutorialController::nextAction()
{
    // Goes on once the page is away, so the opener can present the next screen itself.
    close(openFileSelectorForSep);
}

void VxSepTutorialController::backAction()
{
    close({});
}

void VxSepTutorialController::close(std::function<void()> then)
{
    if (player) player->pause();
    if (presentingViewController()) {
        dismiss(true, [then] {
            if (then) then();
        });
        return;
    }
    if (auto* nav = navigationController()) nav->popViewController(true);
    if (then) then();
}

void VxSepTutorialController::applyTheme(const std::string&, const std::string&)
{
    applySeparationTheme(*this);
}
