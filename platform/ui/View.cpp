/*
 * Maintains a tree of views with their geometry, layout, hit-testing, touch forwarding and focus.
 * A parent owns its children through shared pointers, while the link upwards is a raw pointer that
 * is cleared on detaching or destruction. Setters of animatable values ignore an equal value,
 * record the change if an animation is being recorded, then store it and ask the window at the
 * root to render. Layout requests leave a trail of flags up to the root, and layoutPass follows
 * that trail back down.
 */
#include "ui/View.h"

#include "foundation/MainThread.h"
#include "ui/Animation.h"
#include "ui/Constraint.h"
#include "ui/GestureRecognizer.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

// Fills the fields directly: a virtual setBounds would not reach an override from a constructor,
// and both layout flags start out set.
View::View(const Rect& f) : layerState(*this)
{
    boundsRect = Rect(0, 0, f.width(), f.height());
    centerPoint = f.center();
}

View::~View()
{
    if (animationCount) Animator::viewDestroyed(*this);
    for (auto& g : recognizers) g->attachTo(nullptr);
    // Subviews held elsewhere outlive this view, so their raw parent pointers must not be left
    // dangling.
    for (auto& c : children) c->parent = nullptr;
}

// Geometry

Rect View::frame() const
{
    // Centre (50, 40) with a 20 by 10 size gives the origin (40, 35). The bounds origin plays no
    // part, so scrolling the content leaves the frame where it is.
    if (viewTransform.isIdentity())
        return Rect(centerPoint.x - boundsRect.width() / 2, centerPoint.y - boundsRect.height() / 2,
                    boundsRect.width(), boundsRect.height());
    return transformToSuperview().apply(boundsRect);
}

// Splits the frame into centre and bounds size. The bounds origin, the scroll offset, is kept, and
// a negative width or height becomes 0.
void View::setFrame(const Rect& f)
{
    FND_MAIN_THREAD_ONLY();
    Rect b = boundsRect;
    b.size = {std::max(0.0, f.width()), std::max(0.0, f.height())};
    setCenter(f.center());
    setBounds(b);
}

void View::setBounds(const Rect& b)
{
    FND_MAIN_THREAD_ONLY();
    if (b == boundsRect) return;
    // Must come before the assignment: with no animation running, presentationBounds returns
    // boundsRect itself, and the start value would equal the end value.
    if (Animator::isRecording())
        Animator::record(*this, Animator::Property::Bounds, presentationBounds(), b);
    Size old = boundsRect.size;
    boundsRect = b;
    // A change of origin alone is scrolling and needs only a redraw. A new size moves subviews by
    // their masks, and may change what the superview's constraints resolve to.
    if (old != b.size) {
        resizeSubviews(old);
        setNeedsLayout();
        invalidateIntrinsicContentSize();
        if (parent && parent->constrainedChildren) parent->setNeedsLayout();
    }
    markDirty();
}

void View::setCenter(Point c)
{
    if (c == centerPoint) return;
    if (Animator::isRecording()) {
        Point from = presentationCenter();
        Animator::record(*this, Animator::Property::Center, Rect(from, {}), Rect(c, {}));
    }
    centerPoint = c;
    if (parent && parent->constrainedChildren) parent->setNeedsLayout();
    markDirty();
}

void View::setTransform(const Transform& t)
{
    if (t == viewTransform) return;
    if (Animator::isRecording())
        Animator::record(*this, Animator::Property::Transform, presentationTransform(), t);
    viewTransform = t;
    markDirty();
}

// Moves the centre of the bounds to zero, applies the transform there, then moves it to
// centerPoint. With bounds (0, 100, 200, 50) and centre (100, 25), the point (0, 100) becomes
// (-100, -25), then (0, 0): the scrolled content starts at the top left corner.
Transform View::transformToSuperview() const
{
    Transform toCentre = Transform::translation(-boundsRect.x() - boundsRect.width() / 2,
                                                -boundsRect.y() - boundsRect.height() / 2);
    return toCentre.then(viewTransform).then(Transform::translation(centerPoint.x, centerPoint.y));
}

Transform View::transformToRoot() const
{
    Transform t;
    // Stops at the view without a parent, so the root's own centre and transform are not applied,
    // and a view outside a tree gets the identity.
    for (const View* v = this; v->parent; v = v->parent) t = t.then(v->transformToSuperview());
    return t;
}

// Goes up to root coordinates and down again, so both views must share a root for the result to
// mean anything.
Point View::convertPointTo(Point p, const View* to) const
{
    Point root = transformToRoot().apply(p);
    return to ? to->transformToRoot().inverted().apply(root) : root;
}

Point View::convertPointFrom(Point p, const View* from) const
{
    Point root = from ? from->transformToRoot().apply(p) : p;
    return transformToRoot().inverted().apply(root);
}

// Joins both maps before applying them. Converting the rectangle in two steps would take a
// bounding box twice and could enlarge it under rotation.
Rect View::convertRectTo(const Rect& r, const View* to) const
{
    Transform t = transformToRoot();
    if (to) t = t.then(to->transformToRoot().inverted());
    return t.apply(r);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const
{
    Transform t = from ? from->transformToRoot() : Transform();
    return t.then(transformToRoot().inverted()).apply(r);
}

// Shares the size change equally among the flexible parts on each axis. If the width grows from
// 100 to 130, a subview at x 10, 50 wide, with flexible left margin and width gets 15 on each: x
// 25, width 65. With only the right margin flexible, it stays put.
void View::resizeSubviews(Size old)
{
    double dw = boundsRect.width() - old.width, dh = boundsRect.height() - old.height;
    for (auto& c : children) {
        unsigned m = c->autoresize;
        if (!m) continue;
        Rect f = c->frame();
        auto share = [](double delta, bool a, bool size, bool b, double& pos, double& len) {
            int n = int(a) + int(size) + int(b);
            if (!n) return;
            double part = delta / n;
            if (a) pos += part;
            if (size) len += part;
        };
        double x = f.x(), y = f.y(), w = f.width(), h = f.height();
        share(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, x, w);
        share(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, y, h);
        c->setFrame(Rect(x, y, w, h));
    }
}

// The tree

void View::addSubview(std::shared_ptr<View> v)
{
    insertSubview(std::move(v), children.size());
}

void View::insertSubview(std::shared_ptr<View> v, size_t index)
{
    FND_MAIN_THREAD_ONLY();
    // Inserting an ancestor, or the view itself, would close a loop in the tree, and the walks up
    // through parent would not end.
    if (!v || v.get() == this || isDescendantOf(v.get())) return;
    if (v->parent == this) {
        // Reordering within the same superview.
        size_t from = size_t(std::find(children.begin(), children.end(), v) - children.begin());
        // The index counts places before the move, but moveSubview erases first and later places
        // shift down. Moving B in A B C D to index 3 therefore inserts at 2 and gives A C B D,
        // still just below D.
        moveSubview(v.get(), index > from ? index - 1 : index);
        return;
    }
    // Read before the removal, after which the view no longer has a path to its window.
    Window* oldWindow = v->window();
    if (v->parent) v->removeFromSuperview();
    children.insert(children.begin() + std::min(index, children.size()), v);
    v->setSuperview(this);
    if (oldWindow != v->window()) v->notifyWindowChange(oldWindow);
    v->setNeedsLayout();
    markSubtreeNeedsLayout(); // a new view's flags are set already, so its call stops at it
    // A view with its own override sees the same style under any superview.
    if (v->styleOverride == InterfaceStyle::Unspecified) v->interfaceStyleDidChange();
    markDirty();
}

// Later children lie in front, as hitTest tries them first. A sibling that isn't a subview here
// makes the view go in frontmost.
void View::insertSubviewBelow(std::shared_ptr<View> v, const View* sibling)
{
    auto it = std::find_if(children.begin(), children.end(),
                           [&](auto& c) { return c.get() == sibling; });
    if (it == children.end()) return addSubview(std::move(v));
    insertSubview(std::move(v), size_t(it - children.begin()));
}

void View::insertSubviewAbove(std::shared_ptr<View> v, const View* sibling)
{
    auto it = std::find_if(children.begin(), children.end(),
                           [&](auto& c) { return c.get() == sibling; });
    if (it == children.end()) return addSubview(std::move(v));
    insertSubview(std::move(v), size_t(it - children.begin()) + 1);
}

void View::bringSubviewToFront(const View* v)
{
    moveSubview(v, children.size());
}

void View::sendSubviewToBack(const View* v)
{
    moveSubview(v, 0);
}

// Only the order changes, so no superview or window callbacks run. The index applies to the list
// after the view is taken out, and is capped at its end.
void View::moveSubview(const View* v, size_t index)
{
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == v; });
    if (it == children.end()) return;
    // Holds the view while it is out of the list, where the last reference might have been.
    auto keep = *it;
    children.erase(it);
    children.insert(children.begin() + std::min(index, children.size()), keep);
    markDirty();
}

void View::removeFromSuperview()
{
    FND_MAIN_THREAD_ONLY();
    View* p = parent;
    if (!p) return;
    auto it = std::find_if(p->children.begin(), p->children.end(),
                           [&](auto& c) { return c.get() == this; });
    if (it == p->children.end()) return;
    p->detachChild(size_t(it - p->children.begin()));
}

// The order matters: willRemoveSubview still finds the child in the list, and the window is read
// while the child is linked. The window callbacks come last, when window() already gives the new
// answer.
void View::detachChild(size_t i)
{
    std::shared_ptr<View> child = children[i]; // keeps it alive through the callbacks
    willRemoveSubview(child.get());
    Window* oldWindow = child->window();
    markDirty();
    children.erase(children.begin() + i);
    child->setSuperview(nullptr);
    if (oldWindow) child->notifyWindowChange(oldWindow);
}

void View::setSuperview(View* p)
{
    // constrainedChildren counts the subviews that have constraints of their own, so the count
    // must leave the old superview and join the new one with the view.
    if (!ownConstraints.empty()) {
        if (parent) --parent->constrainedChildren;
        if (p) ++p->constrainedChildren, p->setNeedsLayout();
    }
    parent = p;
    didMoveToSuperview();
}

// Visits each view before its subviews. The old window hears that a view left before that view's
// didMoveToWindow runs.
void View::notifyWindowChange(Window* old)
{
    Window* w = window();
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (old && old != w) old->viewLeftWindow(v);
        v->didMoveToWindow();
        for (auto& c : v->children) stack.push_back(c.get());
    }
}

bool View::isDescendantOf(const View* v) const
{
    for (const View* p = this; p; p = p->parent)
        if (p == v) return true;
    return false;
}

Window* View::window() const
{
    const View* v = this;
    while (v->parent) v = v->parent;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

View* View::viewWithTag(long t)
{
    if (viewTag == t) return this;
    for (auto& c : children)
        if (View* found = c->viewWithTag(t)) return found;
    return nullptr;
}

// Appearance

void View::setHidden(bool h)
{
    FND_MAIN_THREAD_ONLY();
    if (h == hidden) return;
    hidden = h;
    markDirty();
}

void View::setAlpha(double a)
{
    // Clamped before comparing, so setting 2 on an opaque view counts as no change.
    a = std::clamp(a, 0.0, 1.0);
    if (a == opacity) return;
    // The recorder is given rectangles here, with alpha carried in x and the rest zero.
    if (Animator::isRecording())
        Animator::record(*this, Animator::Property::Alpha, Rect(presentationAlpha(), 0, 0, 0),
                         Rect(a, 0, 0, 0));
    opacity = a;
    markDirty();
}

void View::setBackgroundColor(std::optional<Color> c)
{
    if (c == background) return;
    if (Animator::isRecording())
        Animator::record(*this, Animator::Property::Background, presentationBackground(), c);
    background = c;
    markDirty();
}

void View::setClipsToBounds(bool c)
{
    if (c == clips) return;
    clips = c;
    markDirty();
}

// Tests the model opacity, not the one shown: a view fading out to 0 stops taking touches as soon
// as the fade is set up.
bool View::acceptsTouches() const
{
    return !hidden && interactive && opacity >= 0.01;
}

void View::setOverrideInterfaceStyle(InterfaceStyle s)
{
    InterfaceStyle before = interfaceStyle();
    styleOverride = s;
    // Compares the style in effect, so overriding with the style already inherited notifies
    // nobody.
    if (interfaceStyle() == before) return;
    std::vector<View*> stack{this};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        // A subview with its own override shields everything below it.
        if (v != this && v->styleOverride != InterfaceStyle::Unspecified) continue;
        v->interfaceStyleDidChange();
        v->markDirty();
        for (auto& c : v->children) stack.push_back(c.get());
    }
}

InterfaceStyle View::interfaceStyle() const
{
    for (const View* v = this; v; v = v->parent)
        if (v->styleOverride != InterfaceStyle::Unspecified) return v->styleOverride;
    return InterfaceStyle::Light;
}

// Layout

void View::markDirty()
{
    const View* v = this;
    while (v->parent) v = v->parent;
    if (auto* w = dynamic_cast<const Window*>(v)) const_cast<Window*>(w)->markNeedsRender();
}

// Stops at the first view already flagged, relying on the trail above it being there.
void View::markSubtreeNeedsLayout()
{
    for (View* p = this; p && !p->subtreeLayoutFlag; p = p->parent) p->subtreeLayoutFlag = true;
}

void View::setNeedsLayout()
{
    FND_MAIN_THREAD_ONLY();
    layoutFlag = true;
    markSubtreeNeedsLayout();
    markDirty();
}

void View::layoutIfNeeded()
{
    // Constraints of this view are its superview's to resolve.
    if (parent && parent->layoutFlag && parent->constrainedChildren) parent->layoutPass();
    layoutPass();
}

void View::layoutPass()
{
    // Laying out can raise the flags again, for instance when layoutSubviews resizes a constrained
    // subview. Four rounds let that settle without views that keep disturbing each other looping
    // forever.
    for (int round = 0; round < 4 && (layoutFlag || subtreeLayoutFlag); ++round) {
        if (layoutFlag) {
            // Cleared before the work, so that a request made during it survives into the next
            // round.
            layoutFlag = false;
            if (constrainedChildren) solveConstraints();
            layoutSubviews();
        }
        // Cleared before the subviews are visited: a request from one of them sets it again and
        // earns another round.
        subtreeLayoutFlag = false;
        for (size_t i = 0; i < children.size(); ++i) {
            // The copied pointer and the index loop allow for layout code that adds or removes
            // subviews.
            auto c = children[i];
            if (c->layoutFlag || c->subtreeLayoutFlag) c->layoutPass();
        }
    }
}

void View::invalidateIntrinsicContentSize()
{
    if (parent && !ownConstraints.empty()) parent->setNeedsLayout();
}

// A natural size of (-1, 20) in a view 100 wide gives (100, 20).
Size View::sizeThatFits(Size) const
{
    Size s = intrinsicContentSize();
    return {s.width < 0 ? boundsRect.width() : s.width,
            s.height < 0 ? boundsRect.height() : s.height};
}

void View::sizeToFit()
{
    Size s = sizeThatFits(boundsRect.size);
    Rect f = frame();
    setFrame(Rect(f.origin, s));
}

// Drawing

void View::setNeedsDisplay()
{
    FND_MAIN_THREAD_ONLY();
    markDirty();
}

// Hit-testing and touches

View* View::hitTest(Point p)
{
    if (!acceptsTouches() || !pointInside(p)) return nullptr;
    for (size_t i = children.size(); i-- > 0;) {
        View* c = children[i].get();
        Point q = c->transformToSuperview().inverted().apply(p);
        if (View* hit = c->hitTest(q)) return hit;
    }
    return this;
}

bool View::pointInside(Point p) const
{
    return boundsRect.contains(p);
}

// Like the other three touch methods, passes the touches up until an override keeps them or the
// root is reached.
void View::touchesBegan(const Touches& t)
{
    if (parent) parent->touchesBegan(t);
}

void View::touchesMoved(const Touches& t)
{
    if (parent) parent->touchesMoved(t);
}

void View::touchesEnded(const Touches& t)
{
    if (parent) parent->touchesEnded(t);
}

void View::touchesCancelled(const Touches& t)
{
    if (parent) parent->touchesCancelled(t);
}

bool View::scrollWheel(const WheelEvent&)
{
    return false;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g)
{
    if (!g || g->view() == this) return;
    // Detach first: removal attaches the recogniser to null, which would undo the new link if it
    // came later.
    if (View* old = g->view()) old->removeGestureRecognizer(g.get());
    g->attachTo(this);
    recognizers.push_back(std::move(g));
}

void View::removeGestureRecognizer(const GestureRecognizer* g)
{
    auto it = std::find_if(recognizers.begin(), recognizers.end(),
                           [&](auto& r) { return r.get() == g; });
    if (it == recognizers.end()) return;
    (*it)->attachTo(nullptr);
    recognizers.erase(it);
}

// Focus

bool View::becomeFirstResponder()
{
    Window* w = window();
    if (!w || !canBecomeFirstResponder()) return false;
    if (w->firstResponder() == this) return true;
    // The old holder gives up focus first, so its didResignFirstResponder runs before this view's
    // didBecomeFirstResponder.
    if (View* old = w->firstResponder())
        if (!old->resignFirstResponder()) return false;
    w->setFirstResponder(this);
    didBecomeFirstResponder();
    return true;
}

bool View::resignFirstResponder()
{
    Window* w = window();
    // Without the focus there is nothing to give up, which counts as success.
    if (!w || w->firstResponder() != this) return true;
    w->setFirstResponder(nullptr);
    didResignFirstResponder();
    return true;
}

bool View::isFirstResponder() const
{
    Window* w = window();
    return w && w->firstResponder() == this;
}

// Presentation

Point View::presentationCenter() const
{
    return animationCount ? Animator::presentedCenter(*this) : centerPoint;
}

Rect View::presentationBounds() const
{
    return animationCount ? Animator::presentedBounds(*this) : boundsRect;
}

double View::presentationAlpha() const
{
    return animationCount ? Animator::presentedAlpha(*this) : opacity;
}

Transform View::presentationTransform() const
{
    return animationCount ? Animator::presentedTransform(*this) : viewTransform;
}

std::optional<Color> View::presentationBackground() const
{
    return animationCount ? Animator::presentedBackground(*this) : background;
}

} // namespace ui
