#pragma once

#include "ui/Geometry.h"
#include "ui/View.h"
#include "ui/controllers/NavigationItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class TabBarController;
class Window;

// How a presented screen covers its presenter.
enum class PresentationStyle
{
    FullScreen,         // covers everything; the presenter disappears
    OverCurrentContext, // covers the presenter, which stays visible under a clear background
    FormSheet,          // a centred card on a tablet, a sheet on a phone
    PageSheet,          // a sheet over a dimmed presenter
    Popover,            // on a tablet a box by its source rectangle; a sheet on a phone
};

// Commands from media keys (and their values, as the app's handlers expect them).
enum class RemoteControlEvent
{
    Play = 100,
    Pause = 101,
    Stop = 102,
    TogglePlayPause = 103,
    NextTrack = 104,
    PreviousTrack = 105,
};

using Completion = std::function<void()>;

// A screen: a view loaded on first use, its lifecycle, its place among containers (navigation,
// tabs) and presentations. Main thread only.
//
// Lifecycle: viewDidLoad once, when view() is first asked for; then viewWillAppear /
// viewDidAppear and viewWillDisappear / viewDidDisappear around each time it is shown or
// hidden, paired and never repeated (an appearing screen does not appear twice).
class ViewController : public std::enable_shared_from_this<ViewController>
{
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded (loadView, then viewDidLoad) on first use.
    View& view();
    std::shared_ptr<View> viewPtr();
    bool isViewLoaded() const { return rootView != nullptr; }
    void loadViewIfNeeded() { view(); }

    // Override to make a view of another class; the default view forwards layout and style
    // changes to this controller.
    virtual std::shared_ptr<View> loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The light or dark style the view sees changed.
    virtual void traitCollectionDidChange(InterfaceStyle /*previous*/) {}
    // Runs when the controller is destroyed.
    std::function<void()> onDeinit;

    const std::string& title() const { return titleText; }
    // Also the navigation item's title.
    virtual void setTitle(const std::string& t);
    NavigationItem& navigationItem() { return navItem; }
    TabBarItem& tabBarItem() { return tabItem; }

    // The style this screen's view (and what it shows) takes, whatever the window's.
    InterfaceStyle overrideUserInterfaceStyle() const { return styleOverride; }
    void setOverrideUserInterfaceStyle(InterfaceStyle s);
    InterfaceStyle interfaceStyle() const;

    // Containment.
    ViewController* parent() const { return parentController; }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return childList; }
    void addChild(std::shared_ptr<ViewController> c);
    void removeFromParent();
    // The nearest navigation / tab container above this screen.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation. A presentation or dismissal asked for while another runs waits for
    // it to end. Presenting goes through the outermost container of this screen.
    PresentationStyle modalPresentationStyle = PresentationStyle::FullScreen;
    // A popover's anchor, in the presenter's view coordinates.
    Rect popoverSourceRect;
    void present(std::shared_ptr<ViewController> vc, bool animated, Completion completion = {});
    // Called on a presented screen (or a child of one): dismisses it. Called on a presenter:
    // dismisses what it presents. Whatever the dismissed screen presents goes with it.
    void dismiss(bool animated, Completion completion = {});
    ViewController* presentingViewController() const;
    ViewController* presentedViewController() const;
    std::shared_ptr<ViewController> presentedPtr() const { return presented; }
    bool isBeingPresentedOrDismissed() const { return inTransition; }

    // The screen that takes remote-control events (the first responder).
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static ViewController* firstResponder();
    // Return true when handled; unhandled events go to the parent, then the presenter.
    virtual bool remoteControlReceived(RemoteControlEvent) { return false; }

    // The window this screen's view is in, if any.
    Window* window() const;

    // Appearance bookkeeping used by containers and presentation. Forwarded to the visible
    // children; calls that repeat the current state are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isVisible() const { return appearance == Appearance::Appeared; }
    // The children that appear with this screen (a navigation stack's top, the selected tab).
    virtual std::vector<ViewController*> visibleChildren() const;

    // Internal: called by the default view.
    void layoutFromView();
    void styleChangedFromView();

protected:
    bool isBeingShown() const { return appearance == Appearance::Appearing; }
    // Containers place their bars and children here (before viewWillLayoutSubviews).
    virtual void layoutContainer() {}

private:
    enum class Appearance
    {
        Disappeared,
        Appearing,
        Appeared,
        Disappearing
    };
    friend struct Presentations;
    ViewController& outermost();
    const ViewController& outermost() const;

    std::shared_ptr<View> rootView;
    std::string titleText;
    NavigationItem navItem;
    TabBarItem tabItem;
    InterfaceStyle styleOverride = InterfaceStyle::Unspecified;
    ViewController* parentController = nullptr;
    std::vector<std::shared_ptr<ViewController>> childList;
    std::shared_ptr<ViewController> presented;
    std::weak_ptr<ViewController> presenting;
    std::shared_ptr<View> presentationContainer; // what holds this screen's view when presented
    bool inTransition = false;
    bool animatedTransition = false;
    Appearance appearance = Appearance::Disappeared;
    InterfaceStyle lastStyle = InterfaceStyle::Light;
};

// The window's root screen. Setting it takes down the old root and everything it presents,
// and shows the new one over the whole window.
void setRootViewController(Window& w, std::shared_ptr<ViewController> vc);
std::shared_ptr<ViewController> rootViewController(const Window& w);
// The root, then each presented screen in turn, for the window.
std::vector<ViewController*> presentationStack(const Window& w);
// Whether a presentation or dismissal is running in the window (later ones wait).
bool isPresentationTransitionRunning(const Window& w);

} // namespace ui
