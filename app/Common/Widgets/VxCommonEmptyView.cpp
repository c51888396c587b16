/*
 * Shows a placeholder on a host view: an icon, a hint and an action button. show builds it and
 * replaces the one already on the host, and showFailure adds a visible retry button. A tap runs
 * the retry if one is set and otherwise goes to the delegate. The subviews are created on first
 * use, so setupViews and the static functions work on the same objects.
 */
#include "Common/Widgets/VxCommonEmptyView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Constraint.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

void VxCommonEmptyView::setupViews()
{
    setupViews(localizedString("noData"), 135);
}

void VxCommonEmptyView::setupViews(const std::string& hintText, double topOffset)
{
    setBackgroundColor(ui::Color::clear());
    auto iconView = std::static_pointer_cast<ui::ImageView>(hintIcon().sharedFromThis());
    auto labelView = std::static_pointer_cast<ui::Label>(hintLabel().sharedFromThis());
    auto buttonView = std::static_pointer_cast<ui::Button>(actionBtn().sharedFromThis());
    addSubview(iconView);
    addSubview(labelView);
    addSubview(buttonView);
    // The icon takes no vertical room, so the hint starts 36 below topOffset. With the default of
    // 135 the hint spans 171 to 192 and the button 202 to 227.
    iconView->makeConstraints([&](ui::ConstraintMaker& m) {
        m.top().equalToSuperview().offset(topOffset);
        m.centerX().equalToSuperview();
        m.width().equalTo(262);
        m.height().equalTo(0);
    });
    labelView->makeConstraints([&](ui::ConstraintMaker& m) {
        m.top().equalTo(ui::bottomOf(iconView)).offset(36);
        m.centerX().equalToSuperview();
        m.height().equalTo(21);
        m.width().equalTo(screenWidth() - 30);
    });
    labelView->setText(hintText);
    buttonView->makeConstraints([&](ui::ConstraintMaker& m) {
        m.centerX().equalToSuperview();
        m.top().equalTo(ui::bottomOf(labelView)).offset(10);
        m.width().equalTo(50);
        m.height().equalTo(25);
    });
}

ui::Label& VxCommonEmptyView::hintLabel()
{
    if (!label) {
        label = std::make_shared<ui::Label>();
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::named("PingFangSC-Regular", 15));
        label->setTextColor(colorHexInit("#999999"));
        label->setText(localizedString("noData"));
    }
    return *label;
}

ui::ImageView& VxCommonEmptyView::hintIcon()
{
    if (!icon) icon = std::make_shared<ui::ImageView>(ui::Image::named("no_data"));
    return *icon;
}

ui::Button& VxCommonEmptyView::actionBtn()
{
    if (!button) {
        button = std::make_shared<ui::Button>();
        button->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 12));
        button->setBackgroundColor(colorHexInit("484848"));
        button->setTitleColor(ui::Color::white(), ui::StateNormal);
        button->layer().setCornerRadius(4);
        // The view owns the button, so its handler holds the view weakly to avoid a cycle.
        std::weak_ptr<View> weak = weak_from_this();
        button->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<VxCommonEmptyView>(weak.lock()))
                self->btnAction();
        });
    }
    return *button;
}

void VxCommonEmptyView::btnAction()
{
    if (retryAction) {
        // Leaving the superview may release the last owner, so this reference keeps the view alive
        // to the end of the call.
        auto keep = sharedFromThis();
        // Running a copy lets the callback replace or clear retryAction while it is still
        // executing.
        auto retry = retryAction;
        // The view goes before the retry runs, so the host is clear if the retry puts up another
        // placeholder.
        removeFromSuperview();
        retry();
        return;
    }
    if (auto d = delegate.lock()) d->emptyViewActionTapped();
}

std::shared_ptr<VxCommonEmptyView>
VxCommonEmptyView::show(ui::View* host, std::optional<ui::Rect> frame, const std::string& text)
{
    // A null host falls back to the key window. With no window either, nothing is shown and the
    // result is null, which callers have to check.
    if (!host) host = ui::Window::keyWindow();
    if (!host) return nullptr;
    auto view = ui::make<VxCommonEmptyView>(frame.value_or(host->bounds()));
    // Replaces the noData text that the label is created with.
    view->hintLabel().setText(text);
    view->actionBtn().setHidden(true);
    view->setTag(kTag);
    // The old placeholder is looked up before the new one is added, since both carry kTag and the
    // search could otherwise find the new view.
    if (auto* old = host->viewWithTag(kTag)) old->removeFromSuperview();
    host->addSubview(view);
    return view;
}

std::shared_ptr<VxCommonEmptyView>
VxCommonEmptyView::showFailure(ui::View& host, const std::string& text, std::function<void()> retry)
{
    // Here text is a key for localizedString, while show displays its text as given.
    auto view = show(&host, std::nullopt, localizedString(text));
    if (!view) return nullptr;
    view->actionBtn().setTitle(localizedString("重试"));
    view->actionBtn().setHidden(false);
    // An empty retry leaves the button visible, and a tap then goes to the delegate.
    view->retryAction = std::move(retry);
    return view;
}
