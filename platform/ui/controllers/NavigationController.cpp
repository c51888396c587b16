/*
 * Changes the stack first and then lets transition bring the screen views in line with it. The bar
 * is made in viewDidLoad; until then a push or pop only alters the stack, and the top screen's
 * view goes in when the view loads. While a slide runs, pending holds the step that ends it, and
 * layoutContainer leaves the screen views alone. The next transition ends a running slide at once
 * before it starts its own.
 */
#include "ui/controllers/NavigationController.h"

#include "ui/Animation.h"
#include "ui/Window.h"
#include "ui/app/DeviceProfile.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kSlideSeconds = 0.3;
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    if (root) {
        addChild(root);
        stack.push_back(std::move(root));
    }
}

NavigationBar& NavigationController::navigationBar()
{
    // The bar exists only after viewDidLoad, so asking for it loads the view.
    loadViewIfNeeded();
    return *bar;
}

void NavigationController::viewDidLoad()
{
    bar = make<NavigationBar>();
    bar->onBack = [this] { popViewController(true); };
    view().addSubview(bar);
    if (auto* top = topViewController()) view().insertSubviewBelow(top->viewPtr(), bar.get());
    showTopItem();
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    if (hidden == barHidden) return;
    barHidden = hidden;
    if (bar) bar->setHidden(hidden);
    if (isViewLoaded()) view().setNeedsLayout();
}

ViewController* NavigationController::visibleViewController() const
{
    if (auto* p = presentedViewController()) return p;
    return topViewController();
}

std::vector<ViewController*> NavigationController::visibleChildren() const
{
    if (stack.empty()) return {};
    return {stack.back().get()};
}

Rect NavigationController::contentFrame()
{
    Rect b = view().bounds();
    if (barHidden || !bar) return b;
    // With a bar 64 high in a view of 667, the screen gets y = 64 and a height of 603.
    double top = bar->frame().maxY();
    return Rect(0, top, b.width(), std::max(0.0, b.height() - top));
}

void NavigationController::layoutContainer()
{
    if (!bar) return;
    View& v = view();
    // The bar stands on the status bar when the stack's view starts at the top of the window.
    double inset = 0;
    // A null target gives window coordinates; a stack placed lower in the window gets no inset.
    if (v.window() && v.convertPointTo({0, 0}, nullptr).y < 1)
        inset = DeviceProfile::current().statusBarHeight;
    bar->setTopInset(inset);
    bar->setFrame(Rect(0, 0, v.bounds().width(), inset + NavigationBar::kContentHeight));
    bar->setHidden(barHidden);
    if (pending) return; // a slide places the views itself
    if (auto* top = topViewController()) top->view().setFrame(contentFrame());
}

void NavigationController::showTopItem()
{
    if (!bar) return;
    auto* top = topViewController();
    bar->showItem(top ? &top->navigationItem() : nullptr, stack.size() > 1);
}

void NavigationController::finishPending()
{
    // Emptied before the call: ending the slide sends lifecycle calls, and a screen that pushes or
    // pops from one must not run the same step again.
    if (auto p = std::move(pending)) {
        pending = nullptr;
        p();
    }
}

void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool animated,
                                      bool forward)
{
    finishPending();
    // Done before the early return: with the same top screen, the number of screens below it may
    // still have changed, and with it the back button.
    showTopItem();
    if (!isViewLoaded() || from == to) return;
    View& v = view();
    // Gives the bar its frame, which contentFrame reads next.
    v.layoutIfNeeded();
    Rect frame = contentFrame();
    if (to) {
        to->view().setFrame(frame);
        v.insertSubviewBelow(to->viewPtr(), bar.get());
        to->view().setNeedsLayout();
    }
    // Decided once and captured by the closing step, so that each begin call gets its matching end
    // even if visibility changes during the slide.
    bool shown = isVisible() || isBeingShown();
    animated = animated && shown && v.window();
    if (shown) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    auto done = [this, from, to, shown] {
        // The stack may have changed since the slide began. If B was pushed over A and popped at
        // once, A is on top again when this runs, so its view must stay.
        if (from && from.get() != topViewController() && from->isViewLoaded())
            from->view().removeFromSuperview();
        if (to && to.get() == topViewController()) to->view().setFrame(contentFrame());
        if (shown) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
    };
    if (!animated) {
        done();
        return;
    }
    double w = frame.width();
    // The completion of an interrupted slide can arrive while a newer one runs. Slide 1 then finds
    // slides at 2 and leaves the newer pending step alone.
    int generation = ++slides;
    pending = done;
    // The starting place is set without animation. At a width of 375, a push brings the new screen
    // from x = 375 while the old one moves to -125; a pop runs the same way back.
    performWithoutAnimation([&] {
        if (to) to->view().setFrame(frame.offsetBy(forward ? w : -w / 3, 0));
    });
    if (forward && to) v.bringSubviewToFront(&to->view());
    // On a pop the leaving screen lies above the one it uncovers; on a push the new one covers the
    // old. The bar goes back over both.
    if (!forward && from && to) v.insertSubviewAbove(from->viewPtr(), &to->view());
    v.bringSubviewToFront(bar.get());
    animate(
        kSlideSeconds,
        [&] {
            if (to) to->view().setFrame(frame);
            if (from) from->view().setFrame(frame.offsetBy(forward ? -w / 3 : w, 0));
        },
        [this, generation](bool) {
            if (generation == slides) finishPending();
        });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated)
{
    // A screen can be in the stack only once; null or a second push of it is ignored.
    if (!vc || std::find(stack.begin(), stack.end(), vc) != stack.end()) return;
    auto from = stack.empty() ? nullptr : stack.back();
    addChild(vc);
    stack.push_back(vc);
    transition(from, vc, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    if (stack.size() < 2) return nullptr;
    auto from = stack.back();
    stack.pop_back();
    from->removeFromParent();
    transition(from, stack.back(), animated, false);
    return from;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(ViewController* vc, bool animated)
{
    auto it = std::find_if(stack.begin(), stack.end(), [vc](auto& c) { return c.get() == vc; });
    if (it == stack.end() || it + 1 == stack.end()) return {};
    // Copied out before the erase, which would otherwise drop the stack's hold on these screens.
    // From A, B, C, D back to B, this holds C and D: C's view goes at once and D slides out.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    auto from = stack.back();
    stack.erase(it + 1, stack.end());
    for (auto& c : popped) {
        c->removeFromParent();
        if (c != from && c->isViewLoaded()) c->view().removeFromSuperview();
    }
    transition(from, stack.back(), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToRootViewController(bool animated)
{
    if (stack.empty()) return {};
    return popToViewController(stack.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list,
                                              bool animated)
{
    auto from = stack.empty() ? nullptr : stack.back();
    for (auto& c : stack)
        if (std::find(list.begin(), list.end(), c) == list.end()) {
            c->removeFromParent();
            // The old top keeps its view for now, since transition still has to slide it out.
            if (c != from && c->isViewLoaded()) c->view().removeFromSuperview();
        }
    stack.clear();
    // Null entries are skipped and a repeated screen keeps its first place. Screens that stay are
    // already children and are not added again.
    for (auto& c : list)
        if (c && std::find(stack.begin(), stack.end(), c) == stack.end()) {
            if (c->parent() != this) addChild(c);
            stack.push_back(c);
        }
    transition(from, stack.empty() ? nullptr : stack.back(), animated, true);
}

} // namespace ui
