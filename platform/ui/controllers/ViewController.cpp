/*
 * Runs the life of a screen: loading its view, its place among parent and child controllers, its
 * appearance state, and the presenting and dismissing of one screen over another. Calls to present
 * and dismiss go to Presentations, which works on the outermost container and keeps one Scene per
 * window. While a Scene counts a running transition, new requests wait in its queue. Each
 * transition sends the "will" calls, changes the views, and ends in a finish step that sends the
 * "did" calls, lowers the count, runs the completion and drains the queue. A presenter owns what
 * it presents, while the link back is weak.
 */
#include "ui/controllers/ViewController.h"

#include "foundation/Log.h"
#include "ui/Animation.h"
#include "ui/Window.h"
#include "ui/app/DeviceProfile.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/TabBarController.h"

#include <deque>
#include <map>

namespace ui {

namespace {

constexpr double kTransitionSeconds = 0.3;

// The default view of a controller: tells it about layout passes and style changes.
class ControllerView : public View
{
public:
    explicit ControllerView(ViewController* c) : owner(c) {}
    void layoutSubviews() override
    {
        if (owner) owner->layoutFromView();
    }
    void interfaceStyleDidChange() override
    {
        if (owner) owner->styleChangedFromView();
    }
    // Not owned. The view can outlive its controller, for instance when a superview still holds
    // it, so ~ViewController sets this to null and the overrides above test it.
    ViewController* owner;
};

// What a presented screen's view sits in: the whole window, dimmed behind sheets.
class PresentationContainer : public View
{
public:
    // Weak because the presented controller owns this container through presentationContainer; a
    // strong pointer would make a cycle.
    std::weak_ptr<ViewController> presented;
    bool dismissOnOutsideTap = false;
    void touchesEnded(const Touches&) override
    {
        if (!dismissOnOutsideTap) return;
        if (auto vc = presented.lock()) vc->dismiss(true);
    }
    void touchesBegan(const Touches&) override {}
    void touchesMoved(const Touches&) override {}
};

// Per window: the root screen and the transitions that run or wait.
struct Scene
{
    // Tells whether the window still exists. The map key is only an address, which a later window
    // may reuse, so an expired pointer marks the entry as stale.
    std::weak_ptr<View> window;
    std::shared_ptr<ViewController> root;
    // Presentations and dismissals now running; above zero, new ones go to waiting.
    int transitions = 0;
    // Requests held back, run first in, first out by drain.
    std::deque<std::function<void()>> waiting;
};

std::map<const Window*, Scene>& scenes()
{
    // std::map keeps references to its elements valid while others are added or erased, so a
    // Scene& can be held while client callbacks touch the scenes of other windows.
    static std::map<const Window*, Scene> all;
    return all;
}

// Returns null for an unknown window, and drops the entry, with its root screen and queue, once
// the window is gone.
Scene* findScene(const Window* w)
{
    auto& all = scenes();
    auto it = all.find(w);
    if (it == all.end()) return nullptr;
    if (it->second.window.expired()) {
        all.erase(it);
        return nullptr;
    }
    return &it->second;
}

// The window must be held by a shared_ptr: otherwise weak_from_this gives an empty pointer and the
// next findScene erases the entry.
Scene& sceneFor(Window& w)
{
    if (Scene* s = findScene(&w)) return *s;
    Scene& s = scenes()[&w];
    s.window = w.weak_from_this();
    return s;
}

// Runs waiting requests until one starts an animation or none are left; the finish step of that
// animation calls drain again. The scene is looked up anew each round because a request can run
// client code that closes the window.
void drain(const Window* w)
{
    while (Scene* s = findScene(w)) {
        if (s->transitions > 0 || s->waiting.empty()) return;
        auto next = std::move(s->waiting.front());
        // Taken off the queue before it runs: a request without animation reaches drain again from
        // inside next() and must not find itself there.
        s->waiting.pop_front();
        next();
    }
}

// One slot for the whole process, not one per window. It is weak, so a destroyed responder simply
// reads as null.
std::weak_ptr<ViewController>& responderSlot()
{
    static std::weak_ptr<ViewController> slot;
    return slot;
}

bool isSheet(PresentationStyle s)
{
    return s == PresentationStyle::FormSheet || s == PresentationStyle::PageSheet ||
           s == PresentationStyle::Popover;
}

} // namespace

// The presentation machinery, with access to the controllers' links.
struct Presentations
{
    // The view to hide or show for a whole screen: the container with its dimming if the screen is
    // presented, otherwise its own view. Null if that view is not loaded.
    static View* screenView(ViewController& vc)
    {
        if (vc.presentationContainer) return vc.presentationContainer.get();
        return vc.rootView.get();
    }

    // The final frame of the presented view inside the window. With a 20 point status bar, top is
    // 30: a sheet on a 375 x 667 phone gets (0, 30, 375, 637), and a form sheet on a 768 x 1024
    // tablet gets 540 x 620 at (114, 202).
    static Rect frameFor(const ViewController& vc, const Rect& win, ViewController& presenter)
    {
        PresentationStyle style = vc.modalPresentationStyle;
        if (!isSheet(style)) return win;
        DeviceProfile p = DeviceProfile::current();
        double top = p.statusBarHeight + 10;
        // Taken before the styles are told apart, so on a phone a popover is an ordinary sheet and
        // its source rectangle goes unused.
        if (p.kind == DeviceKind::Phone) return Rect(0, top, win.width(), win.height() - top);
        if (style == PresentationStyle::FormSheet) {
            Size s{std::min(540.0, win.width() - 40), std::min(620.0, win.height() - 2 * top)};
            return Rect(win.midX() - s.width / 2, win.midY() - s.height / 2, s.width, s.height);
        }
        if (style == PresentationStyle::PageSheet) {
            double w = std::min(704.0, win.width() - 40);
            return Rect(win.midX() - w / 2, top, w, win.height() - top);
        }
        // Popover: below its anchor, arrow up, kept on the screen.
        Rect src = presenter.isViewLoaded()
                       ? presenter.view().convertRectTo(vc.popoverSourceRect, nullptr)
                       : vc.popoverSourceRect;
        Size s{320, 420};
        // Centred under the anchor, then pushed inside a 10 point margin. In a 768 wide window an
        // anchor with midX 720 asks for x = 560 and gets 438.
        double x = std::clamp(src.midX() - s.width / 2, 10.0, win.width() - s.width - 10);
        double y = std::clamp(src.maxY() + 8, top, win.height() - s.height - 10);
        return Rect(x, y, s.width, s.height);
    }

    // The queue test comes before the other checks, so a request that waited is judged by the
    // state left by those before it. A refused request only returns or logs; its completion does
    // not run.
    static void present(ViewController& from, std::shared_ptr<ViewController> vc, bool animated,
                        Completion completion)
    {
        if (!vc) return;
        ViewController& p = from.outermost();
        Window* w = p.window();
        // A presenter that is itself still waiting to be shown waits in the key window.
        if (Window* queueIn = w ? w : Window::keyWindow()) {
            Scene& s = sceneFor(*queueIn);
            if (s.transitions > 0) {
                // The waiting request keeps the new screen alive but not the presenter; if the
                // presenter is gone by then, the request is dropped.
                std::weak_ptr<ViewController> weak = p.weak_from_this();
                s.waiting.push_back([weak, vc, animated, completion] {
                    if (auto self = weak.lock()) present(*self, vc, animated, completion);
                });
                return;
            }
        }
        if (!w) {
            fnd::log("present: the presenting screen is not in a window");
            return;
        }
        Scene& s = sceneFor(*w);
        if (p.presented) {
            fnd::log("present: the screen already presents another; ignored");
            return;
        }
        if (vc->presenting.lock() || vc->parent()) {
            fnd::log("present: the screen is already shown elsewhere; ignored");
            return;
        }
        auto self = p.shared_from_this();
        // Both links and the container are set before vc->view() below, which may load the view,
        // so viewDidLoad can already ask for the presenting screen.
        p.presented = vc;
        vc->presenting = self;

        auto container = make<PresentationContainer>();
        container->setFrame(w->bounds());
        container->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        container->presented = vc;
        PresentationStyle style = vc->modalPresentationStyle;
        DeviceKind kind = DeviceProfile::current().kind;
        if (style == PresentationStyle::FormSheet || style == PresentationStyle::PageSheet ||
            (style == PresentationStyle::Popover && kind == DeviceKind::Phone))
            container->setBackgroundColor(Color::black().withAlpha(0.4));
        if (style == PresentationStyle::Popover && kind == DeviceKind::Tablet) {
            container->setBackgroundColor(Color::black().withAlpha(0.15));
            container->dismissOnOutsideTap = true;
        }
        vc->presentationContainer = container;
        View& v = vc->view();
        Rect final = frameFor(*vc, w->bounds(), p);
        v.setFrame(final);
        if (isSheet(style)) {
            v.layer().setCornerRadius(10);
            v.setClipsToBounds(true);
            // These sheets reach the bottom edge of the window, so only their top corners are
            // rounded; a form sheet or a tablet popover floats and keeps all four.
            if (kind == DeviceKind::Phone || style == PresentationStyle::PageSheet)
                v.layer().setMaskedCorners(CornerTopLeft | CornerTopRight);
        }
        container->addSubview(vc->viewPtr());
        w->addScreenView(container);
        v.setNeedsLayout();

        // Only FullScreen makes the presenter disappear. Under the other styles it stays visible
        // and gets no lifecycle calls.
        bool covers = style == PresentationStyle::FullScreen;
        if (covers) p.beginAppearanceTransition(false, animated);
        vc->beginAppearanceTransition(true, animated);
        s.transitions++;
        vc->inTransition = true;
        const Window* key = w;
        // Holds both controllers until the transition ends, but the window only by address, which
        // findScene checks. The count drops before the completion runs, so a completion can start
        // a transition at once, ahead of the queue; drain comes last.
        auto finish = [key, self, vc, covers, completion] {
            // The presenter is hidden only now, since it shows while the new screen slides in. The
            // test skips this if vc was taken down in the meantime, as when the root changes.
            if (covers && self->presented == vc)
                if (View* under = screenView(*self)) under->setHidden(true);
            vc->inTransition = false;
            vc->endAppearanceTransition();
            if (covers) self->endAppearanceTransition();
            if (Scene* sc = findScene(key)) sc->transitions--;
            if (completion) completion();
            drain(key);
        };
        if (!animated) {
            finish();
            return;
        }
        // The distance that puts the view just below the window: with height 667 and a final y of
        // 30 it is 637, so the slide starts at y = 667.
        double offset = w->bounds().height() - final.y();
        performWithoutAnimation([&] { v.setFrame(final.offsetBy(0, offset)); });
        double dimAlpha = 1;
        container->setAlpha(style == PresentationStyle::FullScreen ? 1 : 0);
        animate(
            kTransitionSeconds,
            [&] {
                v.setFrame(final);
                container->setAlpha(dimAlpha);
            },
            [finish](bool) { finish(); });
    }

    // Cuts both links and removes the container. Clearing presented can release the last reference
    // to vc, so it comes last and callers hold their own shared_ptr.
    static void unlink(ViewController& presenter, ViewController& vc)
    {
        if (vc.presentationContainer) vc.presentationContainer->removeFromSuperview();
        vc.presentationContainer.reset();
        vc.presenting.reset();
        if (presenter.presented.get() == &vc) presenter.presented.reset();
    }

    // What the outermost container presents is preferred over that container itself. If A presents
    // B and B presents C, A.dismiss takes down B and C, B.dismiss takes down C, and C.dismiss
    // takes down C. With nothing to dismiss it returns without running the completion.
    static void dismiss(ViewController& from, bool animated, Completion completion)
    {
        ViewController& o = from.outermost();
        std::shared_ptr<ViewController> target = o.presented;
        if (!target && o.presenting.lock()) target = o.shared_from_this();
        if (!target) return;
        auto presenter = target->presenting.lock();
        if (!presenter) return;
        Window* w = target->window();
        if (!w) w = presenter->window();
        // With no window there is nothing to animate: the links are cut without lifecycle calls
        // and the completion still runs.
        if (!w) {
            unlink(*presenter, *target);
            if (completion) completion();
            return;
        }
        Scene& s = sceneFor(*w);
        if (s.transitions > 0) {
            // Keeps the screen that asked, not the target, so the target is chosen again from the
            // links that hold when the request runs.
            std::weak_ptr<ViewController> weak = from.weak_from_this();
            s.waiting.push_back([weak, animated, completion] {
                if (auto self = weak.lock()) dismiss(*self, animated, completion);
            });
            return;
        }
        // Whatever the target presents goes first, at once, the topmost first.
        tearDownAbove(*target);
        // A full screen presentation above the target had hidden it, and tearDownAbove does not
        // undo that; without this the target would slide away unseen.
        if (View* v = screenView(*target)) v->setHidden(false);

        bool covers = target->modalPresentationStyle == PresentationStyle::FullScreen;
        // Shown before the slide starts, because the leaving screen uncovers it as it moves.
        if (covers)
            if (View* under = screenView(*presenter)) under->setHidden(false);
        target->beginAppearanceTransition(false, animated);
        if (covers) presenter->beginAppearanceTransition(true, animated);
        s.transitions++;
        target->inTransition = true;
        const Window* key = w;
        auto finish = [key, presenter, target, covers, completion] {
            // Unlinking comes first, so in viewDidDisappear the target no longer has a presenting
            // screen. The captured pointers keep both alive through the calls that follow.
            unlink(*presenter, *target);
            target->inTransition = false;
            target->endAppearanceTransition();
            if (covers) presenter->endAppearanceTransition();
            if (Scene* sc = findScene(key)) sc->transitions--;
            if (completion) completion();
            drain(key);
        };
        if (!animated || !target->isViewLoaded()) {
            finish();
            return;
        }
        View& v = target->view();
        Rect to = v.frame().offsetBy(0, w->bounds().height() - v.frame().y());
        auto container = target->presentationContainer;
        bool fadeDim = target->modalPresentationStyle != PresentationStyle::FullScreen;
        animate(
            kTransitionSeconds,
            [&] {
                v.setFrame(to);
                if (container && fadeDim) container->setAlpha(0);
            },
            [finish](bool) { finish(); });
    }

    // Takes down, without animation, every screen presented above vc.
    static void tearDownAbove(ViewController& vc)
    {
        std::vector<std::shared_ptr<ViewController>> above;
        for (auto c = vc.presented; c; c = c->presented)
            above.push_back(c);
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            auto& c = *it;
            c->beginAppearanceTransition(false, false);
            c->endAppearanceTransition();
            if (auto p = c->presenting.lock()) unlink(*p, *c);
        }
    }
};

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view and the children may be held elsewhere and live on, so their raw pointers back to
    // this controller are cleared.
    if (auto* cv = dynamic_cast<ControllerView*>(rootView.get())) cv->owner = nullptr;
    for (auto& c : childList)
        c->parentController = nullptr;
    if (onDeinit) onDeinit();
}

View& ViewController::view()
{
    return *viewPtr();
}

// rootView is set before viewDidLoad runs, so view() can be used inside it. An override of
// loadView must not call view(): rootView is still null then and loading would start again.
std::shared_ptr<View> ViewController::viewPtr()
{
    if (!rootView) {
        rootView = loadView();
        // Covers an override of loadView that returns null; this view gets neither the frame nor
        // the background of the default one.
        if (!rootView) rootView = make<ControllerView>(this);
        if (styleOverride != InterfaceStyle::Unspecified)
            rootView->setOverrideInterfaceStyle(styleOverride);
        // The starting point for styleChangedFromView, which reports only differences from it.
        lastStyle = rootView->interfaceStyle();
        viewDidLoad();
    }
    return rootView;
}

std::shared_ptr<View> ViewController::loadView()
{
    auto v = make<ControllerView>(this);
    v->setFrame(Screen::main().bounds());
    v->setBackgroundColor(Color::white());
    return v;
}

void ViewController::layoutFromView()
{
    layoutContainer();
    viewWillLayoutSubviews();
    viewDidLayoutSubviews();
}

void ViewController::styleChangedFromView()
{
    InterfaceStyle now = interfaceStyle();
    if (now == lastStyle) return;
    InterfaceStyle previous = lastStyle;
    // Stored before the callback, so a style change made inside traitCollectionDidChange is
    // compared with the new style.
    lastStyle = now;
    traitCollectionDidChange(previous);
}

void ViewController::setTitle(const std::string& t)
{
    titleText = t;
    navItem.setTitle(t);
}

// Before loading the style is only stored; viewPtr applies it when the view is made.
void ViewController::setOverrideUserInterfaceStyle(InterfaceStyle s)
{
    styleOverride = s;
    if (rootView) rootView->setOverrideInterfaceStyle(s);
}

InterfaceStyle ViewController::interfaceStyle() const
{
    if (rootView) return rootView->interfaceStyle();
    return styleOverride == InterfaceStyle::Unspecified ? InterfaceStyle::Light : styleOverride;
}

// Only the ownership moves here: no view is inserted and no appearance call is sent, which is left
// to the container. Adding an existing child again moves it to the end.
void ViewController::addChild(std::shared_ptr<ViewController> c)
{
    if (!c || c.get() == this) return;
    c->removeFromParent();
    c->parentController = this;
    childList.push_back(std::move(c));
}

void ViewController::removeFromParent()
{
    if (!parentController) return;
    auto& list = parentController->childList;
    // The parent's list may hold the last reference, so this keeps the object alive for the
    // assignment after the erase.
    auto keep = shared_from_this();
    std::erase_if(list, [this](auto& c) { return c.get() == this; });
    parentController = nullptr;
}

// The search starts at the parent, so a navigation controller gets the one around it, never
// itself.
NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = parentController; p; p = p->parentController)
        if (auto* n = dynamic_cast<NavigationController*>(p)) return n;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = parentController; p; p = p->parentController)
        if (auto* t = dynamic_cast<TabBarController*>(p)) return t;
    return nullptr;
}

// present stores its links on this controller, so a child screen has to climb here to find them.
ViewController& ViewController::outermost()
{
    ViewController* c = this;
    while (c->parentController)
        c = c->parentController;
    return *c;
}

const ViewController& ViewController::outermost() const
{
    return const_cast<ViewController*>(this)->outermost();
}

void ViewController::present(std::shared_ptr<ViewController> vc, bool animated,
                             Completion completion)
{
    Presentations::present(*this, std::move(vc), animated, std::move(completion));
}

void ViewController::dismiss(bool animated, Completion completion)
{
    Presentations::dismiss(*this, animated, std::move(completion));
}

// The lock is released on return, so the raw pointer is good only while something else owns that
// screen.
ViewController* ViewController::presentingViewController() const
{
    return outermost().presenting.lock().get();
}

ViewController* ViewController::presentedViewController() const
{
    return outermost().presented.get();
}

// Takes the slot from the current holder without telling it.
bool ViewController::becomeFirstResponder()
{
    if (!canBecomeFirstResponder()) return false;
    responderSlot() = weak_from_this();
    return true;
}

bool ViewController::resignFirstResponder()
{
    if (isFirstResponder()) responderSlot().reset();
    return true;
}

bool ViewController::isFirstResponder() const
{
    return responderSlot().lock().get() == this;
}

ViewController* ViewController::firstResponder()
{
    return responderSlot().lock().get();
}

Window* ViewController::window() const
{
    return rootView ? rootView->window() : nullptr;
}

std::vector<ViewController*> ViewController::visibleChildren() const
{
    return {};
}

// Runs the parent's hook first, then forwards to the children visible after it, so a child chosen
// in the hook is included. A change of direction is accepted: a screen still appearing can begin
// to disappear, and then viewDidAppear is skipped.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (appearance == Appearance::Appearing || appearance == Appearance::Appeared) return;
        loadViewIfNeeded();
        appearance = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance == Appearance::Disappearing || appearance == Appearance::Disappeared) return;
        appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    // Kept for the matching end call, which takes no such argument.
    animatedTransition = animated;
    for (ViewController* c : visibleChildren())
        c->beginAppearanceTransition(appearing, animated);
}

// Does nothing in a settled state, for the children too. A finish step that runs after its screen
// was taken down is therefore harmless.
void ViewController::endAppearanceTransition()
{
    if (appearance == Appearance::Appearing) {
        appearance = Appearance::Appeared;
        viewDidAppear(animatedTransition);
    } else if (appearance == Appearance::Disappearing) {
        appearance = Appearance::Disappeared;
        viewDidDisappear(animatedTransition);
    } else {
        return;
    }
    for (ViewController* c : visibleChildren())
        c->endAppearanceTransition();
}

// Acts at once, without waiting for a running transition. The same root again is ignored, and null
// leaves the window without one.
void setRootViewController(Window& w, std::shared_ptr<ViewController> vc)
{
    Scene& s = sceneFor(w);
    if (s.root == vc) return;
    if (auto old = s.root) {
        Presentations::tearDownAbove(*old);
        old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view().removeFromSuperview();
        old->endAppearanceTransition();
    }
    s.root = vc;
    if (!vc) return;
    View& v = vc->view();
    v.setFrame(w.bounds());
    v.setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // A full screen presentation may have left this view hidden when it was a root before.
    v.setHidden(false);
    w.addScreenView(vc->viewPtr());
    v.setNeedsLayout();
    vc->beginAppearanceTransition(true, false);
    vc->endAppearanceTransition();
}

std::shared_ptr<ViewController> rootViewController(const Window& w)
{
    Scene* s = findScene(&w);
    return s ? s->root : nullptr;
}

std::vector<ViewController*> presentationStack(const Window& w)
{
    std::vector<ViewController*> out;
    for (ViewController* c = rootViewController(w).get(); c; c = c->presentedViewController())
        out.push_back(c);
    return out;
}

bool isPresentationTransitionRunning(const Window& w)
{
    Scene* s = findScene(&w);
    return s && s->transitions > 0;
}

} // namespace ui
