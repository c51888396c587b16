/*
 * Checks the views of the recording screens without a recorder: values are set by hand and the
 * outcome is read from frames, texts and callbacks. The level bar and the level rings are judged
 * by the drawing records that the harness collects, so shapes are counted and located rather than
 * compared as pixels. The slider is driven by taps and drags. Its placement waits for the main
 * queue, which is why runClock(0) stands between a change and its check.
 */
#include "Recording/VxRecordPageSliderView.h"
#include "Recording/VxRecordingLineWaveView.h"
#include "Recording/VxRecordingWaveView.h"
#include "Recording/VxSimpleRecordView.h"

#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

using ui::DrawingRecord;

// On the level bar this counts all blocks, not only the lit ones: at gain 50 it gives 20, though
// 10 are lit.
int imagesDrawn(const std::vector<DrawingRecord>& records)
{
    int n = 0;
    for (const auto& r : records)
        n += r.kind == DrawingRecord::Kind::Image;
    return n;
}

TEST(LevelBar, LightsThePercentageOfItsBlocksFromTheLeft)
{
    struct Case
    {
        float gain;
        int lit;
    };
    // A width of 195 holds 20 blocks: 15 for the title, then 9 for each block. The lit count is
    // gain × 20 / 100 cut to a whole number and kept within 0 to 20: 4.9 gives 0.98, so none; 99.9
    // gives 19.98, so 19; 250 stays at 20.
    for (Case c : {Case{50, 10}, Case{100, 20}, Case{250, 20}, Case{0, 0}, Case{-30, 0},
                   Case{4.9f, 0}, Case{5, 1}, Case{99.9f, 19}})
        EXPECT_EQ(VxRecordingLineWaveView::litBlocks(195, c.gain), c.lit) << c.gain;

    ui::test::UiHarness h;
    auto bar = std::make_shared<VxRecordingLineWaveView>("L", ui::Rect(40, 100, 195, 15));
    h.show(bar);
    bar->volumeGain = 50;
    auto records = h.recordDrawing(*bar);
    ASSERT_EQ(imagesDrawn(records), 20);
    EXPECT_EQ(records.front().kind, DrawingRecord::Kind::Text);
    EXPECT_EQ(records.front().text, "L");
    EXPECT_EQ(records[1].rect, ui::Rect(15, 4, 8, 8));
    // The last block starts at 15 + 171 = 186 and ends at 194, just inside the width of 195.
    EXPECT_EQ(records.back().rect, ui::Rect(15 + 9 * 19, 4, 8, 8));

    // Narrower than 24: the title alone.
    for (double w : {23.9, 15.0, 3.0}) {
        // One block needs 15 + 9 = 24, so 23.9 has room for none. At 3 the room left after the
        // title is negative, which must also give no blocks. The single record is the title.
        auto narrow = std::make_shared<VxRecordingLineWaveView>("R", ui::Rect(0, 0, w, 15));
        narrow->volumeGain = 100;
        h.show(narrow);
        auto drawn = h.recordDrawing(*narrow);
        EXPECT_EQ(imagesDrawn(drawn), 0) << w;
        EXPECT_EQ(drawn.size(), 1u) << w;
    }
}

TEST(QuickRecorderTexts, GainOfPowerAndRunningTime)
{
    struct Gain
    {
        float power;
        float gain;
    };
    // The gain is (power + 46) × 2.5, kept within 0 to 250: -26 gives 20 × 2.5 = 50 and 0 gives
    // 115, while 60 would give 265 and is held at 250. Below -46 the result would be negative and
    // becomes 0.
    for (Gain g : {Gain{-50, 0}, Gain{-46, 0}, Gain{-26, 50}, Gain{-6, 100}, Gain{0, 115},
                   Gain{60, 250}, Gain{-160, 0}})
        EXPECT_FLOAT_EQ(VxSimpleRecordView::gainOfPower(g.power), g.gain) << g.power;
    EXPECT_EQ(VxSimpleRecordView::recordTimeText(3725.9), "01:02:05");
    EXPECT_EQ(VxSimpleRecordView::recordTimeText(59.99), "00:00:59");
    // Whole seconds are cut, not rounded, so 59.99 stays at 59. The time is first rounded to
    // milliseconds, though, which lifts 59.9999999 to 60.000 and so to a full minute.
    EXPECT_EQ(VxSimpleRecordView::recordTimeText(59.9999999), "00:01:00");
    EXPECT_EQ(VxSimpleRecordView::recordTimeText(0), "00:00:00");
}

// A slider 240 wide: the track runs from 20 to 220, the knob area's x from 10 to 210.
struct Slider : ::testing::Test
{
    ui::test::UiHarness h;
    std::shared_ptr<VxRecordPageSliderView> s =
        ui::make<VxRecordPageSliderView>(ui::Rect(20, 200, 240, 30));
    std::vector<double> reported;

    Slider()
    {
        h.show(s);
        s->sliderValueChange = [this](double v) { reported.push_back(v); };
        // Runs what is waiting on the main queue without letting time pass, so that each test
        // starts from a placed slider.
        h.runClock(0);
    }
    // The left edge of the knob area; the knob's centre lies 10 further right.
    double knobX() const { return s->sliderBg()->frame().minX(); }
    // A window point over the track at slider x.
    ui::Point at(double x) const { return {20 + x, 215}; }
};

TEST_F(Slider, ValueAboveTheMaximumIsClampedWhenThePlacementRuns)
{
    s->maxValue = 10;
    s->currentValue = 15;
    s->updateSliderPosition();
    EXPECT_EQ(s->currentValue, 15); // placed on the next pass of the main queue
    h.runClock(0);
    // The clamp belongs to the placement, not to the setting of the value, so 15 was still
    // readable before the queue ran.
    EXPECT_EQ(s->currentValue, 10);
    EXPECT_DOUBLE_EQ(knobX(), 210);
    EXPECT_DOUBLE_EQ(s->maskLine()->frame().minX(), 200); // the knob's centre on the track
    EXPECT_DOUBLE_EQ(s->maskLine()->frame().width(), 0);

    s->currentValue = 2.5;
    s->updateSliderPosition();
    h.runClock(0);
    // 2.5 of 10 is a quarter of the 200-point track: 10 + 50 = 60. The mask covers the track from
    // the knob's centre to the end, here 200 - 50 = 150.
    EXPECT_DOUBLE_EQ(knobX(), 60);
    EXPECT_DOUBLE_EQ(s->maskLine()->frame().width(), 150);
}

TEST_F(Slider, TapAndDragEachReportOnceWithOneDecimal)
{
    s->maxValue = 7.77;
    h.tap(at(108)); // knob centre at 108: (98 - 10) / 200 * 7.77 = 3.4188
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported[0], 3.4);
    h.runClock(0);
    EXPECT_DOUBLE_EQ(s->currentValue, 3.4);

    // Past the end: the rounding carries the value over the maximum, the placement brings it
    // back.
    h.tap(at(235));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_DOUBLE_EQ(reported[1], 7.8);
    h.runClock(0);
    EXPECT_DOUBLE_EQ(s->currentValue, 7.77);

    s->maxValue = 100;
    s->currentValue = 0;
    s->updateSliderPosition();
    h.runClock(0);
    // At value 0 the knob's centre is at 20, so the finger goes down on the knob itself.
    h.drag(at(20), at(120), 10);
    h.runClock(0);
    ASSERT_EQ(reported.size(), 3u); // at the end only
    // The knob follows the finger from where it went down: 100 points of the 200.
    EXPECT_DOUBLE_EQ(reported[2], 50);
    EXPECT_DOUBLE_EQ(s->currentValue, 50);
}

TEST_F(Slider, MaximumOfZeroLeavesTheKnobAndTapsGiveZero)
{
    s->maxValue = 100;
    s->currentValue = 40;
    s->updateSliderPosition();
    h.runClock(0);
    // 40 of 100 puts the knob at 10 + 80 = 90. With a maximum of 0 there is no ratio to place it
    // by, so it must stay there.
    const double before = knobX();
    s->maxValue = 0;
    s->currentValue = 0;
    s->updateSliderPosition();
    h.runClock(0);
    EXPECT_DOUBLE_EQ(knobX(), before);

    s->currentValue = 3;
    // Starts on the knob's centre. With no range to move in, the drag still reports once at its
    // end, with the value that was set. A tap computes its value from the position instead, and
    // any share of 0 is 0.
    h.drag(at(before + 10), at(before + 60), 10);
    h.runClock(0);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 3); // the drag does not change it
    h.tap(at(150));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], 0);
}

} // namespace

namespace {

// Ring strokes (1 wide, the level colour) and the marker of one meter's drawing.
struct MeterDrawing
{
    int rings = 0;
    int bands = 0;
    int markers = 0;
    // Later drawing covers earlier drawing, so the marker has to come last to stay visible above
    // the rings and the band.
    bool markerLast = false;
};

MeterDrawing meterDrawing(const std::vector<DrawingRecord>& records)
{
    MeterDrawing d;
    for (const auto& r : records) {
        // The line width alone tells the strokes apart: exactly 1 is a ring, anything wider a
        // band.
        if (r.kind == DrawingRecord::Kind::Stroke && r.lineWidth == 1) ++d.rings;
        if (r.kind == DrawingRecord::Kind::Stroke && r.lineWidth > 1) ++d.bands;
        if (r.kind == DrawingRecord::Kind::Image) ++d.markers;
    }
    d.markerLast = !records.empty() && records.back().kind == DrawingRecord::Kind::Image;
    return d;
}

} // namespace

TEST(LevelRings, A150PointMeterDrawsFifteenRingsPerHundredOfGain)
{
    struct Case
    {
        double gain;
        int rings;
    };
    ui::test::UiHarness h;
    auto block = ui::make<VxRecordingWaveView>(ui::Rect(0, 0, 310, 186));
    h.show(block);
    ASSERT_EQ(block->leftWaveView->frame(), ui::Rect(0, 0, 150, 150));
    ASSERT_EQ(block->rightWaveView->frame(), ui::Rect(160, 0, 150, 150));
    // The button's centre is (155, 150): midway between the two meters, which are 10 apart, and
    // level with their lower edge.
    EXPECT_EQ(block->playBtn->frame(), ui::Rect(119.5, 114.5, 71, 71));
    // The ring count is gain × 15 / 100 cut to a whole number: 6 gives 0.9, so none; 7 gives 1.05,
    // so one; 115 gives 17.25, so 17. A gain above 100 is not held at 15 rings, and a negative one
    // gives none.
    for (Case c : {Case{0, 0}, Case{-5, 0}, Case{6, 0}, Case{7, 1}, Case{50, 7}, Case{99.9, 14},
                   Case{100, 15}, Case{115, 17}}) {
        auto& meter = *block->leftWaveView;
        meter.volumeGain = c.gain;
        const auto d = meterDrawing(h.recordDrawing(meter));
        EXPECT_EQ(d.rings, c.rings) << c.gain;
        EXPECT_EQ(d.bands, 1) << c.gain;
        EXPECT_EQ(d.markers, 1) << c.gain;
        EXPECT_TRUE(d.markerLast) << c.gain;
    }
    // Ring radii run from 75 in steps of 5 about the corner facing the other meter.
    block->rightWaveView->volumeGain = 115;
    auto records = h.recordDrawing(*block->rightWaveView);
    std::vector<ui::Rect> ringBoxes;
    for (const auto& r : records)
        if (r.kind == DrawingRecord::Kind::Stroke && r.lineWidth == 1)
            ringBoxes.push_back(r.path.bounds());
    // The 17 radii run from 75 to 75 + 16 × 5 = 155, which gives boxes 150 and 310 wide. Their
    // centre (0, 150) is the right meter's lower left corner in its own coordinates.
    ASSERT_EQ(ringBoxes.size(), 17u);
    EXPECT_NEAR(ringBoxes.front().width(), 150, 0.5);
    EXPECT_NEAR(ringBoxes.front().midX(), 0, 0.5);
    EXPECT_NEAR(ringBoxes.front().midY(), 150, 0.5);
    EXPECT_NEAR(ringBoxes.back().width(), 310, 0.5);
}

TEST(LevelRings, TheRecordButtonTogglesAndTellsItsDelegateEachTime)
{
    struct Listener : RecordingDelegate
    {
        std::vector<bool> selected;
        // Stores the state seen during the call, which shows that the button is toggled before the
        // delegate is told. The first tap, made without a delegate, selected it, so the two
        // recorded taps give false, then true.
        void recordButtonTapped(ui::Button& b) override { selected.push_back(b.isSelected()); }
    };
    ui::test::UiHarness h;
    auto block = ui::make<VxRecordingWaveView>(ui::Rect(0, 0, 310, 186));
    h.show(block);
    h.tap(*block->playBtn); // no delegate: only toggles
    EXPECT_TRUE(block->playBtn->isSelected());
    auto listener = std::make_shared<Listener>();
    block->delegate = listener;
    h.tap(*block->playBtn);
    h.tap(*block->playBtn);
    EXPECT_EQ(listener->selected, (std::vector<bool>{false, true}));
}
