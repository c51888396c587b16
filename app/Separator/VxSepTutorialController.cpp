/*
 * Plays the bundled film "sephelp.mp4" in an embedded player controller and leads on to choosing a
 * song. viewDidLoad() builds the page, stops the shared players and has startVideo() run a moment
 * later. nextAction() and backAction() both go through close(), which pauses the film and runs the
 * follow-up step. The time observer's token belongs to the current player, so the two must be
 * replaced and released together.
 */
#include "Separator/VxSepTutorialController.h"

#include "Separator/SeparationTheme.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Storage/VxCacheManager.h"

#include "audio/film/Player.h"
#include "foundation/Bundle.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/NavigationItem.h"
#include "ui/controllers/PlayerViewController.h"

using ui::Rect;

VxSepTutorialController::~VxSepTutorialController()
{
    if (player && timeObserverToken) player->removeTimeObserver(*timeObserverToken);
    if (endObserver) fnd::NotificationCenter::defaultCenter().removeObserver(*endObserver);
}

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

    playerViewController = std::make_shared<ui::PlayerViewController>();
    auto& area = playerViewController->view();
    area.setFrame(Rect(16, 16, screenWidth() - 32, view().bounds().height() - 32));
    area.setAutoresizingMask(ui::FlexibleHeight); // keeps its 16-point margins
    area.layer().setCornerRadius(8);
    area.setClipsToBounds(true);
    view().addSubview(area.sharedFromThis());

    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    stopSharedPlayers();
    // The page may be closed during these 0.2 seconds, so the task holds it weakly and does
    // nothing once it is gone.
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        if (auto self = weak.lock()) self->startVideo();
    });
    // Without a loaded setting nothing is recorded. Once the flag is true, later loads skip the
    // save.
    auto& setting = SystemUtils::shared().systemSetting;
    if (setting && !setting->haveSepSuccess) {
        setting->haveSepSuccess = true;
        if (!VxCacheManager::shared().saveSystemSetting(*setting))
            fnd::log("VxSepTutorialController: the settings could not be saved");
    }
}

void VxSepTutorialController::applyTheme(const std::string&, const std::string&)
{
    applySeparationTheme(*this);
}

void VxSepTutorialController::startVideo()
{
    // An earlier player gives back its time observer before it is dropped. The token is reset too,
    // so the destructor cannot hand a stale one to the next player.
    if (player) {
        player->pause();
        if (timeObserverToken) player->removeTimeObserver(*timeObserverToken);
    }
    player.reset();
    timeObserverToken.reset();
    const auto path = fnd::Bundle::main().pathForResource("sephelp", "mp4");
    if (!path) return; // the film area stays empty
    player = audio::Player::make(path->string());
    if (playerViewController->parent() != this) addChild(playerViewController);
    playerViewController->setPlayer(player);

    std::weak_ptr<VxSepTutorialController> weak =
        std::static_pointer_cast<VxSepTutorialController>(shared_from_this());
    // Registered once and kept until the destructor, unlike the time observer, which is made again
    // with each new player.
    if (!endObserver)
        endObserver = fnd::NotificationCenter::defaultCenter().addObserver(
            audio::Player::kDidPlayToEndTimeNotification, weak, [weak](const fnd::Notification&) {
                if (auto self = weak.lock()) self->videoDidFinishPlaying();
            });
    timeObserverToken = player->addPeriodicTimeObserver(
        media::MediaTime::fromSeconds(1, 1000000000),
        [](double seconds) { fnd::log("当前播放时间：" + std::to_string(seconds) + "秒"); });
    player->play();
}

void VxSepTutorialController::videoDidFinishPlaying()
{
    fnd::log("视频播放完成");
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

// A presented page is dismissed and runs `then` from the completion; a pushed page is popped and
// runs it right after the pop call. The completion holds its own copy, so it does not need this
// page to exist. An empty function, as from backAction(), is skipped.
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
