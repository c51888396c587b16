/*
 * Exercises view controllers, the navigation and tab containers, modal presentation, root swapping
 * and the device profiles, all as seen from outside. Outside the device profile test, a harness
 * supplies the window, installs the root and turns taps into touches, and settle() brings running
 * transitions to their end before results are read. Order is checked with probe controllers that
 * write to one shared log. Reading that log also empties it, so an expectation covers just the
 * steps since the previous read. Presentation is checked through the harness's stack, which lists
 * the root first and then whatever is presented above it.
 */
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Window.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/TabBarController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ui;
using ui::test::ControllerHarness;

namespace {

using Log = std::vector<std::string>;

// Writes its lifecycle calls into a shared log as "name.call".
class Probe : public ViewController
{
public:
    Probe(std::string n, std::shared_ptr<Log> l) : name(std::move(n)), log(std::move(l))
    {
        // Uses the member, because the parameter n has already been moved from in the initialiser
        // list.
        setTitle(name);
    }
    void viewDidLoad() override { log->push_back(name + ".load"); }
    // The animated flag is dropped here and in the three calls below, so an animated and an
    // unanimated step write the same text and differ just in when they write it.
    void viewWillAppear(bool) override { log->push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log->push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log->push_back(name + ".didDisappear"); }
    void traitCollectionDidChange(InterfaceStyle previous) override
    {
        // The suffix records the old style: Light to Dark writes "A.traitFromLight", while a
        // change that starts from another style writes "A.trait".
        log->push_back(name + ".trait" + (previous == InterfaceStyle::Light ? "FromLight" : ""));
    }
    // The app's back: dismiss when presented, else pop.
    void back()
    {
        // The presenter has to be asked first. A screen inside a presented navigation stack has
        // both a presenter and a navigation controller, and asking for the stack first would try
        // to pop it instead of closing the presentation. With neither of them, nothing happens.
        if (presentingViewController())
            dismiss(true);
        else if (auto* nav = navigationController())
            nav->popViewController(true);
    }
    std::string name;
    // Shared with the other probes of the same Screens, so that calls of different controllers
    // land in one sequence and their relative order can be compared.
    std::shared_ptr<Log> log;
};

// Hands out probes that all write to its one log. Use one per test, so that entries of different
// tests stay apart.
struct Screens
{
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Probe> make(const std::string& n) { return std::make_shared<Probe>(n, log); }
    // Moves the entries out and leaves an empty vector in the same place. The probes hold a
    // pointer to that vector, so they go on writing to it after the read.
    Log take() { return std::exchange(*log, {}); }
};

} // namespace

TEST(ViewControllerLifecycle, PushPopAndPresentCallInPairsInOrder)
{
    ControllerHarness h;
    Screens s;
    auto a = s.make("A"), b = s.make("B"), c = s.make("C");
    auto nav = std::make_shared<NavigationController>(a);
    h.setRoot(nav);
    EXPECT_EQ(s.take(), (Log{"A.load", "A.willAppear", "A.didAppear"}));

    // An animated push calls both "will" methods at once and leaves both "did" methods until the
    // transition has ended, which is why the log is read once before settle() and once after it.
    nav->pushViewController(b, true);
    EXPECT_EQ(s.take(), (Log{"B.load", "A.willDisappear", "B.willAppear"}));
    h.settle();
    EXPECT_EQ(s.take(), (Log{"A.didDisappear", "B.didAppear"}));

    nav->present(c, true);
    h.settle();
    // Unlike a push, a presentation reports C.didAppear before B.didDisappear. In the dismissal
    // below the departing screen comes first again.
    EXPECT_EQ(s.take(),
              (Log{"C.load", "B.willDisappear", "C.willAppear", "C.didAppear", "B.didDisappear"}));
    c->dismiss(false);
    // No settle() is needed as the dismissal is not animated, and there is no B.load because B's
    // view was kept while it was covered.
    EXPECT_EQ(s.take(), (Log{"C.willDisappear", "B.willAppear", "C.didDisappear", "B.didAppear"}));

    nav->popViewController(false);
    EXPECT_EQ(s.take(), (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(ControllerHarness::navigationStack(*nav), (std::vector<ViewController*>{a.get()}));
    // The local pointer still holds b, so it can be asked after the pop. Leaving the stack must
    // have cleared its parent.
    EXPECT_EQ(b->parent(), nullptr);
}

TEST(ViewControllerLifecycle, PushingOntoAHiddenStackWaitsUntilItShows)
{
    ControllerHarness h;
    Screens s;
    auto a = s.make("A"), b = s.make("B");
    auto nav = std::make_shared<NavigationController>(a);
    // The stack has no window yet, so even an animated push may neither load a view nor call a
    // lifecycle method.
    nav->pushViewController(b, true);
    EXPECT_TRUE(s.take().empty()) << "nothing loads before the stack is shown";
    h.setRoot(nav);
    // Showing the stack goes straight to its top screen. A lies beneath B and is left alone, so
    // its view is still not loaded afterwards.
    EXPECT_EQ(s.take(), (Log{"B.load", "B.willAppear", "B.didAppear"}));
    EXPECT_FALSE(a->isViewLoaded());
}

TEST(ViewControllerLifecycle, StyleChangeReachesTheScreen)
{
    ControllerHarness h;
    Screens s;
    auto a = s.make("A");
    h.setRoot(a);
    // Throws away the load and appear entries, so that the next read holds the style change alone.
    s.take();
    h.window().setOverrideInterfaceStyle(InterfaceStyle::Dark);
    EXPECT_EQ(s.take(), (Log{"A.traitFromLight"}));
    EXPECT_EQ(a->interfaceStyle(), InterfaceStyle::Dark);
    // The controller's own override wins over the Dark that it would take from the window.
    a->setOverrideUserInterfaceStyle(InterfaceStyle::Light);
    EXPECT_EQ(a->interfaceStyle(), InterfaceStyle::Light);
}

TEST(ViewControllerLifecycle, DeinitHookRunsWhenTheScreenGoes)
{
    // Declared outside the block because the hook writes to it, and the hook may run as late as
    // the teardown of the stack and harness at the closing brace.
    bool gone = false;
    {
        ControllerHarness h;
        auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        auto b = std::make_shared<ViewController>();
        b->onDeinit = [&] { gone = true; };
        h.setRoot(nav);
        nav->pushViewController(b, false);
        // Gives up the test's own reference, leaving the navigation stack to keep the screen
        // alive. Without this the pop could not destroy it.
        b.reset();
        nav->popViewController(true);
        h.settle();
    }
    EXPECT_TRUE(gone);
}

TEST(Navigation, BackPopsWhenPushedAndDismissesWhenPresented)
{
    ControllerHarness h;
    Screens s;
    auto root = s.make("Root");
    auto nav = std::make_shared<NavigationController>(root);
    h.setRoot(nav);
    auto pushed = s.make("Pushed");
    nav->pushViewController(pushed, false);
    pushed->back();
    h.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The root counts as an entry, so a size of one means that nothing is presented.
    EXPECT_EQ(h.presentationStack().size(), 1u);

    auto inner = s.make("Inner");
    auto presentedNav = std::make_shared<NavigationController>(inner);
    // The request is made on root, but the container that holds it becomes the presenter, so the
    // check below expects nav and not root.
    root->present(presentedNav, false);
    EXPECT_EQ(inner->presentingViewController(), nav.get()) << "presented through the container";
    // Inner is the sole screen of its stack and has a presenter, so back() dismisses, and the
    // whole presented stack goes with it.
    inner->back();
    h.settle();
    EXPECT_EQ(h.presentationStack(), (std::vector<ViewController*>{nav.get()}));
}

TEST(Navigation, BarShowsTopItemAndBackButtonPops)
{
    ControllerHarness h;
    auto a = std::make_shared<ViewController>();
    a->setTitle("Home");
    auto nav = std::make_shared<NavigationController>(a);
    h.setRoot(nav);
    NavigationBar& bar = nav->navigationBar();
    // The 88 is a status bar of 44 plus a bar of 44. The screen below gets the remaining 812 - 88
    // = 724 points.
    EXPECT_EQ(bar.frame(), Rect(0, 0, 375, 88)) << "stands on the notch's status bar";
    EXPECT_EQ(a->view().frame(), Rect(0, 88, 375, 812 - 88));
    EXPECT_EQ(bar.titleLabel().text(), "Home");
    // With a single screen on the stack there is nothing to go back to.
    EXPECT_TRUE(bar.backButton().isHidden());

    auto b = std::make_shared<ViewController>();
    b->setTitle("Detail");
    nav->pushViewController(b, false);
    h.settle();
    EXPECT_EQ(bar.titleLabel().text(), "Detail");
    ASSERT_FALSE(bar.backButton().isHidden());
    h.tap(bar.backButton());
    h.settle();
    EXPECT_EQ(nav->topViewController(), a.get());

    // A custom left item replaces the back button; a title view replaces the title.
    nav->pushViewController(b, false);
    auto close = make<Button>(Rect(0, 0, 50, 50));
    int closes = 0;
    close->addTarget(TouchUpInside, [&](Control&) { ++closes; });
    b->navigationItem().setLeftBarButtonItem(BarButtonItem::withView(close));
    auto titleView = make<View>(Rect(0, 0, 200, 30));
    b->navigationItem().setTitleView(titleView);
    // Forces the layout now, because the hidden states and the title view's frame are read
    // straight after the item has changed.
    h.window().layoutIfNeeded();
    EXPECT_TRUE(bar.backButton().isHidden());
    EXPECT_TRUE(bar.titleLabel().isHidden());
    // Centred across the bar, (375 - 200) / 2 = 87.5, and in the 44 points below the status bar,
    // (44 - 30) / 2 = 7.
    EXPECT_EQ(titleView->frame(), Rect(87.5, 44 + 7, 200, 30));
    h.tap(*close);
    EXPECT_EQ(closes, 1);
    // The custom item runs its own action and does not pop, so b must still be on top.
    EXPECT_EQ(nav->topViewController(), b.get());
}

TEST(Navigation, AppearanceColoursTheBar)
{
    ControllerHarness h;
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    h.setRoot(nav);
    NavigationBarAppearance look;
    look.backgroundColor = *Color::fromHex("1F1F1F");
    // Having no shadow colour is what makes the recorded drawing at the end come out empty.
    look.shadowColor = std::nullopt;
    look.titleColor = Color::white();
    look.titleFont = Font::named("PingFangSC-Medium", 18);
    nav->navigationBar().setScrollEdgeAppearance(look);
    EXPECT_EQ(nav->navigationBar().backgroundColor(), look.backgroundColor);
    EXPECT_EQ(nav->navigationBar().titleLabel().textColor(), Color::white());
    EXPECT_EQ(nav->navigationBar().titleLabel().font().size(), 18);
    EXPECT_TRUE(h.recordDrawing(nav->navigationBar()).empty()) << "no hairline";
}

TEST(Navigation, PopToRootTakesEveryScreenAboveTheRoot)
{
    ControllerHarness h;
    Screens s;
    auto a = s.make("A"), b = s.make("B"), c = s.make("C");
    auto nav = std::make_shared<NavigationController>(a);
    h.setRoot(nav);
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    s.take();
    auto popped = nav->popToRootViewController(true);
    h.settle();
    EXPECT_EQ(popped.size(), 2u);
    // B gets no calls. It had already disappeared when C was pushed over it, so the pop is a step
    // from C to A, although B is removed as well.
    EXPECT_EQ(s.take(), (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(ControllerHarness::navigationStack(*nav), (std::vector<ViewController*>{a.get()}));
    EXPECT_EQ(a->view().superview(), &nav->view());
    EXPECT_EQ(c->view().superview(), nullptr);
    EXPECT_EQ(b->view().superview(), nullptr);
}

namespace {
// Refuses one tab, by default the one at index 1, and notes the index after each accepted switch.
// The controller list must be longer than the refused index, as the lookup is not range checked.
struct RefuseTab : TabBarControllerDelegate
{
    size_t refused = 1;
    std::vector<size_t> selected;
    bool shouldSelect(TabBarController& t, ViewController& vc) override
    {
        return t.viewControllers()[refused].get() != &vc;
    }
    void didSelect(TabBarController& t, ViewController&) override
    {
        // Reads the index back from the controller instead of searching for the screen, so the
        // recorded 2 also shows that selectedIndex is updated before the delegate is told.
        selected.push_back(t.selectedIndex());
    }
};
} // namespace

TEST(Tabs, TappingATabSwitchesScreensThroughTheDelegate)
{
    ControllerHarness h;
    Screens s;
    auto tabs = std::make_shared<TabBarController>();
    auto home = s.make("Home"), lib = s.make("Library"), more = s.make("More");
    home->tabBarItem().set("Home", nullptr, nullptr);
    tabs->setViewControllers({home, lib, more});
    auto delegate = std::make_shared<RefuseTab>();
    tabs->delegate = delegate;
    h.setRoot(tabs);
    // Library and More stay unloaded until they are first selected.
    EXPECT_EQ(s.take(), (Log{"Home.load", "Home.willAppear", "Home.didAppear"}));
    TabBar& bar = tabs->tabBar();
    EXPECT_EQ(bar.frame(), Rect(0, 812 - 83, 375, 83));
    EXPECT_EQ(home->view().frame(), Rect(0, 0, 375, 812 - 83));

    h.tap(*bar.buttons()[2]);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // More is loaded in the middle of the switch, after Home has been told that it will disappear.
    // A push loads the new screen before that call.
    EXPECT_EQ(s.take(), (Log{"Home.willDisappear", "More.load", "More.willAppear",
                             "Home.didDisappear", "More.didAppear"}));
    EXPECT_TRUE(bar.buttons()[2]->isSelected());
    EXPECT_FALSE(bar.buttons()[0]->isSelected());

    h.tap(*bar.buttons()[1]);
    EXPECT_EQ(tabs->selectedIndex(), 2u) << "the delegate refused";
    // There are three tabs, so 7 is out of range and the selection must stay as it was.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // Holds a single entry: neither the refused tap nor the index out of range may report a
    // selection.
    EXPECT_EQ(delegate->selected, (std::vector<size_t>{2}));
    EXPECT_EQ(more->tabBarController(), tabs.get());
}

TEST(Presentation, DismissingTheBottomOfThreeLeavesTheRoot)
{
    ControllerHarness h;
    Screens s;
    auto root = s.make("Root");
    auto nav = std::make_shared<NavigationController>(root);
    h.setRoot(nav);
    auto a = s.make("A"), b = s.make("B");
    auto cNav = std::make_shared<NavigationController>(s.make("C"));
    // The three requests follow each other without a pause, so the later ones wait for the
    // transitions before them, and one settle() completes the chain.
    root->present(a, true);
    a->present(b, true);
    b->present(cNav, true);
    h.settle();
    EXPECT_EQ(h.presentationStack(),
              (std::vector<ViewController*>{nav.get(), a.get(), b.get(), cNav.get()}));
    EXPECT_EQ(b->presentedViewController(), cNav.get());
    s.take();

    // From the top down, as the app's dismiss-to-root walks the chain.
    nav->dismiss(true);
    h.settle();
    EXPECT_EQ(h.presentationStack(), (std::vector<ViewController*>{nav.get()}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(a->presentingViewController(), nullptr);
    // A and B were covered by full-screen screens above them: they have disappeared already.
    EXPECT_EQ(s.take(),
              (Log{"C.willDisappear", "C.didDisappear", "Root.willAppear", "Root.didAppear"}));
    EXPECT_FALSE(nav->view().isHidden());
    EXPECT_EQ(h.window().subviews().size(), 1u) << "every presentation's views are gone";
}

TEST(Presentation, AskedForDuringATransitionItWaits)
{
    ControllerHarness h;
    auto root = std::make_shared<ViewController>();
    h.setRoot(root);
    auto a = std::make_shared<ViewController>(), b = std::make_shared<ViewController>();
    std::vector<std::string> done;
    root->present(a, true, [&] { done.push_back("a"); });
    // An ASSERT, because the waiting checked below means nothing unless the first transition is
    // still under way.
    ASSERT_TRUE(isPresentationTransitionRunning(h.window()));
    a->present(b, true, [&] { done.push_back("b"); });
    EXPECT_EQ(a->presentedViewController(), nullptr) << "waits for the first";
    h.settle();
    EXPECT_EQ(h.presentationStack(), (std::vector<ViewController*>{root.get(), a.get(), b.get()}));
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b"}));

    // A dismissal and a presentation right after it: the second waits for the first.
    auto c = std::make_shared<ViewController>();
    b->dismiss(true, [&] { done.push_back("b gone"); });
    // At this moment a still presents b, yet the request is queued behind the dismissal and not
    // refused, so c comes up once b has gone.
    a->present(c, true, [&] { done.push_back("c"); });
    h.settle();
    EXPECT_EQ(h.presentationStack(), (std::vector<ViewController*>{root.get(), a.get(), c.get()}));
    EXPECT_EQ(done.back(), "c");

    // A presenter that already presents refuses another.
    root->present(std::make_shared<ViewController>(), false);
    EXPECT_EQ(root->presentedViewController(), a.get());
}

TEST(Presentation, StylesPlaceTheScreenAndKeepOrHideThePresenter)
{
    struct Case
    {
        DeviceProfile device;
        PresentationStyle style;
        Rect frame;
        bool presenterHidden;
    };
    // Sheets start 10 points below the status bar: 44 + 10 = 54 on the notched phone, leaving 812
    // - 54 = 758, and 20 + 10 = 30 on the others. On the tablet they are centred, the form sheet
    // at (810 - 540) / 2 = 135 and (1080 - 620) / 2 = 230, the page sheet at (810 - 704) / 2 = 53.
    // FullScreen alone hides the presenter.
    const Case cases[] = {
        {DeviceProfile::notchedPhone(), PresentationStyle::FullScreen, Rect(0, 0, 375, 812), true},
        {DeviceProfile::notchedPhone(), PresentationStyle::OverCurrentContext, Rect(0, 0, 375, 812),
         false},
        {DeviceProfile::notchedPhone(), PresentationStyle::PageSheet, Rect(0, 54, 375, 758), false},
        {DeviceProfile::olderPhone(), PresentationStyle::FormSheet, Rect(0, 30, 375, 637), false},
        {DeviceProfile::tablet(), PresentationStyle::FormSheet, Rect(135, 230, 540, 620), false},
        {DeviceProfile::tablet(), PresentationStyle::PageSheet, Rect(53, 30, 704, 1050), false},
        {DeviceProfile::tablet(), PresentationStyle::Popover, Rect(245, 30, 320, 420), false},
    };
    for (const auto& c : cases) {
        ControllerHarness h(c.device);
        auto root = std::make_shared<ViewController>();
        h.setRoot(root);
        auto vc = std::make_shared<ViewController>();
        vc->modalPresentationStyle = c.style;
        // The source spans the middle half of the screen, so a popover is centred under it. On the
        // tablet the middle is 202.5 + 405 / 2 = 405, and a width of 320 puts the left edge at 405
        // - 160 = 245.
        vc->popoverSourceRect =
            Rect(c.device.screenSize.width * 0.25, 0, c.device.screenSize.width * 0.5, 10);
        root->present(vc, true);
        h.settle();
        EXPECT_EQ(vc->view().frame(), c.frame) << c.device.name << " " << int(c.style);
        EXPECT_EQ(root->view().isHidden(), c.presenterHidden) << c.device.name << int(c.style);
        EXPECT_EQ(root->isVisible(), !c.presenterHidden);
    }
}

TEST(Presentation, TabletPopoverClosesOnATapOutside)
{
    ControllerHarness h(DeviceProfile::tablet());
    auto root = std::make_shared<ViewController>();
    h.setRoot(root);
    auto vc = std::make_shared<ViewController>();
    vc->modalPresentationStyle = PresentationStyle::Popover;
    root->present(vc, false);
    // Near the lower left corner of the 810 by 1080 screen, clear of the popover.
    h.tap(Point{20, 1000});
    h.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(RootController, SwappingTakesDownTheOldRootAndWhatItPresents)
{
    ControllerHarness h;
    Screens s;
    auto guide = s.make("Guide"), sheet = s.make("Sheet"), tabs = s.make("Tabs");
    h.setRoot(guide);
    sheet->modalPresentationStyle = PresentationStyle::PageSheet;
    guide->present(sheet, false);
    s.take();
    h.setRoot(tabs);
    // Taken down from the top: the sheet, then the old root, and only then is the new root loaded.
    // Guide still has its disappear calls to come because a page sheet leaves its presenter
    // visible.
    EXPECT_EQ(s.take(),
              (Log{"Sheet.willDisappear", "Sheet.didDisappear", "Guide.willDisappear",
                   "Guide.didDisappear", "Tabs.load", "Tabs.willAppear", "Tabs.didAppear"}));
    EXPECT_EQ(h.presentationStack(), (std::vector<ViewController*>{tabs.get()}));
    EXPECT_EQ(rootViewController(h.window()), tabs);
    EXPECT_EQ(h.window().subviews().size(), 1u);
    EXPECT_EQ(tabs->view().frame(), h.window().bounds());
}

TEST(DeviceProfiles, BarsFollowTheScreen)
{
    struct Case
    {
        DeviceProfile p;
        const char* environment;
        Size size;
        double status, nav, tab, bottom;
    };
    // The bar heights include the insets: the navigation bar is the status bar plus 44 (44 + 44 =
    // 88, 20 + 44 = 64), the tab bar 49 plus the bottom inset (49 + 34 = 83).
    const Case cases[] = {
        {DeviceProfile::notchedPhone(), "phone", {375, 812}, 44, 88, 83, 34},
        {DeviceProfile::olderPhone(), "older-phone", {375, 667}, 20, 64, 49, 0},
        {DeviceProfile::tablet(), "tablet", {810, 1080}, 20, 64, 49, 0},
    };
    const char* saved = std::getenv("TEMBRIX_DEVICE");
    // Copied at once, since the text behind getenv's pointer may change with the setenv calls
    // below. Later on the pointer serves just to tell whether the variable was set.
    const std::string savedDevice = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p.name);
        EXPECT_EQ(c.p.screenSize, c.size);
        EXPECT_EQ(c.p.statusBarHeight, c.status);
        EXPECT_EQ(c.p.navigationBarHeight, c.nav);
        EXPECT_EQ(c.p.tabBarHeight, c.tab);
        EXPECT_EQ(c.p.bottomInset, c.bottom);
        EXPECT_EQ(c.p.safeAreaInsets(), (EdgeInsets{c.status, 0, c.bottom, 0}));
        // Replaces the profile for the whole process, including the main screen's bounds, so the
        // last line of the test has to put the notched phone back for the tests that follow.
        DeviceProfile::apply(c.p);
        EXPECT_EQ(DeviceProfile::current().name, c.p.name);
        EXPECT_EQ(Screen::main().bounds().size, c.size);
        // The screen reports the same insets as the profile.
        EXPECT_EQ(Screen::main().safeTop(), c.status);
        EXPECT_EQ(Screen::main().safeBottom(), c.bottom);
        setenv("TEMBRIX_DEVICE", c.environment, 1);
        EXPECT_EQ(DeviceProfile::fromEnvironment().name, c.p.name);
    }
    unsetenv("TEMBRIX_DEVICE");
    EXPECT_EQ(DeviceProfile::fromEnvironment().name, "notched-phone");
    // A variable that was not set before stays unset, rather than coming back as an empty one.
    if (saved) setenv("TEMBRIX_DEVICE", savedDevice.c_str(), 1);
    DeviceProfile::apply(DeviceProfile::notchedPhone());
}
