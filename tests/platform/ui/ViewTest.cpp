/*
 * Pins down how views behave: geometry, subview order, coordinate conversion, layout and redraw
 * requests, focus, animation, deferred blocks and the clipboard. Tests of pure geometry or order
 * use bare views, and those that need layout, style or drawing make a Window and call
 * layoutIfNeeded or render by hand. Focus and timed work go through UiHarness, whose runClock
 * moves a virtual clock. Two animation tests use neither and end their animations with
 * Animator::finishAll. Small helpers turn a list of subviews into tags, so an expected order is a
 * plain list of numbers.
 */
#include "support/ui/UiHarness.h"
#include "ui/Animation.h"
#include "ui/Clipboard.h"
#include "ui/Deferred.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ui;

namespace {

// Index 0 is the rearmost subview, so the last number is the view on top.
std::vector<long> tags(const View& v)
{
    std::vector<long> out;
    for (auto& c : v.subviews()) out.push_back(c->tag());
    return out;
}

std::shared_ptr<View> tagged(long t, Rect f = {})
{
    auto v = std::make_shared<View>(f);
    v->setTag(t);
    return v;
}

// The override does nothing but count, so a test sees when a pass reaches this view.
class CountingLayout : public View
{
public:
    using View::View;
    int passes = 0;
    void layoutSubviews() override { ++passes; }
};

} // namespace

TEST(View, FrameBoundsAndCentreStayConsistent)
{
    View v(Rect(10, 20, 100, 50));
    EXPECT_EQ(v.center(), (Point{60, 45}));
    EXPECT_EQ(v.bounds(), Rect(0, 0, 100, 50));
    // The centre stays at x 60 while the width goes from 100 to 200, so the left edge moves to 60
    // - 100 = -40. The bounds origin of 5, 5 only shifts the view's contents and leaves the frame
    // alone.
    v.setBounds(Rect(5, 5, 200, 50));
    EXPECT_EQ(v.frame(), Rect(-40, 20, 200, 50)); // grows about the centre
    v.setCenter({0, 0});
    EXPECT_EQ(v.frame(), Rect(-100, -25, 200, 50));
    // A negative width is clamped to zero, while the valid height of 10 is kept.
    v.setFrame(Rect(0, 0, -5, 10));
    EXPECT_EQ(v.frame().size, (Size{0, 10}));
    v.setFrame(Rect(0, 0, 100, 20));
    // Under a transform the frame is computed from centre, bounds and transform: a quarter turn
    // swaps 100 by 20 into 20 by 100, while the bounds keep their size.
    v.setTransform(Transform::rotation(std::numbers::pi / 2));
    Rect f = v.frame(); // bounding box of the turned view
    EXPECT_NEAR(f.width(), 20, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    EXPECT_EQ(v.bounds().size, (Size{100, 20}));
}

TEST(View, SubviewOrderOperations)
{
    View root;
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
    root.addSubview(a);
    root.addSubview(b);
    root.insertSubviewBelow(c, a.get());
    EXPECT_EQ(tags(root), (std::vector<long>{3, 1, 2}));
    root.insertSubviewAbove(d, a.get());
    EXPECT_EQ(tags(root), (std::vector<long>{3, 1, 4, 2}));
    root.bringSubviewToFront(c.get());
    EXPECT_EQ(tags(root), (std::vector<long>{1, 4, 2, 3}));
    root.sendSubviewToBack(b.get());
    EXPECT_EQ(tags(root), (std::vector<long>{2, 1, 4, 3}));
    root.insertSubview(a, 0); // moving within the same parent
    EXPECT_EQ(tags(root), (std::vector<long>{1, 2, 4, 3}));
    root.addSubview(a); // adding again moves it to the top
    EXPECT_EQ(tags(root), (std::vector<long>{2, 4, 3, 1}));
    View other;
    other.addSubview(b); // taken from its old parent
    EXPECT_EQ(tags(root), (std::vector<long>{4, 3, 1}));
    EXPECT_EQ(b->superview(), &other);
    d->removeFromSuperview();
    EXPECT_EQ(d->superview(), nullptr);
    EXPECT_EQ(tags(root), (std::vector<long>{3, 1}));
    a->addSubview(tagged(5));
    // Adding a again only reorders it within root. Its own subview, which nothing but a owns, must
    // survive the move.
    root.addSubview(a);
    EXPECT_EQ(a->subviews().size(), 1u);
    // Either call would close a cycle: first a inside itself, then a inside its own subview. Both
    // are ignored, so a stays under root.
    a->addSubview(a); // a view cannot contain itself or its ancestors
    a->subviews()[0]->addSubview(a);
    EXPECT_EQ(a->superview(), &root);
}

// Two views carry tag 2. The deeper one wins over the direct subview because the whole branch
// under first is searched before second is looked at.
TEST(View, ViewWithTagIncludesItselfAndSearchesDepthFirst)
{
    auto root = tagged(7);
    auto first = tagged(1), deep = tagged(2), second = tagged(2);
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    EXPECT_EQ(root->viewWithTag(7), root.get());
    EXPECT_EQ(root->viewWithTag(2), deep.get());
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(View, ConvertsPointsThroughOffsetsScrollAndRotation)
{
    Window w(Rect(0, 0, 375, 812));
    auto a = std::make_shared<View>(Rect(100, 100, 200, 200));
    auto scrolled = std::make_shared<View>(Rect(10, 10, 100, 100));
    // A bounds origin of y 50 scrolls the contents up, so the leaf at y 60 shows at 60 - 50 = 10
    // inside this view.
    scrolled->setBounds(Rect(0, 50, 100, 100));
    auto leaf = std::make_shared<View>(Rect(0, 60, 10, 10));
    w.addSubview(a);
    a->addSubview(scrolled);
    scrolled->addSubview(leaf);
    // A null view stands for window coordinates: x is 0 + 10 + 100 = 110 and y is 10 + 10 + 100 =
    // 120.
    EXPECT_EQ(leaf->convertPointTo({0, 0}, nullptr), (Point{110, 120}));
    EXPECT_EQ(leaf->convertPointFrom({110, 120}, nullptr), (Point{0, 0}));
    EXPECT_EQ(leaf->convertRectTo(leaf->bounds(), a.get()), Rect(10, 20, 10, 10));
    // A half turn about (200, 200) maps each coordinate to 400 minus itself, so (110, 120) becomes
    // (290, 280). The way back has to apply the inverse transform.
    a->setTransform(Transform::rotation(std::numbers::pi));
    Point p = leaf->convertPointTo({0, 0}, nullptr); // turned half about (200, 200)
    EXPECT_NEAR(p.x, 290, 1e-9);
    EXPECT_NEAR(p.y, 280, 1e-9);
    Point back = leaf->convertPointFrom(p, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(View, ResizesSubviewsOnlyWhenAsked)
{
    View parent(Rect(0, 0, 100, 100));
    auto fixed = std::make_shared<View>(Rect(10, 10, 20, 20));
    auto flexible = std::make_shared<View>(Rect(10, 10, 80, 20));
    flexible->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    parent.addSubview(fixed);
    parent.addSubview(flexible);
    // The parent grows by 100 across and 50 down. The flexible width takes the 100 (80 to 180) and
    // the flexible top margin takes the 50 (y 10 to 60). The view without a mask keeps its frame.
    parent.setFrame(Rect(0, 0, 200, 150));
    EXPECT_EQ(fixed->frame(), Rect(10, 10, 20, 20));
    EXPECT_EQ(flexible->frame(), Rect(10, 60, 180, 20));
}

TEST(View, LayoutRequestsCollectIntoOnePass)
{
    Window w(Rect(0, 0, 375, 812));
    auto v = std::make_shared<CountingLayout>(Rect(0, 0, 10, 10));
    w.addSubview(v);
    w.layoutIfNeeded();
    EXPECT_EQ(v->passes, 1);
    v->setNeedsLayout();
    v->setNeedsLayout();
    // A change of size asks for layout too. Together with the two calls above it only marks the
    // view, and nothing runs until layoutIfNeeded.
    v->setFrame(Rect(0, 0, 20, 20));
    EXPECT_EQ(v->passes, 1);
    w.layoutIfNeeded();
    EXPECT_EQ(v->passes, 2);
    w.layoutIfNeeded();
    EXPECT_EQ(v->passes, 2);
    v->setCenter({50, 50}); // moving does not need a layout of its own
    w.layoutIfNeeded();
    EXPECT_EQ(v->passes, 2);
}

TEST(View, InterfaceStyleInheritsFromTheWindow)
{
    Window w(Rect(0, 0, 375, 812));
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    w.addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(b->interfaceStyle(), InterfaceStyle::Light);
    w.setOverrideInterfaceStyle(InterfaceStyle::Dark);
    EXPECT_EQ(b->interfaceStyle(), InterfaceStyle::Dark);
    // The nearest override on the way up wins, so this one hides the window's Dark from b.
    a->setOverrideInterfaceStyle(InterfaceStyle::Light);
    EXPECT_EQ(b->interfaceStyle(), InterfaceStyle::Light);
}

TEST(View, RedrawIsRequestedOnlyByChanges)
{
    Window w(Rect(0, 0, 100, 100));
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    w.addSubview(v);
    // The caller owns the surface that render returns and must destroy it. Rendering also clears
    // the pending request, which the checks below start from.
    cairo_surface_destroy(w.render());
    EXPECT_FALSE(w.needsRender());
    // Both values equal the current ones, so no redraw may be requested.
    v->setAlpha(1);
    v->setHidden(false);
    EXPECT_FALSE(w.needsRender());
    v->setBackgroundColor(Color::black());
    EXPECT_TRUE(w.needsRender());
    cairo_surface_destroy(w.render());
    // A change made on the layer directly must reach the window as well, not just one made through
    // the view's setters.
    v->layer().setCornerRadius(3);
    EXPECT_TRUE(w.needsRender());
}

TEST(Responder, FocusLeavesWithTheView)
{
    class Field : public View
    {
    public:
        bool canBecomeFirstResponder() const override { return true; }
        int resigned = 0;
        void didResignFirstResponder() override { ++resigned; }
    };
    test::UiHarness h;
    auto f = std::make_shared<Field>();
    auto plain = std::make_shared<View>();
    EXPECT_FALSE(f->becomeFirstResponder()); // not in a window
    h.show(f);
    h.show(plain);
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_TRUE(f->becomeFirstResponder());
    EXPECT_EQ(h.window().firstResponder(), f.get());
    // Removal has to clear the window's first responder, or it would go on naming a view outside
    // its tree. The view is told exactly once.
    f->removeFromSuperview();
    EXPECT_EQ(h.window().firstResponder(), nullptr);
    EXPECT_EQ(f->resigned, 1);
}

TEST(Animation, ModelChangesAtOnceAndDrawingFollows)
{
    View v(Rect(0, 0, 10, 10));
    int completions = 0;
    bool finishedFlag = false;
    // The setters store the final values at once, and only the presentation values move over time:
    // here the centre's x runs from 5 to 105.
    animate(10, [&] {
        v.setFrame(Rect(100, 0, 10, 10));
        v.setAlpha(0.5);
    }, [&](bool finished) { ++completions, finishedFlag = finished; });
    EXPECT_EQ(v.frame(), Rect(100, 0, 10, 10));
    EXPECT_EQ(v.alpha(), 0.5);
    EXPECT_NEAR(v.presentationCenter().x, 5, 1); // just started
    EXPECT_EQ(completions, 0);
    Animator::finishAll();
    EXPECT_EQ(v.presentationCenter().x, 105);
    EXPECT_EQ(v.presentationAlpha(), 0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finishedFlag);
    // A second call finds nothing left to finish, so the completion does not run again.
    Animator::finishAll();
    EXPECT_EQ(completions, 1);
}

TEST(Animation, ReplacedAnimationCompletesUnfinished)
{
    View v(Rect(0, 0, 10, 10));
    std::vector<bool> results;
    animate(10, [&] { v.setAlpha(0); }, [&](bool f) { results.push_back(f); });
    // Animating the same property again replaces the running animation, whose completion then
    // hears false. Only the second one reaches its end and hears true.
    animate(10, [&] { v.setAlpha(1); }, [&](bool f) { results.push_back(f); });
    Animator::finishAll();
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    std::vector<bool> none;
    animate(1, [] {}, [&](bool f) { none.push_back(f); }); // nothing changed: still completes
    Animator::finishAll();
    EXPECT_EQ(none, (std::vector<bool>{true}));
}

TEST(Animation, StepsOnTheVirtualClockAndCompletesAtTheEnd)
{
    test::UiHarness h;
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    h.show(v);
    std::vector<bool> done;
    animate(1.0, [&] { v->setCenter({105, 5}); }, [&](bool f) { done.push_back(f); },
            AnimationCurve::Linear);
    // With the linear curve half the time is half the way: 5 + 50 = 55. The tolerance allows for
    // the size of a clock step.
    h.runClock(0.5);
    EXPECT_NEAR(v->presentationCenter().x, 55, 2);
    EXPECT_TRUE(done.empty());
    // 0.5 + 0.6 passes the end at 1.0, so the value is now exact and the completion has run.
    h.runClock(0.6);
    EXPECT_EQ(v->presentationCenter().x, 105);
    EXPECT_EQ(done, (std::vector<bool>{true}));
}

TEST(Deferred, BlocksDoNothingOnceTheirViewIsGone)
{
    test::UiHarness h;
    int ran = 0;
    auto kept = std::make_shared<View>();
    auto dropped = std::make_shared<View>();
    // The blocks add 1, 10 and 100, so the total tells which of them ran: 1 after one second, 101
    // after 2.5, and never the 10 of the dropped view.
    runLater<View>(kept, [&](View&) { ++ran; });
    runLater<View>(dropped, [&](View&) { ran += 10; });
    runAfter<View>(2, kept, [&](View&) { ran += 100; });
    // This releases the last owner before the loop turns, so the block already queued finds its
    // view gone.
    dropped.reset();
    h.runClock(1);
    EXPECT_EQ(ran, 1);
    h.runClock(1.5);
    EXPECT_EQ(ran, 101);
}

TEST(Clipboard, KeepsTextWithoutAWindowSystem)
{
    Clipboard::setText("粘贴 paste");
    EXPECT_TRUE(Clipboard::hasText());
    EXPECT_EQ(Clipboard::text(), "粘贴 paste");
    Clipboard::setText("");
    EXPECT_FALSE(Clipboard::hasText());
}
