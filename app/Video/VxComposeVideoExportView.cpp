/*
 * Builds the naming dialog's views on first use and turns a tap on its make button into a makeFile
 * call on the delegate. setupViews assembles the tree from top to bottom, because the caption
 * takes its place from the name field and the make button from the format buttons. The chosen
 * format is stored nowhere but in the selected state of MOVBtn, which selectedFormat reads back.
 * keyboardShowed is shared by the text field callbacks and the backdrop tap, so that a tap while
 * typing ends the editing and leaves the dialog open.
 */
#include "Video/VxComposeVideoExportView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

// Creates no subviews: setupViews needs sharedFromThis, which works only once a shared_ptr owns
// this object.
VxComposeVideoExportView::VxComposeVideoExportView(const Rect& frame) : ui::View(frame) {}

void VxComposeVideoExportView::setupViews()
{
    addSubview(bgView().sharedFromThis());
    bgView().addSubview(bgFuncView().sharedFromThis());
    auto& p = bgFuncView();
    const double pw = p.bounds().width();
    p.addSubview(tfFileName().sharedFromThis());
    p.addSubview(formatTitleLabel().sharedFromThis());

    const Rect caption = formatTitleLabel().frame();
    // The two buttons split the panel's width less 16 on either side: a panel 406 wide gives (406
    // - 32) / 2 = 187 each.
    const double bw = (pw - 32) / 2;
    MOVBtn = makeFormatButton("MOV", Rect(16, caption.maxY(), bw, 40));
    MP4Btn = makeFormatButton("MP4", Rect(MOVBtn->frame().maxX(), caption.maxY(), bw, 40));
    MOVBtn->setTag(1);
    MP4Btn->setTag(2);
    p.addSubview(MOVBtn);
    p.addSubview(MP4Btn);
    MOVBtn->setSelected(true);
    showCheck(*MOVBtn, true);
    // Has to follow the creation of MOVBtn, since makeFileBtn reads that button's frame once, when
    // it is first called.
    p.addSubview(makeFileBtn().sharedFromThis());

    // The handler is kept by a view this dialog owns, so a strong pointer here would form a cycle
    // and the dialog would never be freed.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    bgView().setUserInteractionEnabled(true);
    bgView().addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
            if (auto v = weak.lock())
                static_cast<VxComposeVideoExportView&>(*v).tapSelf(tap.locationIn(v.get()));
        }));
}

std::shared_ptr<ui::Button> VxComposeVideoExportView::makeFormatButton(const std::string& title,
                                                                       const Rect& frame)
{
    auto b = ui::make<ui::Button>(frame);
    auto check = ui::make<ui::ImageView>(Rect(0, (frame.height() - 22) / 2, 22, 22));
    check->setImage(ui::Image::named("video_format_check"));
    b->addSubview(check);
    auto label = ui::make<ui::Label>(Rect(27, (frame.height() - 26) / 2, 40, 26));
    label->setFont(ui::Font::named("PingFangSC-Medium", 15));
    label->setTextColor(colorFromHex("#FFFFFF"));
    label->setText(title);
    b->addSubview(label);
    std::weak_ptr<ui::View> weak = sharedFromThis();
    b->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto v = weak.lock())
            static_cast<VxComposeVideoExportView&>(*v).videoFormatButtonAction(
                static_cast<ui::Button&>(c));
    });
    return b;
}

// Sets the state and the picture together, so they can't disagree. The picture is found by type
// among the button's children, which passes over the text label.
void VxComposeVideoExportView::showCheck(ui::Button& button, bool selected)
{
    button.setSelected(selected);
    auto image = ui::Image::named(selected ? "video_format_check_selected" : "video_format_check");
    for (const auto& sub : button.subviews())
        if (auto* iv = dynamic_cast<ui::ImageView*>(sub.get())) iv->setImage(image);
}

void VxComposeVideoExportView::videoFormatButtonAction(ui::Button& sender)
{
    if (!MOVBtn || !MP4Btn) return;
    if (sender.tag() != 1 && sender.tag() != 2) return;
    const bool mov = sender.tag() == 1;
    // Both buttons are set from the same flag, so exactly one ends up selected, and tapping the
    // one already chosen changes nothing.
    showCheck(*MOVBtn, mov);
    showCheck(*MP4Btn, !mov);
}

std::string VxComposeVideoExportView::selectedFormat() const
{
    return MOVBtn && MOVBtn->isSelected() ? "mov" : "mp4";
}

void VxComposeVideoExportView::endEditing()
{
    // Tests the member instead of calling tfFileName(), which would create the field just to close
    // it.
    if (nameField && nameField->isFirstResponder()) nameField->resignFirstResponder();
    keyboardShowed = false;
}

void VxComposeVideoExportView::makeFileAction()
{
    endEditing();
    const std::string name = tfFileName().text();
    // Only a zero-length name is refused and keeps the delegate from being called; a name of
    // spaces passes.
    if (name.empty()) {
        VxCommonHud::showTipsHint("请输入名称");
        return;
    }
    // If the delegate is already gone, the tap has no effect.
    if (auto d = delegate.lock()) d->makeFile(name, selectedFormat());
}

void VxComposeVideoExportView::tapSelf(ui::Point location)
{
    if (keyboardShowed) {
        endEditing();
        return;
    }
    const Rect panelFrame = bgFuncView().frame();
    // Only the left and bottom edges are tested, as the panel sits at the top right. With the
    // panel at x 390 and its bottom at 288, a tap at (375, 300) counts as inside, while (360, 300)
    // hides the dialog.
    if (location.x > panelFrame.minX() - 20 && location.y < panelFrame.maxY() + 20) return;
    endEditing();
    setHidden(true);
}

void VxComposeVideoExportView::textFieldDidBeginEditing(ui::TextField&)
{
    keyboardShowed = true;
}

bool VxComposeVideoExportView::textFieldShouldReturn(ui::TextField&)
{
    endEditing();
    return true;
}

ui::View& VxComposeVideoExportView::bgView()
{
    if (!backdrop) {
        backdrop = ui::make<ui::View>(frame());
        backdrop->setBackgroundColor(colorFromHex("FFFFFF", 0.1));
    }
    return *backdrop;
}

ui::View& VxComposeVideoExportView::bgFuncView()
{
    if (!panel) {
        const double w = bounds().width();
        // Half the width, shifted to leave 16 at the right: for a width of 812, x is 390 and the
        // right edge 796. The height of 188 holds the rows down to the make button's bottom at
        // 176.
        panel = ui::make<ui::View>(Rect(w / 2 - 16, statusBarHeight() + 50, w / 2, 188));
        panel->setBackgroundColor(colorFromHex("#707070"));
        panel->layer().setCornerRadius(6);
    }
    return *panel;
}

ui::TextField& VxComposeVideoExportView::tfFileName()
{
    if (!nameField) {
        nameField = ui::make<ui::TextField>(Rect(16, 16, bgFuncView().bounds().width() - 32, 40));
        nameField->setBackgroundColor(colorFromHex("#707070"));
        nameField->setTextColor(ui::Color::white());
        nameField->setDelegate(
            std::static_pointer_cast<VxComposeVideoExportView>(sharedFromThis()));
        nameField->setLeftView(ui::make<ui::View>(Rect(0, 0, 8, 40)));
        nameField->leftViewMode = ui::ViewMode::Always;
        nameField->returnKeyType = ui::ReturnKeyType::Done;
        nameField->borderStyle = ui::TextBorderStyle::RoundedRect;
        nameField->layer().setBorderWidth(1);
        nameField->layer().setBorderColor(colorFromHex("#FFFFFF"));
        nameField->layer().setCornerRadius(6);
        nameField->setPlaceholder("输入导出的文件名");
    }
    return *nameField;
}

ui::Label& VxComposeVideoExportView::formatTitleLabel()
{
    if (!formatLabel) {
        const Rect f = tfFileName().frame();
        formatLabel = ui::make<ui::Label>(Rect(f.x(), f.maxY() + 10, f.width(), 26));
        formatLabel->setFont(ui::Font::named("PingFangSC-Regular", 15));
        formatLabel->setTextColor(colorFromHex("FEFEFF"));
        formatLabel->setText("格式");
    }
    return *formatLabel;
}

ui::Button& VxComposeVideoExportView::makeFileBtn()
{
    if (!makeButton) {
        // The fallback equals the laid-out position: field to 56, caption 66 to 92, format buttons
        // to 132, plus a gap of 10 gives 142.
        const double y = MOVBtn ? MOVBtn->frame().maxY() + 10 : 142;
        makeButton = ui::make<ui::Button>(Rect(16, y, bgFuncView().bounds().width() - 32, 34));
        makeButton->setBackgroundColor(colorFromHex("#4C97A9"));
        makeButton->layer().setCornerRadius(6);
        makeButton->setTitle("Save to library");
        makeButton->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
        std::weak_ptr<ui::View> weak = sharedFromThis();
        makeButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto v = weak.lock()) static_cast<VxComposeVideoExportView&>(*v).makeFileAction();
        });
    }
    return *makeButton;
}
