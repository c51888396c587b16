/*
 * Shows a bottom panel with title and description fields, filled from the playlist by fillFields
 * and read back by confirmAction. The playlist is only read: new texts go to the delegate along
 * with the playlist's index. Cancelling and a successful confirmation both end in close, which
 * restores the resting state and dismisses the host. While a field is edited under an on-screen
 * keyboard, the panel sits at raisedPanelY.
 */
#include "Common/Widgets/VxPlayListEditView.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxComponentUtils.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"
#include "ui/text/OnScreenKeyboard.h"

using ui::Rect;

namespace {

std::shared_ptr<ui::Label> makeLabel(const std::string& text, double size, const char* hex,
                                     const Rect& frame)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Regular", size));
    label->setTextColor(colorFromHex(hex));
    label->setText(text);
    return label;
}

std::shared_ptr<ui::View> makeLine(const Rect& frame)
{
    auto line = std::make_shared<ui::View>(frame);
    line->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
    return line;
}

} // namespace

// Shared with VxNewPlayListView, so changes show in both dialogs. The empty 4-point left view
// keeps the text off the field's edge, and the owner is taken weakly because it holds the field
// itself.
std::shared_ptr<ui::TextField>
VxPlayListEditView::makeTextField(const Rect& frame, std::weak_ptr<ui::TextFieldDelegate> owner)
{
    auto field = std::make_shared<ui::TextField>(frame);
    field->setTextColor(ui::Color::white());
    field->setFont(ui::Font::named("PingFangSC-Regular", 15));
    field->setDelegate(std::move(owner));
    field->setLeftView(std::make_shared<ui::View>(Rect(0, 0, 4, frame.height())));
    field->leftViewMode = ui::ViewMode::Always;
    field->returnKeyType = ui::ReturnKeyType::Done;
    return field;
}

VxPlayListEditView::VxPlayListEditView(VxPlayListModelPtr playList, const Rect& frame)
    : View(frame), playListModel(std::move(playList))
{
}

// Created on first use from the current bounds: with a height of 800 and a panel of 220, it starts
// at y 580.
ui::View& VxPlayListEditView::bgFuncView()
{
    if (!panel) {
        panel = std::make_shared<View>(
            Rect(0, bounds().height() - funcViewHeight, bounds().width(), funcViewHeight));
        panel->setBackgroundColor(colorFromHex("#0B0B0B"));
    }
    return *panel;
}

void VxPlayListEditView::setupViews()
{
    setBackgroundColor(colorFromHex("#FFFFFF", 0.1));
    auto& p = bgFuncView();
    addSubview(p.sharedFromThis());
    const double pw = p.bounds().width();
    auto heading = makeLabel("Edit Playlist", 18, "#FFFFFF", Rect(0, 27, pw, 26));
    heading->setTextAlignment(ui::TextAlignment::Center);
    p.addSubview(heading);
    std::weak_ptr<View> weak = sharedFromThis();
    // The outer lambda may capture by reference because it is used only within setupViews. The
    // handler it installs outlives this function, so it copies the weak pointer and the method
    // pointer.
    auto button = [&](const char* title, double x, void (VxPlayListEditView::*action)()) {
        auto b = VxComponentUtils::makeButton({.title = title,
                                               .fontSize = 18,
                                               .titleColor = "#FFFFFF",
                                               .frame = Rect(x, 27, 60, 26)});
        b->addTarget(ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) (static_cast<VxPlayListEditView&>(*self).*action)();
        });
        p.addSubview(b);
    };
    button("取消", 10, &VxPlayListEditView::cancelAction);
    // Mirrors the cancel button's 10-point margin: on a panel 390 wide, the 60-point button starts
    // at x 320.
    button("完成", pw - 10 - 60, &VxPlayListEditView::confirmAction);
    auto owner = std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedFromThis());
    auto titleHead =
        makeLabel("Title", 13, "#8D8D8D", Rect(16, heading->frame().maxY() + 20, 200, 16));
    p.addSubview(titleHead);
    tfTitle = makeTextField(Rect(16, titleHead->frame().maxY(), pw - 32, 40), owner);
    p.addSubview(tfTitle);
    auto line = makeLine(Rect(16, tfTitle->frame().maxY(), bounds().width() - 32, 0.5));
    p.addSubview(line);
    auto descHead = makeLabel("Description(optional)", 13, "#8D8D8D",
                              Rect(16, line->frame().maxY() + 15, 200, 16));
    p.addSubview(descHead);
    tfDesc = makeTextField(Rect(16, descHead->frame().maxY(), pw - 32, 40), owner);
    p.addSubview(tfDesc);
    p.addSubview(makeLine(Rect(16, tfDesc->frame().maxY(), bounds().width() - 32, 0.5)));
}

// Overwrites whatever was typed before. The fields come from setupViews, so that must have run
// first; a null playlist simply gives two empty fields.
void VxPlayListEditView::fillFields()
{
    tfTitle->setText(playListModel ? playListModel->name.value_or("") : "");
    tfDesc->setText(playListModel ? playListModel->desc.value_or("") : "");
}

void VxPlayListEditView::cancelAction()
{
    close();
}

void VxPlayListEditView::confirmAction()
{
    const std::string title = tfTitle->text();
    // Refusing keeps the dialog and its texts in place. Only a truly empty title is refused, since
    // nothing is trimmed.
    if (title.empty()) {
        VxCommonHud::showTipsHint("请输入标题");
        return;
    }
    auto listener = delegate.lock();
    // Tests whether an index is present, not its value, so index 0 is reported like any other.
    // Without a listener, a playlist or an index, the dialog closes with nothing reported. The
    // report comes before close because close empties the fields.
    if (listener && playListModel && playListModel->index)
        listener->playListEdited(*playListModel->index, title, tfDesc->text());
    close();
}

void VxPlayListEditView::close()
{
    setHidden(true);
    tfTitle->setText("");
    tfDesc->setText("");
    tfTitle->resignFirstResponder();
    tfDesc->resignFirstResponder();
    // The view can be shown again, so the panel has to be back at rest before the next showing.
    lowerPanel();
    if (auto host = parentController.lock()) host->dismiss(true);
}

void VxPlayListEditView::lowerPanel()
{
    auto f = bgFuncView().frame();
    f.origin.y = bounds().height() - funcViewHeight;
    bgFuncView().setFrame(f);
}

// Always measured from the bounds. For a height of 800 and a panel of 220 the result is 330; a
// missing host takes off 80 more, giving 250, and an iPad takes off 150, giving 180 when there is
// a host.
double VxPlayListEditView::raisedPanelY() const
{
    double y = bounds().height() - funcViewHeight - 250;
    if (parentController.expired()) y -= 80;
    auto info = SystemUtils::shared().deviceInfo;
    if (info && info->isIPad) y -= 150;
    return y;
}

void VxPlayListEditView::textFieldDidBeginEditing(ui::TextField&)
{
    // Room for a keyboard that covers the panel; a desktop's covers nothing.
    if (!ui::onScreenKeyboardShown()) return;
    auto f = bgFuncView().frame();
    // Assigns an absolute position, so going from the title straight to the description does not
    // lift the panel twice.
    f.origin.y = raisedPanelY();
    bgFuncView().setFrame(f);
}

// Return only ends editing and lowers the panel; the changes still have to be confirmed with the
// button.
bool VxPlayListEditView::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    lowerPanel();
    return true;
}
