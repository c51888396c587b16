#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"
#include "ui/Touch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GraphicsContext;
class GestureRecognizer;
class Window;
class Constraint;
class ConstraintMaker;
struct KeyEvent;
struct WheelEvent;

enum class InterfaceStyle { Unspecified = 0, Light = 1, Dark = 2 };

// How a view follows its superview's size changes (none by default, as for views built in code).
enum Autoresizing : unsigned {
    AutoresizeNone = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
};

// Makes a view in two phases: constructs it, then runs its setupViews override.
template <typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args)
{
    auto v = std::make_shared<T>(std::forward<Args>(args)...);
    v->setupViews();
    return v;
}

// A rectangle of the screen in a tree: geometry, subviews, appearance, layout, drawing, touches.
// Main thread only.
class View : public std::enable_shared_from_this<View>
{
public:
    View() : layerState(*this) {}
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Second construction phase (see make<T>): build subviews here.
    virtual void setupViews() {}

    // Geometry. The frame is in the superview's coordinates; bounds in the view's own (its
    // origin is the scroll offset of the content); centre in the superview's.
    Rect frame() const;
    void setFrame(const Rect& f);
    Rect bounds() const { return boundsRect; }
    virtual void setBounds(const Rect& b);
    Point center() const { return centerPoint; }
    void setCenter(Point c);
    // A transform about the centre (rotation, scale); frame reads its bounding box.
    const Transform& transform() const { return viewTransform; }
    void setTransform(const Transform& t);

    // The tree.
    View* superview() const { return parent; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return children; }
    void addSubview(std::shared_ptr<View> v);
    void insertSubview(std::shared_ptr<View> v, size_t index);
    void insertSubviewBelow(std::shared_ptr<View> v, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> v, const View* sibling);
    void bringSubviewToFront(const View* v);
    void sendSubviewToBack(const View* v);
    void removeFromSuperview();
    bool isDescendantOf(const View* v) const;
    // The window this view is in, if any.
    Window* window() const;
    // Called after the view moved to another superview (or none) / window.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View*) {}
    // This view or the first descendant (depth first, in subview order) with the tag.
    View* viewWithTag(long tag);
    template <typename T>
    T* viewWithTag(long tag)
    {
        return dynamic_cast<T*>(viewWithTag(tag));
    }
    std::shared_ptr<View> sharedFromThis() { return shared_from_this(); }

    // Appearance.
    bool isHidden() const { return hidden; }
    void setHidden(bool h);
    double alpha() const { return opacity; }
    void setAlpha(double a);
    const std::optional<Color>& backgroundColor() const { return background; }
    void setBackgroundColor(std::optional<Color> c);
    bool clipsToBounds() const { return clips; }
    void setClipsToBounds(bool c);
    long tag() const { return viewTag; }
    void setTag(long t) { viewTag = t; }
    bool isUserInteractionEnabled() const { return interactive; }
    void setUserInteractionEnabled(bool e) { interactive = e; }
    // Hit-testing skips views that return false (hidden, disabled controls...).
    virtual bool acceptsTouches() const;
    Layer& layer() { return layerState; }
    const Layer& layer() const { return layerState; }
    unsigned autoresizingMask() const { return autoresize; }
    void setAutoresizingMask(unsigned m) { autoresize = m; }
    // Light or dark: the override when set, else the superview's (a window's), else light.
    InterfaceStyle overrideInterfaceStyle() const { return styleOverride; }
    void setOverrideInterfaceStyle(InterfaceStyle s);
    InterfaceStyle interfaceStyle() const;
    // Called on a view and its subviews when the style they see changed.
    virtual void interfaceStyleDidChange() {}

    // Layout: requests collect until the next layout pass (before drawing, or layoutIfNeeded).
    void setNeedsLayout();
    bool needsLayout() const { return layoutFlag; }
    void layoutIfNeeded();
    // Override to place subviews by hand; constraints are already resolved when it runs.
    virtual void layoutSubviews() {}
    // Natural size of the content; a negative dimension means none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    // Tells constraint layout the natural size changed (text, image...).
    void invalidateIntrinsicContentSize();
    virtual Size sizeThatFits(Size) const;
    void sizeToFit();

    // Constraint layout: make adds, update changes the constant of a matching one (or adds),
    // remake replaces all of this view's constraints.
    void makeConstraints(const std::function<void(ConstraintMaker&)>& fn);
    void updateConstraints(const std::function<void(ConstraintMaker&)>& fn);
    void remakeConstraints(const std::function<void(ConstraintMaker&)>& fn);
    void removeConstraints();
    const std::vector<std::shared_ptr<Constraint>>& constraints() const { return ownConstraints; }

    // Drawing: a view with its own content overrides draw; dirty is the part to draw (the
    // visible part of the bounds), in view coordinates.
    void setNeedsDisplay();
    virtual void draw(GraphicsContext&, const Rect& /*dirty*/) {}

    // Coordinates between this view and another in the same window (null: the window).
    Point convertPointTo(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;
    // Map from this view's coordinates to its superview's.
    Transform transformToSuperview() const;
    // Map from this view's coordinates to the root's (window) coordinates.
    Transform transformToRoot() const;

    // Hit-testing: the deepest view that takes the point (in this view's coordinates).
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) const;

    // Touches delivered to the view the touch began in. By default they go on to the superview.
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);
    // The mouse wheel over the view; return true when handled (else it goes to the superview).
    virtual bool scrollWheel(const WheelEvent& e);

    // Gesture recognisers attached to this view.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const
    {
        return recognizers;
    }
    // Asked of the view a touch began in before a recogniser (of it or an ancestor) begins.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

    // Keyboard focus.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Called when focus arrives or leaves.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Text and keys for the first responder.
    virtual void insertText(const std::string&) {}
    // IME composition in progress (empty text: composition ended).
    virtual void setMarkedText(const std::string&, int /*cursor*/) {}
    virtual bool keyDown(const KeyEvent&) { return false; }
    // Where the IME candidate window should appear (view coordinates).
    virtual Rect textInputRect() const { return bounds(); }

    // Animation support: values the drawing shows now (model values when not animating).
    Point presentationCenter() const;
    Rect presentationBounds() const;
    double presentationAlpha() const;
    Transform presentationTransform() const;
    std::optional<Color> presentationBackground() const;

    // Internal: layout bookkeeping used by the layout pass and the constraint solver.
    bool hasConstrainedSubviews() const { return constrainedChildren > 0; }
    void markDirty();
    void markSubtreeNeedsLayout();
    size_t animationCount = 0;

private:
    friend class Window;
    friend class Layer;
    friend class Animator;
    void setSuperview(View* p);
    void notifyWindowChange(Window* old);
    void detachChild(size_t i);
    void moveSubview(const View* v, size_t index);
    void resizeSubviews(Size old);
    void solveConstraints();
    void layoutPass();

    Rect boundsRect;
    Point centerPoint;
    Transform viewTransform;
    View* parent = nullptr;
    std::vector<std::shared_ptr<View>> children;
    bool hidden = false;
    double opacity = 1;
    std::optional<Color> background;
    bool clips = false;
    long viewTag = 0;
    bool interactive = true;
    unsigned autoresize = AutoresizeNone;
    InterfaceStyle styleOverride = InterfaceStyle::Unspecified;
    bool layoutFlag = true;
    bool subtreeLayoutFlag = true;
    Layer layerState;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    std::vector<std::shared_ptr<Constraint>> ownConstraints;
    size_t constrainedChildren = 0;
};

} // namespace ui
