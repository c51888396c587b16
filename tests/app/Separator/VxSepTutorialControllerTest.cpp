/*
 * Opens the tutorial page over a root and follows its two ways out, the next button and back. Both
 * must close the page, but only next calls openFileSelectorForSep, which the fixture counts in
 * wentOn. The tests also compare the success flag in the shared settings object with the copy in
 * storage, to see when the page saves it.
 */
#include "Separator/VxSepTutorialController.h"

#include "Common/SystemUtils.h"
#include "Storage/VxCacheManager.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include "audio/film/Player.h"
#include "ui/Button.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/PlayerViewController.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

// The tutorial presented in its own navigation screen, as the home screen does.
struct Tutorial
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<VxSepTutorialController> page;
    int wentOn = 0;

    void open()
    {
        ui.setRoot(std::make_shared<ui::ViewController>());
        page = std::make_shared<VxSepTutorialController>();
        // The callback holds a plain pointer to this fixture, so the fixture must stay in place
        // while the page can still call it.
        page->openFileSelectorForSep = [this] { ++wentOn; };
        auto nav = std::make_shared<ui::NavigationController>(page);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        ui.top()->present(nav, false);
        ui.settle();
        ui.runClock(0.3);
    }
    // One entry in the stack means that just the root is left.
    bool closed() { return ui.presentationStack().size() == 1; }
};

// Reads the flag through the cache manager, not from the shared object in memory. Settings that
// can't be loaded count as false.
bool savedFlag()
{
    auto setting = VxCacheManager::shared().loadSystemSetting();
    return setting && setting->haveSepSuccess;
}

} // namespace

TEST(VxSepTutorialController, TheFirstLoadSavesTheFlagAndNextGoesOnAfterClosing)
{
    Tutorial t;
    // The shared settings outlive a single test, so the flag is given its starting value before
    // the page loads.
    SystemUtils::shared().systemSetting->haveSepSuccess = false;
    t.open();
    EXPECT_TRUE(SystemUtils::shared().systemSetting->haveSepSuccess);
    EXPECT_TRUE(savedFlag());
    ASSERT_TRUE(t.page->player); // the film from the app's resources
    EXPECT_EQ(t.page->playerViewController->parent(), t.page.get());
    EXPECT_EQ(t.page->playerViewController->player(), t.page->player);
    EXPECT_GT(t.page->player->rate(), 0.0f); // playing
    const auto dir = std::filesystem::temp_directory_path() / "tembrix-separator-screens";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(t.ui.savePng(dir / "tutorial.png"));
    ASSERT_TRUE(t.page->nextButton);
    t.ui.tap(*t.page->nextButton);
    t.ui.settle();
    EXPECT_TRUE(t.closed());
    EXPECT_EQ(t.wentOn, 1);
    // The page is still held by the fixture here, so a rate of 0 shows that closing stopped the
    // film, not that the player was destroyed.
    EXPECT_EQ(t.page->player->rate(), 0.0f);
}

TEST(VxSepTutorialController, BackClosesWithoutGoingOnAndALaterLoadSavesNothing)
{
    Tutorial t;
    SystemUtils::shared().systemSetting->haveSepSuccess = true;
    t.open();
    EXPECT_FALSE(savedFlag()); // already true: nothing written
    t.page->backAction();
    t.ui.settle();
    EXPECT_TRUE(t.closed());
    EXPECT_EQ(t.wentOn, 0);
}
