/*
 * Taps and drags on the sample screen's buttons, reads the counter label after each step, then
 * saves the window as a PNG and loads it again to check its size.
 */
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/sample/SampleScreen.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>

using namespace ui;

TEST(SampleScreen, RendersHeadlessAndCountsTaps)
{
    TempHome home;
    test::UiHarness h;
    auto screen = makeSampleScreen(h.window().bounds());
    h.show(screen);
    auto* counter = h.findByTag(SampleCounterLabel);
    ASSERT_TRUE(counter);
    h.tap(*h.findByTag(SampleTapButton));
    h.tap(*h.findByTag(SampleTapButton));
    EXPECT_EQ(test::UiHarness::labelText(*counter), "Taps: 2");
    // Starts on the button, so a press begins, but the release at (10, 700) must not count.
    h.drag(h.centerOf(*h.findByTag(SampleTapButton)), {10, 700}); // released outside: no tap
    EXPECT_EQ(test::UiHarness::labelText(*counter), "Taps: 2");
    h.tap(*h.findByTag(SampleResetButton));
    EXPECT_EQ(test::UiHarness::labelText(*counter), "Taps: 0");

    auto png = home.path / "sample.png";
    // Setting this variable to a path writes the picture there instead of into the temporary home.
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) png = keep;
    ASSERT_TRUE(h.savePng(png));
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(s), 375);
    EXPECT_EQ(cairo_image_surface_get_height(s), 812);
    cairo_surface_destroy(s);
}
