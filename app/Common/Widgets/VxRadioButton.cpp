/*
 * Builds a radio's button and title on first use and turns a click into at most one report.
 * radioButton and titlelabel create their view when first called and keep it, so an owner may
 * reach for either before setupViews adds both and applies the starting state. The click handler
 * holds the radio weakly, because the radio owns the button that owns the handler.
 */
#include "Common/Widgets/VxRadioButton.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"

using ui::Rect;

VxRadioButton::VxRadioButton(std::string title, std::weak_ptr<VxRadioButtonDelegate> delegate,
                             bool selected, const Rect& frame)
    : ui::View(frame), delegate(std::move(delegate)), title(std::move(title)),
      initiallySelected(selected)
{
}

void VxRadioButton::setupViews()
{
    addSubview(radioButton().sharedFromThis());
    addSubview(titlelabel().sharedFromThis());
    radioButton().setSelected(initiallySelected);
}

void VxRadioButton::radioClick()
{
    if (radioButton().isSelected()) return;
    // Set before the delegate is called, so a delegate that reads isSelected sees the new state.
    radioButton().setSelected(true);
    if (auto d = delegate.lock()) d->radioSelected(title.value_or(""));
}

bool VxRadioButton::isSelected() const
{
    // False until the button has been built, since a const method cannot create it.
    return button && button->isSelected();
}

ui::Button& VxRadioButton::radioButton()
{
    if (!button) {
        button = ui::make<ui::Button>(Rect(5, 5, 50, 50));
        button->setImage(ui::Image::named("radio_normal"), ui::StateNormal);
        button->setImage(ui::Image::named("radio_selected"), ui::StateSelected);
        std::weak_ptr<ui::View> weak = sharedFromThis();
        button->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) static_cast<VxRadioButton&>(*self).radioClick();
        });
    }
    return *button;
}

ui::Label& VxRadioButton::titlelabel()
{
    if (!label) {
        label = ui::make<ui::Label>(Rect(radioButton().frame().maxX() + 15, 15, 80, 26));
        label->setFont(ui::Font::named("PingFangSC-Regular", 15));
        label->setTextColor(colorFromHex("FEFEFF"));
        label->setText(title.value_or(""));
    }
    return *label;
}
