/*
 * Pushes made-up events into SDL's queue and lets an SdlHost pump them into a window, checking how
 * wheel turns, modifier keys and input method text arrive as scrolling, pinching and field
 * contents. Nothing reaches the views until pumpEvents runs, and a wheel burst ends by time
 * passing, so the wheel steps go push, pump, advance the virtual clock, pump again. Modifier keys
 * are state inside SDL, set before the pump and cleared after it.
 */
#include "foundation/Clock.h"
#include "support/ui/UiHarness.h"
#include "ui/gestures/PinchGestureRecognizer.h"
#include "ui/scroll/ScrollView.h"
#include "ui/sdl/SdlHost.h"
#include "ui/text/TextField.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

using namespace ui;

namespace {

void push(SDL_Event e)
{
    // SDL copies the event into its queue, so the address of a local is enough.
    SDL_PushEvent(&e);
}

SDL_Event wheel(float dx, float dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Just the fractional fields are filled; the whole-number x and y stay 0, so the scrolling
    // tested here comes from the precise values.
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// The wheel events built above carry no position, so a motion event goes first to put the pointer
// over a view.
SDL_Event pointerAt(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y;
    return e;
}

class EndLog : public ScrollViewDelegate
{
public:
    int began = 0, ended = 0;
    void scrollViewWillBeginDragging(ScrollView&) override { ++began; }
    void scrollViewDidEndDragging(ScrollView&, bool) override { ++ended; }
};

} // namespace

TEST(SdlInput, WheelScrollsPinchZoomsAndTextReachesTheField)
{
    test::UiHarness h;
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 400));
    scroll->setContentSize({3000, 400});
    auto log = std::make_shared<EndLog>();
    scroll->setDelegate(log);
    double lastScale = 1;
    auto pinch = std::make_shared<PinchGestureRecognizer>(
        [&](GestureRecognizer& g) { lastScale = static_cast<PinchGestureRecognizer&>(g).scale(); });
    scroll->addGestureRecognizer(pinch);
    auto field = make<TextField>(Rect(20, 500, 300, 40));
    h.show(scroll);
    h.show(field);
    auto host = SdlHost::open(h.window(), "test");
    ASSERT_TRUE(host) << host.message();

    // A horizontal wheel burst over the timeline, then its end after a pause.
    push(pointerAt(200, 200));
    push(wheel(1, 0)); // towards the end: SDL's positive x, a turn to the right
    push(wheel(1, 0));
    (*host)->pumpEvents(0);
    EXPECT_EQ(scroll->contentOffset(), (Point{2 * SdlHost::kWheelStep, 0}));
    // Just past the burst's end, so the next pump closes it. The two notches then count as one
    // drag, with one beginning and one end.
    fnd::VirtualClock::advance(SdlHost::kWheelBurstEnd + 0.01);
    (*host)->pumpEvents(0);
    EXPECT_EQ(log->began, 1);
    EXPECT_EQ(log->ended, 1);

    // Ctrl+wheel spreads two fingers about the pointer: a pinch, not a drag.
    SDL_SetModState(KMOD_LCTRL);
    push(wheel(0, 1));
    push(wheel(0, 1));
    (*host)->pumpEvents(0);
    SDL_SetModState(KMOD_NONE);
    fnd::VirtualClock::advance(1);
    (*host)->pumpEvents(0);
    // Two notches of 1.1 each multiply to 1.21, while the offset below stays where the earlier
    // wheel burst left it.
    EXPECT_NEAR(lastScale, 1.21, 1e-9);
    EXPECT_EQ(scroll->contentOffset(), (Point{2 * SdlHost::kWheelStep, 0}));

    // Committed text and a composition from the input method.
    field->becomeFirstResponder();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds a fixed array of 32 bytes, so the text copied in must stay short.
    std::strcpy(text.text.text, "录音");
    push(text);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "jian");
    // Puts the cursor behind the four letters of the composition.
    editing.edit.start = 4;
    push(editing);
    (*host)->pumpEvents(0);
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(field->text(), "录音");
    // The composition is kept apart as marked text, so text() above holds the committed characters
    // alone.
    EXPECT_EQ(field->markedText(), "jian");
    field->resignFirstResponder();
    (*host)->pumpEvents(0);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// Over a view that scrolls both ways: each wheel, with the keys held, moves the content as a
// desktop program's, and Ctrl+wheel zooms instead.
TEST(SdlInput, WheelsAndTheirModifierKeysScrollAsOnADesktop)
{
    struct Case
    {
        const char* name;
        SDL_Keymod mod;
        float dx, dy;
        Point moved;
        double scale;
    };
    const double step = SdlHost::kWheelStep;
    // SDL gives a wheel turned towards the user a negative y, so down is -1 and adds a step to the
    // offset. Shift moves the vertical turn to the x axis, where down goes right. Ctrl leaves the
    // content in place and multiplies or divides the scale by 1.1 per notch, also when Shift is
    // held with it.
    const Case cases[] = {
        {"wheel down", KMOD_NONE, 0, -1, {0, step}, 1},
        {"wheel up", KMOD_NONE, 0, 1, {0, -step}, 1},
        {"wheel right", KMOD_NONE, 1, 0, {step, 0}, 1},
        {"wheel left", KMOD_NONE, -1, 0, {-step, 0}, 1},
        {"shift, wheel down", KMOD_LSHIFT, 0, -1, {step, 0}, 1},
        {"shift, wheel up", KMOD_RSHIFT, 0, 1, {-step, 0}, 1},
        {"ctrl, wheel up", KMOD_LCTRL, 0, 1, {0, 0}, 1.1},
        {"ctrl, shift, wheel down", SDL_Keymod(KMOD_LCTRL | KMOD_LSHIFT), 0, -1, {0, 0}, 1 / 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UiHarness h;
        auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 400));
        scroll->setContentSize({3000, 3000});
        // Far from each edge of the content, so a step in any direction shows in full and is not
        // stopped at a limit.
        const Point start{1000, 1000};
        scroll->setContentOffset(start);
        // Stays 1 if no pinch is reported, which is what the rows without Ctrl expect.
        double scale = 1;
        scroll->addGestureRecognizer(
            std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
                scale = static_cast<PinchGestureRecognizer&>(g).scale();
            }));
        h.show(scroll);
        auto host = SdlHost::open(h.window(), "test");
        ASSERT_TRUE(host) << host.message();
        push(pointerAt(200, 200));
        SDL_SetModState(c.mod);
        push(wheel(c.dx, c.dy));
        (*host)->pumpEvents(0);
        // The key state belongs to SDL and not to the host, so without this the last row would
        // leave Ctrl and Shift held for whatever runs next.
        SDL_SetModState(KMOD_NONE);
        fnd::VirtualClock::advance(1);
        (*host)->pumpEvents(0);
        EXPECT_EQ(scroll->contentOffset(), (Point{start.x + c.moved.x, start.y + c.moved.y}));
        EXPECT_NEAR(scale, c.scale, 1e-9);
    }
}
