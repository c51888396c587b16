/*
 * Presents the menu host over a plain root controller, taps in the menu it builds, and checks
 * which choice comes out and when. A choice goes from the tapped item through the host to the
 * listener, which notes the code, the title and the depth of the presentation stack. Bottom menus
 * report once the host is gone, while the share sheet calls back during the dismissal. Animations
 * have to settle before a test taps or looks at the stack.
 */
#include "Common/Widgets/VxMenuController.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

using ui::Rect;

namespace {

struct HostFixture : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ui::test::ControllerHarness h;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();

    struct Listener : VxMenuDelegate
    {
        std::function<void(int64_t, const std::string&)> fn;
        void menuItemSelected(int64_t code, const std::string& title) override { fn(code, title); }
    };
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::vector<std::pair<int64_t, std::string>> reports;
    // Filled together with reports, one entry per call; 1 means that only the root was left on the
    // stack when the choice arrived.
    std::vector<size_t> stackDepthAtReport;

    HostFixture()
    {
        h.setRoot(root);
        listener->fn = [this](int64_t code, const std::string& title) {
            reports.emplace_back(code, title);
            stackDepthAtReport.push_back(h.presentationStack().size());
        };
    }
    // Runs before the members go, so a loading overlay or a slide still under way can end while
    // the harness exists.
    ~HostFixture() override
    {
        VxCommonHud::hideLoading();
        h.settle();
    }

    std::shared_ptr<VxMenuController> present(std::optional<MenuControlType> type,
                                              VxFileModelPtr model = nullptr)
    {
        auto host = std::make_shared<VxMenuController>();
        host->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        // Type, delegate and model are in place before the presentation, and the settle() after it
        // lets the slide-in end so that taps meet views at rest.
        host->type = type;
        host->delegate = listener;
        host->fileModel = std::move(model);
        root->present(host, true);
        h.settle();
        return host;
    }
};

using MenuHost = HostFixture;

} // namespace

TEST_F(MenuHost, BottomMenuChoiceIsReportedAfterTheHostIsGone)
{
    auto host = present(MenuControlType::Home_Library_Item_More_Menu);
    ASSERT_EQ(h.presentationStack().size(), 2u);
    auto menu = host->homeLibraryItemBottomMenu;
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isHidden());
    // Moved down so the panel's bottom meets the screen's.
    EXPECT_DOUBLE_EQ(menu->menuBackView().frame().maxY(), 812);
    h.tap(*menu->itemViewArray[0]);
    h.settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 48);
    EXPECT_EQ(reports[0].second, localizedString("分享"));
    EXPECT_EQ(stackDepthAtReport[0], 1u);
    EXPECT_FALSE(host->homeLibraryItemBottomMenu);
}

TEST_F(MenuHost, TapOutsideReportsCancelAndCloses)
{
    for (auto type : {MenuControlType::Library_Import_Menu, MenuControlType::Separator_Import_Menu,
                      MenuControlType::Home_Library_Item_More_Menu}) {
        reports.clear();
        present(type);
        // High enough on the screen to miss the panel of each of these menus.
        h.tap({100, 100});
        h.settle();
        ASSERT_EQ(reports.size(), 1u) << int(type);
        EXPECT_EQ(reports[0], (std::pair<int64_t, std::string>{99, "Cancel"}));
        EXPECT_EQ(h.presentationStack().size(), 1u);
    }
}

TEST_F(MenuHost, LibraryItemMenuConvertsToAnotherFormat)
{
    auto item = VxFileModel::make();
    // The trailing dot leaves an empty last part, yet the format found is MP3, in the letter case
    // the path has.
    item->filePath = "/music/song.MP3.";
    auto host = present(MenuControlType::Library_Item_More_Menu, item);
    auto menu = host->libraryItemBottomMenu;
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->itemViewArray.size(), 9u);
    EXPECT_EQ(menu->currentFormat, "MP3");
    // This tap only brings up the formats; the single report below comes from the second one, with
    // code 56 and the format as its title.
    h.tap(*menu->itemViewArray[0]);
    EXPECT_EQ(menu->formatBtn[2]->titleColor(ui::StateNormal), colorFromHex("#777777"));
    h.tap(*menu->formatBtn[1]);
    h.settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::pair<int64_t, std::string>{56, "WAV"}));
    EXPECT_EQ(stackDepthAtReport[0], 1u);
}

TEST_F(MenuHost, ShareChoiceArrivesWhileTheHostSlidesAway)
{
    struct Case
    {
        const char* button;
        ShareType expected;
    };
    for (auto c :
         {Case{"Cancel", ShareType::Cancel}, Case{"Save To Files", ShareType::Share_To_Files},
          Case{"Share By...", ShareType::Share_By}}) {
        std::vector<ShareType> chosen;
        bool dismissing = false;
        auto host = std::make_shared<VxMenuController>();
        host->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
        host->type = MenuControlType::ShareTypeMenu;
        // The host stores the callback, so capturing a shared pointer to it there would make a
        // cycle that keeps it alive.
        std::weak_ptr<VxMenuController> weak = host;
        host->shareTypeSelected = [&, weak](ShareType t) {
            chosen.push_back(t);
            auto hst = weak.lock();
            dismissing = hst && hst->isBeingPresentedOrDismissed();
        };
        root->present(host, true);
        h.settle();
        auto sheet = host->shareTypeMenuView;
        ASSERT_TRUE(sheet);
        ui::Button* b = nullptr;
        for (auto* btn : h.findAll<ui::Button>(sheet.get()))
            if (btn->currentTitle() == c.button) b = btn;
        ASSERT_TRUE(b) << c.button;
        h.tap(*b);
        // No settle() before this: the choice must have come during the tap itself, with the host
        // still on its way out.
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0], c.expected);
        EXPECT_TRUE(dismissing);
        h.settle();
        EXPECT_EQ(h.presentationStack().size(), 1u);
    }
}

TEST_F(MenuHost, WithoutATypeShowsOnlyItsClearView)
{
    auto host = present(std::nullopt);
    // Having no type does not close the host: it stays presented and empty, unlike a type whose
    // menu cannot be built.
    EXPECT_EQ(h.presentationStack().size(), 2u);
    EXPECT_EQ(host->view().backgroundColor(), ui::Color::clear());
    EXPECT_TRUE(host->view().subviews().empty());
}

TEST_F(MenuHost, KindItCannotBuildShowsNothingAndCloses)
{
    for (auto type :
         {MenuControlType::Library_Item_More_Menu, MenuControlType::Simple_Record_To_Media,
          MenuControlType::Select_Simple_Record, MenuControlType::PlayListMenuView}) {
        // The item menu without its item, the playlist menu without its playlist.
        std::weak_ptr<VxMenuController> weak = present(type);
        h.settle();
        EXPECT_EQ(h.presentationStack().size(), 1u) << int(type);
        EXPECT_TRUE(reports.empty());
        // The pointer present() returned was gone at the end of its statement, so expiry proves
        // that nothing else kept the host after it closed.
        EXPECT_TRUE(weak.expired());
    }
}

TEST(MenuControlType, RawValuesOutsideZeroToEightAreNoType)
{
    EXPECT_EQ(menuControlTypeFromRaw(7), MenuControlType::ShareTypeMenu);
    EXPECT_FALSE(menuControlTypeFromRaw(9));
    EXPECT_FALSE(menuControlTypeFromRaw(-1));
    // The dot in the folder name does not count, and a name of dots alone has no format.
    EXPECT_EQ(VxMenuController::formatOfPath("/a/b.c/song.mp3"), "mp3");
    EXPECT_EQ(VxMenuController::formatOfPath("..."), "");
}
