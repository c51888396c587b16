/*
 * Splits the row's width among title, time and switch once, at setup, and turns a tap into a
 * flipped state for the callback.
 */
#include "EditAudio/VxSwitchView.h"

void VxSwitchView::setupViews()
{
    switchButton = ui::make<ui::Button>();
    const ui::Rect b = bounds();
    titleLabel->setFrame({0, 0, b.width() / 2, b.height()});
    timeLabel->setFrame({b.width() / 2, 0, b.width() / 4, b.height()});
    switchButton->setFrame({b.width() * 3 / 4, 0, b.width() / 4, b.height()});
    // Weak, because the view owns the button and so its handler; a strong capture would keep both
    // alive.
    std::weak_ptr<VxSwitchView> weak = std::static_pointer_cast<VxSwitchView>(sharedFromThis());
    switchButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->openFade();
    });
    addSubview(titleLabel);
    addSubview(timeLabel);
    addSubview(switchButton);
}

void VxSwitchView::openFade()
{
    switchButton->setSelected(!switchButton->isSelected());
    if (swOpenClosure) swOpenClosure(timeSecond, switchButton->isSelected());
}
