/*
 * Shows progress and hint overlays and remembers them in two static slots, one for the running
 * loading overlay and one for a recent hint. Hints first call hideLoading(), so a hint takes the
 * place of a running loading overlay. The loading slot is emptied by hideLoading(), while the hint
 * slot keeps its overlay until another hint replaces it. Without a key window the window overlays
 * are skipped, which leaves the loading slot empty. The yes/no alert and the text field check use
 * neither slot.
 */
#include "Common/Widgets/VxCommonHud.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/IMPointLoadingView.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/controllers/ViewController.h"
#include "ui/dialogs/AlertController.h"

#include <algorithm>

using ui::Rect;

namespace {

// Returned by reference so that callers can replace or empty the slot itself, not a copy of the
// pointer.
std::shared_ptr<ui::ProgressHud>& loadingSlot()
{
    static std::shared_ptr<ui::ProgressHud> slot;
    return slot;
}

std::shared_ptr<ui::ProgressHud>& hintSlot()
{
    static std::shared_ptr<ui::ProgressHud> slot;
    return slot;
}

// Treats an absent text and an empty one alike, so both get the caller's fallback wording.
bool hasText(const std::optional<std::string>& t)
{
    return t && !t->empty();
}

// Gives null when there is no key window, so callers must check before they touch the overlay.
std::shared_ptr<ui::ProgressHud> showOnWindow()
{
    auto* w = ui::Window::keyWindow();
    if (!w) return nullptr;
    return ui::ProgressHud::show(*w, true);
}

} // namespace

std::shared_ptr<ui::ProgressHud> VxCommonHud::loadingHud()
{
    return loadingSlot();
}

std::shared_ptr<ui::ProgressHud> VxCommonHud::hintHud()
{
    return hintSlot();
}

void VxCommonHud::showLoading(const std::optional<std::string>& text)
{
    // The slot holds one overlay. Overwriting it without this call would lose the pointer that
    // hideLoading() needs to take the earlier one down.
    hideLoading();
    auto hud = showOnWindow();
    if (!hud) return;
    loadingSlot() = hud;
    hud->label().setText(hasText(text) ? *text : "加载中...");
    hud->label().setFont(ui::Font::system(14));
    hud->square = true;
    hud->setMode(ui::HudMode::CustomView);
    hud->bezel().setBackgroundColor(colorWithHexString("#000000", 0.4));
    hud->bezel().layer().setCornerRadius(8);
    auto spinner = IMPointLoadingView::viewWithPointLoading();
    hud->setCustomView(spinner);
    spinner->startAnimating();
    hud->label().setTextColor(colorWithHexString("#ffffff", 1));
}

// Builds the plain overlay first, then finds it again through the slot to add the button.
void VxCommonHud::showLoading(const std::optional<std::string>& text, Completion onCancel)
{
    showLoading(text);
    auto& hud = loadingSlot();
    // The slot is empty here when there was no key window. An empty onCancel leaves the overlay up
    // without a button.
    if (!hud || !onCancel) return;
    hud->square = false;
    hud->setAction(localizedString("取消"), [onCancel = std::move(onCancel)] {
        // Hides before the callback runs, so an overlay that the callback shows is not taken down
        // by this call.
        hideLoading();
        onCancel();
    });
}

// Changes the text in place, so the spinner keeps running; does nothing when no loading overlay is
// up.
void VxCommonHud::updateLoadingText(const std::string& text)
{
    if (auto& hud = loadingSlot()) {
        hud->label().setText(text);
        hud->setNeedsLayout();
    }
}

void VxCommonHud::hideLoading()
{
    // Takes the overlay out of the slot before hiding it, so a second call finds nothing and
    // returns.
    auto hud = std::move(loadingSlot());
    loadingSlot().reset();
    if (!hud) return;
    // The cast gives null for a missing or different custom view, and then only the overlay is
    // hidden.
    if (auto spinner = std::dynamic_pointer_cast<IMPointLoadingView>(hud->customView()))
        spinner->stopAnimating();
    hud->hide(true);
}

void VxCommonHud::showSucceedHint(const std::optional<std::string>& text, Completion completion,
                                  float time)
{
    showAutoHidHint(hasText(text) ? text : std::optional<std::string>("刷新成功"),
                    "common_icon_succeed", std::move(completion), time);
}

void VxCommonHud::showFailedHint(const std::optional<std::string>& text, Completion completion,
                                 float time)
{
    showAutoHidHint(hasText(text) ? text : std::optional<std::string>("刷新失败"),
                    "common_icon_warning", std::move(completion), time);
}

// Passes the text on unchanged, so an absent or empty one ends up as the "信息" fallback of
// showAutoHidHint().
void VxCommonHud::showInformationHint(const std::optional<std::string>& text, Completion completion,
                                      float time)
{
    showAutoHidHint(text, "common_icon_info", std::move(completion), time);
}

void VxCommonHud::showAutoHidHint(const std::optional<std::string>& text,
                                  const std::string& imageName, Completion completion, float time)
{
    hideLoading();
    auto hud = showOnWindow();
    // With no key window this returns before the completion is stored, so the completion does not
    // run.
    if (!hud) return;
    hintSlot() = hud;
    if (hasText(text)) {
        hud->detailsLabel().setFont(ui::Font::system(15));
        hud->detailsLabel().setText(*text);
    } else {
        hud->detailsLabel().setText("信息");
    }
    hud->setMode(ui::HudMode::CustomView);
    hud->setCustomView(std::make_shared<ui::ImageView>(ui::Image::named(imageName)));
    // Set only when there is one, which leaves the overlay's own value alone otherwise.
    if (completion) hud->completion = std::move(completion);
    // Only the upper end is limited: 5 becomes 3, while 2 stays 2.
    hud->hide(true, std::min(double(time), 3.0));
}

void VxCommonHud::showTipsHint(const std::optional<std::string>& text)
{
    hideLoading();
    auto hud = showOnWindow();
    if (!hud) return;
    hintSlot() = hud;
    if (hasText(text)) {
        hud->detailsLabel().setFont(ui::Font::system(16));
        hud->detailsLabel().setText(*text);
    } else {
        hud->detailsLabel().setText("信息");
    }
    hud->setMode(ui::HudMode::CustomView);
    hud->margin = 10;
    hud->hide(true, 1.5);
}

void VxCommonHud::showTipsHint(const std::optional<std::string>& text, const std::string&)
{
    showTipsHint(text);
    if (auto& hud = hintSlot()) hud->detailsLabel().setTextColor(colorWithHexString("#ffffff", 1));
}

// Leaves the hint slot as it was, so hintHud() does not return this overlay. The delay is used as
// given, without the 3-second limit of showAutoHidHint().
void VxCommonHud::showTipsHint(const std::optional<std::string>& text, double, double delayTime)
{
    hideLoading();
    auto hud = showOnWindow();
    if (!hud) return;
    hud->detailsLabel().setText(hasText(text) ? *text : "信息");
    hud->detailsLabel().setTextColor(colorWithHexString("#ffffff"));
    hud->detailsLabel().setFont(ui::Font::named("PingFangSC-Regular", 13));
    hud->setMode(ui::HudMode::CustomView);
    hud->margin = 10;
    hud->detailsLabel().setBackgroundColor(colorWithHex(0));
    hud->hide(true, delayTime);
}

// Goes on the given host instead of the key window, so it needs no window check. The fallback text
// goes into the main label, not the details label.
void VxCommonHud::showAlertHint(const std::optional<std::string>& text, Completion completion,
                                ui::View& host)
{
    hideLoading();
    auto hud = ui::ProgressHud::show(host, true);
    hintSlot() = hud;
    if (hasText(text)) {
        hud->detailsLabel().setFont(ui::Font::system(17));
        hud->detailsLabel().setText(*text);
    } else {
        hud->label().setText("刷新成功");
    }
    hud->setMode(ui::HudMode::CustomView);
    hud->label().setTextColor(colorWithHexString("#ffffff"));
    hud->completion = std::move(completion);
    hud->hide(true, 2);
}

void VxCommonHud::showYesOrNoAlertView(const std::string& yesText, const std::string& noText,
                                       const std::string& title, const std::string& message,
                                       std::function<void(int, const std::string&)> callback)
{
    auto* w = ui::Window::keyWindow();
    auto root = w ? ui::rootViewController(*w) : nullptr;
    // Without a window or a root screen no alert appears and the callback is not called.
    if (!root) return;
    bool noTitle = title.empty();
    // With an empty title the message moves up and the message part is left blank, so the text is
    // not shown twice.
    auto alert = std::make_shared<ui::AlertController>(
        noTitle ? message : title, noTitle ? "" : message, ui::AlertStyle::Alert);
    // Makes one handler per button with its index fixed. The callback is captured by value because
    // the handlers run after this method has returned.
    auto answer = [callback](int index) {
        return [callback, index](const ui::AlertAction& a) {
            if (callback) callback(index, a.title);
        };
    };
    alert->addAction(ui::AlertAction::make(noText, ui::AlertActionStyle::Cancel, answer(0)));
    alert->addAction(ui::AlertAction::make(yesText, ui::AlertActionStyle::Default, answer(1)));
    root->present(alert, true);
}

bool VxCommonHud::textFieldShouldChange(ui::TextField& field, ui::TextRange range,
                                        const std::string&)
{
    // With tag 12345 an edit at location 9 passes and one at 10 is refused. Fields with another
    // tag pass at any location.
    return !(field.tag() == 12345 && range.location >= 10);
}
