/*
 * Lays out a track, a draggable block and a mask line, and turns the block's left edge into a
 * value and back. Dragging and tapping both move the block, refit the mask line and then report
 * the change to the delegate; setValue moves it silently. The left edge runs from 0 to the
 * slider's width less the block's.
 */
#include "Common/VxHorizonSliderView.h"

#include "Common/VxDarkUtils.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/TapGestureRecognizer.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

void VxHorizonSliderView::setupViews()
{
    sliderBg = makeSliderBackground();
    addSubview(sliderBg);
    sliderBlock = makeSliderBlock();
    addSubview(sliderBlock);
    maskLine = makeMaskLine();
    // Below the block also for hit-testing, so the block takes touches where the line meets it.
    insertSubviewBelow(maskLine, sliderBlock.get());

    // The recognisers belong to views this object holds, so a strong capture would keep it alive
    // in a cycle.
    std::weak_ptr<View> weakSelf = sharedFromThis();
    auto self = [weakSelf]() {
        return std::static_pointer_cast<VxHorizonSliderView>(weakSelf.lock());
    };
    sliderBlock->addGestureRecognizer(
        std::make_shared<ui::PanGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self()) s->blockGestureAction(g);
        }));
    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self()) s->tapRecognizer(g);
        }));

    auto c = sliderBlock->center();
    // Puts the left edge at 0, the place of the minimum value.
    sliderBlock->setCenter({parameters->slideBlockWidth / 2, c.y});
    updateMaskLine();
}

std::shared_ptr<ui::View> VxHorizonSliderView::makeSliderBackground()
{
    const auto& p = *parameters;
    double W = bounds().width(), H = bounds().height(), w = p.slideBlockWidth;
    auto bg = std::make_shared<View>(Rect(0, 0, W, H));
    bg->setBackgroundColor(ui::Color::clear());
    bg->setUserInteractionEnabled(true);
    if (p.bgImageName) {
        auto image = ui::Image::named(*p.bgImageName);
        double ih = image ? image->size().height : 0;
        auto iv = std::make_shared<ui::ImageView>(image);
        // For W = 300 and w = 40 the track spans 20 to 280, which are the block's centre positions
        // at both ends. A missing image gives height 0.
        iv->setFrame(Rect(w / 2, (H - ih) / 2, W - w, ih));
        bg->addSubview(iv);
    } else {
        double t = p.bgHeightOrWidth;
        auto bar = std::make_shared<View>(Rect(w / 2, (H - t) / 2, W - w, t));
        bar->setBackgroundColor(colorHexInit(p.bgColorStr.value_or("")));
        bar->layer().setCornerRadius(t / 2);
        bg->addSubview(bar);
    }
    return bg;
}

std::shared_ptr<ui::View> VxHorizonSliderView::makeSliderBlock()
{
    const auto& p = *parameters;
    double H = bounds().height(), w = p.slideBlockWidth;
    auto block = std::make_shared<View>(Rect(0, 0, w, H));
    block->setUserInteractionEnabled(true);
    block->layer().setZPosition(500);
    if (p.sliderBlockImageName) {
        auto iv = std::make_shared<ui::ImageView>(ui::Image::named(*p.sliderBlockImageName));
        iv->setCenter({w / 2, H / 2});
        block->addSubview(iv);
    } else {
        // Half the block's size and centred, so the touch area is larger than the dot; touches
        // pass through the dot to the block.
        auto dot = std::make_shared<View>(Rect(w / 4, H / 4, w / 2, H / 2));
        dot->setBackgroundColor(colorHexInit(p.sliderBlockColorStr.value_or("")));
        dot->layer().setCornerRadius(w / 4);
        dot->setUserInteractionEnabled(false);
        block->addSubview(dot);
    }
    return block;
}

std::shared_ptr<ui::View> VxHorizonSliderView::makeMaskLine()
{
    const auto& p = *parameters;
    double H = bounds().height(), t = p.bgHeightOrWidth;
    auto line = std::make_shared<View>(Rect(0, (H - t) / 2, 0, t));
    line->setBackgroundColor(colorHexInit(p.maskColorStr.value_or("")));
    line->setUserInteractionEnabled(true);
    return line;
}

double VxHorizonSliderView::usableSpan() const
{
    return bounds().width() - sliderBlock->frame().width();
}

void VxHorizonSliderView::placeBlockX(double x)
{
    auto f = sliderBlock->frame();
    f.origin.x = x;
    sliderBlock->setFrame(f);
}

void VxHorizonSliderView::updateMaskLine()
{
    double cx = sliderBlock->center().x;
    auto f = maskLine->frame();
    if (!std::isnan(cx)) f.origin.x = cx;
    double maxX = bounds().width(), w = sliderBlock->frame().width();
    // Ends at the track's right end: width 300, block 40 and centre 150 give 300 - 20 - 150 = 130,
    // and 0 at the far right.
    if (std::isfinite(maxX) && std::isfinite(w) && !std::isnan(f.origin.x))
        f.size.width = maxX - parameters->slideBlockWidth / 2 - f.origin.x;
    maskLine->setFrame(f);
}

double VxHorizonSliderView::currentValue()
{
    double span = usableSpan();
    // A slider no wider than its block has no travel: it stands at its minimum.
    if (!(span > 0)) return minValue();
    // Span 260, edge 130 and a range of 0 to 100 give 50.
    return minValue() + sliderBlock->frame().minX() / span * (maxValue() - minValue());
}

void VxHorizonSliderView::setValue(double value)
{
    double maxX = bounds().width(), w = sliderBlock->frame().width();
    if (!std::isfinite(maxX) || !std::isfinite(w)) return;
    double range = maxValue() - minValue();
    // Avoids a division by zero when both limits are equal; a value at the minimum then still
    // lands at 0.
    if (range == 0) range = 1;
    double x = usableSpan() * (value - minValue()) / range;
    if (!std::isfinite(x)) return;
    placeBlockX(x);
    updateMaskLine();
}

void VxHorizonSliderView::blockGestureAction(ui::GestureRecognizer& pan)
{
    // Measured in the slider, since the block itself moves under the finger.
    double fingerX = pan.locationIn(this).x;
    switch (pan.state()) {
    case ui::GestureState::Began:
        slideInitPos = sliderBlock->frame().minX();
        initLocationX = fingerX;
        if (auto d = sliderDelegate()) d->sliderWillChange(*this);
        break;
    case ui::GestureState::Changed: {
        // Keeps the grip point: grabbed at 150 with the edge at 130, a finger at 180 puts the edge
        // at 160.
        double x = fingerX + slideInitPos - initLocationX;
        if (!std::isnan(x)) {
            // The outer max makes 0 win when the block is wider than the slider.
            x = std::max(0.0, std::min(x, bounds().width() - sliderBlock->frame().width()));
            placeBlockX(x);
        }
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

void VxHorizonSliderView::tapRecognizer(ui::GestureRecognizer& tap)
{
    double fingerX = tap.locationIn(this).x;
    auto c = sliderBlock->center();
    sliderBlock->setCenter({fingerX, c.y});
    // In a 300 wide slider with a 40 wide block, a tap at 290 gives 270, past the end of 260, and
    // is set back to 260.
    double x = sliderBlock->frame().minX(), end = bounds().width() - sliderBlock->frame().width();
    if (x < 0)
        placeBlockX(0);
    else if (x > end)
        placeBlockX(end);
    updateMaskLine();
    // The delegate gets the three calls of a whole drag at once; here the block has moved before
    // the first, so currentValue() already gives the new value.
    if (auto d = sliderDelegate()) d->sliderWillChange(*this);
    notifyChanging();
    notifyDidChange();
}
