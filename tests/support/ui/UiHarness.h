#pragma once

#include "foundation/Result.h"
#include "ui/Events.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/text/OnScreenKeyboard.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui::test {

// A headless window (phone size, scale 1) on the virtual clock (on while the harness lives), and
// input that goes the way real input goes:
// through hit-testing, gesture arbitration and the views' touch handling.
//
// Drags: drag(from, to, steps) puts a finger down at `from`, moves it in `steps` equal moves
// to `to`, and lifts it there; steps = 1 is one fast move, steps = the distance in points a
// slow drag. The first move that takes the finger more than kTouchSlop (10 points) from `from`
// is where taps fail and pans begin (at `from`, with that move as their first change); a pan's
// translation counts from the touch-down point, so at the end it is exactly to - from.
class UiHarness
{
public:
    UiHarness();
    ~UiHarness();

    Window& window() { return *win; }
    // Adds a view to the window (laid out at once).
    void show(const std::shared_ptr<View>& v);

    void tap(Point windowPoint);
    // Taps the centre of the part of the view inside the window.
    void tap(const View& v);
    void drag(Point from, Point to, int steps = 10);
    // From the centre of the view's visible part, by delta.
    void drag(const View& v, Point delta, int steps = 10);
    // Two fingers about a centre, from one distance apart to another (horizontal).
    void pinch(Point centre, double fromDistance, double toDistance, int steps = 10);
    void pinch(const View& v, double fromDistance, double toDistance, int steps = 10);
    // A drag that takes `seconds` (the clock runs between the moves) and lifts at `to` at
    // once, so a recogniser measures a speed of about (to - from) / seconds.
    void fling(Point from, Point to, double seconds, int steps = 10);
    // A finger held still for `seconds` (timers run), then lifted.
    void press(Point p, double seconds);
    // A wheel burst: `notches` wheel events of (dx, dy) points, then the end of the burst.
    void wheelBurst(Point p, double dx, double dy, int notches = 1);
    void touchDown(Point p, int finger = 0) { win->touchDown(finger, p); }
    void touchMove(Point p, int finger = 0) { win->touchMove(finger, p); }
    void touchUp(Point p, int finger = 0) { win->touchUp(finger, p); }
    void wheel(Point p, double dx, double dy) { win->wheel(p, dx, dy); }
    // Text to the first responder, as typed (one insert per character).
    void type(const std::string& utf8);
    void key(Key k, unsigned modifiers = 0);
    Point centerOf(const View& v) const;

    View* findByTag(long tag) { return win->viewWithTag(tag); }
    template <typename T>
    T* find(View* root = nullptr)
    {
        auto all = findAll<T>(root);
        return all.empty() ? nullptr : all.front();
    }
    template <typename T>
    std::vector<T*> findAll(View* root = nullptr)
    {
        std::vector<T*> out;
        collect(root ? root : win.get(), [&](View* v) {
            if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
        });
        return out;
    }
    // The text a label shows (after the string table).
    static std::string labelText(const View& v);
    // Whether the label shows its whole text: nothing cut, within its lines and bounds.
    static bool showsWholeText(const Label& l);

    // What the view's draw override draws for its bounds, or for a part of them.
    std::vector<DrawingRecord> recordDrawing(View& v);
    std::vector<DrawingRecord> recordDrawing(View& v, const Rect& part);
    // Advances the virtual clock, running the main run loop's timers and blocks as they come
    // due (animations step on their timer; what ends within the time completes).
    void runClock(double seconds);
    // Renders the window (or one view) and writes a PNG.
    fnd::Status savePng(const std::filesystem::path& path, View* v = nullptr);

private:
    static void collect(View* v, const std::function<void(View*)>& fn);
    std::shared_ptr<Window> win;
};

// While it lives, editing text shows an on-screen keyboard, as on a touch screen.
struct PretendOnScreenKeyboard
{
    PretendOnScreenKeyboard() { setOnScreenKeyboardForTesting(true); }
    ~PretendOnScreenKeyboard() { setOnScreenKeyboardForTesting(false); }
    PretendOnScreenKeyboard(const PretendOnScreenKeyboard&) = delete;
    PretendOnScreenKeyboard& operator=(const PretendOnScreenKeyboard&) = delete;
};

// Compares a rendering with a reference PNG: the share of pixels whose colour differs by more
// than `tolerance` (0...255) in any channel. With TEMBRIX_UPDATE_GOLDENS=1 it writes the
// reference instead and returns 0. A missing reference returns 1.
double goldenMismatch(cairo_surface_t* rendering, const std::filesystem::path& reference,
                      int tolerance = 16);

// Whether two views render to the very same pixels at this scale.
bool samePixels(View& a, View& b, double scale = 1);

} // namespace ui::test
