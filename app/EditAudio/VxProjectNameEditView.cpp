/*
 * Shows a panel for naming a project and reports the save or the close to a delegate. Each
 * accessor makes its view on the first call and returns the same one afterwards, so one frame can
 * be derived from another whatever the order of calls. The panel rests at 0.6 of the height and
 * rises to 0.2 for an on-screen keyboard; both buttons and the Return key bring it back through
 * lowerPanel.
 */
#include "EditAudio/VxProjectNameEditView.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxExportView.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/text/OnScreenKeyboard.h"

using ui::Rect;

namespace {

// Wraps a method as a button action. The view holds its buttons, so the action keeps only a weak
// pointer to it and does nothing once the view is gone. A call through the method pointer is still
// virtual, so an override of closeAction or makeFileAction is the one that runs.
ui::Control::Action viewAction(VxProjectNameEditView& view, void (VxProjectNameEditView::*method)())
{
    std::weak_ptr<ui::View> weak = view.sharedFromThis();
    return [weak, method](ui::Control&) {
        if (auto v = weak.lock()) (static_cast<VxProjectNameEditView&>(*v).*method)();
    };
}

} // namespace

VxProjectNameEditView::VxProjectNameEditView(const Rect& frame) : ui::View(frame) {}

void VxProjectNameEditView::setupViews()
{
    addSubview(bgView().sharedFromThis());
    // The controls are children of the panel, so moving the panel alone carries them all.
    bgView().addSubview(bgFuncView().sharedFromThis());
    bgFuncView().addSubview(closeBtn().sharedFromThis());
    bgFuncView().addSubview(labelName().sharedFromThis());
    bgFuncView().addSubview(tfFileName().sharedFromThis());
    bgFuncView().addSubview(makeFileBtn().sharedFromThis());
}

ui::View& VxProjectNameEditView::bgView()
{
    if (!backdrop) {
        backdrop = ui::make<ui::View>(frame());
        backdrop->setBackgroundColor(ui::Color::clear());
    }
    return *backdrop;
}

ui::View& VxProjectNameEditView::bgFuncView()
{
    if (!panel) {
        const double w = bounds().width(), h = bounds().height();
        // A view 800 high gets a panel of 320 starting at 480. The 0.6 must match the one in
        // lowerPanel.
        panel = ui::make<ui::View>(Rect(0, 0.6 * h, w, 0.4 * h));
        panel->setBackgroundColor(colorFromHex("#1F1F1F"));
    }
    return *panel;
}

ui::Button& VxProjectNameEditView::closeBtn()
{
    if (!close) {
        auto image = ui::Image::named("bg_close");
        // Without the picture the button still gets a frame of 24 by 24.
        const ui::Size s = image ? image->size() : ui::Size{24, 24};
        close = ui::make<ui::Button>(
            Rect(bgFuncView().bounds().width() - 20 - s.width, 20, s.width, s.height));
        close->setImage(image, ui::StateNormal);
        close->setImage(image, ui::StateSelected);
        close->addTarget(ui::TouchUpInside, viewAction(*this, &VxProjectNameEditView::closeAction));
    }
    return *close;
}

ui::Label& VxProjectNameEditView::labelName()
{
    if (!nameLabel) {
        nameLabel = makeNameTitleLabel();
        nameLabel->setFrame(Rect(40, 50, 50, 30));
    }
    return *nameLabel;
}

ui::TextField& VxProjectNameEditView::tfFileName()
{
    if (!nameField) {
        const Rect l = labelName().frame();
        // The label spans 40 to 90, so the field starts at 100.
        nameField = ui::make<ui::TextField>(Rect(l.maxX() + 10, l.y(), 220, 40));
        nameField->setBackgroundColor(colorFromHex(bgColor));
        nameField->setTextColor(ui::Color::white());
        nameField->setPlaceholder("请输入项目名称");
        nameField->returnKeyType = ui::ReturnKeyType::Done;
        // sharedFromThis needs a shared_ptr that already owns the view, so this accessor cannot be
        // used from the constructor.
        nameField->setDelegate(std::static_pointer_cast<VxProjectNameEditView>(sharedFromThis()));
    }
    return *nameField;
}

ui::Button& VxProjectNameEditView::makeFileBtn()
{
    if (!saveButton) {
        const Rect p = bgFuncView().bounds();
        saveButton =
            ui::make<ui::Button>(Rect((p.width() - 140) / 2, p.height() - 40 - 40, 140, 40));
        saveButton->setBackgroundColor(colorFromHex(bgColor));
        saveButton->setTitle("保存项目");
        saveButton->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
        saveButton->addTarget(ui::TouchUpInside,
                              viewAction(*this, &VxProjectNameEditView::makeFileAction));
    }
    return *saveButton;
}

void VxProjectNameEditView::lowerPanel()
{
    // Tests the member rather than calling tfFileName, which would create the field just to
    // dismiss its keyboard.
    if (nameField && nameField->isFirstResponder()) nameField->resignFirstResponder();
    Rect f = bgFuncView().frame();
    f.origin.y = 0.6 * bounds().height();
    bgFuncView().setFrame(f);
}

void VxProjectNameEditView::closeAction()
{
    lowerPanel();
    if (auto d = delegate.lock()) d->closeView();
}

void VxProjectNameEditView::makeFileAction()
{
    lowerPanel();
    const std::string name = tfFileName().text();
    // An empty name shows the hint and leaves the delegate uncalled, so the dialog stays open for
    // another try.
    if (name.empty()) {
        VxCommonHud::showTipsHint("请输入名称");
        return;
    }
    if (auto d = delegate.lock()) d->saveName(name);
}

void VxProjectNameEditView::textFieldDidBeginEditing(ui::TextField&)
{
    // Room for a keyboard that covers the panel; a desktop's covers nothing.
    if (!ui::onScreenKeyboardShown()) return;
    Rect f = bgFuncView().frame();
    // At a height of 800 the panel moves from 480 to 160 and, its size unchanged, leaves the lower
    // 320 free.
    f.origin.y = 0.2 * bounds().height();
    bgFuncView().setFrame(f);
}

bool VxProjectNameEditView::textFieldShouldReturn(ui::TextField&)
{
    // Return only ends the editing; saving takes the button.
    lowerPanel();
    return true;
}
