/*
 * Draws the parts of an upright slider and maps the block's position to a value. The block's top
 * edge runs from 0, the maximum, down to usableSpan, the minimum; currentValue and setValue
 * convert along that line in opposite directions. The drag comes from the base class, which calls
 * the position methods here, so they need the views that setupViews has stored.
 */
#include "Common/Widgets/VxVerticalSliderView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

std::shared_ptr<ui::View> VxVerticalSliderView::makeSliderBackground()
{
    const auto& p = *parameters;
    double b = p.slideBlockWidth, t = p.bgHeightOrWidth, H = bounds().height();
    auto bg = std::make_shared<View>(Rect(0, 0, b, H));
    bg->setBackgroundColor(ui::Color::clear());
    bg->setUserInteractionEnabled(true);
    if (p.bgImageName) {
        auto image = ui::Image::named(*p.bgImageName);
        double iw = image ? image->size().width : 0;
        auto iv = std::make_shared<ui::ImageView>(image);
        iv->setFrame(Rect((b - iw) / 2, b / 2, iw, H - b));
        bg->addSubview(iv);
    } else {
        // Inset by half a block at each end, so the bar covers just the path of the block's
        // centre: a height of 200 and a block of 30 give a bar from 15 to 185.
        auto bar = std::make_shared<View>(Rect((b - t) / 2, b / 2, t, H - b));
        bar->setBackgroundColor(colorHexInit(p.maskColorStr.value_or("")));
        bar->layer().setCornerRadius(t / 2);
        bg->addSubview(bar);
    }
    return bg;
}

std::shared_ptr<ui::View> VxVerticalSliderView::makeSliderBlock()
{
    const auto& p = *parameters;
    double b = p.slideBlockWidth;
    auto block = std::make_shared<View>(Rect(0, 0, b, b));
    block->setUserInteractionEnabled(true);
    block->layer().setZPosition(500);
    if (p.sliderBlockImageName) {
        auto iv = std::make_shared<ui::ImageView>(Rect(0, 0, b, b));
        iv->setImage(ui::Image::named(*p.sliderBlockImageName));
        block->addSubview(iv);
    } else {
        auto dot = std::make_shared<View>(Rect(b / 4, b / 4, b / 2, b / 2));
        dot->setBackgroundColor(colorHexInit(p.sliderBlockColorStr.value_or("")));
        dot->layer().setCornerRadius(b / 4);
        dot->setUserInteractionEnabled(false);
        block->addSubview(dot);
    }
    return block;
}

std::shared_ptr<ui::View> VxVerticalSliderView::makeMaskLine()
{
    const auto& p = *parameters;
    double b = p.slideBlockWidth, t = p.bgHeightOrWidth;
    auto line = std::make_shared<View>(Rect((b - t) / 2, 0, t, 0));
    line->setBackgroundColor(colorHexInit(p.bgColorStr.value_or("")));
    return line;
}

double VxVerticalSliderView::usableSpan() const
{
    return bounds().height() - sliderBlock->frame().height();
}

double VxVerticalSliderView::blockOrigin() const
{
    return sliderBlock->frame().minY();
}

void VxVerticalSliderView::placeBlock(double y)
{
    auto f = sliderBlock->frame();
    f.origin.y = y;
    sliderBlock->setFrame(f);
}

void VxVerticalSliderView::centreBlockAt(double y)
{
    sliderBlock->setCenter({sliderBlock->center().x, y});
}

void VxVerticalSliderView::updateMaskLine()
{
    auto f = maskLine->frame();
    f.origin.y = sliderBlock->center().y;
    // Reaches from the block's centre to the bar's lower end, and is 0 with the block at the
    // bottom: 200 - 15 - 185.
    f.size.height = bounds().height() - parameters->slideBlockWidth / 2 - f.origin.y;
    maskLine->setFrame(f);
}

double VxVerticalSliderView::currentValue()
{
    double span = usableSpan();
    // No travel: the block stands at the maximum, where it starts.
    if (!(span > 0)) return maxValue();
    // With a span of 170 and a range of -12 to 12, a top edge of 42.5 is a quarter of the way
    // down: 12 - 0.25 x 24 = 6.
    double f = sliderBlock->frame().minY() / span;
    return maxValue() - f * (maxValue() - minValue());
}

void VxVerticalSliderView::setValue(double value)
{
    double range = maxValue() - minValue();
    // Avoids a division by zero when both ends of the range are equal.
    if (range == 0) range = 1;
    double span = usableSpan();
    double y = span - span * (value - minValue()) / range;
    // An infinite or NaN result leaves the block where it was.
    if (!std::isfinite(y)) return;
    placeBlock(y);
    updateMaskLine();
}

void VxVerticalSliderView::tapRecognizer(ui::GestureRecognizer& tap)
{
    centreBlockAt(tap.locationIn(this).y);
    // Centring on the tap can push the block past either end, so its top edge is clamped
    // afterwards.
    placeBlock(std::max(0.0, std::min(blockOrigin(), usableSpan())));
    updateMaskLine();
    notifyChanging();
    // A tap has no drag to end, so it sends the final report itself.
    notifyDidChange();
}
