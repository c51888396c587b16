/*
 * Sends simulated touches through a small view tree and checks which recognisers, controls and
 * views respond, and in what order. Arena holds the tree and collects events as text; attach adds
 * a recogniser that reports its states under a name, and joined turns the list into one string to
 * compare. The arbitration test is a table of setup, input and expected events, with a new Arena
 * for each row so that no state carries over. The later tests cover touch cancellation, resetting,
 * two fingers, button tracking and the passing of touches up to a superview.
 */
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// A drag recogniser for arbitration tests: begins once a finger moved beyond the slop.
class TestPan : public GestureRecognizer
{
public:
    using GestureRecognizer::GestureRecognizer;

protected:
    // Window coordinates keep the distance independent of the view the recogniser is attached to.
    void touchesBegan(const Touches& t) override { start = t.front()->windowLocation; }
    void touchesMoved(const Touches& t) override
    {
        Point d = t.front()->windowLocation - start;
        // The first move past the slop gives Began and each later one Changed. A distance equal to
        // the slop is not enough.
        if (state() == GestureState::Possible && std::hypot(d.x, d.y) > kTouchSlop)
            setState(GestureState::Began);
        else if (state() == GestureState::Began || state() == GestureState::Changed)
            setState(GestureState::Changed);
    }
    void touchesEnded(const Touches&) override
    {
        // A touch that never became a drag must end in Failed, since a recogniser waiting through
        // requireToFail can fire only after that.
        if (state() == GestureState::Possible) setState(GestureState::Failed);
        else setState(GestureState::Ended);
    }

private:
    Point start;
};

// Records touches delivered to the view.
class TouchLog : public View
{
public:
    using View::View;
    std::vector<std::string> log;
    void touchesBegan(const Touches&) override { log.push_back("began"); }
    void touchesMoved(const Touches&) override { log.push_back("moved"); }
    void touchesEnded(const Touches&) override { log.push_back("ended"); }
    void touchesCancelled(const Touches&) override { log.push_back("cancelled"); }
};

// The outer view fills (0,0) to (300,300). The tests aim at the middle of inner with (100,100) and
// at the middle of the button with (240,220). Handlers capture this, so an Arena must stay where
// it was built.
struct Arena
{
    test::UiHarness h;
    std::shared_ptr<View> outer = std::make_shared<View>(Rect(0, 0, 300, 300));
    std::shared_ptr<TouchLog> inner = std::make_shared<TouchLog>(Rect(50, 50, 100, 100));
    std::shared_ptr<Button> button = make<Button>(Rect(200, 200, 80, 40));
    std::vector<std::string> events;
    Arena()
    {
        h.show(outer);
        outer->addSubview(inner);
        outer->addSubview(button);
        button->addTarget(TouchUpInside, [this](Control&) { events.push_back("button"); });
        button->addTarget(TouchCancel, [this](Control&) { events.push_back("button-cancel"); });
    }
    // Adds a recogniser whose handler appends "name:state" to events, and returns it so that a
    // test can configure it further.
    template <typename G>
    std::shared_ptr<G> attach(View& v, std::string name)
    {
        auto g = std::make_shared<G>([this, name](GestureRecognizer& r) {
            // Indexed by the numeric value of the state, so the order here must match
            // GestureState.
            static const char* names[] = {"possible", "began", "changed", "ended", "cancelled",
                                          "failed"};
            events.push_back(name + ":" + names[int(r.state())]);
        });
        v.addGestureRecognizer(g);
        return g;
    }
};

// Puts a space between entries; an empty list gives "", which the tests use for "nothing
// happened".
std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (auto& e : v) s += (s.empty() ? "" : " ") + e;
    return s;
}

} // namespace

TEST(Gestures, ArbitrationPicksOneWinner)
{
    struct Case
    {
        const char* what;
        std::function<void(Arena&)> setup;
        std::function<void(Arena&)> input;
        const char* expected;
    };
    const Case cases[] = {
        {"tap on the touched view wins over the ancestor's",
         [](Arena& a) {
             a.attach<TapGestureRecognizer>(*a.outer, "outer");
             a.attach<TapGestureRecognizer>(*a.inner, "inner");
         },
         [](Arena& a) { a.h.tap({100, 100}); }, "inner:ended"},
        {"ancestor tap reached from a plain child",
         [](Arena& a) { a.attach<TapGestureRecognizer>(*a.outer, "outer"); },
         [](Arena& a) { a.h.tap({100, 100}); }, "outer:ended"},
        {"simultaneous recognition lets both run",
         [](Arena& a) {
             auto o = a.attach<TapGestureRecognizer>(*a.outer, "outer");
             // Set on the outer recogniser alone, which is enough for both to run; the inner one
             // still reports first.
             o->shouldRecognizeSimultaneously = [](auto&, auto&) { return true; };
             a.attach<TapGestureRecognizer>(*a.inner, "inner");
         },
         [](Arena& a) { a.h.tap({100, 100}); }, "inner:ended outer:ended"},
        {"an ancestor tap does not take a button's tap",
         [](Arena& a) { a.attach<TapGestureRecognizer>(*a.outer, "outer"); },
         [](Arena& a) { a.h.tap({240, 220}); }, "button"},
        {"a tap that moves beyond the slop fails",
         [](Arena& a) { a.attach<TapGestureRecognizer>(*a.inner, "inner"); },
         [](Arena& a) { a.h.drag({100, 100}, {100, 100 + kTouchSlop + 1}, 1); }, ""},
        {"a tap that stays within the slop recognises",
         [](Arena& a) { a.attach<TapGestureRecognizer>(*a.inner, "inner"); },
         [](Arena& a) { a.h.drag({100, 100}, {100 + kTouchSlop, 100}, 3); }, "inner:ended"},
        {"a pan that begins cancels button tracking",
         [](Arena& a) { a.attach<TestPan>(*a.outer, "pan"); },
         [](Arena& a) { a.h.drag({240, 220}, {240, 150}, 4); },
         "button-cancel pan:began pan:changed pan:changed pan:changed pan:ended"},
        {"a drag wins over a tap of the same view",
         [](Arena& a) {
             a.attach<TapGestureRecognizer>(*a.inner, "tap");
             a.attach<TestPan>(*a.inner, "pan");
         },
         [](Arena& a) { a.h.drag({100, 100}, {130, 100}, 2); }, "pan:began pan:changed pan:ended"},
        {"a tap that requires the pan to fail waits and then fires",
         [](Arena& a) {
             auto tap = a.attach<TapGestureRecognizer>(*a.inner, "tap");
             auto pan = a.attach<TestPan>(*a.inner, "pan");
             // With no movement the pan stays Possible until the finger lifts and touchesEnded
             // fails it. The tap then fires, and the pan's failure adds no event of its own.
             tap->requireToFail(pan);
         },
         [](Arena& a) { a.h.tap({100, 100}); }, "tap:ended"},
        {"shouldBegin refusing lets the next recogniser win",
         [](Arena& a) {
             auto inner = a.attach<TapGestureRecognizer>(*a.inner, "inner");
             // The refusal takes the inner tap out of the contest although it is nearer to the
             // touched view, so the ancestor's tap wins.
             inner->shouldBegin = [](auto&) { return false; };
             a.attach<TapGestureRecognizer>(*a.outer, "outer");
         },
         [](Arena& a) { a.h.tap({100, 100}); }, "outer:ended"},
        {"disabled recognisers see nothing",
         [](Arena& a) {
             a.attach<TapGestureRecognizer>(*a.inner, "inner")->setEnabled(false);
         },
         [](Arena& a) { a.h.tap({100, 100}); }, ""},
    };
    // On the pan row, 70 points in 4 steps make moves of 17.5: the first passes the slop and gives
    // began, the other three give changed. The button's cancel is logged before the pan's began.
    for (const auto& c : cases) {
        Arena a;
        c.setup(a);
        c.input(a);
        EXPECT_EQ(joined(a.events), c.expected) << c.what;
    }
}

TEST(Gestures, RecognitionCancelsTheViewsTouchesUnlessAskedNotTo)
{
    {
        Arena a;
        a.attach<TapGestureRecognizer>(*a.inner, "tap");
        a.h.tap({100, 100});
        // The view gets the touch at once, before it is known whether the tap will succeed;
        // recognition then replaces the ended call with cancelled.
        EXPECT_EQ(joined(a.inner->log), "began cancelled");
    }
    {
        Arena a;
        a.attach<TapGestureRecognizer>(*a.inner, "tap")->cancelsTouchesInView = false;
        a.h.tap({100, 100});
        EXPECT_EQ(joined(a.inner->log), "began ended");
    }
}

TEST(Gestures, RecognisersResetForTheNextTouch)
{
    Arena a;
    auto tap = a.attach<TapGestureRecognizer>(*a.inner, "tap");
    a.h.tap({100, 100});
    // The state returns to Possible once the tap is over; without that the second tap would not be
    // recognised.
    EXPECT_EQ(tap->state(), GestureState::Possible);
    a.h.tap({100, 100});
    EXPECT_EQ(joined(a.events), "tap:ended tap:ended");
    // The location can still be read after the reset. Inner starts at (50,50), so window point
    // (100,100) is (50,50) inside it.
    EXPECT_EQ(tap->locationIn(a.inner.get()), (Point{50, 50}));
}

TEST(Gestures, TwoFingerTapNeedsBothFingers)
{
    Arena a;
    auto tap = a.attach<TapGestureRecognizer>(*a.inner, "two");
    tap->numberOfTouchesRequired = 2;
    // One finger is too few, and the attempt must leave nothing behind that would disturb the
    // two-finger tap below.
    a.h.tap({100, 100});
    EXPECT_EQ(joined(a.events), "");
    // The last argument tells the fingers apart; both are down together before either lifts.
    a.h.touchDown({90, 100}, 0);
    a.h.touchDown({110, 100}, 1);
    a.h.touchUp({90, 100}, 0);
    a.h.touchUp({110, 100}, 1);
    EXPECT_EQ(joined(a.events), "two:ended");
}

TEST(Touches, ButtonTracksInsideAndOutside)
{
    Arena a;
    std::vector<std::string> seen;
    a.button->addTarget(TouchDown | TouchUpOutside | TouchDragOutside,
                        [&](Control& c) { seen.push_back(c.isHighlighted() ? "hi" : "lo"); });
    a.h.touchDown({240, 220});
    EXPECT_TRUE(a.button->isHighlighted());
    // The button's bottom edge is at 240, so this point lies 25 beyond the tracking slop and
    // counts as outside.
    a.h.touchMove({240, 220 + 40 + Control::kTrackingSlop + 5});
    EXPECT_FALSE(a.button->isHighlighted());
    a.h.touchUp({240, 220 + 40 + Control::kTrackingSlop + 5});
    // One entry each for touch down, drag outside and release outside; the highlight is already
    // off when the last two are sent.
    EXPECT_EQ(joined(seen), "hi lo lo");
    // Releasing outside gives neither the button's normal action nor a cancel.
    EXPECT_EQ(joined(a.events), "");
}

TEST(Touches, UnhandledTouchesGoUpToTheSuperview)
{
    test::UiHarness h;
    auto parent = std::make_shared<TouchLog>(Rect(0, 0, 200, 200));
    // A plain View does not handle touches, so those that land on it reach the parent's log.
    auto child = std::make_shared<View>(Rect(10, 10, 50, 50));
    parent->addSubview(child);
    h.show(parent);
    h.drag({20, 20}, {30, 30}, 1);
    EXPECT_EQ(joined(parent->log), "began moved ended");
}
