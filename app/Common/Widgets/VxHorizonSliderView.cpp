/*
 * Lays out a horizontal slider and converts between its value and the block's left edge. The edge
 * runs from 0 to usableSpan, which stands for minValue to maxValue; setValue and currentValue are
 * inverses of each other over that range. No separate value is stored here, so the block's frame
 * is the state. Whatever moves the block must call updateMaskLine afterwards, as setValue and
 * tapRecognizer do.
 */
#include "Common/Widgets/VxHorizonSliderView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <cmath>

using ui::Rect;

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
        // The track is inset by half a block on both sides, so its ends lie under the block's
        // centre at the two extremes. With W = 340 and w = 40 it runs from 20 to 320.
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
    // Keeps the block drawn above the track and the mask line, whatever order they are added in.
    block->layer().setZPosition(500);
    if (p.sliderBlockImageName) {
        auto iv = std::make_shared<ui::ImageView>(ui::Image::named(*p.sliderBlockImageName));
        iv->setCenter({w / 2, H / 2});
        block->addSubview(iv);
    } else {
        // The dot covers the middle half of the block; with w = H = 40 it is a circle of 20 at
        // (10, 10). The surrounding area still takes touches, which makes it easier to grab.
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
    // Starts with no width; updateMaskLine gives it its position and length once the block is
    // placed.
    auto line = std::make_shared<View>(Rect(0, (H - t) / 2, 0, t));
    line->setBackgroundColor(colorHexInit(p.maskColorStr.value_or("")));
    line->setUserInteractionEnabled(true);
    return line;
}

double VxHorizonSliderView::usableSpan() const
{
    // Uses the block's real frame width, not slideBlockWidth, because an override of
    // makeSliderBlock may choose another size.
    return bounds().width() - sliderBlock->frame().width();
}

double VxHorizonSliderView::blockOrigin() const
{
    return sliderBlock->frame().minX();
}

void VxHorizonSliderView::placeBlock(double x)
{
    auto f = sliderBlock->frame();
    f.origin.x = x;
    sliderBlock->setFrame(f);
}

void VxHorizonSliderView::centreBlockAt(double x)
{
    // Takes the centre, while placeBlock takes the left edge; the two differ by half the block's
    // width.
    sliderBlock->setCenter({x, sliderBlock->center().y});
}

void VxHorizonSliderView::willSlide()
{
    if (auto d = sliderDelegate()) d->sliderWillChange(*this);
}

void VxHorizonSliderView::updateMaskLine()
{
    double cx = sliderBlock->center().x;
    auto f = maskLine->frame();
    // A NaN centre leaves the mask's old origin in place, so NaN doesn't get into the frame.
    if (!std::isnan(cx)) f.origin.x = cx;
    double maxX = bounds().width(), w = sliderBlock->frame().width();
    // The mask ends where the track ends: with width 340, slideBlockWidth 40 and the block centred
    // at 95, it is 340 - 20 - 95 = 225 long and stops at 320.
    if (std::isfinite(maxX) && std::isfinite(w) && !std::isnan(f.origin.x))
        f.size.width = maxX - parameters->slideBlockWidth / 2 - f.origin.x;
    maskLine->setFrame(f);
}

double VxHorizonSliderView::currentValue()
{
    double span = usableSpan();
    // A slider no wider than its block has no travel: it stands at its minimum.
    if (!(span > 0)) return minValue();
    // With a span of 300 and a range of 0 to 1, a left edge at 75 gives 0.25.
    return minValue() + sliderBlock->frame().minX() / span * (maxValue() - minValue());
}

void VxHorizonSliderView::setValue(double value)
{
    double maxX = bounds().width(), w = sliderBlock->frame().width();
    if (!std::isfinite(maxX) || !std::isfinite(w)) return;
    double range = maxValue() - minValue();
    // Equal limits would divide by zero; with 1 instead, a value equal to the minimum lands at x =
    // 0.
    if (range == 0) range = 1;
    // The value isn't clamped, so one outside the limits places the block outside its span;
    // callers keep it in range.
    double x = usableSpan() * (value - minValue()) / range;
    if (!std::isfinite(x)) return;
    placeBlock(x);
    updateMaskLine();
}

void VxHorizonSliderView::tapRecognizer(ui::GestureRecognizer& tap)
{
    // Centring on the finger can push the block past an end, so it is pulled back next. With width
    // 340 and a block of 40, a tap at 5 gives -15, then 0; a tap at 335 gives 315, then 300.
    centreBlockAt(tap.locationIn(this).x);
    double x = blockOrigin(), end = usableSpan();
    if (x < 0)
        placeBlock(0);
    else if (x > end)
        placeBlock(end);
    updateMaskLine();
    // A tap reports the full sequence of a drag in one go, after the block and mask have reached
    // their final place, so listeners read the new value.
    willSlide();
    notifyChanging();
    notifyDidChange();
}
