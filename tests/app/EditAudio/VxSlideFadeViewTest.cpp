/*
 * Tests one fade row, which turns a tap or drag along a 10-second scale into a length with one
 * decimal. The fixture builds rows at a fixed place and gathers what their callback reports. The
 * length shown follows the finger during a drag, but the callback hears it once, at the end of the
 * touch. The longest length a touch can set is 10 s or half the clip, whichever is less.
 */
#include "EditAudio/VxSlideFadeView.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using ui::Point;
using ui::Rect;

namespace {

// A row 375 wide at y 100: the scale runs from x 100 to 305, 20.5 points a second, and the
// knob's touch area (40 wide) from x 80 (0 s) to 285 (10 s).
struct FadeRow : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::vector<double> reports;

    std::shared_ptr<VxSlideFadeView> make(double clip, double length = 0)
    {
        auto row = ui::make<VxSlideFadeView>("淡入时长", Rect(0, 100, 375, 42));
        row->totelTime = clip;
        row->setTime(length);
        // Attached after setTime, so the list holds what touches report and nothing from setting
        // up the row.
        row->fideTimeChange = [this](double v) { reports.push_back(v); };
        h.show(row);
        return row;
    }
    static Point scale(double seconds) { return {100 + 20.5 * seconds, 120}; }
    static Point knob(const VxSlideFadeView& row)
    {
        // The knob's frame is relative to the row, which stands at y 100. At 2 s its centre is
        // (141, 14) in the row and (141, 114) in the window.
        return row.sliderBg->frame().center() + Point{0, 100};
    }
};

} // namespace

TEST_F(FadeRow, LaysOutTitleScaleAndLength)
{
    auto row = make(30, 2);
    EXPECT_EQ(row->swTitleLabel->frame(), Rect(0, 4, 80, 20));
    EXPECT_EQ(row->timeLabel->frame(), Rect(325, 4, 50, 20));
    EXPECT_EQ(row->line->frame(), Rect(100, 14, 205, 1));
    EXPECT_EQ(ui::test::UiHarness::labelText(*row->timeLabel), "2.0S");
    // The knob's centre lies on the line at 2 s; grey from there to the right end.
    EXPECT_EQ(row->sliderBg->frame(), Rect(80 + 41, -6, 40, 40));
    // Measured within the line, not the row: 2 s x 20.5 = 41, and the line is 205 wide.
    EXPECT_DOUBLE_EQ(row->maskLine->frame().minX(), 41);
    EXPECT_DOUBLE_EQ(row->maskLine->frame().maxX(), 205);
}

TEST_F(FadeRow, TouchesGiveOneDecimalUpToHalfAShortClip)
{
    struct Case
    {
        const char* name;
        double clip;
        std::function<void(FadeRow&, VxSlideFadeView&)> touch;
        double length;
        const char* text;
    };
    // The limit shows in the clip lengths: 30 s would allow 15 but stops at the scale's 10, 8 s
    // stops at 4, and 0 s leaves nothing but 0.
    const Case cases[] = {
        {"30 s clip, tap at the right end", 30, [](FadeRow& t, auto&) { t.h.tap(scale(10.4)); }, 10,
         "10.0S"},
        {"30 s clip, tap at 3.46 s", 30, [](FadeRow& t, auto&) { t.h.tap(scale(3.46)); }, 3.5,
         "3.5S"},
        {"8 s clip, tap beyond half", 8, [](FadeRow& t, auto&) { t.h.tap(scale(7)); }, 4, "4.0S"},
        {"8 s clip, drag beyond half", 8,
         [](FadeRow& t, VxSlideFadeView& r) {
             t.h.drag(knob(r), {370, 120});
         },
         4, "4.0S"},
        {"30 s clip, drag to the right end", 30,
         [](FadeRow& t, VxSlideFadeView& r) {
             t.h.drag(knob(r), {374, 120});
         },
         10, "10.0S"},
        {"0 s clip, tap", 0, [](FadeRow& t, auto&) { t.h.tap(scale(5)); }, 0, "0.0S"},
        {"0 s clip, drag", 0,
         [](FadeRow& t, VxSlideFadeView& r) {
             t.h.drag(knob(r), {300, 120});
         },
         0, "0.0S"},
        {"tap left of the line", 30,
         [](FadeRow& t, auto&) {
             t.h.tap({5, 120});
         },
         0, "0.0S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Starting at 1 s means a touch that ends at 0 must really have changed the row, even
        // where the clip is 0 s long.
        auto row = make(c.clip, 1);
        c.touch(*this, *row);
        EXPECT_DOUBLE_EQ(row->timeSecond, c.length);
        EXPECT_EQ(ui::test::UiHarness::labelText(*row->timeLabel), c.text);
        // Comparing the whole list also proves that a touch, whether tap or drag, reports exactly
        // once.
        EXPECT_EQ(reports, std::vector<double>{c.length});
        // The knob stands on the length it shows.
        EXPECT_DOUBLE_EQ(row->sliderBg->frame().minX(), 80 + 20.5 * c.length);
        // Rows share one place in the window, so the old one has to go before the next case is
        // touched.
        row->removeFromSuperview();
    }
}

TEST_F(FadeRow, ADragReportsOnlyWhenTheFingerLifts)
{
    auto row = make(30, 2);
    Point from = knob(*row);
    h.touchDown(from);
    // Sixty points are about 2.9 s, which takes the row from 2 s to nearly 5, well short of the 10
    // s limit.
    for (double dx = 5; dx <= 60; dx += 5)
        h.touchMove(from + Point{dx, 0});
    EXPECT_TRUE(reports.empty());
    EXPECT_GT(row->timeSecond, 2); // shown while moving
    h.touchUp(from + Point{60, 0});
    EXPECT_EQ(reports, std::vector<double>{row->timeSecond});
}

TEST_F(FadeRow, ALengthBeyondTheLimitIsShownUntilTheFirstTouch)
{
    auto row = make(8, 6);
    EXPECT_DOUBLE_EQ(row->sliderBg->frame().minX(), 80 + 20.5 * 6);
    // Forty points left is about 1.95 s, so 6 s comes down to roughly 4.05, right at the limit of
    // 4 for an 8 s clip.
    h.drag(knob(*row), knob(*row) + Point{-40, 0}, 8);
    EXPECT_LE(row->timeSecond, 4);
}
