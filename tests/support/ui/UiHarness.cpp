/*
 * Turns test gestures into touch, wheel, text and key events on one window, and compares
 * renderings pixel by pixel. The view overloads lay the window out, find the visible centre and
 * pass on to the point overloads. Time is virtual: only fling and press advance it within a
 * gesture, so in the other gestures the events share one instant.
 */
#include "support/ui/UiHarness.h"

#include "ui/Text.h"

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/foundation/VirtualTime.h"
#include "ui/Animation.h"
#include "ui/Render.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

namespace ui::test {

UiHarness::UiHarness() : win(std::make_shared<Window>(Rect(0, 0, 375, 812)))
{
    fnd::VirtualClock::enable();
    win->setScale(1);
    win->makeKeyAndVisible();
}

UiHarness::~UiHarness()
{
    // Cancelled touches and finished animations can leave blocks on the run loop, so it is pumped
    // after both and before real time returns.
    win->cancelAllTouches();
    Animator::finishAll();
    fnd::RunLoop::main().pump();
    fnd::VirtualClock::disable();
}

void UiHarness::show(const std::shared_ptr<View>& v)
{
    win->addSubview(v);
    win->layoutIfNeeded();
}

void UiHarness::tap(Point p)
{
    win->touchDown(0, p);
    win->touchUp(0, p);
}

Point UiHarness::centerOf(const View& v) const
{
    // Clipping to the window keeps the point touchable: a view 100 wide at x = 325 in a 375 wide
    // window shows 325 to 375, so x is 350.
    Rect r = v.convertRectTo(v.bounds(), nullptr).intersection(win->bounds());
    return r.center();
}

void UiHarness::tap(const View& v)
{
    // Without this the centre could come from frames that a pending layout is about to change.
    win->layoutIfNeeded();
    tap(centerOf(v));
}

void UiHarness::drag(Point from, Point to, int steps)
{
    steps = std::max(1, steps);
    win->touchDown(0, from);
    for (int i = 1; i <= steps; ++i) {
        // From x = 0 to 100 in 4 steps the moves land on 25, 50, 75 and 100; k ends at exactly 1.
        double k = double(i) / steps;
        win->touchMove(0, {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    win->touchUp(0, to);
}

void UiHarness::drag(const View& v, Point delta, int steps)
{
    win->layoutIfNeeded();
    Point from = centerOf(v);
    drag(from, from + delta, steps);
}

void UiHarness::pinch(const View& v, double d0, double d1, int steps)
{
    win->layoutIfNeeded();
    pinch(centerOf(v), d0, d1, steps);
}

void UiHarness::fling(Point from, Point to, double seconds, int steps)
{
    steps = std::max(1, steps);
    win->touchDown(0, from);
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move and not after the last, so the lift does not look like a
        // pause. 0.2 s in 10 steps gives 0.02 s a move.
        runClock(seconds / steps);
        double k = double(i) / steps;
        win->touchMove(0, {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    win->touchUp(0, to);
}

void UiHarness::press(Point p, double seconds)
{
    win->touchDown(0, p);
    runClock(seconds);
    win->touchUp(0, p);
}

void UiHarness::wheelBurst(Point p, double dx, double dy, int notches)
{
    for (int i = 0; i < notches; ++i) win->wheel(p, dx, dy);
    win->wheel(p, 0, 0, WheelPhase::Ended);
}

void UiHarness::pinch(Point c, double d0, double d1, int steps)
{
    steps = std::max(1, steps);
    win->touchDown(0, {c.x - d0 / 2, c.y});
    win->touchDown(1, {c.x + d0 / 2, c.y});
    double d = d0;
    for (int i = 1; i <= steps; ++i) {
        d = d0 + (d1 - d0) * i / steps;
        // The fingers move one after the other. From 100 to 200 in 10 steps the first d is 110:
        // after finger 0 moves the distance is 105, after finger 1 it is 110.
        win->touchMove(0, {c.x - d / 2, c.y});
        win->touchMove(1, {c.x + d / 2, c.y});
    }
    win->touchUp(0, {c.x - d / 2, c.y});
    win->touchUp(1, {c.x + d / 2, c.y});
}

void UiHarness::type(const std::string& utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        // The lead byte tells the character's length: 0xC3 starts 2 bytes, 0xE2 starts 3, 0xF0
        // starts 4. The text must be valid UTF-8, or characters are split wrongly.
        size_t n = 1;
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        std::string ch = utf8.substr(i, n);
        if (ch == "\n") key(Key::Return);
        else win->text(ch);
        i += n;
    }
}

void UiHarness::key(Key k, unsigned modifiers)
{
    KeyEvent e;
    e.key = k;
    e.modifiers = modifiers;
    win->key(e);
}

std::string UiHarness::labelText(const View& v)
{
    if (auto* l = dynamic_cast<const Label*>(&v)) return l->shownText();
    return {};
}

bool UiHarness::showsWholeText(const Label& l)
{
    const Font font = l.fittedFont();
    const Size b = l.bounds().size;
    // The half point here and below absorbs rounding in the measured sizes.
    if (l.numberOfLines() == 1) return measureText(l.shownText(), font).width <= b.width + 0.5;
    const Size wrapped =
        measureText(l.shownText(), TextStyle{font, b.width, 0, LineBreakMode::WordWrap});
    // The line limit and the bounds both apply: 2 lines of 20 points in a 50 point high label
    // leave 40, so text wrapping to 60 is cut. With no line limit only the bounds count.
    const double room = l.numberOfLines() > 0 ? l.numberOfLines() * font.lineHeight() : b.height;
    return wrapped.height <= std::min(room, b.height) + 0.5;
}

std::vector<DrawingRecord> UiHarness::recordDrawing(View& v)
{
    // The qualifier is needed: the member hides the free function of the same name.
    return ui::recordDrawing(v);
}

std::vector<DrawingRecord> UiHarness::recordDrawing(View& v, const Rect& part)
{
    return ui::recordDrawing(v, part);
}

void UiHarness::runClock(double seconds)
{
    runVirtualClock(seconds);
    // Brings animations to the time just reached, even if their timer last fired earlier.
    Animator::tick();
}

fnd::Status UiHarness::savePng(const std::filesystem::path& path, View* v)
{
    if (v) return renderToPng(*v, path);
    cairo_surface_t* s = win->render();
    auto st = writePng(s, path);
    cairo_surface_destroy(s);
    return st;
}

void UiHarness::collect(View* v, const std::function<void(View*)>& fn)
{
    // Parents come before their subviews, so find() gives the outermost match first, possibly the
    // root itself.
    fn(v);
    for (auto& c : v->subviews()) collect(c.get(), fn);
}

double goldenMismatch(cairo_surface_t* r, const std::filesystem::path& reference, int tolerance)
{
    const char* update = std::getenv("TEMBRIX_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        cairo_surface_write_to_png(r, reference.c_str());
        return 0;
    }
    cairo_surface_t* g = cairo_image_surface_create_from_png(reference.c_str());
    // On failure cairo returns an error surface, not null, and it may still be destroyed.
    if (cairo_surface_status(g) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(g);
        return 1;
    }
    int w = cairo_image_surface_get_width(r), h = cairo_image_surface_get_height(r);
    if (w != cairo_image_surface_get_width(g) || h != cairo_image_surface_get_height(g)) {
        cairo_surface_destroy(g);
        return 1;
    }
    // Drawing must be flushed before the pixel memory is read directly.
    cairo_surface_flush(r);
    const unsigned char* a = cairo_image_surface_get_data(r);
    const unsigned char* b = cairo_image_surface_get_data(g);
    int sa = cairo_image_surface_get_stride(r), sb = cairo_image_surface_get_stride(g);
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are found by each surface's own stride, since cairo may pad them differently.
            const unsigned char* p = a + size_t(y) * sa + size_t(x) * 4;
            const unsigned char* q = b + size_t(y) * sb + size_t(x) * 4;
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(p[k]) - int(q[k])) > tolerance) {
                    // A pixel counts once however many channels differ. With tolerance 16 a
                    // difference of 16 passes and 17 counts.
                    ++differing;
                    break;
                }
        }
    cairo_surface_destroy(g);
    return double(differing) / (double(w) * h);
}

bool samePixels(View& a, View& b, double scale)
{
    cairo_surface_t* x = renderView(a, scale);
    cairo_surface_t* y = renderView(b, scale);
    int h = cairo_image_surface_get_height(x), stride = cairo_image_surface_get_stride(x);
    // Height and stride are compared first, so memcmp runs only on buffers of equal size.
    bool same = h == cairo_image_surface_get_height(y) &&
                stride == cairo_image_surface_get_stride(y) &&
                std::memcmp(cairo_image_surface_get_data(x), cairo_image_surface_get_data(y),
                            size_t(h) * size_t(stride)) == 0;
    cairo_surface_destroy(x);
    cairo_surface_destroy(y);
    return same;
}

} // namespace ui::test
