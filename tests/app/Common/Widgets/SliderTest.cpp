/*
 * Drives the horizontal, vertical and block sliders with simulated touches and with setValue, and
 * checks the block's place, the value, the mask line and the delegate calls. A fixture builds a
 * slider from parameters that refer to a shared Recorder and shows it in a UI harness; the test
 * then reads what the Recorder collected. Expected positions follow from the block's travel, which
 * is the slider's length minus the block's: 200 points with a 30-point block leave 170 for the
 * whole range. Values set by code stay silent, while touches report through the delegate.
 */
#include "Common/Widgets/VxHorizonBlockSliderView.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxVerticalSliderView.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using ui::Rect;

namespace {

// Logs callback names and values in two separate lists. The "will" call carries no value, so three
// logged calls can go with two logged values.
struct Recorder : VxSliderDelegate
{
    std::vector<std::string> calls;
    std::vector<double> values;
    void sliderValueChanging(VxBaseSliderView&, double v) override
    {
        calls.push_back("changing");
        values.push_back(v);
    }
    void sliderValueDidChange(VxBaseSliderView&, double v) override
    {
        calls.push_back("did");
        values.push_back(v);
    }
    void sliderWillChange(VxBaseSliderView&) override { calls.push_back("will"); }
};

// Both suite names below are aliases of this class, so they share add and the recorder. The
// harness is declared after the temporary home and is therefore destroyed before it.
struct SliderFixture : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    // The block width goes into the parameters before the view is made from them. The starting
    // value is 0 whatever the range, so a slider from -12 to 12 starts in its middle.
    template <typename T>
    std::shared_ptr<T> add(const Rect& frame, double min, double max, double width = 30)
    {
        auto p = makeSliderParameters(rec, min, max, 0);
        p->slideBlockWidth = width;
        auto s = ui::make<T>(frame, p);
        h.show(s);
        return s;
    }
};

using HorizontalSlider = SliderFixture;
using VerticalSlider = SliderFixture;

} // namespace

TEST_F(HorizontalSlider, PlacesTheBlockOverItsSpanWithoutClamping)
{
    auto s = add<VxHorizonSliderView>(Rect(0, 100, 200, 30), 0, 100);
    struct Case
    {
        double value, x;
    };
    // A value of 50 gives 0.5 * 170 = 85. A value of 150 gives 1.5 * 170 = 255, past the view's
    // own 200 points, and still reads back as 150.
    for (auto c : {Case{50, 85}, Case{0, 0}, Case{100, 170}, Case{150, 255}}) {
        s->setValue(c.value);
        EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), c.x) << c.value;
        EXPECT_DOUBLE_EQ(s->currentValue(), c.value);
        // At 150 the block's centre lies at 270, to the right of the track's end at 185, so the
        // mask has no span to compare.
        if (c.value > 100) continue;
        // The mask runs from the block's centre to the visible track's right end.
        EXPECT_DOUBLE_EQ(s->maskLine->frame().minX(), c.x + 15);
        EXPECT_DOUBLE_EQ(s->maskLine->frame().maxX(), 185);
    }
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(HorizontalSlider, EmptyRangeCountsAsOne)
{
    auto s = add<VxHorizonSliderView>(Rect(0, 100, 200, 30), 5, 5);
    // With min equal to max the block rests at the left end for 5, and setting 5.5 still reads
    // back as 5, the one value the range holds.
    s->setValue(5);
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 0);
    s->setValue(5.5);
    EXPECT_DOUBLE_EQ(s->currentValue(), 5);
}

TEST_F(HorizontalSlider, NoWiderThanItsBlockSendsFiniteValues)
{
    // The travel is 30 - 30 = 0 in the first round and 20 - 30 = -10 in the second, so dividing a
    // position by it unguarded could give infinity or NaN.
    for (double width : {30.0, 20.0}) {
        auto s = add<VxHorizonSliderView>(Rect(0, 100, width, 30), 0, 10);
        rec->values.clear();
        h.tap({width / 2, 115});
        h.drag({width / 2, 115}, {width / 2 + 60, 115});
        s->setValue(7);
        // Without this check the loop below would pass even if the touches had reported nothing.
        ASSERT_FALSE(rec->values.empty());
        for (double v : rec->values)
            EXPECT_TRUE(std::isfinite(v)) << width;
        EXPECT_TRUE(std::isfinite(s->currentValue()));
        // The next slider is shown in the same window at the same place, so this one has to leave
        // first.
        s->removeFromSuperview();
    }
}

TEST_F(HorizontalSlider, TapMovesTheBlockAndReportsThreeTimes)
{
    auto s = add<VxHorizonSliderView>(Rect(0, 100, 200, 30), 0, 100);
    // The tap becomes the block's centre: 100 - 15 = 85, and 85 / 170 is half the range, hence 50.
    h.tap({100, 115});
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 85);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"will", "changing", "did"}));
    EXPECT_EQ(rec->values, (std::vector<double>{50, 50}));
    rec->calls.clear();
    h.tap({3, 115}); // near the end: clamped to the left edge
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 0);
    EXPECT_DOUBLE_EQ(s->currentValue(), 0);
}

TEST_F(HorizontalSlider, DragStopsAtBothEnds)
{
    auto s = add<VxHorizonSliderView>(Rect(0, 100, 200, 30), 0, 100);
    // The drag starts at 15, the block's centre at value 0. The second drag starts at 185, its
    // centre at the right end (170 + 15).
    h.drag({15, 115}, {400, 115});
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 170);
    EXPECT_EQ(rec->calls.front(), "will");
    EXPECT_EQ(rec->calls.back(), "did");
    EXPECT_DOUBLE_EQ(rec->values.back(), 100);
    rec->calls.clear();
    h.drag({185, 115}, {-300, 115});
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 0);
    EXPECT_DOUBLE_EQ(rec->values.back(), 0);
}

TEST_F(HorizontalSlider, CancelledDragKeepsTheBlockAndSendsNoDidChange)
{
    auto s = add<VxHorizonSliderView>(Rect(0, 100, 200, 30), 0, 100);
    h.touchDown({15, 115});
    // Several moves put the drag well under way before the cancel. The exact distance is left
    // open; what counts is that the block has moved and that the cancel does not send it back.
    for (double x : {30.0, 45.0, 60.0})
        h.touchMove({x, 115});
    double x = s->sliderBlock->frame().minX();
    h.window().touchCancel(0);
    EXPECT_GT(x, 0);
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), x);
    EXPECT_EQ(rec->calls.front(), "will");
    EXPECT_EQ(std::count(rec->calls.begin(), rec->calls.end(), "did"), 0);
}

TEST_F(VerticalSlider, MaximumAtTheTopAndNoWillChange)
{
    auto s = add<VxVerticalSliderView>(Rect(100, 100, 30, 230), -12, 12);
    struct Case
    {
        double value, y;
    };
    // The scale runs downwards over 230 - 30 = 200 points: y = (12 - value) / 24 * 200, so 0 lands
    // at 100.
    for (auto c : {Case{12, 0}, Case{-12, 200}, Case{0, 100}}) {
        s->setValue(c.value);
        EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minY(), c.y);
        EXPECT_DOUBLE_EQ(s->currentValue(), c.value);
        EXPECT_DOUBLE_EQ(s->maskLine->frame().minY(), c.y + 15);
        EXPECT_DOUBLE_EQ(s->maskLine->frame().maxY(), 215);
    }
    // Touches use window coordinates: the frame's top at 100 plus 215, the block's centre at its
    // lowest place. The exact list that follows also shows that the setValue calls above reported
    // nothing.
    h.tap({115, 100 + 215});
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"changing", "did"}));
    EXPECT_DOUBLE_EQ(rec->values.back(), -12);
    rec->calls.clear();
    h.drag({115, 100 + 215}, {115, 0});
    EXPECT_EQ(rec->calls.front(), "changing");
    EXPECT_EQ(rec->calls.back(), "did");
    EXPECT_DOUBLE_EQ(rec->values.back(), 12);
}

TEST(BlockSlider, TitleFollowsTheSection)
{
    TempHome home;
    struct Case
    {
        const char* section;
        double value;
        const char* title;
    };
    // "pan" shows at most one decimal and no minus sign on a rounded zero (-0.04 gives "0").
    // "volume" shows whole percent without a sign (0.756 gives "76"), and without a section the
    // percent sign appears.
    const Case cases[] = {
        {"pan", 0, "0"},         {"pan", -0.04, "0"},   {"pan", 1, "1"},
        {"pan", -1, "-1"},       {"pan", 0.26, "0.3"},  {"pan", -0.3, "-0.3"},
        {"volume", 0.756, "76"}, {"volume", 0.5, "50"}, {nullptr, 1, "100%"},
    };
    for (const auto& c : cases) {
        auto p = makeSliderParameters({}, -1, 1, c.value);
        if (c.section) p->sectionName = c.section;
        auto s = ui::make<VxHorizonBlockSliderView>(Rect(0, 0, 200, 30), p);
        EXPECT_EQ(s->sliderBlockBtn().title(ui::StateNormal), c.title) << c.value;
        EXPECT_EQ(s->sliderBlockBtn().title(ui::StateSelected), c.title);
    }
}

TEST(BlockSlider, DragUpdatesTheTitleAndTheBlockIs40Wide)
{
    TempHome home;
    ui::test::UiHarness h;
    auto p = makeSliderParameters({}, 0, 1, 0.5);
    p->sectionName = "volume";
    auto s = ui::make<VxHorizonBlockSliderView>(Rect(0, 100, 240, 30), p);
    h.show(s);
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().width(), 40);
    // Half of the travel 240 - 40 = 200 is 100, which puts the block's centre at 120, where the
    // hit test and the drag below begin.
    EXPECT_DOUBLE_EQ(s->sliderBlock->frame().minX(), 100);
    auto* hit = h.window().hitTest({120, 115});
    EXPECT_EQ(hit, s->sliderBlock.get());
    h.drag({120, 115}, {500, 115});
    EXPECT_EQ(s->sliderBlockBtn().title(ui::StateNormal), "100");
}

TEST(SliderParameters, ReleasingTheDelegateLeavesTheSliderSilent)
{
    TempHome home;
    ui::test::UiHarness h;
    auto rec = std::make_shared<Recorder>();
    // The weak pointer can expire only if the parameters and the slider hold no strong reference
    // to the recorder.
    std::weak_ptr<Recorder> weak = rec;
    auto s =
        ui::make<VxHorizonSliderView>(Rect(0, 100, 200, 30), makeSliderParameters(rec, 0, 1, 0));
    h.show(s);
    rec.reset();
    EXPECT_TRUE(weak.expired()); // the slider does not keep its screen alive
    // The tap still moves the slider after its delegate is gone: (100 - 15) / 170 = 0.5.
    h.tap({100, 115});
    EXPECT_DOUBLE_EQ(s->currentValue(), 0.5);
}
