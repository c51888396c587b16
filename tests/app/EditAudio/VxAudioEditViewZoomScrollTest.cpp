/*
 * Checks how the timeline zooms and scrolls by buttons, pinch and wheel, and that the play line,
 * its head and its time stay together meanwhile. The fixture shows one view with two lanes: clips
 * at 2 and 10 seconds on the first, none on the second. A step is the number of seconds in 10
 * points, so second t lies at x = 15 + t * 10 / step. Zooming and resetting the play line take
 * effect on a later turn of the main queue, so the tests call turn() before they read the result.
 */
#include "EditAudio/VxAudioEditView.h"

#include "Common/SystemUtils.h"

#include "foundation/Clock.h"
#include "support/TempHome.h"
#include "support/ui/UiHarness.h"
#include "ui/gestures/PinchGestureRecognizer.h"
#include "ui/sdl/SdlHost.h"

#include <gtest/gtest.h>

#include <SDL.h>

using ui::Rect;

namespace {

VxFileModelPtr clipAt(double pos, double seconds)
{
    auto c = VxFileModel::make("c", "/nonexistent/c.wav", {}, {}, {}, {}, false, false);
    c->posOnTrack = pos;
    c->initPosOnTrack = pos;
    c->startTime = 0;
    c->endTime = seconds;
    c->totalTime = seconds;
    return c;
}

struct Timeline : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness ui;
    std::shared_ptr<VxAudioEditView> v =
        ui::make<VxAudioEditView>(Rect(0, 0, 375, 600), std::weak_ptr<MixAudioDelegate>());

    Timeline()
    {
        ui.show(v);
        auto project = VxProjectModel::make();
        project->trackDataArray = {{clipAt(2, 5), clipAt(10, 3)}, {}};
        v->loadProject(project);
    }
    double step() { return v->rulerView()->time_step(); }
    void setStep(double s) { v->rulerView()->setTime_step(s); }
    // The next turn of the main queue.
    void turn() { ui.runClock(0); }
    ui::Rect head() { return v->playLineDragHeadView()->frame(); }
    double lineCentre() { return v->playLineView()->frame().midX(); }
};

} // namespace

TEST_F(Timeline, ZoomStepsStayOnTheirScaleAndKeepThePlayLinesSecond)
{
    // The scale is 0.5 and then the whole numbers from 1 to 10. zoomIn raises the step, which
    // makes the clips narrower, and zoomOut lowers it; at either end the step stays where it is.
    struct Case
    {
        double from;
        bool in;
        double to;
    } cases[] = {
        {1, true, 2},   {0.5, true, 1}, {1, false, 0.5}, {0.5, false, 0.5},
        {10, true, 10}, {10, false, 9}, {2, false, 1},   {3, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.in ? " in" : " out"));
        setStep(c.from);
        v->relayoutAfterZoom(10); // everything laid out at the starting step
        v->movePlayLine(7);
        c.in ? v->zoomIn() : v->zoomOut();
        EXPECT_DOUBLE_EQ(step(), c.from); // applied on a later turn
        turn();
        EXPECT_DOUBLE_EQ(step(), c.to);
        EXPECT_NEAR(v->playLineTime(), 7, 1e-9);
        EXPECT_NEAR(lineCentre(), head().midX(), 1e-9);
        // Going from step 3 to 4, a second shrinks to 2.5 points, so the clip at 10 s begins at 15
        // + 25 = 40 and is 7.5 wide.
        const double w = 10 / c.to;
        for (auto& lane : v->audioTrackArray)
            EXPECT_DOUBLE_EQ(*lane->oneSecondWidth, w);
        auto& parts = v->audioTrackArray[0]->audioParts;
        EXPECT_DOUBLE_EQ(*parts[1]->oneSecondWidth, w);
        EXPECT_NEAR(parts[1]->frame().minX(), 15 + 10 * w, 1e-9);
        EXPECT_NEAR(parts[1]->frame().width(), 3 * w, 1e-9);
        // A lane keeps room after its last clip; an empty one keeps its minimum width.
        EXPECT_DOUBLE_EQ(v->audioTrackArray[0]->frame().width(),
                         std::max(VxAudioTrack::kMinimumWidth,
                                  parts[1]->frame().maxX() + VxAudioTrack::kTrailingMargin));
        EXPECT_DOUBLE_EQ(v->audioTrackArray[1]->frame().width(), VxAudioTrack::kMinimumWidth);
    }
}

TEST_F(Timeline, QuickStepsFollowEachOtherWithoutLosingTheSecond)
{
    v->movePlayLine(12);
    // The twelve calls are queued together and take effect in one turn. Nine of them lead from 1
    // to 10, each starting from the step the one before it left, and three find the scale at its
    // end.
    for (int i = 0; i < 12; ++i)
        v->zoomIn(); // 1 -> 10, the rest do nothing
    turn();
    EXPECT_DOUBLE_EQ(step(), 10);
    EXPECT_NEAR(v->playLineTime(), 12, 1e-9);
    for (int i = 0; i < 3; ++i)
        v->zoomOut();
    turn();
    EXPECT_DOUBLE_EQ(step(), 7);
    EXPECT_NEAR(v->playLineTime(), 12, 1e-9);
}

TEST_F(Timeline, PinchTakesOneStepPerEventWhileTheFingersKeepGoing)
{
    auto& pinch = *v->pinchGes;
    const ui::Point c = ui.centerOf(*v->horizonScrollView);
    // Spreading the fingers widens the clips: smaller steps, down to 0.5.
    setStep(3);
    // Ten events are more than the three steps from 3 over 2 and 1 to 0.5 need, so the others must
    // leave the step at its lower end.
    ui.pinch(c, 100, 200, 10);
    turn();
    EXPECT_DOUBLE_EQ(step(), 0.5);
    EXPECT_EQ(pinch.state(), ui::GestureState::Possible);
    // Pinching in: larger steps, one per event at most.
    setStep(1);
    ui.pinch(c, 200, 150, 10);
    turn();
    // Scale 0.75 at the end: a target of 2.25, so two steps.
    EXPECT_DOUBLE_EQ(step(), 3);
}

// Ctrl + mouse wheel on a desktop: the first notch of a burst already takes a step.
TEST_F(Timeline, TheFirstNotchOfACtrlWheelBurstTakesAStep)
{
    auto host = ui::SdlHost::open(ui.window(), "test");
    ASSERT_TRUE(host) << host.message();
    const ui::Point c = ui.centerOf(*v->horizonScrollView);
    // The wheel events below carry no position, so the pointer is first moved over the timeline to
    // tell the host which view they are meant for.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = int(c.x), motion.motion.y = int(c.y);
    SDL_PushEvent(&motion);
    // One notch with Ctrl held. The modifier must stay set while the events are pumped; afterwards
    // it is released and the clock moves on, so that the next notch opens a new burst and does not
    // join this one.
    auto notch = [&](float dy) {
        SDL_SetModState(KMOD_LCTRL);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.preciseY = dy;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
        (*host)->pumpEvents(0);
        turn();
        SDL_SetModState(KMOD_NONE);
        fnd::VirtualClock::advance(1); // the burst ends
        (*host)->pumpEvents(0);
        turn();
    };
    setStep(3);
    notch(1); // up: wider clips
    EXPECT_DOUBLE_EQ(step(), 2);
    notch(1);
    EXPECT_DOUBLE_EQ(step(), 1);
    notch(-1);
    EXPECT_DOUBLE_EQ(step(), 2);
}

// Over the lanes, a sideways wheel and Shift+wheel move the timeline along, a plain wheel moves
// the lanes up, as in desktop programs.
TEST_F(Timeline, SidewaysAndShiftWheelsScrollTheTimelineAlong)
{
    auto host = ui::SdlHost::open(ui.window(), "test");
    ASSERT_TRUE(host) << host.message();
    auto& timeline = *v->horizonScrollView;
    auto& lanes = *v->trackScrollView();
    lanes.setContentSize({0, 2000});
    const ui::Point over = ui.centerOf(*v->audioTrackArray[1]);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = int(over.x), motion.motion.y = int(over.y);
    SDL_PushEvent(&motion);
    struct Case
    {
        SDL_Keymod mod;
        float dx, dy;
        double along, up;
    };
    const double step = ui::SdlHost::kWheelStep;
    // A sideways notch and a downward notch with Shift both move the timeline from 400 to 400 +
    // step and leave the lanes at 0; the same downward notch without Shift does the reverse.
    for (const Case& c : {Case{KMOD_NONE, 1, 0, step, 0}, Case{KMOD_LSHIFT, 0, -1, step, 0},
                          Case{KMOD_NONE, 0, -1, 0, step}}) {
        timeline.setContentOffset({400, 0});
        lanes.setContentOffset({0, 0});
        SDL_SetModState(c.mod);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.preciseX = c.dx;
        wheel.wheel.preciseY = c.dy;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
        (*host)->pumpEvents(0);
        SDL_SetModState(KMOD_NONE);
        fnd::VirtualClock::advance(1); // the burst ends
        (*host)->pumpEvents(0);
        EXPECT_EQ(timeline.contentOffset().x, 400 + c.along) << c.mod << " " << c.dx;
        EXPECT_EQ(lanes.contentOffset().y, c.up) << c.mod << " " << c.dx;
    }
}

TEST_F(Timeline, PlayLineScrollsAPageOnlyWhenItLeavesTheView)
{
    auto& scroller = *v->horizonScrollView;
    const double width = scroller.frame().width();
    v->movePlayLine(10);
    EXPECT_DOUBLE_EQ(scroller.contentOffset().x, 0);
    EXPECT_DOUBLE_EQ(v->curSecond, 10);
    // The head's centre goes to 15 + 100 * 10 = 1015 and its left edge to 1000, which becomes the
    // offset.
    v->movePlayLine(100); // beyond the right edge: the head becomes the left edge
    EXPECT_DOUBLE_EQ(scroller.contentOffset().x, head().minX());
    EXPECT_NEAR(v->playLineTime(), 100, 1e-9);
    EXPECT_GT(head().minX(), width);
    v->movePlayLine(2); // before the left edge
    EXPECT_DOUBLE_EQ(scroller.contentOffset().x, head().minX());
    v->resetPlayLine();
    // The reset waits for a turn; until then the offset of 20 that second 2 gave still stands.
    EXPECT_NE(scroller.contentOffset().x, 0);
    turn();
    EXPECT_DOUBLE_EQ(scroller.contentOffset().x, 0);
    EXPECT_NEAR(v->playLineTime(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(v->curSecond, 2); // left as it was
}

TEST_F(Timeline, ScrollingCarriesTheHeadAtTheEdgesAndTheRulerOnTop)
{
    auto& scroller = *v->horizonScrollView;
    const double width = scroller.frame().width();
    v->movePlayLine(5);                 // head centre at 65
    scroller.setContentOffset({40, 0}); // head still inside
    EXPECT_DOUBLE_EQ(head().midX(), 65);
    // The head now spans 200 to 230 with its centre at 215, and (215 - 15) / 10 gives the 20
    // seconds shown.
    scroller.setContentOffset({200, 0}); // the left edge passed the head
    EXPECT_DOUBLE_EQ(head().minX(), 200);
    EXPECT_NEAR(lineCentre(), head().midX(), 1e-9);
    EXPECT_EQ(ui::test::UiHarness::labelText(*v->scrollTimeLabel()), "00:20");
    EXPECT_NEAR(v->playLineTimeView()->frame().midX(), head().midX(), 1e-9);
    scroller.setContentOffset({1000, 0}); // carried along
    EXPECT_DOUBLE_EQ(head().minX(), 1000);
    scroller.setContentOffset({100, 0}); // back left: held at the right edge
    EXPECT_DOUBLE_EQ(head().maxX(), 100 + width);
    EXPECT_NEAR(lineCentre(), head().midX(), 1e-9);

    auto& lanes = *v->trackScrollView();
    lanes.setContentSize({0, 2000});
    lanes.setContentOffset({0, 120});
    EXPECT_DOUBLE_EQ(v->rulerView()->frame().minY(), 120);
    // Scrolling the lanes changes only y: ruler and head go to the offset, the line's top to 5
    // points below it, and the x reached above is kept.
    EXPECT_DOUBLE_EQ(v->playLineView()->frame().minY(), 125);
    EXPECT_DOUBLE_EQ(head().minY(), 120);
    EXPECT_DOUBLE_EQ(head().maxX(), 100 + width); // x untouched
}

TEST_F(Timeline, AHorizontalScrollAtRestSetsThePlayTime)
{
    auto& scroller = *v->horizonScrollView;
    // At step 2 a second is 5 points wide, so an offset of 100 means second 20 and one of 50 means
    // second 10.
    setStep(2);
    scroller.setContentOffset({100, 0});
    // The flag says the scroll will coast on, so the time waits for the end of the deceleration;
    // with false, as further down, the end of the drag is already the rest.
    v->scrollViewDidEndDragging(scroller, true); // momentum follows: not yet
    EXPECT_DOUBLE_EQ(v->curSecond, 0);
    v->scrollViewDidEndDecelerating(scroller);
    EXPECT_DOUBLE_EQ(v->curSecond, 20);
    EXPECT_DOUBLE_EQ(v->timeCount, 20);
    scroller.setContentOffset({50, 0});
    // The same handler serves both scroll views, and a vertical scroll of the lanes must not touch
    // the time.
    v->scrollViewDidEndDragging(*v->trackScrollView(), false); // the lanes: nothing
    EXPECT_DOUBLE_EQ(v->curSecond, 20);
    v->scrollViewDidEndDragging(scroller, false);
    EXPECT_DOUBLE_EQ(v->curSecond, 10);
}
