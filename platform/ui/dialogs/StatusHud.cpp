/*
 * Keeps one status overlay at a time, together with the mask and display times that apply to the
 * next one. Both kinds of status go through raise, which hides the previous overlay before putting
 * a new one on the key window. A plain status then stays up, while a message also schedules its
 * own hiding. All of this state sits in one unguarded global.
 */
#include "ui/dialogs/StatusHud.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Window.h"

#include <algorithm>
#include <limits>

namespace ui {

namespace {

struct Settings
{
    HudMask mask = HudMask::None;
    double minimum = 5;
    double maximum = std::numeric_limits<double>::infinity();
    std::shared_ptr<ProgressHud> hud;
} settings;

// Returns null when there is no key window, by which time the previous overlay has already been
// told to hide. The mask is read here, so changing it does not affect an overlay already up.
std::shared_ptr<ProgressHud> raise()
{
    StatusHud::dismiss();
    Window* w = Window::keyWindow();
    if (!w) return nullptr;
    auto hud = ProgressHud::show(*w, true);
    hud->square = false;
    hud->margin = 16;
    if (settings.mask == HudMask::Black) hud->setBackgroundColor(Color::black().withAlpha(0.4));
    // Without a mask, touches go through everything but the bezel.
    hud->setUserInteractionEnabled(settings.mask != HudMask::None);
    settings.hud = hud;
    return hud;
}

void showMessage(const std::string& text, const char* icon)
{
    auto hud = raise();
    if (!hud) return;
    auto picture = make<ImageView>(Image::named(icon));
    picture->setFrame(Rect(0, 0, 28, 28));
    hud->setCustomView(picture);
    hud->setMode(HudMode::CustomView);
    hud->label().setText(text);
    hud->label().setFont(Font::system(15));
    hud->hide(true, StatusHud::displayDuration(text));
}

} // namespace

void StatusHud::show(const std::string& status)
{
    auto hud = raise();
    if (!hud) return;
    hud->setMode(HudMode::Indeterminate);
    hud->label().setText(status);
    hud->label().setFont(Font::system(15));
}

void StatusHud::showSuccess(const std::string& text)
{
    showMessage(text, "common_icon_succeed");
}
void StatusHud::showError(const std::string& text)
{
    showMessage(text, "common_icon_warning");
}
void StatusHud::showInfo(const std::string& text)
{
    showMessage(text, "common_icon_info");
}

void StatusHud::dismiss()
{
    // Moving the pointer out empties the setting first, so a second call finds nothing to hide.
    if (auto hud = std::move(settings.hud)) hud->hide(true);
}

void StatusHud::setDefaultMaskType(HudMask m)
{
    settings.mask = m;
}
void StatusHud::setMinimumDismissTimeInterval(double s)
{
    settings.minimum = std::max(0.0, s);
}
void StatusHud::setMaximumDismissTimeInterval(double s)
{
    settings.maximum = std::max(0.0, s);
}

// The length is in bytes. With the default limits 20 bytes give 1.7 s, raised to 5, and 100 bytes
// give 6.5 s. The maximum is applied last, so it wins if set below the minimum.
double StatusHud::displayDuration(const std::string& text)
{
    double byLength = double(text.size()) * 0.06 + 0.5;
    return std::min(std::max(byLength, settings.minimum), settings.maximum);
}

std::shared_ptr<ProgressHud> StatusHud::current()
{
    // An overlay that hid itself after its delay is still held here; having no superview shows
    // that it has gone.
    if (settings.hud && !settings.hud->superview()) settings.hud.reset();
    return settings.hud;
}

} // namespace ui
