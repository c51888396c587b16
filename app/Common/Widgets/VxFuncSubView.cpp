/*
 * Builds the icon-and-caption buttons of a function grid and passes taps on to a delegate.
 * setupViews places the icon and label once according to the style's direction, and refreshState
 * later swaps the icon and caption colour from isSelected. Both leave the button empty or
 * unchanged when there is no style. The tap handler identifies the function through the tapped
 * view's tag, so the view carrying the recognizer must have it set.
 */
#include "Common/Widgets/VxFuncSubView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

using ui::Rect;

VxFuncSubView::VxFuncSubView(const Rect& frame, std::optional<FunctionSubViewStyle> s)
    : View(frame), style(std::move(s)), iconImageView(std::make_shared<ui::ImageView>()),
      label(std::make_shared<ui::Label>())
{
    label->setFont(ui::Font::named("PingFangSC-Regular", 12 * widthScale()));
    label->setTextColor(colorHexInit("FFFFFF"));
}

void VxFuncSubView::setupViews()
{
    if (!style) return;
    auto image = ui::Image::named(style->icon.value_or(""));
    // A missing icon counts as 0 x 0, so the layout below still works and the caption simply moves
    // up to where the icon would be.
    ui::Size is = image ? image->size() : ui::Size{0, 0};
    addSubview(label);
    addSubview(iconImageView);
    iconImageView->setImage(image);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);

    double W = bounds().width(), H = bounds().height();
    switch (style->direction) {
    case VxViewDirection::leftRight:
        iconImageView->setFrame(Rect(10, (H - is.height) / 2, is.width, is.height));
        // The caption starts 10 after the icon and stops 10 before the right edge: with W = 120
        // and a 20 wide icon it runs from 40 to 110.
        label->setFrame(Rect(is.width + 20, 0, W - (is.width + 20) - 10, H));
        break;
    case VxViewDirection::topBottom: {
        double top = (H - is.height - 35) / 2;
        iconImageView->setFrame(Rect((W - is.width) / 2, top, is.width, 18));
        label->setFrame(Rect(0, top + 18 + 5, W, 20));
        label->setTextAlignment(ui::TextAlignment::Center);
        break;
    }
    case VxViewDirection::onlyText:
        iconImageView->setHidden(true);
        label->setFrame(Rect(0, 0, W, H));
        label->setTextAlignment(ui::TextAlignment::Center);
        break;
    }
    label->setText(style->title.value_or(""));
    // Replaces the font set in the constructor, so the style's font is the one shown once setup
    // has run.
    label->setFont(style->font);
}

void VxFuncSubView::refreshState()
{
    // Changing isSelected or captionFollowsTheme has no visible effect until this runs again.
    if (!style) return;
    if (isSelected) {
        iconImageView->setImage(ui::Image::named(style->icon.value_or("")));
        if (captionFollowsTheme)
            setThemeTextColor(*label, style->lightTextColor, style->darkTextColor);
        else
            label->setTextColor(colorHexInit("#FFFFFF"));
    } else {
        iconImageView->setImage(ui::Image::named(style->icon_invalid.value_or("")));
        label->setTextColor(colorHexInit("#7B7B7B"));
    }
}

void VxAudioFuncView::funcAction(ui::GestureRecognizer& recognizer)
{
    auto* v = recognizer.view();
    if (!v) return;
    // The delegate is held weakly; if it is gone the tap is dropped.
    if (auto d = delegate.lock()) d->audioFuncSelected(editTypeFromRaw(v->tag()));
}
