/*
 * Shows loading, hint and alert overlays over the key window or a given view. An overlay stacks an
 * optional custom view and two labels in a centred bezel; it fades in when added and, when hidden,
 * fades out, leaves its host and runs its completion. Two slots hold the loading overlay and a
 * recent hint. Hints end on their own timer, while a loading overlay lasts until hideLoading,
 * which each show call runs first.
 */
#include "Common/VxCommonHud.h"

#include "Common/IMPointLoadingView.h"
#include "Common/VxDarkUtils.h"

#include "foundation/Dispatch.h"
#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <algorithm>

using ui::Rect;

VxHudView::VxHudView(const Rect& frame) : View(frame) {}

void VxHudView::setupViews()
{
    setBackgroundColor(ui::Color::clear());
    bezel = std::make_shared<View>();
    bezel->setBackgroundColor(ui::Color::gray(0.1, 0.85));
    bezel->layer().setCornerRadius(5);
    bezel->setClipsToBounds(true);
    addSubview(bezel);
    mainLabel = std::make_shared<ui::Label>();
    mainLabel->setFont(ui::Font::boldSystem(16));
    mainLabel->setTextColor(ui::Color::white());
    mainLabel->setTextAlignment(ui::TextAlignment::Center);
    bezel->addSubview(mainLabel);
    details = std::make_shared<ui::Label>();
    details->setFont(ui::Font::boldSystem(12));
    details->setTextColor(ui::Color::white());
    details->setTextAlignment(ui::TextAlignment::Center);
    details->setNumberOfLines(0);
    bezel->addSubview(details);
}

void VxHudView::setCustomView(std::shared_ptr<ui::View> v)
{
    if (custom) custom->removeFromSuperview();
    custom = std::move(v);
    if (custom) bezel->addSubview(custom);
    setNeedsLayout();
}

// Measures the visible items, sizes the bezel around them, then stacks them from the top. In a 375
// wide host with a margin of 10, maxWidth is 335 and a text gets at most 315, so text alone widens
// the bezel to no more than 335.
void VxHudView::layoutSubviews()
{
    double maxWidth = bounds().width() - 4 * margin;
    details->preferredMaxLayoutWidth = maxWidth - 2 * margin;
    struct Item
    {
        View* view;
        ui::Size size;
    };
    std::vector<Item> items;
    if (custom && !custom->isHidden()) items.push_back({custom.get(), custom->frame().size});
    for (auto* l : {mainLabel.get(), details.get()}) {
        // Empty labels are left out here, so they add neither height nor spacing.
        if (l->shownText().empty()) continue;
        auto s = l->sizeThatFits({maxWidth - 2 * margin, bounds().height()});
        s.width = std::min(s.width, maxWidth - 2 * margin);
        items.push_back({l, s});
    }
    double w = 0, h = 0;
    for (auto& it : items) {
        w = std::max(w, it.size.width);
        h += it.size.height;
    }
    const double spacing = 4;
    // Gaps lie only between items: heights 40 and 20 give 40 + 20 + 4 = 64.
    if (items.size() > 1) h += spacing * double(items.size() - 1);
    double bw = w + 2 * margin, bh = h + 2 * margin;
    if (square) bw = bh = std::max(bw, bh);
    bezel->setFrame(Rect((bounds().width() - bw) / 2, (bounds().height() - bh) / 2, bw, bh));
    // Taken from the final height, so the stack stays centred when the square form made the bezel
    // taller than its content needs.
    double y = (bh - h) / 2;
    for (auto& it : items) {
        it.view->setFrame(Rect((bw - it.size.width) / 2, y, it.size.width, it.size.height));
        y += it.size.height + spacing;
    }
}

std::shared_ptr<VxHudView> VxHudView::showAdded(ui::View& host, bool animated)
{
    auto hud = ui::make<VxHudView>(host.bounds());
    host.addSubview(hud);
    if (animated) {
        hud->setAlpha(0);
        ui::animate(kFadeDuration, [&] { hud->setAlpha(1); });
    }
    return hud;
}

void VxHudView::hide(bool animated)
{
    // A repeated call does nothing, so the fade and finishHiding are not started a second time.
    if (hiding) return;
    hiding = true;
    // The animation's end holds no ownership: if the view is gone by then, nothing is left to
    // finish.
    std::weak_ptr<View> weak = sharedFromThis();
    auto done = [weak](bool) {
        if (auto self = std::static_pointer_cast<VxHudView>(weak.lock())) self->finishHiding();
    };
    if (animated)
        ui::animate(
            kFadeDuration, [this] { setAlpha(0); }, done);
    else
        done(true);
}

void VxHudView::hide(bool animated, double afterDelay)
{
    // Each delayed request outdates the earlier ones: after requests 1 and 2, timer 1 finds
    // generation 2 and does nothing. An immediate hide does not count up; there the hiding flag
    // stops a later timer.
    int generation = ++hideGeneration;
    auto self = std::static_pointer_cast<VxHudView>(sharedFromThis());
    // Held until it has hidden, so a hint replaced in its slot still goes away on its timer.
    fnd::mainQueue().asyncAfter(afterDelay, [self, animated, generation] {
        if (generation == self->hideGeneration) self->hide(animated);
    });
}

void VxHudView::finishHiding()
{
    // Leaving the host may release the last other reference; this one keeps the object alive
    // through the callback.
    auto keep = sharedFromThis();
    removeFromSuperview();
    if (auto c = std::move(completionBlock)) c();
}

namespace {

std::shared_ptr<VxHudView>& loadingSlot()
{
    static std::shared_ptr<VxHudView> slot;
    return slot;
}

// Keeps the last hint put here even after it has left the screen, until the next one replaces it.
std::shared_ptr<VxHudView>& hintSlot()
{
    static std::shared_ptr<VxHudView> slot;
    return slot;
}

bool hasText(const std::optional<std::string>& t)
{
    return t && !t->empty();
}

std::shared_ptr<VxHudView> showOnWindow()
{
    auto* w = ui::Window::keyWindow();
    if (!w) return nullptr;
    return VxHudView::showAdded(*w, true);
}

} // namespace

std::shared_ptr<VxHudView> VxCommonHud::loadingHud()
{
    return loadingSlot();
}

std::shared_ptr<VxHudView> VxCommonHud::hintHud()
{
    return hintSlot();
}

void VxCommonHud::showLoading(const std::optional<std::string>& text)
{
    // The slot holds one overlay, so the earlier one must be sent away before its reference is
    // overwritten. This happens even if no key window is found afterwards.
    hideLoading();
    auto hud = showOnWindow();
    if (!hud) return;
    loadingSlot() = hud;
    hud->label().setText(hasText(text) ? *text : "加载中...");
    hud->label().setFont(ui::Font::system(14));
    hud->square = true;
    hud->bezelView().setBackgroundColor(colorWithHexString("#000000", 0.4));
    hud->bezelView().layer().setCornerRadius(8);
    hud->blurStyle = 1;
    auto spinner = IMPointLoadingView::viewWithPointLoading();
    hud->setCustomView(spinner);
    spinner->startAnimating();
    hud->label().setTextColor(colorWithHexString("#ffffff", 1));
}

void VxCommonHud::updateLoadingText(const std::string& text)
{
    if (auto& hud = loadingSlot()) {
        hud->label().setText(text);
        // The bezel's size depends on the text's, so it has to be laid out again.
        hud->setNeedsLayout();
    }
}

void VxCommonHud::hideLoading()
{
    // The slot is emptied before the fade, so updateLoadingText cannot reach the leaving overlay
    // and a new one can take the slot meanwhile.
    auto hud = std::move(loadingSlot());
    loadingSlot().reset();
    if (!hud) return;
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
    // Without a key window the hint ends here, and the completion is not called.
    if (!hud) return;
    hintSlot() = hud;
    if (hasText(text)) {
        hud->detailsLabel().setFont(ui::Font::system(15));
        hud->detailsLabel().setText(*text);
    } else {
        hud->detailsLabel().setText("信息");
    }
    hud->setCustomView(std::make_shared<ui::ImageView>(ui::Image::named(imageName)));
    if (completion) hud->completionBlock = std::move(completion);
    // A time of 5 is cut to 3 and 2 stays 2; the completion runs after the fade that follows.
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
    hud->margin = 10;
    hud->hide(true, 1.5);
}

void VxCommonHud::showTipsHint(const std::optional<std::string>& text, const std::string&)
{
    showTipsHint(text);
    if (auto& hud = hintSlot()) hud->detailsLabel().setTextColor(colorWithHexString("#ffffff", 1));
}

// This tip is not put in the hint slot, and its delay is used without an upper limit.
void VxCommonHud::showTipsHint(const std::optional<std::string>& text, double, double delayTime)
{
    hideLoading();
    auto hud = showOnWindow();
    if (!hud) return;
    hud->detailsLabel().setText(hasText(text) ? *text : "信息");
    hud->detailsLabel().setTextColor(colorWithHexString("#ffffff"));
    hud->detailsLabel().setFont(ui::Font::named("PingFangSC-Regular", 13));
    hud->margin = 10;
    hud->detailsLabel().setBackgroundColor(colorWithHex(0));
    hud->hide(true, delayTime);
}

void VxCommonHud::showAlertHint(const std::optional<std::string>& text, Completion completion,
                                ui::View& host)
{
    hideLoading();
    auto hud = VxHudView::showAdded(host, true);
    hintSlot() = hud;
    // A given text goes to the multi-line label, the fallback to the main one.
    if (hasText(text)) {
        hud->detailsLabel().setFont(ui::Font::system(17));
        hud->detailsLabel().setText(*text);
    } else {
        hud->label().setText("刷新成功");
    }
    hud->label().setTextColor(colorWithHexString("#ffffff"));
    hud->completionBlock = std::move(completion);
    hud->hide(true, 2);
}
