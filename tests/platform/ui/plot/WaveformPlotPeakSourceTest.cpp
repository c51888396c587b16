#include "ui/plot/WaveformPlotView.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Render.h"

#include <gtest/gtest.h>

#include <cairo.h>

using namespace ui;

// A one-hour clip at 20 points a second, seen through a 300-point window: only the window's
// stretch is asked for, one peak a point, and drawn at that stretch's loudness.
TEST(WaveformPlotPeakSource, AsksOnlyForTheVisibleStretch)
{
    TempHome home;
    test::UiHarness h;
    auto window = std::make_shared<View>(Rect(0, 0, 300, 40));
    window->setClipsToBounds(true);
    auto plot = std::make_shared<WaveformPlotView>(Rect(-36000, 0, 72000, 40));
    window->addSubview(plot);
    h.show(window);

    struct Ask
    {
        double from, to;
        int points;
    };
    std::vector<Ask> asked;
    plot->setPeakSource([&](double from, double to, int points) {
        asked.push_back({from, to, points});
        return std::vector<float>(size_t(points), from >= 0.5 ? 0.5f : 1.0f);
    });
    cairo_surface_t* s = renderView(*window, 2);
    cairo_surface_destroy(s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].from, 0.5);
    EXPECT_DOUBLE_EQ(asked[0].to, 0.5 + 300.0 / 72000);
    EXPECT_EQ(asked[0].points, 300);

    auto recs = h.recordDrawing(*plot, Rect(36000, 0, 300, 40));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].path.bounds(), Rect(36000, 10, 300, 20));
    EXPECT_DOUBLE_EQ(plot->amplitudeAt(36010), 10);

    plot->setPeakSource({});
    EXPECT_TRUE(h.recordDrawing(*plot).empty());
}
