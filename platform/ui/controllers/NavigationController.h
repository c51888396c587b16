#pragma once

#include "ui/controllers/NavigationBar.h"
#include "ui/controllers/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

// A stack of screens under a navigation bar; the top one shows, below the bar. Pushing and
// popping slide (when animated) and send the lifecycle calls to the screens that come and go
// while the stack itself is shown. Main thread only.
class NavigationController : public ViewController
{
public:
    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> list, bool animated);
    ViewController* topViewController() const
    {
        return stack.empty() ? nullptr : stack.back().get();
    }
    // The top screen, or what the stack presents.
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
    // Returns the screen taken off, or null at the root.
    std::shared_ptr<ViewController> popViewController(bool animated);
    // Returns the screens taken off (empty at the root).
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* vc,
                                                                     bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden; }
    void setNavigationBarHidden(bool hidden);

    std::vector<ViewController*> visibleChildren() const override;
    void viewDidLoad() override;

protected:
    void layoutContainer() override;

private:
    // Shows `to` in place of `from` (either may be null), sliding from the right when forward.
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                    bool animated, bool forward);
    void finishPending();
    Rect contentFrame();
    void showTopItem();

    std::vector<std::shared_ptr<ViewController>> stack;
    std::shared_ptr<NavigationBar> bar;
    bool barHidden = false;
    std::function<void()> pending; // ends the running slide
    int slides = 0;
};

} // namespace ui
