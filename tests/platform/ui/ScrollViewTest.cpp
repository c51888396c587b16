/*
 * Feeds touches, flings and wheel bursts to a scroll view and checks what its delegate hears, in
 * which order, and where the content comes to rest. ScrollLog turns the callbacks into words,
 * Scroller sets up a 600 point high view on 3000 points of content, and the ScrollSequence table
 * pairs an input with the expected words and offset. Tests advance time through runClock to let
 * motion finish. Separate tests cover rubber-banding, a button inside the view and a view released
 * in mid-motion.
 */
#include "foundation/RunLoop.h"
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/scroll/ScrollView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ui;

namespace {

// Writes the delegate calls as words; runs of did-scroll count as one "scroll".
class ScrollLog : public ScrollViewDelegate
{
public:
    std::vector<std::string> calls;
    int scrolls = 0;
    void add(std::string s)
    {
        if (s == "scroll") ++scrolls;
        // Merges neighbours alone: a scroll after end-drag starts a new word, which keeps dragging
        // and decelerating apart in the log.
        if (s == "scroll" && !calls.empty() && calls.back() == "scroll") return;
        calls.push_back(std::move(s));
    }
    void scrollViewDidScroll(ScrollView&) override { add("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override
    {
        // A touch drag has already put the main run loop into tracking mode when this arrives; a
        // wheel burst has not, so the same callback reads as plain begin.
        add(fnd::RunLoop::main().currentMode() == fnd::RunLoopMode::Tracking ? "begin(tracking)"
                                                                              : "begin");
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        add(decelerate ? "end-drag(decelerate)" : "end-drag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { add("end-decelerating"); }
    std::string joined() const
    {
        std::string out;
        for (auto& c : calls) out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

struct Scroller
{
    test::UiHarness h;
    std::shared_ptr<ScrollView> view = std::make_shared<ScrollView>(Rect(0, 0, 375, 600));
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
    Scroller()
    {
        // The furthest offset down is 3000 - 600 = 2400, and the width leaves nothing to scroll
        // sideways.
        view->setContentSize({375, 3000});
        view->setDelegate(log);
        h.show(view);
    }
};

// One row of the table: configure runs on the fresh view before input and may be empty, calls is
// the whole log joined by spaces, and offsetOk is a predicate because a flick's resting place is
// given as a range.
struct SequenceCase
{
    const char* name;
    std::function<void(ScrollView&)> configure;
    std::function<void(Scroller&)> input;
    const char* calls;
    std::function<bool(Point)> offsetOk;
};

class ScrollSequence : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(ScrollSequence, DelegateHearsTheStepsInOrder)
{
    const auto& c = GetParam();
    Scroller s;
    if (c.configure) c.configure(*s.view);
    c.input(s);
    s.h.runClock(5); // any motion comes to rest
    EXPECT_EQ(s.log->joined(), c.calls);
    EXPECT_TRUE(c.offsetOk(s.view->contentOffset()))
        << s.view->contentOffset().x << ", " << s.view->contentOffset().y;
    EXPECT_FALSE(s.view->isDragging());
    EXPECT_FALSE(s.view->isDecelerating());
    // The main run loop is shared by the tests, so a mode left at Tracking would carry over into
    // the next one.
    EXPECT_EQ(fnd::RunLoop::main().currentMode(), fnd::RunLoopMode::Default);
}

// Demands the exact offset. The numbers are captured by value, since the returned predicate
// outlives this call.
auto at(double x, double y)
{
    return [x, y](Point p) { return p == Point{x, y}; };
}

// The last argument names the tests after the name field, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Input, ScrollSequence,
    ::testing::Values(
        SequenceCase{"OffsetInCode", {},
                     [](Scroller& s) { s.view->setContentOffset({0, 100}); }, "scroll",
                     at(0, 100)},
        SequenceCase{"AnimatedOffsetInCode", {},
                     [](Scroller& s) { s.view->setContentOffset({0, 300}, true); }, "scroll",
                     at(0, 300)},
        SequenceCase{"DragReleasedAtRest", {},
                     [](Scroller& s) { s.h.drag({100, 500}, {100, 300}); },
                     "begin(tracking) scroll end-drag", at(0, 200)},
        SequenceCase{"FlickDecelerates", {},
                     [](Scroller& s) { s.h.fling({100, 500}, {100, 300}, 0.2); },
                     "begin(tracking) scroll end-drag(decelerate) scroll end-decelerating",
                     [](Point p) { return p.x == 0 && p.y > 400 && p.y < 3000 - 600; }},
        SequenceCase{"FlickStopsAtTheEnd", {},
                     [](Scroller& s) {
                         s.view->setContentOffset({0, 2300});
                         // Setting the offset logs a scroll of its own, which would otherwise
                         // stand before begin.
                         s.log->calls.clear();
                         // 200 points on from 2300 would be 2500, beyond the end at 2400.
                         s.h.fling({100, 500}, {100, 300}, 0.1);
                     },
                     "begin(tracking) scroll end-drag(decelerate) scroll end-decelerating",
                     at(0, 2400)},
        SequenceCase{"DragPastTheTopSpringsBack", {},
                     [](Scroller& s) { s.h.drag({100, 300}, {100, 500}); },
                     "begin(tracking) scroll end-drag(decelerate) scroll end-decelerating",
                     at(0, 0)},
        SequenceCase{"DragPastTheTopWithoutBounce",
                     [](ScrollView& v) { v.bounces = false; },
                     [](Scroller& s) { s.h.drag({100, 300}, {100, 500}); },
                     "begin(tracking) end-drag", at(0, 0)},
        SequenceCase{"WheelBurst", {},
                     [](Scroller& s) { s.h.wheelBurst({100, 300}, 0, 40, 3); },
                     "begin scroll end-drag", at(0, 120)},
        SequenceCase{"WheelAlongAnAxisThatCannotScroll", {},
                     [](Scroller& s) { s.h.wheelBurst({100, 300}, 40, 0, 3); }, "", at(0, 0)},
        SequenceCase{"WheelStopsAtTheEdge", {},
                     [](Scroller& s) { s.h.wheelBurst({100, 300}, 0, -40, 2); },
                     "begin end-drag", at(0, 0)},
        SequenceCase{"PagingSettlesOnTheNextPage",
                     [](ScrollView& v) {
                         v.setContentSize({375 * 3, 600});
                         // The drag of 200 is more than half of the 375 point page and settles on
                         // 375. The content is as high as the view, so the vertical axis has
                         // nothing to scroll.
                         v.pagingEnabled = true;
                     },
                     [](Scroller& s) { s.h.drag({300, 300}, {100, 300}); },
                     "begin(tracking) scroll end-drag(decelerate) scroll end-decelerating",
                     at(375, 0)},
        SequenceCase{"PagingShortDragReturns",
                     [](ScrollView& v) {
                         v.setContentSize({375 * 3, 600});
                         // Here the drag is 100, less than half a page (187.5).
                         v.pagingEnabled = true;
                     },
                     [](Scroller& s) { s.h.drag({300, 300}, {200, 300}); },
                     "begin(tracking) scroll end-drag(decelerate) scroll end-decelerating",
                     at(0, 0)},
        SequenceCase{"TouchStopsDeceleration", {},
                     [](Scroller& s) {
                         s.h.fling({100, 500}, {100, 300}, 0.2);
                         s.h.runClock(0.1);
                         // The touch halts the motion where it is, and the expected words end
                         // without end-decelerating.
                         s.h.tap({100, 300});
                     },
                     "begin(tracking) scroll end-drag(decelerate) scroll",
                     [](Point p) { return p.y > 200 && p.y < 1000; }},
        SequenceCase{"DisabledScrollingTakesNoDrag",
                     [](ScrollView& v) { v.setScrollEnabled(false); },
                     [](Scroller& s) {
                         s.h.drag({100, 500}, {100, 300});
                         s.h.wheelBurst({100, 300}, 0, 40);
                     },
                     "", at(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollView, RubberBandsAtHalfPaceAndShowsIndicatorsOnlyWhileMoving)
{
    Scroller s;
    s.h.touchDown({100, 300});
    s.h.touchMove({100, 500}); // 200 past the top
    EXPECT_EQ(s.view->contentOffset(), (Point{0, -100}));
    EXPECT_TRUE(s.view->isDragging());
    // No content was added, so the subviews here are the view's own indicators.
    auto shown = [&] {
        int n = 0;
        for (auto& v : s.view->subviews()) n += !v->isHidden();
        return n;
    };
    EXPECT_EQ(shown(), 1); // the vertical indicator: content is not wider than the view
    s.h.touchUp({100, 500});
    s.h.runClock(1);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(s.view->contentOffset(), (Point{0, 0}));
}

TEST(ScrollView, ButtonInsideTracksUntilTheDragStarts)
{
    Scroller s;
    auto button = make<Button>(Rect(50, 250, 200, 100));
    s.view->addSubview(button);
    std::vector<std::string> events;
    button->addTarget(TouchDown, [&](Control&) { events.push_back("down"); });
    button->addTarget(TouchCancel, [&](Control&) { events.push_back("cancel"); });
    button->addTarget(TouchUpInside, [&](Control&) { events.push_back("up"); });
    s.h.drag({100, 300}, {100, 200});
    // The button gets the touch at once and loses it when the drag begins, so no up follows.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_EQ(s.view->contentOffset(), (Point{0, 100}));
    events.clear();
    // After scrolling by 100 the button spans y 150...250 in the window, so 220 hits it.
    s.h.tap({100, 220}); // the button moved up with the content
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

TEST(ScrollView, DelegateGoneOrViewDroppedInACallbackIsSafe)
{
    test::UiHarness h;
    auto view = std::make_shared<ScrollView>(Rect(0, 0, 375, 600));
    view->setContentSize({375, 3000});
    {
        auto log = std::make_shared<ScrollLog>();
        // The test's reference to the log goes at the end of this block, before any input.
        view->setDelegate(log);
    }
    h.show(view);
    h.fling({100, 500}, {100, 300}, 0.2);
    h.runClock(0.1);
    view->removeFromSuperview();
    std::weak_ptr<ScrollView> weak = view;
    // Drops the test's reference while the fling is still decelerating; for the view to expire,
    // neither the harness nor a timer may keep it alive.
    view.reset();
    h.runClock(5); // the motion timer finds the view gone
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(fnd::RunLoop::main().currentMode(), fnd::RunLoopMode::Default);
}

} // namespace
