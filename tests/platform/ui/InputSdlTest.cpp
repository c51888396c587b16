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
    SDL_PushEvent(&e);
}

SDL_Event wheel(float dx, float dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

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
    push(wheel(-1, 0)); // towards the end: SDL's negative x
    push(wheel(-1, 0));
    (*host)->pumpEvents(0);
    EXPECT_EQ(scroll->contentOffset(), (Point{2 * SdlHost::kWheelStep, 0}));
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
    EXPECT_NEAR(lastScale, 1.21, 1e-9);
    EXPECT_EQ(scroll->contentOffset(), (Point{2 * SdlHost::kWheelStep, 0}));

    // Committed text and a composition from the input method.
    field->becomeFirstResponder();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "录音");
    push(text);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "jian");
    editing.edit.start = 4;
    push(editing);
    (*host)->pumpEvents(0);
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(field->text(), "录音");
    EXPECT_EQ(field->markedText(), "jian");
    field->resignFirstResponder();
    (*host)->pumpEvents(0);
    EXPECT_FALSE(SDL_IsTextInputActive());
}
