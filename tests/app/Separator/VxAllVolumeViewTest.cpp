/*
 * Checks the fader panel in two steps: first the pure column arithmetic on fixed numbers, then
 * real panels against that same arithmetic. The second test takes its expected positions from
 * columnOrigins, so it relies on the first to prove them right.
 */
#include "Separator/VxAllVolumeView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxTrackVolumeSlideView.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

TEST(SeparatorVolumePanel, ColumnsStandOnTheScreenAsTheCountAndWidthGive)
{
    struct Case
    {
        int count;
        double screen;
        std::vector<double> xs;
        double width;
    };
    // The space left beside 80-wide columns is split into count + 1 gaps: (390 - 4 * 80) / 5 = 14,
    // so columns start 94 apart. For six on 600 the gap is 120 / 7 = 17.14, used as 17. Six on 375
    // would need 480, so each gets 375 / 6 = 62.5.
    const Case cases[] = {
        {4, 390, {14, 108, 202, 296}, 80},
        {4, 375, {11, 102, 193, 284}, 80},
        {6, 600, {17, 114, 211, 308, 405, 502}, 80},
        // Too narrow for gaps: equal shares, nothing off the screen or overlapping.
        {6, 375, {0, 62.5, 125, 187.5, 250, 312.5}, 62.5},
        {6, 390, {0, 65, 130, 195, 260, 325}, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.screen));
        double width = 0;
        EXPECT_EQ(VxAllVolumeView::columnOrigins(c.count, c.screen, width), c.xs);
        EXPECT_EQ(width, c.width);
    }
}

TEST(SeparatorVolumePanel, BuildsOneTitledFaderPerStemAndCentresTwo)
{
    TempHome home;
    ui::test::ControllerHarness ui;
    for (int64_t n : {2, 4, 6, 3}) {
        SCOPED_TRACE(n);
        auto panel = ui::make<VxAllVolumeView>(ui::Rect(0, 100, 300, 280));
        panel->trackNum = n;
        panel->setupViews();
        const auto names = VxAllVolumeView::stemNames(n);
        // Stops the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(panel->volumeSlideArray.size(), names.size());
        double width = 0;
        const auto xs = VxAllVolumeView::columnOrigins(int(names.size()), screenWidth(), width);
        for (size_t i = 0; i < names.size(); ++i) {
            const auto& slider = *panel->volumeSlideArray[i];
            EXPECT_EQ(slider.title(), names[i]);
            EXPECT_EQ(slider.superview(), panel.get());
            EXPECT_EQ(slider.frame().height(), 280);
            EXPECT_EQ(slider.frame().minY(), 0);
            if (n != 2) EXPECT_EQ(slider.frame().minX(), xs[i]);
        }
        // The panel is 300 wide with its centre at 150. Faders 80 wide at 30 and 190 cover 30 to
        // 110 and 190 to 270, which leaves 80 between them.
        if (n == 2) {
            // 80 apart on the panel's centre, whatever the screen.
            EXPECT_EQ(panel->volumeSlideArray[0]->frame().minX(), 30);
            EXPECT_EQ(panel->volumeSlideArray[1]->frame().minX(), 190);
        }
    }
}
