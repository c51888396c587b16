/*
 * Assembles a slider from the parts its subclass makes and runs the drag. setupViews has to come
 * first, as the gestures and the mask line use the views it stores. A drag goes from the block's
 * recogniser to blockGestureAction, which moves the block, then the line, and then tells the
 * delegate.
 */
#include "Common/Widgets/VxTrackSliderView.h"

#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

void VxTrackSliderView::setupViews()
{
    sliderBg = makeSliderBackground();
    addSubview(sliderBg);
    sliderBlock = makeSliderBlock();
    addSubview(sliderBlock);
    maskLine = makeMaskLine();
    // Below the block also for hit-testing, so the block takes touches where the line meets it.
    insertSubviewBelow(maskLine, sliderBlock.get());

    std::weak_ptr<View> weakSelf = sharedFromThis();
    auto self = [weakSelf]() {
        return std::static_pointer_cast<VxTrackSliderView>(weakSelf.lock());
    };
    sliderBlock->addGestureRecognizer(
        std::make_shared<ui::PanGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self()) s->blockGestureAction(g);
        }));
    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self()) s->tapRecognizer(g);
        }));

    centreBlockAt(parameters->slideBlockWidth / 2);
    updateMaskLine();
}

void VxTrackSliderView::blockGestureAction(ui::GestureRecognizer& pan)
{
    double finger = along(pan.locationIn(this));
    switch (pan.state()) {
    case ui::GestureState::Began:
        slideInitPos = blockOrigin();
        initLocation = finger;
        willSlide();
        break;
    case ui::GestureState::Changed: {
        // Keeps the finger's grip on the block: a block at 40 grabbed at 55 stands at 60 when the
        // finger reaches 75.
        double pos = finger + slideInitPos - initLocation;
        // The clamp would turn a NaN into 0 and throw the block to the start, so the block stays
        // put instead.
        if (!std::isnan(pos)) placeBlock(std::max(0.0, std::min(pos, usableSpan())));
        updateMaskLine();
        notifyChanging();
        break;
    }
    case ui::GestureState::Ended:
        notifyDidChange();
        break;
    default:
        break;
    }
}
