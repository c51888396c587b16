/*
 * Builds the three tabs when the view loads and then listens for requests to change the selected
 * one. A request is checked in changeSelectedIndexAction() and carried out in a later main-queue
 * turn. Both the observer and the queued block hold the controller weakly, so neither keeps it
 * alive.
 */
#include "Main/MyTabBarController.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Home/VxHomeViewController.h"
#include "Home/VxLibraryController.h"
#include "Main/AppDelegate.h"
#include "Settings/VxMoreController.h"

#include "foundation/Dispatch.h"
#include "ui/Image.h"

MyTabBarController::~MyTabBarController()
{
    // The token's default value does not tell whether viewDidLoad() has run, so the flag does.
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

void MyTabBarController::viewDidLoad()
{
    ui::TabBarController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#252525"));
    setupTabs();
    // shared_from_this() requires that a shared_ptr already owns the controller when its view
    // loads.
    delegate = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        changeSelectedIndexNotification, weak, [weak](const fnd::Notification& note) {
            if (auto self = weak.lock())
                static_cast<MyTabBarController*>(self.get())->changeSelectedIndexAction(note);
        });
    observing = true;
    // Set last, once the tabs exist and the observer can take requests.
    if (auto* app = AppDelegate::shared()) app->haveShowMainTab = true;
}

void MyTabBarController::setupTabs()
{
    // The order here fixes the index other screens post: 0 is Home, 1 the library, 2 More.
    struct Tab
    {
        std::shared_ptr<ui::ViewController> screen;
        const char* title;
        const char* image;
        const char* selectedImage;
    } tabs[] = {
        {std::make_shared<VxHomeViewController>(), "Home", "home", "home_select"},
        {std::make_shared<VxLibraryController>(), "媒体库", "library_icon", "library_icon_select"},
        {std::make_shared<VxMoreController>(), "更多", "more", "more_select"},
    };
    std::vector<std::shared_ptr<ui::ViewController>> screens;
    for (auto& t : tabs) {
        t.screen->tabBarItem().set(t.title, ui::Image::named(t.image),
                                   ui::Image::named(t.selectedImage));
        screens.push_back(t.screen);
    }
    ui::TabBarAppearance look;
    look.backgroundColor = colorFromHex("#252525");
    look.selectedTitleColor = colorFromHex("#FFFFFF");
    look.selectedIconColor = colorFromHex("#FFFFFF");
    look.normalTitleColor = colorFromHex("#838383");
    look.normalIconColor = std::nullopt;
    tabBar().setAppearance(look);
    setViewControllers(std::move(screens));
}

void MyTabBarController::changeSelectedIndexAction(const fnd::Notification& note)
{
    auto entry = note.userInfo.find("selectedIndex");
    if (entry == note.userInfo.end()) return;
    auto index = entry->second.asInteger();
    // Negative values are dropped before the cast, where -1 would turn into a huge size_t.
    if (!index || *index < 0) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().async([weak, i = static_cast<size_t>(*index)] {
        if (auto self = weak.lock())
            static_cast<MyTabBarController*>(self.get())->setSelectedIndex(i);
    });
}
