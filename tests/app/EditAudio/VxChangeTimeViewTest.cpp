/*
 * Tests a time stepper that moves in milliseconds, and the pair of steppers that edits a start and
 * an end time. Taps or direct step calls change the value, an accepted step reports the new time
 * through a closure, and a refused one leaves both value and closure untouched. The expected lists
 * therefore prove refusals as well as steps. A final test draws the views into a PNG.
 */
#include "EditAudio/VxChangeTimeView.h"
#include "EditAudio/TitleColorView.h"
#include "EditAudio/VxSetTimeView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using ui::Rect;

namespace {

struct Stepper : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the harness and the view and outlasts both.
    TempHome home;
    ui::test::UiHarness h;
    std::shared_ptr<VxChangeTimeView> s =
        ui::make<VxChangeTimeView>("Start", Rect(0, 100, 200, 50));
    // Sign and reported time of the accepted steps, in order; a refused step adds no entry.
    std::vector<std::pair<char, double>> steps;

    Stepper()
    {
        s->addClosure = [this](double t) { steps.emplace_back('+', t); };
        s->reduClosure = [this](double t) { steps.emplace_back('-', t); };
        h.show(s);
    }
    std::string text() const { return ui::test::UiHarness::labelText(*s->timeLabel); }
};

} // namespace

TEST_F(Stepper, ShowsWholeSecondsAndThreeDigitsOfMilliseconds)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // 0.0995 s is 99.5 ms and shows as .100, so the text rounds to the nearest millisecond instead
    // of cutting off. 3661.007 s carries into the larger fields: 3600 + 60 + 1.007.
    for (auto c : {Case{0, "00:00:00.000"}, Case{1.234, "00:00:01.234"}, Case{1.5, "00:00:01.500"},
                   Case{2.0, "00:00:02.000"}, Case{0.0995, "00:00:00.100"},
                   Case{3661.007, "01:01:01.007"}}) {
        s->setCurrentMsTime(c.seconds);
        EXPECT_EQ(text(), c.text) << c.seconds;
    }
}

TEST_F(Stepper, StepsStopAtTheirBounds)
{
    s->setCurrentMsTime(0.001);
    s->setMaxMsTime(0.003);
    h.tap(*s->reduceBtn);
    h.tap(*s->reduceBtn); // 0 is below the lower bound: refused
    EXPECT_EQ(s->currentMsTime(), 0);
    EXPECT_EQ(text(), "00:00:00.000");
    // From 0, three taps reach the bound of 0.003, which is itself allowed; the fourth would give
    // 0.004 and reports nothing.
    for (int i = 0; i < 4; ++i)
        h.tap(*s->addBtn);
    EXPECT_EQ(s->currentMsTime(), 0.003);
    EXPECT_EQ(steps, (std::vector<std::pair<char, double>>{
                         {'-', 0}, {'+', 0.001}, {'+', 0.002}, {'+', 0.003}}));
}

TEST_F(Stepper, NothingHappensBeforeTheTimeAndTheBoundAreSet)
{
    s->addTime();
    s->reduceTime();
    s->setCurrentMsTime(2);
    s->addTime(); // no upper bound yet
    // With the bound equal to the current time, the next step would be 2.001, so it is refused.
    s->setMaxMsTime(2);
    s->addTime();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(s->currentMsTime(), 2);
    s->setCurrentMsTime(std::numeric_limits<double>::quiet_NaN()); // refused, nothing lost
    EXPECT_EQ(s->currentMsTime(), 2);
}

TEST_F(Stepper, AThousandStepsMakeExactlyOneSecond)
{
    s->setCurrentMsTime(0);
    s->setMaxMsTime(10);
    // A running sum of 0.001 in doubles drifts away from 1.0, so the exact comparison below holds
    // only while steps don't accumulate rounding error.
    for (int i = 0; i < 1000; ++i)
        s->addTime();
    EXPECT_EQ(s->currentMsTime(), 1.0);
    EXPECT_EQ(text(), "00:00:01.000");
    for (int i = 0; i < 1000; ++i)
        s->reduceTime();
    EXPECT_EQ(s->currentMsTime(), 0.0);
}

TEST_F(Stepper, SetTimeKeepsTheStartAtOrBelowTheEnd)
{
    auto range = ui::make<VxSetTimeView>(Rect(0, 300, 375, 50));
    std::vector<double> starts, ends;
    range->changeStartTimeClosure = [&](double t) { starts.push_back(t); };
    range->changeEndTimeClosure = [&](double t) { ends.push_back(t); };
    // Start, end and duration: the start has two steps of room below the end, and the end has one
    // below the duration.
    range->setTimes(1.000, 1.002, 1.003);
    h.show(range);
    for (int i = 0; i < 3; ++i)
        range->startTimeView->addTime();
    EXPECT_EQ(range->startTime, 1.002);
    // Start and end are both 1.002 now, so all three calls are refused and add nothing to ends.
    for (int i = 0; i < 3; ++i)
        range->endTimeView->reduceTime();
    EXPECT_EQ(range->endTime, 1.002); // not below the start
    for (int i = 0; i < 3; ++i)
        range->endTimeView->addTime();
    EXPECT_EQ(range->endTime, 1.003); // not beyond the duration
    EXPECT_EQ(starts, (std::vector<double>{1.001, 1.002}));
    EXPECT_EQ(ends, (std::vector<double>{1.003}));
}

// The steppers and a colour legend at scale 2 (into $TEMBRIX_KEEP_PNG when set, to look at).
TEST_F(Stepper, Renders)
{
    auto bg = std::make_shared<ui::View>(Rect(0, 0, 375, 812));
    bg->setBackgroundColor(colorFromHex("ffffff"));
    // Index 0 puts the white background behind the stepper that the fixture has already shown.
    h.window().insertSubview(bg, 0);
    s->setCurrentMsTime(12.345);
    auto range = ui::make<VxSetTimeView>(Rect(10, 200, 355, 50));
    range->setTimes(1.5, 61.25, 120);
    h.show(range);
    h.show(ui::make<TitleColorView>("Vocals", "#ED3B4B", Rect(10, 280, 120, 20)));
    h.window().setScale(2);
    std::filesystem::path dir = home.path;
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) dir = keep;
    ASSERT_TRUE(h.savePng(dir / "time-steppers.png"));
}
