/*
 * Drives the settings page through simulated taps and checks the geometry of its rows, the pages
 * they open and the commands they hand to the launcher. A shared fixture writes the app links,
 * records launcher calls and presents the page inside a navigation controller over a bare root
 * controller. The tests then find rows by tag, tap them, let the interface settle and look at
 * which controller is on top. The launcher belongs to the shared application object, so the
 * fixture installs it on construction and takes it away on destruction.
 */
#include "Settings/VxSettingCongroller.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Common/Widgets/VxTitleView.h"
#include "ScreenBase/VxWebViewController.h"
#include "Settings/VxAboutViewController.h"
#include "Settings/VxSettingItemView.h"

#include "services/Analytics.h"
#include "services/ServiceLog.h"
#include "support/AppLinks.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/ShareSheet.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::ControllerHarness;
using ui::test::UiHarness;

namespace {

// The settings page presented at the root of its own navigation screen, as the More page does.
struct SettingsPage
{
    // Declared first, so it is destroyed last: the controllers and harness below are gone before
    // the home they ran in.
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness ui;
    std::shared_ptr<VxSettingCongroller> page;
    std::shared_ptr<ui::NavigationController> nav;
    std::vector<std::vector<std::string>> launched;

    SettingsPage()
    {
        writeAppLinks();
        ui::Application::shared().setLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
        // A bare controller sits below the page, so closing the page leaves a presentation stack
        // of one rather than an empty screen.
        ui.setRoot(std::make_shared<ui::ViewController>());
        page = std::make_shared<VxSettingCongroller>();
        nav = std::make_shared<ui::NavigationController>(page);
        ui.top()->present(nav, false);
        ui.settle();
    }
    // The launcher lambda captures this fixture by pointer and the application object outlives it,
    // so it must be replaced before the fixture goes.
    ~SettingsPage() { ui::Application::shared().setLauncher({}); }
    ui::ScrollView& content() { return page->bgScrollView(); }
    // Rows carry their enum value as view tag. The cast is unchecked and the result is
    // dereferenced at once, so the type passed must belong to a row that is on the page.
    VxSettingItemView& row(SettingItemType type)
    {
        return *static_cast<VxSettingItemView*>(content().viewWithTag(long(type)));
    }
    void tap(SettingItemType type)
    {
        ui.tap(row(type));
        ui.settle();
    }
    // Keeps direct children of the scroll view, which leaves out the title labels nested inside
    // the rows. The tests index the result, so they also depend on the order in which findAll
    // returns the labels.
    std::vector<std::pair<std::string, Rect>> labels()
    {
        std::vector<std::pair<std::string, Rect>> out;
        for (auto* l : ui.findAll<ui::Label>(&content()))
            if (l->superview() == &content()) out.emplace_back(l->text(), l->frame());
        return out;
    }
};

} // namespace

TEST(SettingsPage, GroupsRowsDividersAndTheVersionLine)
{
    SettingsPage s;
    const double W = 375;
    auto labels = s.labels();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], std::make_pair(std::string("Legal"), Rect(16, 35, W - 32, 25)));
    EXPECT_EQ(labels[1], std::make_pair(std::string("More"), Rect(16, 220, W - 32, 25)));
    EXPECT_EQ(labels[2].first, "version");
    EXPECT_EQ(labels[2].second.minY(), 400);
    EXPECT_EQ(labels[3].first, appVersion());
    EXPECT_EQ(labels[3].second, Rect(labels[2].second.maxX(), 400, 80, 18));

    // The tops follow from stacking: the heading ends at 35 + 25 = 60 and the first row starts 1
    // lower at 61. Its divider lies at 61 + 70 + 1 = 132 and is 0.5 high, and after another gap of
    // 1 the second row starts at 133.5. The second group repeats this from its heading at 220:
    // 246, then 318.5.
    const std::pair<SettingItemType, double> rows[] = {
        {SettingItemType::Privacy_Policy, 61},
        {SettingItemType::Terms_Conditions, 133.5},
        {SettingItemType::Share_Tembrix_with_friends, 246},
        {SettingItemType::Rate_the_App, 318.5},
    };
    std::vector<double> dividerTops;
    // Dividers are recognised by their height alone, so another direct subview of height 0.5 would
    // be counted as one and break the check of four.
    for (const auto& v : s.content().subviews())
        if (v->frame().height() == 0.5) dividerTops.push_back(v->frame().minY());
    ASSERT_EQ(dividerTops.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        auto [type, y] = rows[i];
        EXPECT_EQ(s.row(type).frame(), Rect(16, y, W - 32, 70));
        EXPECT_EQ(dividerTops[i], y + 70 + 1);
    }
    EXPECT_EQ(UiHarness::labelText(s.row(SettingItemType::Terms_Conditions).titleLabel()),
              "Terms & Conditions");
    EXPECT_EQ(s.content().contentSize().height, 490);
    auto out = std::filesystem::temp_directory_path() / "tembrix-settings-screens";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(s.ui.savePng(out / "settings.png"));
}

TEST(SettingsPage, RowsOpenTheirPagesAndHeadingsDoNothing)
{
    SettingsPage s;
    s.ui.tap(ui::Point{100, 40});  // the "Legal" heading
    s.ui.tap(ui::Point{100, 132}); // a divider
    s.ui.settle();
    EXPECT_EQ(s.ui.top(), s.nav.get());

    // Each tap on a legal row opens a page of its own, closed by its own back control.
    std::vector<std::shared_ptr<VxWebViewController>> opened;
    // Privacy_Policy comes twice to show that a second tap builds a new controller instead of
    // showing the earlier one again.
    for (auto type : {SettingItemType::Privacy_Policy, SettingItemType::Privacy_Policy,
                      SettingItemType::Terms_Conditions}) {
        s.tap(type);
        auto* web = s.ui.topAs<VxWebViewController>();
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->modalPresentationStyle, ui::PresentationStyle::FullScreen);
        // Taken while the page is still presented, before the back tap closes it. Holding a shared
        // pointer also keeps the first page alive, so a second page cannot get the same address
        // and the inequality below is meaningful.
        opened.push_back(std::static_pointer_cast<VxWebViewController>(s.nav->presentedPtr()));
        s.ui.tap(web->titleView->backBtn());
        s.ui.settle();
        EXPECT_EQ(s.ui.top(), s.nav.get());
    }
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_EQ(opened[0]->title(), "隐私政策");
    EXPECT_EQ(opened[0]->urlString, "https://pages.test/privacy.html");
    EXPECT_EQ(opened[2]->title(), "使用条款");
    EXPECT_EQ(opened[2]->urlString, "https://pages.test/terms.html");

    s.tap(SettingItemType::Rate_the_App);
    // Compares the whole list, so this also proves that the taps on the legal rows launched no
    // command.
    EXPECT_EQ(s.launched, (std::vector<std::vector<std::string>>{
                              {"xdg-open", "https://store.test/tembrix?action=write-review"}}));
    s.tap(SettingItemType::Share_Tembrix_with_friends);
    auto* sheet = s.ui.shareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->items()[0].text, "https://store.test/tembrix");
    sheet->perform("");
    s.ui.settle();

    // The bar's back button closes the whole page.
    ASSERT_NE(s.page->backButton(), nullptr);
    s.ui.tap(*s.page->backButton());
    s.ui.settle();
    // The one controller left is the bare root set by the fixture.
    EXPECT_EQ(s.ui.presentationStack().size(), 1u);
}

TEST(SettingsPage, TheFeedbackFormIsMadeOnceAndReused)
{
    SettingsPage s;
    s.page->showContactUs(TopicType::Question);
    auto form = s.page->contactUsView;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->superview(), &s.page->view());
    // Text is typed and the form hidden first, so the second opening has to show the same object
    // again, switch its topic and clear the old draft.
    form->contentTextView().setText("draft");
    form->setHidden(true);
    // Calls the handler directly, because this item is not among the rows whose layout is checked
    // above.
    s.page->settingItemTapped(SettingItemType::Report_a_bug);
    EXPECT_EQ(s.page->contactUsView, form);
    EXPECT_FALSE(form->isHidden());
    EXPECT_EQ(form->selectedTopicType, TopicType::Bug_Report);
    EXPECT_EQ(form->topicValueLabel().text(), "错误上报");
    EXPECT_EQ(form->contentTextView().text(), "");
}

TEST(SettingsPage, TheVersionLinePushesTheAboutPage)
{
    SettingsPage s;
    services::Analytics::initialize("0123456789abcdef01234567");
    s.ui.tap(*s.page->versionLabel());
    s.ui.settle();
    auto stack = ControllerHarness::navigationStack(*s.nav);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_NE(dynamic_cast<VxAboutViewController*>(stack[1]), nullptr);
    bool recorded = false;
    // Searches all entries instead of a fixed position, so other services may log before or after
    // the event without upsetting the test.
    for (const auto& e : services::ServiceLog::entries())
        recorded = recorded || (e.package == "analytics" && e.detail == "home_click_about");
    EXPECT_TRUE(recorded);
    auto out = std::filesystem::temp_directory_path() / "tembrix-settings-screens";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(s.ui.savePng(out / "about.png"));
}

TEST(SettingsPage, UnconfiguredAddressesOpenNothing)
{
    SettingsPage s;
    // Replaces the links after the fixture has already built the page with complete ones. The test
    // therefore holds only if the addresses are looked up at the time of the tap; a copy taken
    // during construction would still open the store.
    writeAppLinks("{}");
    s.tap(SettingItemType::Rate_the_App);
    s.tap(SettingItemType::Share_Tembrix_with_friends);
    EXPECT_TRUE(s.launched.empty());
    // The navigation controller still being on top shows that no share sheet was presented.
    EXPECT_EQ(s.ui.top(), s.nav.get());
}
