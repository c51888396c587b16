/*
 * Checks the More page: where the strip, the rows and the filing label stand for each region,
 * language and stored choice, and where each tap leads. MorePage sets the locale and the links
 * file and records launches instead of running them. The page is made only in open(), so a test
 * can first change the stored settings, the device data or the endpoints, and can call open()
 * again to act out a later start in the same home. Positions assume a window of 375 by 812.
 */
#include "../Network/NetworkTestSupport.h"

#include "Common/SystemUtils.h"
#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/CustomerServiceView.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Model/VxDeviceInfo.h"
#include "ScreenBase/VxWebViewController.h"
#include "Settings/VxMoreController.h"
#include "Settings/VxMoreItemView.h"
#include "Settings/VxSettingCongroller.h"
#include "Storage/VxCacheManager.h"

#include "foundation/UserDefaults.h"
#include "support/AppLinks.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/ShareSheet.h"
#include "ui/dialogs/WebView.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

using ui::Rect;
using ui::test::ControllerHarness;

namespace {

// The More page as the window's root, in a locale and a language of the test's choice.
struct MorePage
{
    TempHome home;
    LocalizedTexts localized;
    ScopedLocale locale;
    ScopedLocale language;
    ControllerHarness ui;
    std::shared_ptr<VxMoreController> page;
    // One entry for each launch, holding the whole command line.
    std::vector<std::vector<std::string>> launched;

    // A null links argument writes the default set of links; otherwise the given JSON text is
    // written in its place.
    explicit MorePage(const char* lc = "en_US.UTF-8", const char* lang = "",
                      const char* links = nullptr)
        : locale(lc), language(lang, "LANGUAGE")
    {
        if (links)
            writeAppLinks(links);
        else
            writeAppLinks();
        // Answers true, so the page goes on as if the program had started.
        ui::Application::shared().setLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    // The application object is shared and the launcher points into this page object, so it must
    // be cleared before this object goes.
    ~MorePage() { ui::Application::shared().setLauncher({}); }
    void open()
    {
        // A new controller each time, so it reads the stored choice afresh.
        page = std::make_shared<VxMoreController>();
        ui.setRoot(page);
        ui.settle();
    }
    ui::ScrollView& list() { return *page->contentScrollView; }
    std::vector<VxMoreItemView*> rows() { return ui.findAll<VxMoreItemView>(&list()); }
    VxMoreItemView& row(MoreItemType type)
    {
        // Finds the row by its type and not by its place. A missing row throws, which fails the
        // test.
        for (auto* r : rows())
            if (r->type == type) return *r;
        throw std::runtime_error("no row");
    }
    void tap(MoreItemType type)
    {
        // Back to the top first, so that earlier scrolling cannot put the row out of reach.
        list().setContentOffset({0, 0});
        ui.tap(row(type));
        ui.settle();
    }
    bool stripShown()
    {
        // The strip may be absent from the page or present but hidden; either way it does not
        // count as shown.
        return page->customerServiceView().superview() && !page->customerServiceView().isHidden();
    }
};

} // namespace

TEST(MorePage, StripAndFilingFollowRegionLanguageAndTheStoredChoice)
{
    struct Case
    {
        const char* locale;
        const char* language;
        bool storedHidden;
        bool strip;
        bool filing;
    };
    // The strip needs a Chinese region or language and no stored refusal. The filing label follows
    // region and language alone, as the last case shows.
    const Case cases[] = {
        {"zh_CN.UTF-8", "", false, true, true},
        {"en_US.UTF-8", "", false, false, false},
        {"en_US.UTF-8", "zh_CN", false, true, true},
        {"zh_CN.UTF-8", "", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " / " + c.language);
        MorePage m(c.locale, c.language);
        // Saved before open(), which reads it. A key that was never set counts as "show": the
        // first case stores nothing and expects the strip.
        if (c.storedHidden) fnd::UserDefaults::standard().setBool("more_page_show_wechat", false);
        m.open();
        EXPECT_EQ(m.stripShown(), c.strip);
        if (c.strip) {
            EXPECT_EQ(m.page->customerServiceView().frame(), Rect(0, 110, 375, 54));
        }
        // The strip starts at 110 and is 54 high, so the list begins at 164 below it, or at 110
        // without it.
        EXPECT_EQ(m.list().frame().minY(), c.strip ? 164 : 110);
        // Leaves 88 free at the bottom: the height is 560 with the strip and 614 without.
        EXPECT_EQ(m.list().frame().height(), 812 - 88 - m.list().frame().minY());

        // Measured inside the list, so these stay the same with or without the strip. Recorder
        // ends at 126 and Quorell begins 1.5 further down; Quorell ends at 207.5, which leaves 64
        // before the next group.
        const std::pair<MoreItemType, double> placed[] = {
            {MoreItemType::Recorder, 46},        {MoreItemType::Quorell, 127.5},
            {MoreItemType::ShareTembrix, 271.5}, {MoreItemType::Rate_the_App, 351.5},
            {MoreItemType::Report_a_bug, 432},
        };
        ASSERT_EQ(m.rows().size(), 5u);
        for (auto [type, y] : placed) {
            EXPECT_EQ(m.row(type).frame(), Rect(16, y, 343, 80)) << int(type);
            EXPECT_EQ(m.row(type).tag(), long(type));
        }
        const bool filed = m.page->filingsLabel().superview() == &m.list();
        EXPECT_EQ(filed, c.filing);
        if (c.filing) {
            // The last row ends at 512 and the label stands 30 below it.
            EXPECT_EQ(m.page->filingsLabel().frame().minY(), 542);
            EXPECT_EQ(m.page->filingsLabel().frame().midX(), 187.5);
            EXPECT_EQ(ui::test::UiHarness::labelText(m.page->filingsLabel().titleLabel()),
                      "TEST-ICP-0001");
            EXPECT_TRUE(m.page->filingsLabel().titleLabel().isUnderlined());
        }
        // Without the label the content ends 20 below the last row, at 532; the label adds 80.
        EXPECT_EQ(m.list().contentSize().height, c.filing ? 612 : 532);
    }
}

TEST(MorePage, FilingLabelIsLeftOutWithoutANumberAndHiddenOnAnSE)
{
    {
        // These links name a lookup page but no filing number, so the label is never put on the
        // page and gets no room.
        MorePage m("zh_CN.UTF-8", "", R"({"filingLookupPage": "https://filing.test/lookup"})");
        m.open();
        EXPECT_EQ(m.page->filingsLabel().superview(), nullptr);
        EXPECT_EQ(m.list().contentSize().height, 532);
    }
    MorePage m("zh_CN.UTF-8");
    auto& device = *SystemUtils::shared().deviceInfo;
    // The device data is shared by the whole program, so the flag is set just for open() and put
    // back right after it.
    device.isSE = true;
    m.open();
    device.isSE = false;
    EXPECT_EQ(m.page->filingsLabel().superview(), &m.list());
    EXPECT_TRUE(m.page->filingsLabel().isHidden());
    // The hidden label still keeps its room: 612, as if it were showing.
    EXPECT_EQ(m.list().contentSize().height, 612);
}

TEST(MorePage, ClosingTheStripStoresTheChoiceAndMovesTheListUp)
{
    MorePage m("zh_CN.UTF-8");
    m.open();
    ASSERT_TRUE(m.stripShown());
    m.ui.tap(m.page->customerServiceView().closeBtn());
    m.ui.settle();
    EXPECT_TRUE(m.page->customerServiceView().isHidden());
    EXPECT_FALSE(VxUserDefaultsMgr::boolForKey("more_page_show_wechat"));
    // The list takes the strip's place and now reaches the window's lower edge, 702 below its top.
    EXPECT_EQ(m.list().frame(), Rect(0, 110, 375, 812 - 110));

    // A later start keeps it closed.
    m.open();
    EXPECT_FALSE(m.stripShown());
    EXPECT_EQ(m.list().frame().minY(), 110);
}

TEST(MorePage, RowsAndButtonsRunTheirActions)
{
    MorePage m;
    m.open();
    m.tap(MoreItemType::Rate_the_App);
    m.tap(MoreItemType::Recorder);
    m.tap(MoreItemType::Quorell);
    // An exact comparison, so the order counts and an extra launch would fail. Rating opens the
    // app's own store page with a review action added.
    EXPECT_EQ(m.launched, (std::vector<std::vector<std::string>>{
                              {"xdg-open", "https://store.test/tembrix?action=write-review"},
                              {"xdg-open", "https://store.test/pellumo"},
                              {"xdg-open", "https://store.test/quorell"}}));

    // Headings and dividers do nothing.
    m.ui.tap(m.page->settingLabel());
    // The lower edge of the Recorder row, 126 into the list, where the narrow gap before Quorell
    // begins.
    m.ui.tap(
        ui::Point{100, m.list().frame().minY() + m.row(MoreItemType::Recorder).frame().maxY()});
    m.ui.settle();
    EXPECT_EQ(m.ui.top(), m.page.get());
    // Still the three launches from above, so neither tap started anything.
    EXPECT_EQ(m.launched.size(), 3u);

    m.tap(MoreItemType::ShareTembrix);
    auto* sheet = m.ui.shareSheet();
    ASSERT_NE(sheet, nullptr);
    // Sharing offers the plain store link, without the review action, and goes through the sheet
    // and not the launcher.
    EXPECT_EQ(sheet->items()[0].text, "https://store.test/tembrix");
    sheet->perform("");
    m.ui.settle();

    m.ui.tap(m.page->moreBtn());
    m.ui.settle();
    auto* nav = m.ui.topAs<ui::NavigationController>();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->modalPresentationStyle, ui::PresentationStyle::FullScreen);
    // The settings page is the bottom of a navigation stack of its own, not pushed onto this page.
    ASSERT_EQ(ControllerHarness::navigationStack(*nav).size(), 1u);
    EXPECT_NE(dynamic_cast<VxSettingCongroller*>(ControllerHarness::navigationStack(*nav)[0]),
              nullptr);
}

TEST(MorePage, FilingLabelOpensTheLookupPage)
{
    MorePage m("zh_CN.UTF-8");
    m.open();
    // The largest scroll offset: 612 of content less 560 of list gives 52, which brings the label
    // at the end fully into view.
    m.list().setContentOffset({0, m.list().contentSize().height - m.list().frame().height()});
    m.ui.settle();
    m.ui.tap(m.page->filingsLabel());
    m.ui.settle();
    auto* web = m.ui.topAs<VxWebViewController>();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->title(), "备案信息");
    EXPECT_EQ(web->urlString, "https://filing.test/lookup");
    // Checks the web view itself as well, so the address must have been loaded and not just handed
    // over.
    EXPECT_EQ(web->webView->url(), "https://filing.test/lookup");
}

TEST(MorePage, EachBugReportIsAFreshFormAndASentReportIsStored)
{
    MorePage m;
    fake::Server server;
    server.respond("/feedback", fake::Reply::envelope(R"({"code":200,"data":{"id":91}})"));
    // Written after MorePage is built, so that it goes into that page's home.
    writeEndpoints({{"feedback", server.url("/feedback")}});
    m.open();
    m.tap(MoreItemType::Report_a_bug);
    // Holding the first form keeps it alive, so the second cannot get the same address and the
    // comparison below means something.
    auto first = m.page->contactUsView;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), &m.page->view());
    EXPECT_EQ(first->selectedTopicType, TopicType::Bug_Report);
    EXPECT_EQ(ui::test::UiHarness::labelText(first->topicValueLabel()), "Bug Report");
    first->contentTextView().setText("half-written report");
    first->cancelAction();
    m.ui.settle();

    m.tap(MoreItemType::Report_a_bug);
    auto second = m.page->contactUsView;
    EXPECT_NE(second, first);
    // Asking for a new form takes the old one off the page, and its half-written text is not
    // carried over.
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->contentTextView().text(), "");
    EXPECT_EQ(second->selectedTopicType, TopicType::Bug_Report);

    second->contentTextView().setText("the export button does nothing");
    m.ui.tap(second->sendButton());
    // Waits for the record to reach the archive, stepping the UI clock and the network together.
    pumpUntil([&] {
        m.ui.runClock(0.05);
        return !VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{}).empty();
    });
    auto stored = VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->content, "the export button does nothing");
    // Lets the hint of the outcome run out before the page is torn down.
    m.ui.runClock(4);
}

TEST(MorePage, RendersInEnglishAndChinese)
{
    for (const char* lc : {"en_US.UTF-8", "zh_CN.UTF-8"}) {
        MorePage m(lc);
        m.open();
        // Written to the system's temporary folder under a name for each locale, such as
        // more-en_US.UTF-8.png. The pictures are not compared with anything; saving them must
        // succeed.
        auto out = std::filesystem::temp_directory_path() / "tembrix-settings-screens";
        std::filesystem::create_directories(out);
        ASSERT_TRUE(m.ui.savePng(out / (std::string("more-") + lc + ".png")));
        // The label shows that the page really came up in the chosen language.
        EXPECT_EQ(ui::test::UiHarness::labelText(m.page->moreLabel()),
                  std::string(lc).starts_with("zh") ? "更多" : "More");
    }
}
