/*
 * Builds a vertical slider from a track, a draggable block and a mask line, and converts between
 * the block's top edge and a value. currentValue works from the block's frame, so drag, tap and
 * setValue change the value by moving the block. Each of them then calls updateMaskLine, because
 * the line is laid out from the block's centre. setupViews has to run before the other methods,
 * which use the views it creates.
 */
#include "Common/VxVerticalSliderView.h"

#include "Common/VxDarkUtils.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/TapGestureRecognizer.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

void VxVerticalSliderView::setupViews()
{
    sliderBg = makeSliderBackground();
    addSubview(sliderBg);
    sliderBlock = makeSliderBlock();
    addSubview(sliderBlock);
    maskLine = makeMaskLine();
    // Placed directly under the block, the line covers the track but not the block.
    insertSubviewBelow(maskLine, sliderBlock.get());

    // This view owns the recognizers directly or through the block, so a strong pointer in their
    // callbacks would keep the view alive forever.
    std::weak_ptr<View> weakSelf = sharedFromThis();
    auto self = [weakSelf]() {
        return std::static_pointer_cast<VxVerticalSliderView>(weakSelf.lock());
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
    // The block is square, so a centre at half its width puts the top edge at 0, the maximum.
    sliderBlock->setCenter({c.x, parameters->slideBlockWidth / 2});
    updateMaskLine();
}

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
        // The track stops half a block short of both ends, so the block's centre travels exactly
        // its length: with a height of 200 and a block of 20 it runs from 10 to 190.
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
        // The visible dot is half the block's size, which leaves a touch area larger than what is
        // drawn.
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
    // The height stays 0 until updateMaskLine sets it.
    auto line = std::make_shared<View>(Rect((b - t) / 2, 0, t, 0));
    line->setBackgroundColor(colorHexInit(p.bgColorStr.value_or("")));
    return line;
}

// The distance the block's top edge can travel: 180 for a height of 200 and a block of 20.
double VxVerticalSliderView::usableSpan() const
{
    return bounds().height() - sliderBlock->frame().height();
}

void VxVerticalSliderView::placeBlockY(double y)
{
    auto f = sliderBlock->frame();
    f.origin.y = y;
    sliderBlock->setFrame(f);
}

void VxVerticalSliderView::updateMaskLine()
{
    auto f = maskLine->frame();
    f.origin.y = sliderBlock->center().y;
    // The line ends where the track ends. With a height of 200 and a block of 20, a block centred
    // at 10 gives a line of 180, and one centred at 190 gives 0.
    f.size.height = bounds().height() - parameters->slideBlockWidth / 2 - f.origin.y;
    maskLine->setFrame(f);
}

double VxVerticalSliderView::currentValue()
{
    double span = usableSpan();
    // No travel: the block stands at the maximum, where it starts.
    if (!(span > 0)) return maxValue();
    // The share of the travel measured from the top. With a span of 180 and values from -12 to 12,
    // a top edge at 45 gives 0.25, and 12 - 0.25 * 24 = 6.
    double f = sliderBlock->frame().minY() / span;
    return maxValue() - f * (maxValue() - minValue());
}

void VxVerticalSliderView::setValue(double value)
{
    double range = maxValue() - minValue();
    // Equal limits would divide by zero; with 1 instead, a value equal to both puts the block at
    // the bottom.
    if (range == 0) range = 1;
    double span = usableSpan();
    // The inverse of currentValue: 6 in -12 to 12 with a span of 180 gives 180 - 180 * 18 / 24 =
    // 45.
    double y = span - span * (value - minValue()) / range;
    // A result that is not a finite number leaves the block and the line where they are.
    if (!std::isfinite(y)) return;
    placeBlockY(y);
    updateMaskLine();
}

void VxVerticalSliderView::blockGestureAction(ui::GestureRecognizer& pan)
{
    double fingerY = pan.locationIn(this).y;
    switch (pan.state()) {
    case ui::GestureState::Began:
        slideInitPos = sliderBlock->frame().minY();
        initLocationY = fingerY;
        break;
    case ui::GestureState::Changed: {
        // Moves the block by the finger's travel since the start, so a block gripped off its
        // centre does not jump. A block at 40 touched at 48 stands at 60 once the finger reaches
        // 68.
        double y = fingerY + slideInitPos - initLocationY;
        if (!std::isnan(y)) {
            y = std::max(0.0, std::min(y, bounds().height() - sliderBlock->frame().height()));
            placeBlockY(y);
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

void VxVerticalSliderView::tapRecognizer(ui::GestureRecognizer& tap)
{
    double fingerY = tap.locationIn(this).y;
    auto c = sliderBlock->center();
    // Centres the block on the finger; the limits are applied to the top edge afterwards. A tap at
    // 3 with a block of 20 gives -7, which becomes 0.
    sliderBlock->setCenter({c.x, fingerY});
    double y = sliderBlock->frame().minY(), end = bounds().height() - sliderBlock->frame().height();
    placeBlockY(std::max(0.0, std::min(y, end)));
    updateMaskLine();
    // A tap is a whole change in one step, so it sends both the running and the final notice.
    notifyChanging();
    notifyDidChange();
}
