/*
 * Lays out a dialog on a panel at the bottom edge and turns its buttons into either a reported
 * name or a plain close. Both ways out meet in finish, which empties the field, hides the view and
 * dismisses the host. Starting to edit lifts the panel for an on-screen keyboard, and tapSelf ends
 * editing and lowers it again.
 */
#include "Common/Widgets/VxNewPlayListView.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxPlayListEditView.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/OnScreenKeyboard.h"

#include <cmath>

using ui::Rect;

// Makes the panel on first use from the bounds of that moment: a view 800 high with a 250 panel
// puts it at y 550. The view therefore needs its real size before the first call.
ui::View& VxNewPlayListView::bgFunctionView()
{
    if (!panel) {
        panel = std::make_shared<View>(
            Rect(0, bounds().height() - funcViewHeight, bounds().width(), funcViewHeight));
        panel->setBackgroundColor(colorFromHex("#1F1F1F"));
    }
    return *panel;
}

void VxNewPlayListView::setupViews()
{
    setBackgroundColor(colorFromHex("#FFFFFF", 0.1));
    // The handlers below are owned by this view's own recognizer and buttons, so they capture it
    // weakly; a strong capture would keep the view alive for good.
    std::weak_ptr<View> weak = sharedFromThis();
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](auto&) {
        if (auto self = weak.lock()) static_cast<VxNewPlayListView&>(*self).tapSelf();
    }));
    auto& p = bgFunctionView();
    addSubview(p.sharedFromThis());
    const double pw = p.bounds().width();
    auto heading = std::make_shared<ui::Label>(Rect((pw - 200) / 2, 20, 200, 20));
    heading->setFont(ui::Font::named("PingFangSC-Regular", 18));
    heading->setTextColor(colorFromHex("#FFFFFF"));
    heading->setTextAlignment(ui::TextAlignment::Center);
    heading->setText("New playlist");
    p.addSubview(heading);
    // Wraps a member function as a button handler that does nothing once the view is gone.
    auto action = [weak](void (VxNewPlayListView::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = weak.lock()) (static_cast<VxNewPlayListView&>(*self).*method)();
        };
    };
    auto close = std::make_shared<ui::Button>(Rect(pw - 20 - 17, 22, 17, 17));
    close->setImage(ui::Image::named("library_close"));
    close->addTarget(ui::TouchUpInside, action(&VxNewPlayListView::closeAction));
    p.addSubview(close);
    auto title = std::make_shared<ui::Label>(Rect(15, heading->frame().maxY() + 30, 100, 20));
    title->setFont(ui::Font::named("PingFangSC-Regular", 18));
    title->setTextColor(colorFromHex("#FFFFFF"));
    title->setText("Title");
    p.addSubview(title);
    tfName = VxPlayListEditView::makeTextField(
        Rect(15, title->frame().maxY() + 10, pw - 30, 30),
        std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedFromThis()));
    p.addSubview(tfName);
    auto line = std::make_shared<View>(
        Rect(tfName->frame().minX(), tfName->frame().maxY(), tfName->frame().width(), 1));
    line->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
    p.addSubview(line);
    auto create =
        std::make_shared<ui::Button>(Rect((pw - 346) / 2, tfName->frame().maxY() + 30, 346, 44));
    create->setBackgroundImage(ui::Image::named("library_create_bg"));
    create->setTitle("Create");
    create->setTitleColor(ui::Color::white());
    create->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 16));
    create->addTarget(ui::TouchUpInside, action(&VxNewPlayListView::createAction));
    p.addSubview(create);
}

// Computes the resting place from the bounds and not from the current position, so calling it on a
// lowered panel changes nothing. A height of 844.5 is floored to 844 and gives y 594.
void VxNewPlayListView::lowerPanel()
{
    const double w = std::floor(bounds().width()), h = std::floor(bounds().height());
    bgFunctionView().setFrame(Rect(0, h - funcViewHeight, w, funcViewHeight));
}

void VxNewPlayListView::tapSelf()
{
    tfName->resignFirstResponder();
    lowerPanel();
}

void VxNewPlayListView::finish()
{
    tfName->setText("");
    setHidden(true);
    if (auto host = parentController.lock()) host->dismiss(true);
}

void VxNewPlayListView::createAction()
{
    // Ends editing before the text is read.
    tapSelf();
    const std::string name = tfName->text();
    // An empty name leaves the dialog open for another try. The text is not trimmed, so a single
    // space counts as a name.
    if (name.empty()) {
        VxCommonHud::showTipsHint("请输入play list名称");
        return;
    }
    // Reports before finish, which empties the field and starts the dismissal.
    if (auto listener = delegate.lock()) listener->newPlayListCreated(name);
    finish();
}

void VxNewPlayListView::closeAction()
{
    finish();
}

void VxNewPlayListView::textFieldDidBeginEditing(ui::TextField&)
{
    // Room for a keyboard that covers the panel; a desktop's covers nothing.
    if (!ui::onScreenKeyboardShown()) return;
    auto f = bgFunctionView().frame();
    // The lift is relative: a panel at 594 goes to 344, or to 219 on an iPad. It counts on
    // lowerPanel having run since the previous lift, or the offsets would add up.
    f.origin.y -= 250;
    auto info = SystemUtils::shared().deviceInfo;
    if (info && info->isIPad) f.origin.y -= 125;
    bgFunctionView().setFrame(f);
}

bool VxNewPlayListView::textFieldShouldReturn(ui::TextField&)
{
    tapSelf();
    return true;
}
