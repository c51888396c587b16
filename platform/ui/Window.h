#pragma once

#include "ui/Events.h"
#include "ui/View.h"

#include <cairo.h>

#include <map>
#include <memory>

namespace ui {

class GestureArena;

// The root of a view tree on the screen (or drawn headless). Routes input: touches through
// hit-testing and gesture arbitration, the wheel, keys and text to the first responder.
class Window : public View
{
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // The window input goes to; the last one made key.
    static Window* keyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    // Every window alive, in creation order.
    static std::vector<Window*> allWindows();

    // Points to device pixels (2 on a HiDPI screen).
    double scale() const { return pixelScale; }
    void setScale(double s);

    // Screens (presented pages) go below the views added straight to the window, so those stay
    // on top of every screen.
    void addScreenView(std::shared_ptr<View> v);

    // Input, in window coordinates. Identifiers tell fingers apart; the mouse is 0.
    void touchDown(int id, Point p);
    void touchMove(int id, Point p);
    void touchUp(int id, Point p);
    void touchCancel(int id);
    void cancelAllTouches();
    bool hasActiveTouches() const { return !activeTouches.empty(); }
    void wheel(Point p, double dx, double dy, WheelPhase phase = WheelPhase::Changed,
               unsigned modifiers = 0);
    void key(const KeyEvent& e);
    void text(const std::string& utf8);
    void composition(const std::string& utf8, int cursor);

    View* firstResponder() const { return responder; }
    // Whether a view that takes text has focus (the host then turns on text input).
    bool wantsTextInput() const { return responder != nullptr; }

    // Drawing: true when something changed since the last render.
    bool needsRender() const { return dirty; }
    // Lays out and draws the whole tree into a new ARGB32 surface of size * scale pixels.
    cairo_surface_t* render();
    // Lays out and draws into a context whose user space is this window's points.
    void renderInto(cairo_t* cr);

    GestureArena& gestures() { return *arena; }

    // Internal: focus bookkeeping used by View.
    void setFirstResponder(View* v);
    void markNeedsRender() { dirty = true; }
    void viewLeftWindow(View* v);

private:
    void deliver(TouchPhase phase, const Touches& touches);
    std::shared_ptr<Touch> takeTouch(int id);
    double pixelScale = 1;
    bool dirty = true;
    View* responder = nullptr;
    std::map<int, std::shared_ptr<Touch>> activeTouches;
    std::vector<std::weak_ptr<View>> screenViews;
    std::unique_ptr<GestureArena> arena;
};

} // namespace ui
