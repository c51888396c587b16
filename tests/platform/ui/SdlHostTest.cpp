/*
 * Pushes SDL events into the queue, lets SdlHost pump them and checks what arrives at the views as
 * touches, taps and wheel events. Positions are pushed in window units and expected in points, so
 * the fitting of the window to the display is part of what is tested. The size arithmetic in
 * fittedSize and contentRect is also checked alone. Wheel bursts end by advancing the virtual
 * clock and pumping again.
 */
#include "support/ui/UiHarness.h"
#include "ui/Button.h"
#include "ui/sdl/SdlHost.h"

#include "foundation/Clock.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cairo.h>

using namespace ui;

namespace {

class WheelLog : public View
{
public:
    using View::View;
    std::vector<WheelEvent> events;
    Touches lastTouches;
    // Began adds and ended subtracts, so 0 means that the fingers put down were lifted again.
    int fingersDown = 0;
    bool scrollWheel(const WheelEvent& e) override
    {
        events.push_back(e);
        return true;
    }
    void touchesBegan(const Touches& t) override { fingersDown += int(t.size()); }
    void touchesEnded(const Touches& t) override { fingersDown -= int(t.size()); }
};

// SDL copies the event into its queue, so the address of the local parameter is enough.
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
    // The whole steps are cut towards zero, while preciseY keeps the fraction.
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

    // The pushed wheel events set no position, so this motion places the pointer over the pad
    // first.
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
    // Window units are points scaled as the window was fitted to the display.
    SDL_Rect room{};
    SDL_GetDisplayUsableBounds(0, &room);
    const Rect shown = SdlHost::contentRect(
        {375, 812}, SdlHost::fittedSize({375, 812}, 1, {double(room.w), double(room.h)}));
    // Points per window unit: a content area 375 wide gives 1, one scaled down to 300 gives 1.25.
    const double k = 375 / shown.width();
    EXPECT_NEAR(pad->events[1].windowLocation.x, (100 - shown.x()) * k, 1e-9);
    EXPECT_NEAR(pad->events[1].windowLocation.y, (200 - shown.y()) * k, 1e-9);
    // No pushed event marks the end of a wheel burst; a pause longer than kWheelBurstEnd makes the
    // next pump send it.
    fnd::VirtualClock::advance(SdlHost::kWheelBurstEnd + 0.01);
    (*host)->pumpEvents(0);
    ASSERT_EQ(pad->events.size(), 3u);
    EXPECT_EQ(pad->events[2].phase, WheelPhase::Ended);

    // Ctrl+wheel: two fingers about the pointer until the burst ends.
    SDL_SetModState(KMOD_LCTRL);
    push(wheel(1));
    (*host)->pumpEvents(0);
    EXPECT_EQ(pad->fingersDown, 2);
    // Still three: the Ctrl+wheel step went to the fingers and not to scrollWheel.
    EXPECT_EQ(pad->events.size(), 3u);
    SDL_SetModState(KMOD_NONE);
    fnd::VirtualClock::advance(1);
    (*host)->pumpEvents(0);
    EXPECT_EQ(pad->fingersDown, 0);

    cairo_surface_destroy(h.window().render());
    // Marks the window again after the render, so that presentIfNeeded has something to present
    // and must clear the mark.
    h.window().markNeedsRender();
    (*host)->presentIfNeeded();
    EXPECT_FALSE(h.window().needsRender());
}

TEST(SdlHost, WindowFitsTheScreenKeepingItsAspect)
{
    struct Case
    {
        Size points;
        double scale;
        Size room, expected;
    };
    const Case cases[] = {
        {{375, 812}, 1, {1280, 1024}, {375, 812}},
        {{375, 812}, 2, {4000, 4000}, {750, 1624}},   // the scale asked for is kept
        {{375, 812}, 2, {1280, 1000}, {461, 1000}},   // too tall: scaled down whole
        {{1024, 1366}, 1, {1280, 996}, {746, 996}},   // a tablet under a title bar
        {{1366, 1024}, 1, {1000, 4000}, {1000, 749}}, // too wide
        {{375, 812}, 1, {0, 0}, {375, 812}},          // no room known
    };
    for (const Case& c : cases) {
        // Width and height shrink by one factor and are cut to whole units: 375 * 1000 / 812 =
        // 461.8 gives 461, and 1024 * 996 / 1366 = 746.6 gives 746.
        const Size got = SdlHost::fittedSize(c.points, c.scale, c.room);
        EXPECT_EQ(got, c.expected) << c.points.width << "x" << c.points.height << " in "
                                   << c.room.width << "x" << c.room.height;
    }
    // A resized window shows the content as large as fits, centred.
    EXPECT_EQ(SdlHost::contentRect({100, 200}, {300, 300}), Rect(75, 0, 150, 300));
    // The width allows a factor of 1, and the spare 200 in height is split into 100 above and 100
    // below.
    EXPECT_EQ(SdlHost::contentRect({100, 200}, {100, 400}), Rect(0, 100, 100, 200));
}

TEST(SdlHost, AskedScaleDoublesWindowAndDrawingAndInputArrivesInPoints)
{
    Window w(Rect(0, 0, 200, 150));
    w.setScale(2);
    auto button = make<Button>(Rect(40, 20, 30, 20));
    w.addSubview(button);
    int taps = 0;
    button->addTarget(TouchUpInside, [&](Control&) { ++taps; });
    auto host = SdlHost::open(w, "test");
    ASSERT_TRUE(host) << host.message();
    int width = 0, height = 0;
    // Finds the host's window by trying SDL ids and takes the first that exists, so no other SDL
    // window may be open at this point.
    for (Uint32 id = 1; id < 64 && !width; ++id)
        if (SDL_Window* sdl = SDL_GetWindowFromID(id)) SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(w.scale(), 2);
    cairo_surface_t* s = w.render();
    EXPECT_EQ(cairo_image_surface_get_width(s), 400);
    cairo_surface_destroy(s);
    // Window units (110, 60) are the point (55, 30): on the button.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 110, 60));
    push(mouseButton(SDL_MOUSEBUTTONUP, 110, 60));
    (*host)->pumpEvents(0);
    EXPECT_EQ(taps, 1);
}
