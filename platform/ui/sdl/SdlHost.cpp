/*
 * Runs a Window inside an SDL window: SDL events go in as touches, keys and text, and rendered
 * frames come out through a texture. open builds the SDL objects in order, and run then repeats
 * three steps: pumpEvents waits for input and hands it to handle, the run loop does its due work,
 * and presentIfNeeded draws. Three units meet here: content points, SDL window units and renderer
 * pixels. contentRect places the content in either of the last two, so input and drawing agree on
 * where it is. Wheel bursts and pinches have no end event of their own, so timestamps checked in
 * pumpEvents close them.
 */
#include "ui/sdl/SdlHost.h"

#include "ui/Animation.h"

#include "foundation/RunLoop.h"

#include <SDL.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ui {

namespace {

// These lie outside what fingerId returns (1 to 900) and differ from the mouse's 0, so a simulated
// pinch cannot be taken for a real touch.
constexpr int kPinchFingerA = 1000, kPinchFingerB = 1001;

// Folds SDL's 64-bit id into 1 to 900, which keeps 0 free for the mouse: 5 gives 6, and 901 gives
// 2.
int fingerId(SDL_FingerID id)
{
    return 1 + int(std::abs(id) % 900);
}

// The KMOD masks used here cover the left and the right key alike, so either one sets the flag.
unsigned modifiers(Uint16 mod)
{
    unsigned m = 0;
    if (mod & KMOD_SHIFT) m |= ModShift;
    if (mod & KMOD_CTRL) m |= ModControl;
    if (mod & KMOD_ALT) m |= ModAlt;
    if (mod & KMOD_GUI) m |= ModSuper;
    return m;
}

Key keyOf(SDL_Keycode k)
{
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    // SDL key codes in this range equal printable ASCII, so 'a' (97) is a Character. A key outside
    // it becomes Other, and the text it types still arrives as SDL_TEXTINPUT.
    default: return k >= 32 && k < 127 ? Key::Character : Key::Other;
    }
}

// The PNG as an SDL surface with straight alpha; null when it cannot be read.
SDL_Surface* loadIcon(const std::filesystem::path& path)
{
    if (path.empty()) return nullptr;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        // On failure Cairo still returns a surface object, one that carries the error, so this
        // path destroys it too.
        cairo_surface_destroy(png);
        return nullptr;
    }
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        // Cairo requires a flush before its pixels are read directly.
        cairo_surface_flush(png);
        const unsigned char* src = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < h; ++y) {
            // Rows may be padded, and the two surfaces may pad differently, so each row is found
            // by its own byte stride rather than by width.
            const auto* in = reinterpret_cast<const std::uint32_t*>(src + y * stride);
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(icon->pixels) +
                                                         y * icon->pitch);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = in[x], a = p >> 24;
                const auto channel = [&](int shift) {
                    const std::uint32_t c = (p >> shift) & 0xFF;
                    // Cairo stores colours multiplied by alpha, and this divides it out again with
                    // rounding: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. A fully
                    // transparent pixel becomes 0, which avoids dividing by zero, and the cap
                    // stops a result above 255 from spilling into the next channel.
                    return (a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0) << shift;
                };
                out[x] = (a << 24) | channel(16) | channel(8) | channel(0);
            }
        }
    }
    cairo_surface_destroy(png);
    return icon;
}

} // namespace

fnd::Result<std::unique_ptr<SdlHost>> SdlHost::open(Window& w, const WindowIdentity& identity)
{
    using R = fnd::Result<std::unique_ptr<SdlHost>>;
    // Read when the video system starts; a class the user set stays.
    if (!identity.appClass.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", identity.appClass.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", identity.appClass.c_str(), 0);
    }
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Mouse input is handled from the mouse events, so SDL must not repeat it as finger events, or
    // one click would count as two touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return R::failure(std::string("Cannot start the window system: ") + SDL_GetError());
    // From here on the host owns what is created, so an early return destroys it and its
    // destructor undoes whatever part of the setup was done, the video subsystem included.
    std::unique_ptr<SdlHost> host(new SdlHost(w));
    const Size points = w.bounds().size;
    SDL_Rect usable{0, 0, 0, 0};
    // Without usable bounds, a very large area stands in, so that in practice the requested scale
    // alone decides the size.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, 1 << 16, 1 << 16};
    Size size = fittedSize(points, w.scale(), {double(usable.w), double(usable.h)});
    host->sdlWindow = SDL_CreateWindow(
        identity.title.c_str(), usable.x + (usable.w - int(size.width)) / 2,
        usable.y + (usable.h - int(size.height)) / 2, int(size.width), int(size.height),
        SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!host->sdlWindow)
        return R::failure(std::string("Cannot open a window: ") + SDL_GetError());
    if (SDL_Surface* icon = loadIcon(identity.icon)) {
        SDL_SetWindowIcon(host->sdlWindow, icon);
        SDL_FreeSurface(icon);
    }
    // The frame the window manager adds must fit too, title bar included.
    int top = 0, left = 0, bottom = 0, right = 0;
    // Border sizes can be asked for only once the window exists, hence the second fitting. Where
    // the platform cannot tell them, the first size and position stay.
    if (SDL_GetWindowBordersSize(host->sdlWindow, &top, &left, &bottom, &right) == 0 &&
        top + bottom + left + right > 0) {
        const Size room{double(usable.w - left - right), double(usable.h - top - bottom)};
        size = fittedSize(points, w.scale(), room);
        SDL_SetWindowSize(host->sdlWindow, int(size.width), int(size.height));
        // SDL positions the content area, not the frame, so the left and top borders are added to
        // keep the whole frame inside the usable area.
        SDL_SetWindowPosition(host->sdlWindow,
                              usable.x + left + (int(room.width) - int(size.width)) / 2,
                              usable.y + top + (int(room.height) - int(size.height)) / 2);
    }
    // Cairo draws every frame; the renderer only shows it, which the window system's own
    // surface does without starting a GL driver (SDL would put a GL texture behind it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    host->renderer = SDL_CreateRenderer(host->sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    // If the software renderer is refused, take whichever one SDL can offer.
    if (!host->renderer) host->renderer = SDL_CreateRenderer(host->sdlWindow, -1, 0);
    if (!host->renderer)
        return R::failure(std::string("Cannot draw into the window: ") + SDL_GetError());
    // Needs the renderer, since the scale comes from its output size in pixels.
    host->updateScale();
    // SDL can have text input on from the start. Turning it off makes the real state match
    // textInputOn, which updateTextInput relies on because it acts only on changes.
    SDL_StopTextInput();
    w.markNeedsRender();
    return R(std::move(host));
}

// The texture belongs to the renderer and the renderer to the window, so they go in the reverse
// order of creation. The null checks cover a host that open gave up on halfway.
SdlHost::~SdlHost()
{
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes the smallest of the scale asked for and the two ratios that fit the room, so it may shrink
// the content but does not enlarge it past the scale. 800x600 points at scale 2 in a 1200x1000
// room gives min(2, 1.5, 1.67) = 1.5, so 1200x900.
Size SdlHost::fittedSize(Size points, double scale, Size room)
{
    if (points.width <= 0 || points.height <= 0) return {1, 1};
    double k = scale > 0 ? scale : 1;
    if (room.width > 0 && room.height > 0)
        k = std::min({k, room.width / points.width, room.height / points.height});
    return {std::max(1.0, std::floor(points.width * k)),
            std::max(1.0, std::floor(points.height * k))};
}

// The tighter of the two ratios decides: 400x300 points in a 1000x600 area gives k = min(2.5, 2) =
// 2, so the content is 800x600 at x = 100, y = 0. If either size is empty there is no ratio to
// take, and the whole area is returned.
Rect SdlHost::contentRect(Size points, Size area)
{
    if (points.width <= 0 || points.height <= 0 || area.width <= 0 || area.height <= 0)
        return Rect(0, 0, area.width, area.height);
    const double k = std::min(area.width / points.width, area.height / points.height);
    const double w = points.width * k, h = points.height * k;
    return Rect((area.width - w) / 2, (area.height - h) / 2, w, h);
}

// Sets the window's scale to pixels per point. On a HiDPI display, 800 points shown across 1600
// pixels give 2. The aspect is kept, so the width alone is enough.
void SdlHost::updateScale()
{
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    const Size points = window.bounds().size;
    const Rect shown = contentRect(points, {double(pw), double(ph)});
    if (points.width > 0 && shown.width() > 0) window.setScale(shown.width() / points.width);
}

void SdlHost::windowResized()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    const Size points = window.bounds().size;
    const Rect shown = contentRect(points, {double(w), double(h)});
    const int aw = std::max(1, int(std::lround(shown.width())));
    const int ah = std::max(1, int(std::lround(shown.height())));
    // Setting the size can bring another size event and so this method again. After one correction
    // the sizes agree, and the tolerance of one unit keeps rounding from setting off further
    // corrections. A 1000x600 window for 800x600 points goes back to 800x600.
    if (std::abs(aw - w) > 1 || std::abs(ah - h) > 1) SDL_SetWindowSize(sdlWindow, aw, ah);
    updateScale();
    window.markNeedsRender();
}

Rect SdlHost::shownArea() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    return contentRect(window.bounds().size, {double(w), double(h)});
}

// Removes the margin, then the scale. With 400x300 points in a 1000x600 window the content starts
// at x = 100 with 2 units per point, so x = 300 becomes 100. A position in the margin lands
// outside the content: x = 50 becomes -25.
Point SdlHost::toPoints(double x, double y) const
{
    const Rect shown = shownArea();
    const double points = window.bounds().width();
    if (shown.width() <= 0 || points <= 0) return {x, y};
    const double perPoint = shown.width() / points;
    return {(x - shown.x()) / perPoint, (y - shown.y()) / perPoint};
}

// The rectangle is sent on every call while text is wanted, so that the input method's popup can
// follow the caret as it moves. Starting and stopping happen only when the wish changes.
void SdlHost::updateTextInput()
{
    bool wanted = window.wantsTextInput();
    if (wanted && window.firstResponder()) {
        View* r = window.firstResponder();
        Rect box = r->convertRectTo(r->textInputRect(), nullptr);
        const Rect shown = shownArea();
        const double k = window.bounds().width() > 0 ? shown.width() / window.bounds().width() : 1;
        SDL_Rect rect{int(shown.x() + box.x() * k), int(shown.y() + box.y() * k),
                      int(box.width() * k), int(box.height() * k)};
        SDL_SetTextInputRect(&rect);
    }
    if (wanted == textInputOn) return;
    textInputOn = wanted;
    if (wanted) SDL_StartTextInput();
    else SDL_StopTextInput();
}

// Lifts both simulated fingers where the last move left them. The flag makes a second call
// harmless, which matters because both the Ctrl release and the timeout in pumpEvents call this.
void SdlHost::endPinch()
{
    if (!pinching) return;
    pinching = false;
    double d = pinchDistance / 2;
    window.touchUp(kPinchFingerA, {pinchCentre.x - d, pinchCentre.y});
    window.touchUp(kPinchFingerB, {pinchCentre.x + d, pinchCentre.y});
}

void SdlHost::handle(const SDL_Event& e)
{
    switch (e.type) {
    // The host is not torn down here. pumpEvents returns this flag, and that ends run.
    case SDL_QUIT: open_ = false; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) windowResized();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) window.markNeedsRender();
        // After focus is lost, the matching releases may never arrive here, so touches in progress
        // are cancelled.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) window.cancelAllTouches();
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under this id. They are dropped because the
        // finger events below already deliver them. The mouse itself acts as finger 0.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown = true;
        window.touchDown(0, toPoints(e.button.x, e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Remembered for the wheel cases below, which use it as the place of the scroll or the
        // centre of the pinch.
        wheelPoint = toPoints(e.motion.x, e.motion.y);
        if (mouseDown) window.touchMove(0, wheelPoint);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // A release counts only after a press that was passed on, so the window does not get an up
        // without a down.
        if (mouseDown) window.touchUp(0, toPoints(e.button.x, e.button.y));
        mouseDown = false;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touch screens report positions as fractions of the window.
        int id = fingerId(e.tfinger.fingerId);
        int w = 0, h = 0;
        SDL_GetWindowSize(sdlWindow, &w, &h);
        // The fraction becomes window units first, as toPoints expects: 0.5 of a 1000 wide window
        // is 500.
        const Point p = toPoints(e.tfinger.x * w, e.tfinger.y * h);
        if (e.type == SDL_FINGERDOWN) window.touchDown(id, p);
        else if (e.type == SDL_FINGERMOTION) window.touchMove(id, p);
        else window.touchUp(id, p);
        break;
    }
    case SDL_MOUSEWHEEL: {
        double dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        // A flipped wheel reports negated values, so negating them again gives both kinds the same
        // sense.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
        if (SDL_GetModState() & KMOD_CTRL) {
            // Two fingers about the pointer, spreading (wheel up) or closing (wheel down).
            if (!pinching) {
                // The centre is taken once, at the first notch, and stays there for the whole
                // pinch even if the pointer moves.
                pinching = true;
                pinchCentre = wheelPoint;
                pinchDistance = 200;
                window.touchDown(kPinchFingerA, {pinchCentre.x - 100, pinchCentre.y});
                window.touchDown(kPinchFingerB, {pinchCentre.x + 100, pinchCentre.y});
                // Past the touch slop and back: the pinch begins at rest, so that the first
                // notch is already a change of its scale.
                const double out = 100 + kTouchSlop / 2 + 1;
                // Each finger goes out by kTouchSlop / 2 + 1, so the distance between them grows
                // by kTouchSlop + 2, just over the slop.
                window.touchMove(kPinchFingerA, {pinchCentre.x - out, pinchCentre.y});
                window.touchMove(kPinchFingerB, {pinchCentre.x + out, pinchCentre.y});
                window.touchMove(kPinchFingerA, {pinchCentre.x - 100, pinchCentre.y});
                window.touchMove(kPinchFingerB, {pinchCentre.x + 100, pinchCentre.y});
            }
            // Each notch changes the distance by a factor of 1.1: from 200, one up gives 220 and
            // one down about 182. The limits keep the fingers from meeting and the spread from
            // growing without end, which bounds the pinch to 0.1 to 20 times its start.
            pinchDistance = std::clamp(pinchDistance * std::pow(1.1, dy), 20.0, 4000.0);
            double d = pinchDistance / 2;
            window.touchMove(kPinchFingerA, {pinchCentre.x - d, pinchCentre.y});
            window.touchMove(kPinchFingerB, {pinchCentre.x + d, pinchCentre.y});
            lastPinch = currentTime();
            // Leaves the switch, so a Ctrl+wheel notch does not scroll as well.
            break;
        }
        // Wheel up shows what is above: the content moves down, its offset decreases. SDL's
        // positive x is a turn to the right, which shows what is to the right.
        window.wheel(wheelPoint, dx * kWheelStep, -dy * kWheelStep, WheelPhase::Changed,
                     modifiers(SDL_GetModState()));
        // Starts the burst's clock anew. pumpEvents sends the Ended phase once the notches stop
        // coming.
        lastWheel = currentTime();
        break;
    }
    case SDL_KEYUP:
        // Ends the pinch at once instead of leaving it to the timeout.
        if (e.key.keysym.sym == SDLK_LCTRL || e.key.keysym.sym == SDLK_RCTRL) endPinch();
        break;
    case SDL_KEYDOWN: {
        KeyEvent k;
        k.key = keyOf(e.key.keysym.sym);
        k.modifiers = modifiers(e.key.keysym.mod);
        if (k.key == Key::Character) {
            // Printable keys arrive as text input; only shortcuts go as keys.
            if (!(k.modifiers & (ModControl | ModSuper))) break;
            // keyOf gives Character only for codes 32 to 126, so the code fits in one char.
            k.text = std::string(1, char(e.key.keysym.sym));
        }
        window.key(k);
        break;
    }
    case SDL_TEXTINPUT: window.text(e.text.text); break;
    case SDL_TEXTEDITING: window.composition(e.edit.text, e.edit.start); break;
    default: break;
    }
}

// Waits for the first event only, then drains the queue without waiting, so a burst of input is
// handled before the next drawing. The checks after that run even when no event came, so the
// caller must keep calling for a wheel burst or a pinch to end.
bool SdlHost::pumpEvents(double waitSeconds)
{
    SDL_Event e;
    // A negative wait becomes a plain poll. Fractions are cut off, so a sixtieth of a second waits
    // 16 ms.
    int ms = int(std::max(0.0, waitSeconds) * 1000);
    if (SDL_WaitEventTimeout(&e, ms)) {
        handle(e);
        while (SDL_PollEvent(&e)) handle(e);
    }
    double now = currentTime();
    // A negative lastWheel means that no burst is open, so Ended goes out once per burst.
    if (lastWheel >= 0 && now - lastWheel > kWheelBurstEnd) {
        lastWheel = -1;
        window.wheel(wheelPoint, 0, 0, WheelPhase::Ended);
    }
    // A pinch gets twice the pause of a scroll, 0.3 s, before its fingers are lifted.
    if (pinching && now - lastPinch > kWheelBurstEnd * 2) endPinch();
    // Comes after the events, which may have moved the focus or the caret.
    updateTextInput();
    return open_;
}

// Renders through Cairo, copies the pixels to the texture and shows that at contentRect. The
// texture is kept between frames and made anew only when the rendered size changes. The surface
// from render is released here at the end, whether or not a texture could be made.
void SdlHost::presentIfNeeded()
{
    if (!window.needsRender()) return;
    cairo_surface_t* s = window.render();
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (!texture || w != textureW || h != textureH) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h);
        textureW = w, textureH = h;
    }
    if (texture) {
        // Cairo's stride goes along because its rows may be wider than the picture.
        SDL_UpdateTexture(texture, nullptr, cairo_image_surface_get_data(s),
                          cairo_image_surface_get_stride(s));
        // The black shows as bars wherever the window does not have the content's aspect.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        const Rect shown = contentRect(window.bounds().size, {double(pw), double(ph)});
        const SDL_Rect target{int(std::lround(shown.x())), int(std::lround(shown.y())),
                              int(std::lround(shown.width())), int(std::lround(shown.height()))};
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
    }
    cairo_surface_destroy(s);
}

// Runs until pumpEvents reports the window closed. Each round handles input first, then the loop's
// work, then draws, so changes made by either can show in the same round.
void SdlHost::run()
{
    auto& loop = fnd::RunLoop::main();
    // Work posted from other threads wakes the event wait.
    Uint32 wakeEvent = SDL_RegisterEvents(1);
    // The event carries nothing, and handle ignores its type. Its arrival is enough to make
    // SDL_WaitEventTimeout return early, so that the loop is pumped.
    loop.setWakeHandler([wakeEvent] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    });
    while (open_) {
        // Wait for input until the run loop has work due, and at most a frame.
        double wait = window.needsRender() ? 0.004 : 1.0 / 60;
        // Work due in 2 ms shortens the wait to 2 ms, so timers need not wait for the end of a
        // frame.
        if (auto next = loop.secondsUntilNextWork()) wait = std::min(wait, *next);
        if (!pumpEvents(wait)) break;
        loop.pump();
        presentIfNeeded();
    }
    // Removed so that work posted after the window is closed no longer pushes SDL events.
    loop.setWakeHandler({});
}

} // namespace ui
