/*
 * Stacks the title over the switch row, half the height each, and passes the switch's callback on
 * to fadeOutClosure.
 */
#include "EditAudio/VxFadeView.h"

void VxFadeView::setupViews()
{
    const ui::Rect b = bounds();
    colorTitleLabel->setFrame({0, 0, b.width(), b.height() / 2});
    fadeInSwitch = ui::make<VxSwitchView>(ui::Rect(0, b.height() / 2, b.width(), b.height() / 2));
    // Weak, because this view holds the switch and its closure.
    std::weak_ptr<VxFadeView> weak = std::static_pointer_cast<VxFadeView>(sharedFromThis());
    fadeInSwitch->swOpenClosure = [weak](double seconds, bool on) {
        if (auto v = weak.lock(); v && v->fadeOutClosure) v->fadeOutClosure(seconds, on);
    };
    addSubview(colorTitleLabel);
    addSubview(fadeInSwitch);
}
