/*
 * Keeps the list of live windows and the key window, and turns raw input into calls on views. A
 * touch is hit-tested once, when it goes down, and keeps that view until it ends; each phase
 * passes through deliver, which tells the gesture arena before the view. Wheel events climb from
 * the view under the pointer until one takes them, while keys and text go to the first responder.
 * Drawing runs on demand: changes set a dirty flag, and renderInto clears it and sets it again
 * while animations run.
 */
#include "ui/Window.h"

#include "ui/Animation.h"
#include "ui/GestureRecognizer.h"
#include "ui/Render.h"
#include "ui/Screen.h"

#include <algorithm>

namespace ui {

namespace {

// The pointers do not own their windows: the constructor adds each one and the destructor takes it
// out.
std::vector<Window*>& windows()
{
    static std::vector<Window*> all;
    return all;
}

Window*& keyWindowSlot()
{
    static Window* key = nullptr;
    return key;
}

} // namespace

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame), arena(std::make_unique<GestureArena>())
{
    pixelScale = Screen::main().scale();
    windows().push_back(this);
}

Window::~Window()
{
    arena.reset();
    std::erase(windows(), this);
    // The key role passes to the newest window left, or to none.
    if (keyWindowSlot() == this) keyWindowSlot() = windows().empty() ? nullptr : windows().back();
}

Window* Window::keyWindow()
{
    return keyWindowSlot();
}

void Window::makeKeyAndVisible()
{
    keyWindowSlot() = this;
    setHidden(false);
    markNeedsRender();
}

std::vector<Window*> Window::allWindows()
{
    return windows();
}

void Window::setScale(double s)
{
    if (s <= 0 || s == pixelScale) return;
    pixelScale = s;
    markNeedsRender();
}

void Window::addScreenView(std::shared_ptr<View> v)
{
    std::erase_if(screenViews, [](auto& w) { return w.expired(); });
    // Just above the topmost screen that is still here, below everything added directly.
    size_t index = 0;
    // With subviews [screen A, screen B, banner], index ends at 2, so the new screen lands between
    // B and the banner. With no screen present it stays 0, beneath everything.
    for (size_t i = 0; i < subviews().size(); ++i)
        for (auto& w : screenViews)
            if (w.lock() == subviews()[i]) index = i + 1;
    screenViews.push_back(v);
    insertSubview(std::move(v), index);
}

// Touches

void Window::touchDown(int id, Point p)
{
    // A second press with an id still in use first cancels the old touch, so its view hears an
    // ending.
    if (activeTouches.count(id)) touchCancel(id);
    // Hit-testing reads frames, so pending layout has to be done first.
    layoutIfNeeded();
    auto t = std::make_shared<Touch>();
    t->identifier = id;
    t->phase = TouchPhase::Began;
    t->timestamp = currentTime();
    t->window = this;
    t->windowLocation = t->previousWindowLocation = t->startWindowLocation = p;
    View* hit = hitTest(p);
    if (hit) t->view = hit->sharedFromThis();
    activeTouches[id] = t;
    if (t->view) arena->touchBegan(t);
    deliver(TouchPhase::Began, {t});
}

void Window::touchMove(int id, Point p)
{
    auto it = activeTouches.find(id);
    if (it == activeTouches.end()) return;
    auto t = it->second;
    if (t->windowLocation == p) return;
    t->previousWindowLocation = t->windowLocation;
    t->windowLocation = p;
    t->phase = TouchPhase::Moved;
    t->timestamp = currentTime();
    deliver(TouchPhase::Moved, {t});
}

// The touch leaves the map before its last phase is delivered, so a handler that calls back in
// with this id finds nothing to end twice.
std::shared_ptr<Touch> Window::takeTouch(int id)
{
    auto it = activeTouches.find(id);
    if (it == activeTouches.end()) return nullptr;
    auto t = it->second;
    activeTouches.erase(it);
    return t;
}

void Window::touchUp(int id, Point p)
{
    auto it = activeTouches.find(id);
    if (it == activeTouches.end()) return;
    // A finger last seen at (10, 10) and lifted at (14, 10) reports a move, then the end. Handlers
    // of that move may cancel the touch, hence the fresh lookup and null check below.
    if (it->second->windowLocation != p) touchMove(id, p);
    auto t = takeTouch(id);
    if (!t) return;
    t->phase = TouchPhase::Ended;
    t->timestamp = currentTime();
    deliver(TouchPhase::Ended, {t});
    if (activeTouches.empty()) arena->sequenceEnded();
}

void Window::touchCancel(int id)
{
    auto t = takeTouch(id);
    if (!t) return;
    t->phase = TouchPhase::Cancelled;
    deliver(TouchPhase::Cancelled, {t});
    if (activeTouches.empty()) arena->sequenceEnded();
}

void Window::cancelAllTouches()
{
    // The ids are copied because touchCancel erases from the map being walked.
    std::vector<int> ids;
    for (auto& [id, t] : activeTouches) ids.push_back(id);
    for (int id : ids) touchCancel(id);
}

void Window::deliver(TouchPhase phase, const Touches& touches)
{
    arena->deliver(phase, touches);
    for (auto& t : touches) {
        if (t->cancelledForView || !t->view) continue;
        Touches one{t};
        switch (phase) {
        case TouchPhase::Began: t->view->touchesBegan(one); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: t->view->touchesMoved(one); break;
        case TouchPhase::Ended: t->view->touchesEnded(one); break;
        case TouchPhase::Cancelled: t->view->touchesCancelled(one); break;
        }
    }
}

// Wheel, keys, text

void Window::wheel(Point p, double dx, double dy, WheelPhase phase, unsigned modifiers)
{
    layoutIfNeeded();
    WheelEvent e{p, dx, dy, phase, currentTime(), modifiers};
    View* v = hitTest(p);
    if (!v) return;
    // Holds the hit view while handlers run, since one may remove it from the tree.
    auto keep = v->sharedFromThis();
    for (; v; v = v->superview())
        if (v->scrollWheel(e)) return;
}

void Window::key(const KeyEvent& e)
{
    if (!responder) return;
    auto keep = responder->sharedFromThis();
    responder->keyDown(e);
}

void Window::text(const std::string& utf8)
{
    if (!responder || utf8.empty()) return;
    auto keep = responder->sharedFromThis();
    responder->insertText(utf8);
}

void Window::composition(const std::string& utf8, int cursor)
{
    if (!responder) return;
    auto keep = responder->sharedFromThis();
    responder->setMarkedText(utf8, cursor);
}

void Window::setFirstResponder(View* v)
{
    responder = v;
    markNeedsRender();
}

void Window::viewLeftWindow(View* v)
{
    if (responder == v) {
        // Cleared before the callback, which therefore already sees no first responder.
        responder = nullptr;
        v->didResignFirstResponder();
    }
}

// Drawing

void Window::renderInto(cairo_t* cr)
{
    Animator::tick();
    layoutIfNeeded();
    // Cleared after the tick and layout but before drawing, so a change marked while drawing asks
    // for another frame.
    dirty = false;
    drawView(cr, *this);
    // Animations still running keep the window drawing.
    if (Animator::runningCount()) dirty = true;
}

cairo_surface_t* Window::render()
{
    Rect b = bounds();
    // 375 points at scale 2 give 750 pixels; an empty window still gets a 1 by 1 surface. The
    // caller owns the returned surface and must destroy it.
    int w = std::max(1, int(std::lround(b.width() * pixelScale)));
    int h = std::max(1, int(std::lround(b.height() * pixelScale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pixelScale, pixelScale);
    renderInto(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

} // namespace ui
