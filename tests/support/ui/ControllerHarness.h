#pragma once

#include "support/ui/UiHarness.h"
#include "ui/app/DeviceProfile.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/ViewController.h"
#include "ui/dialogs/AlertController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/MediaPickers.h"
#include "ui/dialogs/ShareSheet.h"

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

    // Dialogs: the alert on top, its button titles as placed, a tap on one (a real tap on its
    // button), text typed into a field (tapped first, so it has focus).
    AlertController* alert() { return topAs<AlertController>(); }
    std::vector<std::string> alertButtonTitles();
    bool tapAlertButton(const std::string& title);
    bool typeIntoAlertField(size_t index, const std::string& text);
    ShareSheetController* shareSheet() { return topAs<ShareSheetController>(); }
    // Pickers on top answered with chosen files (false when no such picker is on top).
    bool answerDocumentPicker(const std::vector<std::string>& paths);
    bool answerPhotoPicker(const std::string& path);
    bool answerMusicPicker(const std::vector<std::string>& paths);
    // Taps Cancel of the picker on top.
    bool cancelPicker();
};

} // namespace ui::test
