/*
 * Drives whole screens in the headless window: it applies a device profile, sets a root controller
 * and acts on whatever is on top. The dialog and picker actions share one pattern: settle, look
 * the top controller up by type, then act, giving false when it is absent. The applied profile is
 * shared state that outlives the harness, so the destructor puts the default back.
 */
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
    // Transitions end before the root goes; the base class's window and clock are still alive
    // here.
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
    // At most 50 steps of 0.1 s, so 5 virtual seconds: an animation that repeats forever cannot
    // hang a test.
    for (int i = 0;
         i < 50 && (Animator::runningCount() > 0 || isPresentationTransitionRunning(window())); ++i)
        runClock(0.1);
    // Runs even when the loop made no step, so blocks already due still get their turn.
    runClock(0);
    window().layoutIfNeeded();
}

std::vector<std::string> ControllerHarness::alertButtonTitles()
{
    std::vector<std::string> out;
    // An untitled button gives "", which keeps the indexes in line with the buttons.
    if (auto* a = alert())
        for (auto& b : a->buttons())
            out.push_back(b->title(StateNormal).value_or(""));
    return out;
}

bool ControllerHarness::tapAlertButton(const std::string& title)
{
    settle();
    auto* a = alert();
    if (!a) return false;
    for (auto& b : a->buttons())
        if (b->title(StateNormal) == title) {
            // The first matching title wins. The tap may dismiss the alert, so neither it nor its
            // buttons are touched afterwards.
            tap(*b);
            settle();
            return true;
        }
    return false;
}

bool ControllerHarness::typeIntoAlertField(size_t index, const std::string& text)
{
    settle();
    auto* a = alert();
    if (!a || index >= a->textFields().size()) return false;
    tap(*a->textFields()[index]);
    type(text);
    return true;
}

namespace {

// Runs fn with the picker of type T on top, then lets the transitions end.
template <typename T, typename Fn> bool answerTop(ControllerHarness& h, Fn fn)
{
    h.settle();
    auto* p = h.topAs<T>();
    if (!p) return false;
    // p may be gone once the second settle has run, so it is used only here.
    fn(*p);
    h.settle();
    return true;
}

} // namespace

bool ControllerHarness::answerDocumentPicker(const std::vector<std::string>& paths)
{
    return answerTop<DocumentPickerController>(*this, [&](auto& p) { p.choose(paths); });
}

bool ControllerHarness::answerPhotoPicker(const std::string& path)
{
    return answerTop<PhotoPickerController>(*this, [&](auto& p) { p.choose(path); });
}

bool ControllerHarness::answerMusicPicker(const std::vector<std::string>& paths)
{
    return answerTop<MusicPickerController>(*this, [&](auto& p) { p.choose(paths); });
}

bool ControllerHarness::cancelPicker()
{
    return answerTop<PickerListController>(*this, [&](auto& p) { tap(p.cancelButton()); });
}

} // namespace ui::test
