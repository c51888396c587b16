/*
 * Lays out a bottom panel from parts created on first use, and hands a checked name and format to
 * the delegate. Frames set in the accessors are computed once, often from a neighbouring part, so
 * resetPanelFrame must size the panel before parts that read its width are asked for. The radio
 * buttons decide the active group, switchFormatGroup shows its buttons, and activeFormat reads
 * that group's stored choice. Save and share go through checkedName, then close the dialog and
 * pass the values on. Button and tap callbacks hold the dialog weakly.
 */
#include "Common/Widgets/VxExportView.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/text/OnScreenKeyboard.h"

#include <cmath>

using ui::Rect;

namespace {

constexpr double margin = 40;
constexpr double formatWidth = 70;

std::shared_ptr<ui::Label> captionLabel(const std::string& text, double size = 15)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::named("PingFangSC-Regular", size));
    label->setTextColor(colorFromHex("FEFEFF"));
    return label;
}

// A control action calling one of the dialog's actions while the dialog lives.
ui::Control::Action dialogAction(VxExportView& view, void (VxExportView::*method)())
{
    // sharedFromThis needs the dialog to be owned by a shared_ptr already, so this cannot run from
    // the constructor.
    std::weak_ptr<ui::View> weak = view.sharedFromThis();
    return [weak, method](ui::Control&) {
        // The locked pointer keeps the dialog alive until the action returns, even if the delegate
        // drops its last other reference in closeView().
        if (auto v = weak.lock()) (static_cast<VxExportView&>(*v).*method)();
    };
}

bool isIPad()
{
    auto& info = SystemUtils::shared().deviceInfo;
    // Device information that is not set counts as a phone.
    return info && info->isIPad;
}

} // namespace

std::shared_ptr<ui::Label> makeNameTitleLabel()
{
    return captionLabel("名称");
}

VxExportView::VxExportView(const Rect& frame) : ui::View(frame) {}

void VxExportView::setupViews()
{
    addSubview(bgView().sharedFromThis());
    bgView().addSubview(bgFuncView().sharedFromThis());
    // The panel needs its width now: the close button, the quality row and the size label compute
    // their frames from it once, on first access.
    resetPanelFrame();
    auto& p = bgFuncView();
    const double pw = p.bounds().width();

    p.addSubview(closeBtn().sharedFromThis());
    p.addSubview(labelName().sharedFromThis());
    p.addSubview(tfFileName().sharedFromThis());

    p.addSubview(bgQualityView().sharedFromThis());
    bgQualityView().addSubview(labelQualityLabel().sharedFromThis());
    auto self = std::static_pointer_cast<VxExportView>(sharedFromThis());
    const double radioY = labelQualityLabel().frame().maxY();
    generalRadioButton =
        ui::make<VxRadioButton>("General", self, true, Rect(margin, radioY, 120, 80));
    losslessRadioButton =
        ui::make<VxRadioButton>("Lossless", self, false, Rect(pw - margin - 120, radioY, 120, 80));
    bgQualityView().addSubview(generalRadioButton);
    bgQualityView().addSubview(losslessRadioButton);
    p.addSubview(formatTitleLabel().sharedFromThis());

    auto mp3 = makeFormatButton("MP3");
    auto aac = makeFormatButton("AAC");
    auto flac = makeFormatButton("FLAC");
    auto wav = makeFormatButton("WAV");
    btnArrayGeneral = {aac, flac, mp3};
    btnArrayLossless = {wav};
    const double y = formatTitleLabel().frame().maxY() + 10;
    // Two gaps between three buttons: with pw = 390, (390 - 80 - 210) * 0.5 = 50, so AAC, MP3 and
    // FLAC start at 40, 160 and 280.
    const double gap = std::trunc((pw - 2 * margin - 3 * formatWidth) * 0.5);
    wav->setFrame(Rect(margin, y, formatWidth, 35));
    // WAV and AAC share the first place, which works because only one group is in the panel at a
    // time.
    aac->setFrame(wav->frame());
    mp3->setFrame(Rect(aac->frame().maxX() + gap, y, formatWidth, 35));
    flac->setFrame(Rect(mp3->frame().maxX() + gap, y, formatWidth, 35));

    // These texts must equal the button titles, since buttonAction finds the old choice by its
    // title.
    selectGeneralFormat = "AAC";
    selectLosslessFormat = "WAV";
    for (auto& b : {aac, wav}) {
        b->setSelected(true);
        b->setBackgroundColor(colorFromHex(selectColor));
    }
    // Needs the radio buttons, because generalActive reads the General one and a missing one
    // counts as Lossless.
    switchFormatGroup();

    p.addSubview(aboutSizeLabel().sharedFromThis());
    p.addSubview(makeFileBtn().sharedFromThis());
    p.addSubview(shareBtn().sharedFromThis());

    bgView().setUserInteractionEnabled(true);
    bgView().addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [weak = std::weak_ptr<ui::View>(self)](ui::GestureRecognizer&) {
            if (auto v = weak.lock()) static_cast<VxExportView&>(*v).tapSelf();
        }));
}

void VxExportView::resetPanelFrame()
{
    const double w = std::trunc(bounds().width());
    const double h = std::trunc(bounds().height());
    if (isIPad()) {
        // On a 1024 by 1366 tablet the panel is at x 256, y 986 and 512 wide; on a 390 by 844
        // phone it is at x 0, y 464 and full width.
        bgFuncView().setFrame(Rect(w * 0.25, h - funcViewHeight, w * 0.5, funcViewHeight));
        bgFuncView().layer().setCornerRadius(8);
        bgFuncView().layer().setMaskedCorners(ui::CornerTopLeft | ui::CornerTopRight);
    } else {
        bgFuncView().setFrame(Rect(0, h - funcViewHeight, w, funcViewHeight));
    }
}

void VxExportView::endEditing()
{
    // Reads the member, not tfFileName(), so that ending the editing does not create a field.
    if (nameField && nameField->isFirstResponder()) nameField->resignFirstResponder();
}

bool VxExportView::generalActive() const
{
    return generalRadioButton && generalRadioButton->isSelected();
}

std::optional<std::string> VxExportView::activeFormat() const
{
    // The choice of the other group is kept: MP3 picked under General is active again after a
    // visit to Lossless.
    return generalActive() ? selectGeneralFormat : selectLosslessFormat;
}

void VxExportView::switchFormatGroup()
{
    const bool general = generalActive();
    auto& shown = general ? btnArrayGeneral : btnArrayLossless;
    auto& gone = general ? btnArrayLossless : btnArrayGeneral;
    for (auto& b : gone)
        b->removeFromSuperview();
    for (auto& b : shown) {
        b->removeFromSuperview();
        bgFuncView().addSubview(b);
    }
}

void VxExportView::setDefaultFileName(const std::string& prefix)
{
    tfFileName().setText(VxTools::makeDatedTitle(prefix));
}

std::shared_ptr<ui::Button> VxExportView::makeFormatButton(const std::string& format)
{
    auto b = ui::make<ui::Button>(Rect(0, 0, formatWidth, 35));
    b->setBackgroundColor(colorFromHex(bgColor));
    b->setTitle(format);
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 14));
    b->layer().setCornerRadius(6);
    std::weak_ptr<ui::View> weak = sharedFromThis();
    // The cast below holds because this action is added only to the ui::Button made here.
    b->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto v = weak.lock())
            static_cast<VxExportView&>(*v).buttonAction(static_cast<ui::Button&>(c));
    });
    return b;
}

ui::View& VxExportView::bgView()
{
    if (!backdrop) {
        backdrop = ui::make<ui::View>(frame());
        backdrop->setBackgroundColor(colorFromHex("FFFFFF", 0.1));
    }
    return *backdrop;
}

ui::Button& VxExportView::closeBtn()
{
    if (!close) {
        close = ui::make<ui::Button>();
        auto image = ui::Image::named("bg_close");
        close->setImage(image, ui::StateNormal);
        close->setImage(image, ui::StateSelected);
        // Without the image the button still gets 24 by 24 points, so it keeps an area to tap; its
        // right edge stays 20 points from the panel's.
        const ui::Size s = image ? image->size() : ui::Size{24, 24};
        close->setFrame(Rect(bgFuncView().bounds().width() - 20 - s.width, 20, s.width, s.height));
        close->addTarget(ui::TouchUpInside, dialogAction(*this, &VxExportView::closeAction));
    }
    return *close;
}

ui::View& VxExportView::bgFuncView()
{
    if (!panel) {
        panel = ui::make<ui::View>();
        panel->setBackgroundColor(colorFromHex("#1F1F1F"));
    }
    return *panel;
}

ui::View& VxExportView::bgQualityView()
{
    if (!qualityRow) {
        // The name field ends at y 85, so the row starts at 90 and ends at 165, where
        // formatTitleLabel() begins.
        qualityRow = ui::make<ui::View>(
            Rect(0, tfFileName().frame().maxY() + 5, bgFuncView().bounds().width(), 75));
        qualityRow->setBackgroundColor(colorFromHex("#1F1F1F"));
    }
    return *qualityRow;
}

ui::Label& VxExportView::labelQualityLabel()
{
    if (!qualityLabel) {
        qualityLabel = captionLabel("Quality");
        qualityLabel->setFrame(Rect(margin, 0, 100, 20));
    }
    return *qualityLabel;
}

ui::Label& VxExportView::labelName()
{
    if (!nameLabel) {
        nameLabel = makeNameTitleLabel();
        nameLabel->setFrame(Rect(margin, 50, 50, 30));
    }
    return *nameLabel;
}

ui::Label& VxExportView::aboutSizeLabel()
{
    if (!sizeLabel) {
        sizeLabel = captionLabel("", 10);
        sizeLabel->setTextColor(colorFromHex("A7A7A7"));
        sizeLabel->setTextAlignment(ui::TextAlignment::Center);
        const auto& p = bgFuncView().bounds();
        // With a panel height of 380 the label spans y 330 to 350, and makeFileBtn() and
        // shareBtn() sit above it at 260 to 300.
        sizeLabel->setFrame(Rect(0, p.height() - 30 - 20, p.width(), 20));
    }
    return *sizeLabel;
}

ui::TextField& VxExportView::tfFileName()
{
    if (!nameField) {
        const Rect l = labelName().frame();
        nameField = ui::make<ui::TextField>(Rect(l.maxX() + 10, l.y(), 220, 40));
        // The field is taller than the label, 40 against 30, so it is centred on the label's
        // middle at y 65 and spans 45 to 85.
        nameField->setCenter({nameField->center().x, l.center().y});
        nameField->setPlaceholder("输入导出的文件名");
        nameField->setBackgroundColor(colorFromHex(bgColor));
        nameField->setTextColor(ui::Color::white());
        nameField->returnKeyType = ui::ReturnKeyType::Done;
        nameField->setDelegate(std::static_pointer_cast<VxExportView>(sharedFromThis()));
    }
    return *nameField;
}

ui::Label& VxExportView::formatTitleLabel()
{
    if (!formatLabel) {
        formatLabel = captionLabel("格式");
        formatLabel->setFrame(Rect(margin, bgQualityView().frame().maxY(), 120, 26));
    }
    return *formatLabel;
}

namespace {

std::shared_ptr<ui::Button> actionButton(const char* title, const std::string& color)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->setBackgroundColor(colorFromHex(color));
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
    b->layer().setCornerRadius(6);
    return b;
}

} // namespace

ui::Button& VxExportView::makeFileBtn()
{
    if (!makeButton) {
        makeButton = actionButton("Save to library", bgColor);
        makeButton->setFrame(Rect(30, aboutSizeLabel().frame().minY() - 30 - 40, 150, 40));
        makeButton->addTarget(ui::TouchUpInside,
                              dialogAction(*this, &VxExportView::makeFileAction));
    }
    return *makeButton;
}

ui::Button& VxExportView::shareBtn()
{
    if (!shareButton) {
        shareButton = actionButton("Share", bgColor);
        const Rect m = makeFileBtn().frame();
        shareButton->setFrame(Rect(bgFuncView().bounds().width() - 30 - 150, m.y(), 150, 40));
        shareButton->addTarget(ui::TouchUpInside,
                               dialogAction(*this, &VxExportView::shareFileAction));
    }
    return *shareButton;
}

std::optional<std::string> VxExportView::checkedName()
{
    // Editing ends and the panel returns to its place even when a check below fails.
    endEditing();
    resetPanelFrame();
    const std::string name = tfFileName().text();
    if (name.empty()) {
        VxCommonHud::showTipsHint("请输入名称");
        return std::nullopt;
    }
    if (!activeFormat()) {
        VxCommonHud::showTipsHint("请选择文件格式");
        return std::nullopt;
    }
    return name;
}

void VxExportView::closeAction()
{
    endEditing();
    resetPanelFrame();
    if (auto d = delegate.lock()) d->closeView();
}

void VxExportView::makeFileAction()
{
    auto name = checkedName();
    if (!name) return;
    // checkedName() has already tested activeFormat(), so it holds a value here. Name and format
    // are copied before closeView(), so the hand-over does not depend on what the delegate does to
    // the dialog.
    const std::string format = *activeFormat();
    if (auto d = delegate.lock()) d->closeView();
    // The delegate is locked again because it may have gone away during closeView().
    if (auto d = delegate.lock()) d->makeFile(*name, format);
}

void VxExportView::shareFileAction()
{
    auto name = checkedName();
    if (!name) return;
    // Same order as in makeFileAction: copies first, then closeView(), then the hand-over, which
    // is skipped if the delegate is gone by then.
    const std::string format = *activeFormat();
    if (auto d = delegate.lock()) d->closeView();
    if (auto d = delegate.lock()) d->shareFile(*name, format);
}

void VxExportView::tapSelf()
{
    endEditing();
    resetPanelFrame();
}

void VxExportView::buttonAction(ui::Button& sender)
{
    fnd::log("Action..." + std::to_string(sender.tag()));
    // WAV is selected from setupViews on, so a tap on it ends here and does not put a lossless
    // format into selectGeneralFormat.
    if (sender.isSelected()) return;
    // Runs before selectGeneralFormat changes, since it still has to name the old choice here.
    for (auto& b : btnArrayGeneral)
        if (b->title(ui::StateNormal) == selectGeneralFormat) {
            b->setBackgroundColor(colorFromHex(bgColor));
            b->setSelected(false);
        }
    selectGeneralFormat = sender.title(ui::StateNormal);
    sender.setBackgroundColor(colorFromHex(selectColor));
}

void VxExportView::textFieldDidBeginEditing(ui::TextField&)
{
    // Room for a keyboard that covers the panel; a desktop's covers nothing.
    if (!ui::onScreenKeyboardShown()) return;
    // The shift starts from the present frame, so resetPanelFrame must have put the panel back
    // before the next one. On a phone 844 points tall, y goes from 464 to 164.
    Rect f = bgFuncView().frame();
    f.origin.y -= isIPad() ? 350 : 300;
    bgFuncView().setFrame(f);
}

bool VxExportView::textFieldShouldReturn(ui::TextField&)
{
    endEditing();
    resetPanelFrame();
    return true;
}

void VxExportView::radioSelected(const std::string& title)
{
    // The other radio button is cleared first, because switchFormatGroup() asks the General one
    // which group to show. The null tests cover a call before setupViews has made both.
    if (title == "General" && losslessRadioButton)
        losslessRadioButton->radioButton().setSelected(false);
    if (title == "Lossless" && generalRadioButton)
        generalRadioButton->radioButton().setSelected(false);
    switchFormatGroup();
}
