#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/sdl/SdlHost.h"

#include "foundation/Clock.h"

#include <gtest/gtest.h>

#include <SDL.h>

using namespace ui;

namespace {

class WheelLog : public View
{
public:
    using View::View;
    std::vector<WheelEvent> events;
    Touches lastTouches;
    int fingersDown = 0;
    bool scrollWheel(const WheelEvent& e) override
    {
        events.push_back(e);
        return true;
    }
    void touchesBegan(const Touches& t) override { fingersDown += int(t.size()); }
    void touchesEnded(const Touches& t) override { fingersDown -= int(t.size()); }
};

void push(SDL_Event e)
{
    SDL_PushEvent(&e);
}

SDL_Event mouseButton(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    return e;
}

SDL_Event wheel(float dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = int(dy);
    e.wheel.preciseY = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

} // namespace

TEST(SdlHost, MouseAndWheelBecomeTouchesAndWheelEvents)
{
    test::UiHarness h;
    auto button = make<Button>(Rect(10, 10, 100, 40));
    auto pad = std::make_shared<WheelLog>(Rect(0, 100, 375, 300));
    h.show(button);
    h.show(pad);
    int taps = 0;
    button->addTarget(TouchUpInside, [&](Control&) { ++taps; });
    auto host = SdlHost::open(h.window(), "test");
    ASSERT_TRUE(host) << host.message();

    push(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 30));
    push(mouseButton(SDL_MOUSEBUTTONUP, 52, 31));
    (*host)->pumpEvents(0);
    EXPECT_EQ(taps, 1);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100, move.motion.y = 200;
    push(move);
    push(wheel(1));
    push(wheel(-2));
    (*host)->pumpEvents(0);
    ASSERT_EQ(pad->events.size(), 2u);
    EXPECT_EQ(pad->events[0].dy, -SdlHost::kWheelStep); // wheel up: towards the start
    EXPECT_EQ(pad->events[1].dy, 2 * SdlHost::kWheelStep);
    EXPECT_EQ(pad->events[1].windowLocation, (Point{100, 200}));
    fnd::VirtualClock::advance(SdlHost::kWheelBurstEnd + 0.01);
    (*host)->pumpEvents(0);
    ASSERT_EQ(pad->events.size(), 3u);
    EXPECT_EQ(pad->events[2].phase, WheelPhase::Ended);

    // Ctrl+wheel: two fingers about the pointer until the burst ends.
    SDL_SetModState(KMOD_LCTRL);
    push(wheel(1));
    (*host)->pumpEvents(0);
    EXPECT_EQ(pad->fingersDown, 2);
    EXPECT_EQ(pad->events.size(), 3u);
    SDL_SetModState(KMOD_NONE);
    fnd::VirtualClock::advance(1);
    (*host)->pumpEvents(0);
    EXPECT_EQ(pad->fingersDown, 0);

    cairo_surface_destroy(h.window().render());
    h.window().markNeedsRender();
    (*host)->presentIfNeeded();
    EXPECT_FALSE(h.window().needsRender());
}
