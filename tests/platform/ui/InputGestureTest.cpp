/*
 * Feeds scripted touches through a harness window and checks which recogniser, button or scroll
 * view claims them and what values it reports. A board of nested scroll views gathers the events
 * into one string, so a table of gestures can be compared with expected logs and scroll offsets;
 * the other tests look at pan, pinch and long press on a single plain view. Holds and speeds
 * depend on time, so the scripts move the harness clock between touches.
 */
#include "foundation/RunLoop.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/gestures/LongPressGestureRecognizer.h"
#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/gestures/PinchGestureRecognizer.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ui;

namespace {

const char* stateName(GestureState s)
{
    // Indexed by the enum's value, so the order must match the declaration of GestureState; the
    // expected logs are built from these words.
    static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
    return names[int(s)];
}

// An outer vertical scroll view holding a horizontal one (with a button and a draggable
// head) and a pad with tap, long-press and pinch recognisers: the shape of a timeline.
struct Board
{
    test::UiHarness h;
    std::shared_ptr<ScrollView> outer = std::make_shared<ScrollView>(Rect(0, 0, 375, 600));
    std::shared_ptr<ScrollView> inner = std::make_shared<ScrollView>(Rect(0, 0, 375, 200));
    std::shared_ptr<Button> button = make<Button>(Rect(20, 20, 80, 40));
    std::shared_ptr<View> head = std::make_shared<View>(Rect(200, 20, 40, 40));
    std::shared_ptr<View> pad = std::make_shared<View>(Rect(0, 300, 375, 200));
    std::shared_ptr<PanGestureRecognizer> headPan;
    std::shared_ptr<PinchGestureRecognizer> pinch;
    std::vector<std::string> events;

    Board()
    {
        // Each scroll view has room to move along one axis only: outer's content is as wide as its
        // frame, inner's as high as its own. This lets the direction of a drag decide which of
        // them scrolls.
        outer->setContentSize({375, 2000});
        inner->setContentSize({2000, 200});
        h.show(outer);
        outer->addSubview(inner);
        outer->addSubview(pad);
        inner->addSubview(button);
        inner->addSubview(head);
        // Button and recognisers write to the same list, so the log also shows the order between
        // them and that a loser stayed silent.
        button->addTarget(TouchUpInside, [this](Control&) { events.push_back("button:up"); });
        button->addTarget(TouchCancel, [this](Control&) { events.push_back("button:cancel"); });
        headPan = attach<PanGestureRecognizer>(*head, "head");
        attach<TapGestureRecognizer>(*pad, "tap");
        attach<LongPressGestureRecognizer>(*pad, "long");
        pinch = attach<PinchGestureRecognizer>(*pad, "pinch");
    }
    // Makes a recogniser whose handler logs name:state, and adds it to the view. The name is
    // captured by value because the handler runs long after this call has returned.
    template <typename G>
    std::shared_ptr<G> attach(View& v, std::string name)
    {
        auto g = std::make_shared<G>([this, name](GestureRecognizer& r) {
            // Changed events are many; the test only checks that they come.
            std::string e = name + ":" + stateName(r.state());
            // Only a direct repeat is dropped: began, changed, changed, ended is logged as three
            // entries, so the expected strings do not depend on how many moves a drag is made of.
            if (events.empty() || events.back() != e) events.push_back(e);
        });
        v.addGestureRecognizer(g);
        return g;
    }
    std::string log() const
    {
        std::string out;
        for (auto& e : events) out += (out.empty() ? "" : " ") + e;
        return out;
    }
};

// One touch script with the log and the two scroll offsets it must leave behind. An empty log
// means that neither the button nor a recogniser on the board reported anything.
struct ArbitrationCase
{
    const char* name;
    std::function<void(Board&)> input;
    const char* events;
    Point innerOffset;
    Point outerOffset;
};

class Arbitration : public ::testing::TestWithParam<ArbitrationCase>
{
};

TEST_P(Arbitration, FirstToRecogniseWinsAndScrollViewsShareDrags)
{
    const auto& c = GetParam();
    Board b;
    c.input(b);
    EXPECT_EQ(b.log(), c.events);
    EXPECT_EQ(b.inner->contentOffset(), c.innerOffset);
    EXPECT_EQ(b.outer->contentOffset(), c.outerOffset);
    // Whoever won, nothing may be left over once the fingers are up: no scroll view still
    // dragging, and the main run loop back in its default mode.
    EXPECT_FALSE(b.inner->isDragging());
    EXPECT_FALSE(b.outer->isDragging());
    EXPECT_EQ(fnd::RunLoop::main().currentMode(), fnd::RunLoopMode::Default);
}

// Points are in window coordinates. Content follows the finger, so a drag from x 300 to 200 leaves
// inner at offset 100, and one from y 150 to 90 leaves outer at 60: the whole distance counts,
// including the part needed to recognise the drag. The holds of 0.3 s and 0.6 s lie on either side
// of the long press delay. A drag starting on the head goes to its own pan, so both offsets stay
// zero.
INSTANTIATE_TEST_SUITE_P(
    Input, Arbitration,
    ::testing::Values(
        ArbitrationCase{"TapOnButton", [](Board& b) { b.h.tap({60, 40}); }, "button:up", {}, {}},
        ArbitrationCase{"HorizontalDragScrollsInner",
                        [](Board& b) { b.h.drag({300, 150}, {200, 150}); }, "", {100, 0}, {}},
        ArbitrationCase{"VerticalDragOnInnerGoesToOuter",
                        [](Board& b) { b.h.drag({300, 150}, {300, 90}); }, "", {}, {0, 60}},
        ArbitrationCase{"DragFromButtonCancelsItsTracking",
                        [](Board& b) { b.h.drag({60, 40}, {0, 40}); }, "button:cancel", {60, 0},
                        {}},
        ArbitrationCase{"DragOnHeadIsTheHeadsNotTheScrollViews",
                        [](Board& b) { b.h.drag({220, 40}, {320, 40}); },
                        "head:began head:changed head:ended", {}, {}},
        ArbitrationCase{"TapOnPad", [](Board& b) { b.h.tap({100, 400}); }, "tap:ended", {}, {}},
        ArbitrationCase{"HoldOnPadIsALongPressNotATap",
                        [](Board& b) { b.h.press({100, 400}, 0.6); }, "long:began long:ended", {},
                        {}},
        ArbitrationCase{"ShortHoldIsATap", [](Board& b) { b.h.press({100, 400}, 0.3); },
                        "tap:ended", {}, {}},
        ArbitrationCase{"DragOnPadScrollsOuterAndFailsTapAndLongPress",
                        [](Board& b) { b.h.drag({100, 450}, {100, 350}); }, "", {}, {0, 100}},
        ArbitrationCase{"LongPressThenMoveKeepsTheDrag",
                        [](Board& b) {
                            b.h.touchDown({100, 400});
                            // Long enough for the long press to begin before the finger moves. The
                            // 100 points that follow are then its change; the same move without
                            // the hold would have scrolled outer.
                            b.h.runClock(0.6);
                            b.h.touchMove({100, 300});
                            b.h.touchUp({100, 300});
                        },
                        "long:began long:changed long:ended", {}, {}},
        ArbitrationCase{"PinchOnPadIsNotADrag",
                        [](Board& b) { b.h.pinch({180, 400}, 100, 200); },
                        "pinch:began pinch:changed pinch:ended", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanGesture, TranslationCountsFromTouchDownAndVelocityFollowsTheFinger)
{
    test::UiHarness h;
    auto v = std::make_shared<View>(Rect(0, 0, 375, 812));
    h.show(v);
    std::vector<Point> translations;
    Point endVelocity;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        // Each report is kept, so the test can check the first ones by position and the last one
        // as the total.
        translations.push_back(p.translationIn(v.get()));
        if (p.state() == GestureState::Ended) endVelocity = p.velocityIn(v.get());
    });
    v->addGestureRecognizer(pan);
    h.fling({100, 100}, {100, 300}, 0.4, 8); // 25 points every 0.05 s
    ASSERT_GE(translations.size(), 3u);
    EXPECT_EQ(translations[0], (Point{0, 0}));  // began at the touch-down point
    EXPECT_EQ(translations[1], (Point{0, 25})); // the first move past the slop, a change
    EXPECT_EQ(translations.back(), (Point{0, 200}));
    // 25 points every 0.05 s is 500 points per second.
    EXPECT_NEAR(endVelocity.y, 500, 1);
    EXPECT_NEAR(endVelocity.x, 0, 1e-9);

    // A finger that rests before lifting has no speed left.
    translations.clear();
    h.touchDown({10, 10});
    h.runClock(0.05);
    h.touchMove({10, 60});
    // The finger has just moved 50 points in 0.05 s, 1000 points per second; the pause must make
    // the lift report zero instead.
    h.runClock(0.3);
    h.touchUp({10, 60});
    // The fling left about 500 here, so a zero must have been written by the second gesture's end.
    EXPECT_EQ(endVelocity, (Point{0, 0}));
}

// As desktop drags do, a pan begins where the button went down; the motion that recognised it
// comes as a change in the same event, so a handler that keeps the point of Began and follows
// the changes loses nothing of it, also when one fast move is all there is.
TEST(PanGesture, BeginsAtThePressPointAndTheRecognisingMotionComesAsAChange)
{
    struct Case
    {
        const char* name;
        bool waitsForATap;
        std::vector<double> moves; // x of each move from x 100, then lifted at the last
        const char* heard;
    };
    // In the slow case the move to 105 stays within the slop and is not heard. The move to 112
    // then brings two reports: began at 100 with no translation, and changed at 112 with 12,
    // counted from the press at 100.
    for (const auto& c : {
             Case{"slow",
                  false,
                  {105, 112, 140},
                  "began@100+0 changed@112+12 changed@140+40 ended@140+40"},
             Case{"one fast move", false, {141}, "began@100+0 changed@141+41 ended@141+41"},
             Case{"held back until a tap failed",
                  true,
                  {141},
                  "began@100+0 changed@141+41 ended@141+41"},
         }) {
        SCOPED_TRACE(c.name);
        test::UiHarness h;
        auto v = std::make_shared<View>(Rect(0, 0, 375, 812));
        h.show(v);
        std::string heard;
        auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
            auto& p = static_cast<PanGestureRecognizer&>(g);
            // Each entry reads state@x+translation, both cut to whole numbers, so place and
            // distance are checked together.
            heard += std::string(heard.empty() ? "" : " ") + stateName(p.state()) + "@" +
                     std::to_string(int(p.locationIn(v.get()).x)) + "+" +
                     std::to_string(int(p.translationIn(v.get()).x));
            // Counting from Began, as some handlers do, gives the same.
            if (p.state() == GestureState::Began) p.setTranslation({}, v.get());
        });
        v->addGestureRecognizer(pan);
        if (c.waitsForATap) {
            auto tap = std::make_shared<TapGestureRecognizer>();
            v->addGestureRecognizer(tap); // after the pan: the pan sees the move first and waits
            // The single move to 141 must both take the pan past its slop and make the tap fail.
            // The held-back pan still has to report the same began, changed and ended as the one
            // that never waited.
            pan->requireToFail(tap);
        }
        h.touchDown({100, 300});
        for (double x : c.moves)
            h.touchMove({x, 300});
        // Lifted where the last move ended, so the end adds no motion of its own.
        h.touchUp({c.moves.back(), 300});
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(PanGesture, SetTranslationRebasesAndASecondFingerDoesNotJump)
{
    test::UiHarness h;
    auto v = std::make_shared<View>(Rect(0, 0, 375, 812));
    h.show(v);
    Point last;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        last = static_cast<PanGestureRecognizer&>(g).translationIn(nullptr);
    });
    v->addGestureRecognizer(pan);
    h.touchDown({100, 100});
    h.touchMove({100, 150});
    EXPECT_EQ(last, (Point{0, 50}));
    // Makes the 50 points so far the new zero, so the move from y 150 to 160 reads as 10, not 60.
    pan->setTranslation({}, nullptr);
    h.touchMove({100, 160});
    EXPECT_EQ(last, (Point{0, 10}));
    h.touchDown({300, 160}, 1); // centroid jumps to x 200
    h.touchMove({300, 170}, 1); // centroid moves 5 down
    // The count runs on from 10 to 15, and x stays 0 although the centre of the fingers leapt from
    // 100 to 200 when the second one landed.
    EXPECT_EQ(last, (Point{0, 15}));
    h.touchUp({100, 160});
    h.touchUp({300, 170}, 1);
    EXPECT_EQ(pan->state(), GestureState::Possible); // reset for the next gesture
}

TEST(PinchGesture, ScaleIsCumulativeFromTheFirstDistance)
{
    test::UiHarness h;
    auto v = std::make_shared<View>(Rect(0, 0, 375, 812));
    h.show(v);
    std::vector<double> scales;
    auto pinch = std::make_shared<PinchGestureRecognizer>(
        [&](GestureRecognizer& g) { scales.push_back(static_cast<PinchGestureRecognizer&>(g).scale()); });
    v->addGestureRecognizer(pinch);
    h.pinch({180, 400}, 100, 250, 3);
    // Each finger moves on its own: began when the first one moved 25 points, then a change
    // per move, then the end.
    ASSERT_EQ(scales.size(), 7u);
    // The distance grows by 150 in three steps, 25 for each finger's move: 125, 150 and so on up
    // to 250. Divided by the first distance of 100, that starts at 1.25 and reaches 2.5 with the
    // sixth move; the seventh report is the end, repeating it.
    EXPECT_DOUBLE_EQ(scales[0], 1.25);
    EXPECT_DOUBLE_EQ(scales[5], 2.5);
    EXPECT_DOUBLE_EQ(scales.back(), 2.5);

    scales.clear();
    h.pinch({180, 400}, 200, 100, 2); // closing: below 1
    EXPECT_DOUBLE_EQ(scales.back(), 0.5);

    scales.clear();
    h.pinch({180, 400}, 100, 105, 2); // within the slop: never begins
    EXPECT_TRUE(scales.empty());
}

TEST(LongPressGesture, LiftingOrMovingEarlyFailsAndARecogniserGoneDoesNotFire)
{
    test::UiHarness h;
    auto v = std::make_shared<View>(Rect(0, 0, 375, 812));
    h.show(v);
    int began = 0;
    auto lp = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) ++began;
    });
    v->addGestureRecognizer(lp);
    h.touchDown({50, 50});
    h.touchMove({50, 70}); // beyond the allowed movement
    // Longer than the 0.6 s that suffices below, so only the 20 point move can have kept the press
    // from beginning. A move of 5 points is still allowed.
    h.runClock(1);
    h.touchUp({50, 70});
    EXPECT_EQ(began, 0);

    h.touchDown({50, 50});
    h.touchMove({55, 50}); // within it
    h.runClock(0.6);
    EXPECT_EQ(began, 1);
    h.touchUp({55, 50});

    h.touchDown({50, 50});
    // Taken away while its hold is already running, and the test's own reference is dropped as
    // well. When the clock passes the delay nothing may fire, so the count stays at 1 from the
    // gesture before.
    v->removeGestureRecognizer(lp.get());
    lp.reset();
    h.runClock(1);
    h.touchUp({50, 50});
    EXPECT_EQ(began, 1);
}

} // namespace
