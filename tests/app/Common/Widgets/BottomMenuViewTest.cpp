/*
 * Drives the bottom menu as a user would: it shows the menu in a test window, taps at rows or
 * points and looks at the frames and at what reaches the delegate. A normal row hides the menu and
 * reports at once. The format row instead opens a strip of formats inside itself, and a choice
 * there is reported only after a delay, so those tests must run the clock. The recorder keeps the
 * reports in order, which lets a test also prove that nothing was reported.
 */
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"

#include <gtest/gtest.h>

#include <utility>

using ui::Rect;

namespace {

struct MenuRecorder : VxMenuDelegate
{
    std::vector<std::pair<int64_t, std::string>> reports;
    void menuItemSelected(int64_t code, const std::string& title) override
    {
        reports.emplace_back(code, title);
    }
};

// A null icon leaves the field at its default, which gives the layout without an icon.
std::shared_ptr<BtnData> row(const char* name, int64_t code, const char* icon = nullptr)
{
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->code = code;
    if (icon) b->icon = icon;
    return b;
}

struct Menu : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ui::test::UiHarness h;
    std::shared_ptr<MenuRecorder> rec = std::make_shared<MenuRecorder>();

    // Sets the delegate before the menu is shown, so that no tap can go unrecorded.
    std::shared_ptr<BottomMenuView> add(BtnDataList rows, bool belowNavigationBar = true)
    {
        auto m = ui::make<BottomMenuView>(std::move(rows), belowNavigationBar);
        m->delegate = rec;
        h.show(m);
        return m;
    }
    std::shared_ptr<BottomMenuView> formatMenu()
    {
        return add({row("格式转换", 56, "menu_format_convert"), row("分享", 48, "menu_share"),
                    row("取消", 99, "icon_close")});
    }
    ~Menu() override
    {
        // A format choice leaves the loading display up and a report pending. Both are finished
        // here so that they do not run into the next test.
        VxCommonHud::hideLoading();
        h.runClock(1);
    }
};

} // namespace

TEST_F(Menu, RowsStackAboveTheNavigationBarOrTheScreenBottom)
{
    struct Case
    {
        bool below;
        double top;
    };
    // Four rows of 65 and three separators of 1 make 263. The menu ends at the bottom of the 812
    // screen, or 88 higher when it lies below a navigation bar, so the tops are 461 and 549 in the
    // order of the cases.
    for (auto c : {Case{true, 812 - 88 - 263}, Case{false, 812 - 263}}) {
        auto m = add({row("a", 1, "menu_edit"), row("b", 2), row("c", 3), row("d", 4)}, c.below);
        EXPECT_EQ(m->frame(), Rect(0, 0, 375, 812));
        EXPECT_EQ(m->menuBackView().frame(), Rect(0, c.top, 375, 263));
        ASSERT_EQ(m->itemViewArray.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(m->itemViewArray[i]->frame(), Rect(0, 66.0 * double(i), 375, 65));
            EXPECT_EQ(m->itemViewArray[i]->tag(), long(i + 1));
        }
        // Row, separator for all but the last.
        EXPECT_EQ(m->menuBackView().subviews().size(), 7u);
        // With an icon the label starts at 60 and takes the remaining 315; without one it is
        // centred over the full width. Its top is (65 - 20) / 2 = 22.5.
        EXPECT_EQ(m->labelArray[0]->frame(), Rect(60, 22.5, 315, 20));
        EXPECT_EQ(m->labelArray[1]->frame(), Rect(0, 22.5, 375, 20));
        EXPECT_EQ(m->labelArray[1]->textAlignment(), ui::TextAlignment::Center);
        m->removeFromSuperview();
    }
}

TEST_F(Menu, RowTapHidesAndReportsTheShownTitle)
{
    auto m = add({row("分享", 48, "menu_share"), row("删除", 2, "menu_delete")});
    h.tap(*m->itemViewArray[0]);
    EXPECT_TRUE(m->isHidden());
    ASSERT_EQ(rec->reports.size(), 1u);
    EXPECT_EQ(rec->reports[0].first, 48);
    // The delegate gets the translated title, not the key the row was built with, so receivers
    // should tell rows apart by the code.
    EXPECT_EQ(rec->reports[0].second, m->labelArray[0]->shownText());
    EXPECT_EQ(rec->reports[0].second, ui::localizedText("分享"));
}

TEST_F(Menu, TapOutsideHidesOrReportsCancel)
{
    auto m = add({row("a", 1), row("b", 2)});
    // Two rows take 131, so the menu starts at 593 and this point lies well above it.
    h.tap({100, 100});
    EXPECT_TRUE(m->isHidden());
    EXPECT_TRUE(rec->reports.empty());

    m->setHidden(false);
    // With this off, a tap outside leaves the menu open and reports code 99 with "Cancel",
    // although no row of that kind was added.
    m->tapBlankClose = false;
    h.tap({100, 100});
    EXPECT_FALSE(m->isHidden());
    ASSERT_EQ(rec->reports.size(), 1u);
    EXPECT_EQ(rec->reports[0], (std::pair<int64_t, std::string>{99, "Cancel"}));
}

TEST_F(Menu, FormatStripGreysTheCurrentFormatAndReportsOthersLater)
{
    auto m = formatMenu();
    // Set before the strip is opened, since the strip greys the button of this format.
    m->currentFormat = "mp3";
    auto& formatRow = *m->itemViewArray[0];
    h.tap(formatRow);
    EXPECT_FALSE(m->isHidden());
    ASSERT_EQ(m->formatBtn.size(), 5u);
    ASSERT_EQ(m->formatSplitView.size(), 4u);
    // Five buttons share the width left by four separators of 1: 371 / 5 = 74.2, so a button
    // starts 75.2 after the one before it.
    double w = (375 - 4) / 5.0;
    for (size_t i = 0; i < 5; ++i) {
        auto& b = *m->formatBtn[i];
        EXPECT_EQ(b.superview(), &formatRow);
        EXPECT_NEAR(b.frame().minX(), double(i) * (w + 1), 1e-9);
        EXPECT_NEAR(b.frame().width(), w, 1e-9);
        EXPECT_EQ(b.frame().height(), 65);
        EXPECT_EQ(b.titleColor(ui::StateNormal), colorFromHex(i == 2 ? "#777777" : "#FFFFFF")) << i;
    }
    EXPECT_NEAR(m->formatSplitView[0]->frame().minX(), w + 1, 1e-9);
    EXPECT_EQ(m->formatSplitView[0]->frame().minY(), 27.5);

    h.tap(*m->formatBtn[2]); // MP3: the current format cannot be chosen
    EXPECT_FALSE(m->isHidden());
    EXPECT_TRUE(rec->reports.empty());

    // Another format hides the menu and shows the loading display at once; the report follows only
    // when the clock has run.
    h.tap(*m->formatBtn[1]);
    EXPECT_TRUE(m->isHidden());
    EXPECT_TRUE(VxCommonHud::loadingHud());
    EXPECT_TRUE(rec->reports.empty());
    h.runClock(0.1);
    ASSERT_EQ(rec->reports.size(), 1u);
    // The code is that of the format row, and the title names the format chosen.
    EXPECT_EQ(rec->reports[0], (std::pair<int64_t, std::string>{56, "WAV"}));
}

TEST_F(Menu, HidingRestoresTheFormatRowAndReusesTheStrip)
{
    auto m = formatMenu();
    auto& formatRow = *m->itemViewArray[0];
    h.tap(formatRow);
    // Copies the list of pointers, to show later that the second opening uses the same buttons. No
    // current format is set here, so none is grey.
    auto first = m->formatBtn;
    for (auto& b : first)
        EXPECT_EQ(b->titleColor(ui::StateNormal), colorFromHex("#FFFFFF"));
    // Hiding must undo the strip: its buttons leave the row and the row's own views show again, or
    // the next opening would find the row without its title.
    m->setHidden(true);
    for (auto& b : first)
        EXPECT_FALSE(b->superview());
    for (auto& sub : formatRow.subviews())
        EXPECT_FALSE(sub->isHidden());
    m->setHidden(false);
    h.tap(formatRow);
    EXPECT_EQ(m->formatBtn, first);
    h.tap(*m->formatBtn[4]);
    h.runClock(0.1);
    ASSERT_EQ(rec->reports.size(), 1u);
    EXPECT_EQ(rec->reports[0].second, "CAF");
}
