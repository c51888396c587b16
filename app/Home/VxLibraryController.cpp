#include "Home/VxLibraryController.h"

#include "Common/SystemUtils.h"
#include "Home/VxMediaListController.h"
#include "Settings/VxAdService.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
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
    if (navigation) navigation->view().setFrame(view().bounds());
}

std::vector<ui::ViewController*> VxLibraryController::visibleChildren() const
{
    if (!navigation) return {};
    return {navigation.get()};
}

void VxLibraryController::changeTabIndex(int64_t index)
{
    // The playlists page (index 1) is not part of the tab yet.
    if (index != 0) return;
    tabIndex = index;
    if (navigation) navigation->view().setHidden(false);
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
