#include "Separator/VxAllVolumeView.h"

#include "EditAudio/VxTrackVolumeSlideView.h"

#include "support/TempHome.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

TEST(SeparatorVolumePanel, ColumnsStandOnTheScreenAsTheCountAndWidthGive)
{
    struct Case
    {
        int64_t trackNum;
        double screen;
        double panelX;
        std::vector<double> xs;
        double width;
    };
    const Case cases[] = {
        {4, 390, 0, {14, 108, 202, 296}, 80},
        {2, 375, 0, {67.0, 227.0}, 80},    // centred: 187 - 120, 187 + 40
        {2, 390, 20, {55.0, 215.0}, 80},   // on the panel's centre, whatever the screen
        {6, 375, 0, {0, 62.5, 125, 187.5, 250, 312.5}, 62.5}, // too narrow for gaps
        {6, 600, 0, {17, 114, 211, 308, 405, 502}, 80},
    };
    TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackNum) + " at " + std::to_string(c.screen));
        ui::test::ControllerHarness ui(
            ui::DeviceProfile::forScreen(ui::DeviceKind::Phone, {c.screen, 844}));
        auto panel = ui::make<VxAllVolumeView>(ui::Rect(c.panelX, 100, c.screen - 2 * c.panelX, 300));
        panel->trackNum = c.trackNum;
        panel->setupViews();
        ASSERT_EQ(panel->volumeSlideArray.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const auto f = panel->volumeSlideArray[i]->frame();
            EXPECT_DOUBLE_EQ(f.minX(), c.xs[i]) << i;
            EXPECT_DOUBLE_EQ(f.width(), c.width) << i;
            EXPECT_DOUBLE_EQ(f.height(), 300);
            EXPECT_EQ(panel->volumeSlideArray[i]->title(), panel->volumeNameArray[i]);
        }
    }
    ui::test::ControllerHarness ui;
    auto empty = ui::make<VxAllVolumeView>(ui::Rect(0, 0, 375, 300));
    empty->trackNum = 3;
    empty->setupViews();
    EXPECT_TRUE(empty->volumeSlideArray.empty());
}
