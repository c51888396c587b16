#pragma once

#include "support/ui/UiHarness.h"
#include "ui/app/DeviceProfile.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace ui::test {

// A headless window run as a device, with a root screen: the presentation stack and the
// navigation stacks are visible to tests; transitions are run to their end by settle().
class ControllerHarness : public UiHarness
{
public:
    explicit ControllerHarness(const DeviceProfile& profile = DeviceProfile::notchedPhone());
    ~ControllerHarness();

    void setRoot(std::shared_ptr<ViewController> vc);
    // The root, then each presented screen.
    std::vector<ViewController*> presentationStack();
    // The topmost presented screen (the root when nothing is presented).
    ViewController* top();
    template <typename T> T* topAs() { return dynamic_cast<T*>(top()); }
    static std::vector<ViewController*> navigationStack(const NavigationController& nav);
    // Runs the clock until running transitions and animations have ended, and lays out.
    void settle();
};

} // namespace ui::test
