#include "support/ui/ControllerHarness.h"

#include "ui/Animation.h"

namespace ui::test {

ControllerHarness::ControllerHarness(const DeviceProfile& profile)
{
    DeviceProfile p = profile;
    p.scale = 1;
    DeviceProfile::apply(p);
    window().setFrame(Rect(0, 0, p.screenSize.width, p.screenSize.height));
}

ControllerHarness::~ControllerHarness()
{
    settle();
    setRootViewController(window(), nullptr);
    DeviceProfile::apply(DeviceProfile::notchedPhone());
}

void ControllerHarness::setRoot(std::shared_ptr<ViewController> vc)
{
    setRootViewController(window(), std::move(vc));
    window().layoutIfNeeded();
}

std::vector<ViewController*> ControllerHarness::presentationStack()
{
    return ui::presentationStack(window());
}

ViewController* ControllerHarness::top()
{
    auto stack = presentationStack();
    return stack.empty() ? nullptr : stack.back();
}

std::vector<ViewController*> ControllerHarness::navigationStack(const NavigationController& nav)
{
    std::vector<ViewController*> out;
    for (auto& c : nav.viewControllers())
        out.push_back(c.get());
    return out;
}

void ControllerHarness::settle()
{
    for (int i = 0;
         i < 50 && (Animator::runningCount() > 0 || isPresentationTransitionRunning(window())); ++i)
        runClock(0.1);
    runClock(0);
    window().layoutIfNeeded();
}

} // namespace ui::test
