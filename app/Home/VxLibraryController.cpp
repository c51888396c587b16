/*
 * Holds two navigation stacks, the media list and the playlists, and shows one at a time by hiding
 * the other. viewDidLoad builds both up front, gives each page a button leading to the other and
 * starts with the list. Later switches come from those buttons or from a notification carrying
 * "tabIndex", and they all pass through changeTabIndex, which stores the index that
 * visibleChildren reads. Finished imports are counted in the user defaults, and every third one
 * asks for an interstitial.
 */
#include "Home/VxLibraryController.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Home/VxMediaListController.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAdService.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/NavigationItem.h"

#include <cmath>

void VxLibraryController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    mediaListController = std::make_shared<VxMediaListController>();
    mediaListController->pageType = MediaPageType::Manage;
    VxMediaListController::observeLibraryReloads(mediaListController);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // This controller owns the list, so a strong pointer in the list's callback would form a cycle
    // and neither would be freed.
    mediaListController->onImported = [weak] {
        if (auto self = weak.lock()) static_cast<VxLibraryController&>(*self).importFinished();
    };
    navigation = std::make_shared<ui::NavigationController>(mediaListController);
    addChild(navigation);
    view().addSubview(navigation->viewPtr());
    playListsController = navigator::open(route::PlayLists{});
    playListNavigation = std::make_shared<ui::NavigationController>(playListsController);
    addChild(playListNavigation);
    view().addSubview(playListNavigation->viewPtr());
    // "Playlist" beside the list's sort button, "All" as the playlists page's left bar button.
    auto switchButton = [&](const char* title, int64_t index) {
        auto b = std::make_shared<ui::Button>(ui::Rect(0, 0, 80, 30));
        b->setTitle(title);
        b->setTitleColor(colorFromHex("#FEFEFE"));
        b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 16));
        // Measured after title and font are set, since both decide the width: a text 50.4 wide
        // gives 51 + 16 = 67. The 80 above is only a starting size.
        b->setFrame(ui::Rect(0, 0, std::ceil(b->intrinsicContentSize().width) + 16, 30));
        b->addTarget(ui::TouchUpInside, [weak, index](ui::Control&) {
            if (auto self = weak.lock())
                static_cast<VxLibraryController&>(*self).changeTabIndex(index);
        });
        return b;
    };
    playListTabButton = switchButton("Playlist", 1);
    auto& list = mediaListController->view();
    if (mediaListController->sortBtn) {
        const auto sort = mediaListController->sortBtn->frame();
        auto f = playListTabButton->frame();
        // Puts the button 8 left of the sort button on the same middle line: with the sort button
        // at x = 300 and a width of 67, it starts at 225.
        playListTabButton->setFrame(ui::Rect(sort.minX() - 8 - f.width(),
                                             sort.midY() - f.height() / 2, f.width(), f.height()));
    }
    playListTabButton->layer().setBorderWidth(1);
    playListTabButton->layer().setBorderColor(colorFromHex("#FEFEFE"));
    playListTabButton->layer().setCornerRadius(6);
    list.addSubview(playListTabButton);
    allTabButton = switchButton("All", 0);
    playListsController->view();
    playListsController->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withView(allTabButton));
    // Both views were added above; this first call hides the playlists.
    changeTabIndex(0);

    fnd::NotificationCenter::defaultCenter().addObserver(
        changeTabIndexNotification, weak, [weak](const fnd::Notification& note) {
            // A missing key or a value that is no integer is ignored; changeTabIndex checks the
            // range.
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
    // The hidden stack is sized as well, so a switch needs no new layout. Layout may come before
    // the stacks exist, hence the null check.
    for (auto* nav : {navigation.get(), playListNavigation.get()})
        if (nav) nav->view().setFrame(view().bounds());
}

// Empty until the list's stack exists; index 1 without a playlists stack falls back to the list.
std::vector<ui::ViewController*> VxLibraryController::visibleChildren() const
{
    if (!navigation) return {};
    if (tabIndex == 1 && playListNavigation) return {playListNavigation.get()};
    return {navigation.get()};
}

void VxLibraryController::changeTabIndex(int64_t index)
{
    // Other indexes leave the page and the stored index as they are.
    if (index != 0 && index != 1) return;
    tabIndex = index;
    if (navigation) navigation->view().setHidden(index != 0);
    if (playListNavigation) playListNavigation->view().setHidden(index != 1);
}

void VxLibraryController::importFinished()
{
    auto& defaults = fnd::UserDefaults::standard();
    const int64_t times = SystemUtils::allImportTimes() + 1;
    defaults.setInteger("allImportTimes", times);
    // Uses the new total: going from 2 to 3 asks for the interstitial, going from 3 to 4 does not.
    if (times % 3 == 0)
        VxAdService::shared()->showInterstitial(
            std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}
