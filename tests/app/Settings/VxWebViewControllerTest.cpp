/*
 * Checks the web page in its two modes and the layout of the about page. A presented web page
 * carries its own title bar and is closed by the bar's back button, while a pushed one hides the
 * bar, gives the web view the full height and leaves through goback. The about page draws its
 * texts from the app links, so those tests write the links before they build the controller. Every
 * test puts its page in a harness and settles it before reading frames.
 */
#include "ScreenBase/VxWebViewController.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxTitleView.h"
#include "Settings/VxAboutViewController.h"

#include "support/AppLinks.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/WebView.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::ControllerHarness;
using ui::test::UiHarness;

TEST(WebPage, PresentedPageHasItsTitleBarAndItsBackClosesIt)
{
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness h;
    h.setRoot(std::make_shared<ui::ViewController>());
    auto page =
        std::make_shared<VxWebViewController>("https://pages.test/privacy.html", "隐私政策");
    h.top()->present(page, false);
    h.settle();
    EXPECT_EQ(page->titleView->frame(), Rect(0, 44, 375, 50));
    EXPECT_FALSE(page->titleView->isHidden());
    EXPECT_EQ(UiHarness::labelText(page->titleView->titleLabel()), localizedString("隐私政策"));
    // The web view starts where the title bar ends, at 44 + 50 = 94, and takes the remaining 812 -
    // 94 = 718 of the screen.
    EXPECT_EQ(page->webView->frame(), Rect(0, 94, 375, 812 - 94));
    EXPECT_EQ(page->webView->url(), "https://pages.test/privacy.html");
    // The enabled open button is the sign of an accepted address; the test for rejected addresses
    // below relies on its opposite.
    EXPECT_TRUE(page->webView->openButton().isEnabled());
    auto out = std::filesystem::temp_directory_path() / "tembrix-settings-screens";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(h.savePng(out / "web-page.png"));

    h.tap(page->titleView->backBtn());
    h.settle();
    EXPECT_EQ(h.presentationStack().size(), 1u);
}

TEST(WebPage, PushedPageFillsTheViewWithoutATitleBar)
{
    TempHome home;
    ControllerHarness h;
    auto root = std::make_shared<ui::ViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root);
    h.setRoot(nav);
    h.settle();
    auto page = std::make_shared<VxWebViewController>("https://pages.test/help", "Help");
    // Set before the push, so the page already knows its mode when its view is laid out. The
    // checks below depend on it: bar hidden, web view from 0 over the whole height.
    page->isPush = true;
    nav->pushViewController(page, false);
    h.settle();
    EXPECT_TRUE(page->titleView->isHidden());
    EXPECT_EQ(page->webView->frame().minY(), 0);
    EXPECT_EQ(page->webView->frame().height(), page->view().frame().height());
    page->goback();
    h.settle();
    // Going back from a pushed page pops it, which leaves the root controller alone on the
    // navigation stack.
    EXPECT_EQ(ControllerHarness::navigationStack(*nav).size(), 1u);
}

TEST(WebPage, AnAddressThatIsNoWebAddressLoadsNothing)
{
    TempHome home;
    // Covers an empty address and one with a scheme other than http or https. Each gets a fresh
    // harness and page, so the state of one cannot hide the result of the other.
    for (const char* address : {"", "file:///etc/passwd"}) {
        ControllerHarness h;
        auto page = std::make_shared<VxWebViewController>(address, "x");
        h.setRoot(page);
        h.settle();
        EXPECT_FALSE(page->webView->openButton().isEnabled()) << address;
    }
}

TEST(AboutPage, ShowsNameVersionAndContactUnderTheIcon)
{
    TempHome home;
    LocalizedTexts localized;
    // Comes before the controller is made, since the contact line expected below is filled from
    // these links.
    writeAppLinks();
    ControllerHarness h;
    auto about = std::make_shared<VxAboutViewController>();
    h.setRoot(std::make_shared<ui::NavigationController>(about));
    h.settle();
    EXPECT_EQ(UiHarness::labelText(*about->titleLabel), localizedString("关于"));
    EXPECT_EQ(about->titleLabel->frame().minX(), 0);
    EXPECT_EQ(about->titleLabel->frame().width(), 375);
    EXPECT_EQ(UiHarness::labelText(about->nameLabel()), "Tembrix");
    EXPECT_EQ(UiHarness::labelText(about->releaseLabel()),
              localizedString("版本：") + appVersion());
    EXPECT_EQ(UiHarness::labelText(about->contactLabel()),
              localizedString("联系方式：") + "support@pages.test");

    const Rect icon = about->imageView().frame();
    EXPECT_EQ(icon.size, (ui::Size{80, 80}));
    // Half of the screen width of 375, so the icon is centred.
    EXPECT_EQ(icon.midX(), 187.5);
    EXPECT_EQ(icon.minY(), 120);
    // Listed from top to bottom, because the loop compares each view with the one before it and so
    // starts at 1. The icon covers 120 to 200, which puts the name label at 210, and each later
    // label again starts 10 below its predecessor.
    const ui::View* column[] = {&about->imageView(), &about->nameLabel(), &about->releaseLabel(),
                                &about->contactLabel()};
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(column[i]->frame().midX(), 187.5) << i;
        EXPECT_EQ(column[i]->frame().minY(), column[i - 1]->frame().maxY() + 10) << i;
    }
}

TEST(AboutPage, LeavesTheContactLineOutWhenNoAddressIsGiven)
{
    TempHome home;
    LocalizedTexts localized;
    // Valid links that lack a contact address: the contact label must hide while the version label
    // above it stays visible.
    writeAppLinks(R"({"appStorePage": "https://store.test/tembrix"})");
    ControllerHarness h;
    auto about = std::make_shared<VxAboutViewController>();
    h.setRoot(std::make_shared<ui::NavigationController>(about));
    h.settle();
    EXPECT_TRUE(about->contactLabel().isHidden());
    EXPECT_FALSE(about->releaseLabel().isHidden());
}
