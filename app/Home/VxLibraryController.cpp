#include "Home/VxLibraryController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Home/VxMediaListController.h"
#include "PlayList/VxPlayListsController.h"
#include "Settings/VxAdService.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/controllers/NavigationController.h"

void VxLibraryController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    mediaListController = std::make_shared<VxMediaListController>();
    mediaListController->pageType = MediaPageType::Manage;
    VxMediaListController::observeLibraryReloads(mediaListController);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    mediaListController->onImported = [weak] {
        if (auto self = weak.lock()) static_cast<VxLibraryController&>(*self).importFinished();
    };
    navigation = std::make_shared<ui::NavigationController>(mediaListController);
    addChild(navigation);
    view().addSubview(navigation->viewPtr());
    playListsController = std::make_shared<VxPlayListsController>();
    playListNavigation = std::make_shared<ui::NavigationController>(playListsController);
    addChild(playListNavigation);
    view().addSubview(playListNavigation->viewPtr());
    auto tab = [&](const char* title, double x, int64_t index) {
        auto b = std::make_shared<ui::Button>(
            ui::Rect(x, statusBarHeight(), screenWidth() / 2, switchHeight));
        b->setTitle(title);
        b->setTitleColor(colorFromHex("#8D8D8D"));
        b->setTitleColor(colorFromHex("#FEFEFE"), ui::StateSelected);
        b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 16));
        b->addTarget(ui::TouchUpInside, [weak, index](ui::Control&) {
            if (auto self = weak.lock())
                static_cast<VxLibraryController&>(*self).changeTabIndex(index);
        });
        view().addSubview(b);
        return b;
    };
    allTabButton = tab("All", 0, 0);
    playListTabButton = tab("Playlist", screenWidth() / 2, 1);
    changeTabIndex(0);

    fnd::NotificationCenter::defaultCenter().addObserver(
        changeTabIndexNotification, weak, [weak](const fnd::Notification& note) {
            auto entry = note.userInfo.find("tabIndex");
            if (entry == note.userInfo.end()) return;
            auto index = entry->second.asInteger();
            auto self = weak.lock();
            if (self && index) static_cast<VxLibraryController&>(*self).changeTabIndex(*index);
        });
}

void VxLibraryController::viewDidLayoutSubviews()
{
    VxBaseViewController::viewDidLayoutSubviews();
    // The pages start below the strip.
    auto pageFrame = view().bounds();
    pageFrame.origin.y += switchHeight;
    pageFrame.size.height -= switchHeight;
    for (auto* nav : {navigation.get(), playListNavigation.get()})
        if (nav) nav->view().setFrame(pageFrame);
}

std::vector<ui::ViewController*> VxLibraryController::visibleChildren() const
{
    if (!navigation) return {};
    if (tabIndex == 1 && playListNavigation) return {playListNavigation.get()};
    return {navigation.get()};
}

void VxLibraryController::changeTabIndex(int64_t index)
{
    if (index != 0 && index != 1) return;
    tabIndex = index;
    if (navigation) navigation->view().setHidden(index != 0);
    if (playListNavigation) playListNavigation->view().setHidden(index != 1);
    if (allTabButton) allTabButton->setSelected(index == 0);
    if (playListTabButton) playListTabButton->setSelected(index == 1);
}

void VxLibraryController::importFinished()
{
    auto& defaults = fnd::UserDefaults::standard();
    const int64_t times = SystemUtils::allImportTimes() + 1;
    defaults.setInteger("allImportTimes", times);
    if (times % 3 == 0)
        VxAdService::shared()->showInterstitial(
            std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}
