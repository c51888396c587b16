/*
 * Puts a text button inside the horizontal slider's block and keeps its caption in step with the
 * value. The base class does the positioning; the overrides here call it first and then rewrite
 * the caption through updateBlockTitle. Reading currentValue therefore also changes what is on
 * screen. The button is created on first use and shared by makeSliderBlock and the caption code,
 * and parameters must be set before that.
 */
#include "Common/Widgets/VxHorizonBlockSliderView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <cstdio>

using ui::Rect;

ui::Button& VxHorizonBlockSliderView::sliderBlockBtn()
{
    if (blockButton) return *blockButton;
    const auto& p = *parameters;
    double H = bounds().height();
    // The frame is computed from the bounds at first use and not again here: a height of 30 puts
    // the 19 high button at y = 5.5.
    blockButton = std::make_shared<ui::Button>(Rect(0, (H - 19) / 2, 40, 19));
    auto& b = *blockButton;
    if (p.sliderBlockImageName) {
        auto image = ui::Image::named(*p.sliderBlockImageName);
        // An image that can't be loaded gives the button a 0 x 0 frame.
        ui::Size s = image ? image->size() : ui::Size{0, 0};
        b.setFrame(Rect(0, (H - s.height) / 2, s.width, s.height));
        b.setBackgroundImage(image);
        auto color = colorHexInit(p.sliderBlockColorStr.value_or("#FFFFFF"));
        b.setTitleColor(color, ui::StateNormal);
        b.setTitleColor(color, ui::StateSelected);
    } else {
        b.setBackgroundColor(colorHexInit("#FFFFFF"));
        // Half the height of 19, which makes the ends fully round.
        b.layer().setCornerRadius(9.5);
        b.setClipsToBounds(true);
        b.setTitleColor(colorHexInit("#171717"), ui::StateNormal);
        b.setTitleColor(colorHexInit("#171717"), ui::StateSelected);
    }
    b.titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 9));
    // Touches go to the block's pan and the slider's tap.
    b.setUserInteractionEnabled(false);
    return b;
}

std::shared_ptr<ui::View> VxHorizonBlockSliderView::makeSliderBlock()
{
    auto block = std::make_shared<View>(Rect(0, 0, 40, 30));
    block->setUserInteractionEnabled(true);
    block->layer().setZPosition(500);
    // Called for its side effect: it fills blockButton, which would otherwise still be null in the
    // next line.
    sliderBlockBtn();
    block->addSubview(blockButton);
    return block;
}

void VxHorizonBlockSliderView::setupViews()
{
    VxHorizonSliderView::setupViews();
    double v = parameters->defaultValue.value_or(0);
    // The base version is named explicitly so the caption is written once, by the call below. It
    // needs the views that the base setupViews builds, hence the order.
    VxHorizonSliderView::setValue(v);
    updateBlockTitle(v);
}

void VxHorizonBlockSliderView::setValue(double value)
{
    VxHorizonSliderView::setValue(value);
    // The caption shows the value passed in, even when the base returned early without moving the
    // block.
    updateBlockTitle(value);
}

double VxHorizonBlockSliderView::currentValue()
{
    double v = VxHorizonSliderView::currentValue();
    // Here the caption follows the block's position, so it stays right while the block is being
    // moved by touch.
    updateBlockTitle(v);
    return v;
}

void VxHorizonBlockSliderView::updateBlockTitle(double value)
{
    char buf[64];
    const auto& section = parameters->sectionName;
    std::string title;
    if (section == "volume") {
        // 0.756 reads "76" for volume, while the last branch shows the same value as "76%".
        std::snprintf(buf, sizeof buf, "%.0f", value * 100);
        title = buf;
    } else if (section == "pan") {
        std::snprintf(buf, sizeof buf, "%.1f", value);
        title = buf;
        // Rounding happens before the comparison, so 0.04 and -0.04 both read "0" and 0.96 reads
        // "1", while 0.5 stays "0.5".
        if (title == "0.0" || title == "-0.0")
            title = "0";
        else if (title == "1.0")
            title = "1";
        else if (title == "-1.0")
            title = "-1";
    } else {
        std::snprintf(buf, sizeof buf, "%.0f%%", value * 100);
        title = buf;
    }
    sliderBlockBtn().setTitle(title, ui::StateNormal);
    sliderBlockBtn().setTitle(title, ui::StateSelected);
}
