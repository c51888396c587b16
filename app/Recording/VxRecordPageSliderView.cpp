/*
 * Turns a value between 0 and a maximum into the place of a knob on a horizontal track, and
 * touches back into a value. currentValue is the state both directions share: drags and taps
 * compute it from the knob's x, and placeKnob computes the x from it. A touch moves the knob at
 * once; the queued placeKnob then also fits the white cover to the part right of it. Code that
 * sets currentValue or maxValue from outside must call updateSliderPosition to have it shown.
 */
#include "Recording/VxRecordPageSliderView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Dispatch.h"
#include "ui/DecimalText.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<ui::View> lazyColorView(std::shared_ptr<ui::View>& storage, const char* hex)
{
    if (!storage) {
        storage = std::make_shared<ui::View>(ui::Rect());
        storage->setBackgroundColor(colorFromHex(hex));
    }
    return storage;
}

} // namespace

VxRecordPageSliderView::VxRecordPageSliderView(const ui::Rect& frame)
    : ui::View(frame), createdWidth(frame.width())
{
}

void VxRecordPageSliderView::setupViews()
{
    addSubview(line());
    addSubview(sliderBg());
    sliderBg()->addSubview(slider());
    line()->setFrame({20, 14, createdWidth - 40, 2});
    line()->layer().setCornerRadius(2);
    line()->addSubview(maskLine());
    maskLine()->setFrame({0, 0, 0, line()->frame().height()});
    updateSliderPosition();
    sliderBg()->setUserInteractionEnabled(true);
    // The drag belongs to the 20-point knob area, so it must begin on the knob; the tap belongs to
    // the whole view, so a touch beside the track counts too.
    sliderBg()->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        ui::weakTarget(*this, &VxRecordPageSliderView::panGestureAction)));
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxRecordPageSliderView::fadeTapRecognizer)));
}

const std::shared_ptr<ui::View>& VxRecordPageSliderView::line()
{
    lazyColorView(lineView, "#4c96a9");
    return lineView;
}

const std::shared_ptr<ui::View>& VxRecordPageSliderView::maskLine()
{
    lazyColorView(maskLineView, "#FFFFFF");
    return maskLineView;
}

const std::shared_ptr<ui::View>& VxRecordPageSliderView::sliderBg()
{
    if (!sliderBgView) {
        sliderBgView = std::make_shared<ui::View>(ui::Rect(0, 0, kKnobArea, kKnobArea));
        sliderBgView->setBackgroundColor(ui::Color::clear());
    }
    return sliderBgView;
}

const std::shared_ptr<ui::ImageView>& VxRecordPageSliderView::slider()
{
    if (!sliderView) {
        sliderView = std::make_shared<ui::ImageView>(ui::Image::named("rec_slider_block"));
        const ui::Size s = sliderView->image() ? sliderView->image()->size() : ui::Size{};
        sliderView->setFrame(
            {(kKnobArea - s.width) / 2, (kKnobArea - s.height) / 2, s.width, s.height});
    }
    return sliderView;
}

double VxRecordPageSliderView::knobMin()
{
    return line()->frame().minX() - kKnobArea / 2;
}

double VxRecordPageSliderView::knobMax()
{
    return line()->frame().maxX() - kKnobArea / 2;
}

void VxRecordPageSliderView::updateSliderPosition()
{
    // The queued block holds the view weakly and reads currentValue only when it runs, so of
    // several changes made in one turn the last is shown.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    fnd::mainQueue().async([weak] {
        if (auto v = weak.lock()) static_cast<VxRecordPageSliderView&>(*v).placeKnob();
    });
}

void VxRecordPageSliderView::placeKnob()
{
    if (currentValue >= maxValue) currentValue = maxValue;
    // With a width of 240 the track runs from 20 to 220, so the knob area's x runs from 10 to 210.
    // Value 25 of 100 gives 10 + 200 / 100 * 25 = 60; the knob's middle is then at 70, and the
    // cover starts 50 into the track and is 150 wide.
    const double x = knobMin() + (knobMax() - knobMin()) / maxValue * currentValue;
    // With a maximum of 0 the place is no number: the knob stays.
    if (std::isfinite(x))
        sliderBg()->setFrame(
            {x, line()->frame().minY() - sliderBg()->frame().height() / 2, kKnobArea, kKnobArea});
    const double c = sliderBg()->frame().midX() - line()->frame().minX();
    if (std::isfinite(c)) {
        auto f = maskLine()->frame();
        f.origin.x = c;
        f.size.width = line()->frame().width() - c;
        maskLine()->setFrame(f);
    }
}

void VxRecordPageSliderView::panGestureAction(ui::GestureRecognizer& pan)
{
    const double touchX = pan.locationIn(this).x;
    switch (pan.state()) {
    case ui::GestureState::Began:
        slideInitPos = sliderBg()->frame().minX();
        initLocationX = touchX;
        break;
    case ui::GestureState::Changed: {
        // The knob moves by the finger's travel since Began, so it does not jump when grabbed off
        // its middle.
        const double h = std::clamp(touchX + slideInitPos - initLocationX, knobMin(), knobMax());
        auto f = sliderBg()->frame();
        f.origin.x = h;
        sliderBg()->setFrame(f);
        if ((knobMax() - knobMin()) * maxValue != 0) {
            currentValue =
                ui::decimalValue(maxValue * (h - knobMin()) / (knobMax() - knobMin()), 1);
            updateSliderPosition();
        }
        break;
    }
    case ui::GestureState::Ended:
        if (sliderValueChange) sliderValueChange(currentValue);
        break;
    default:
        break;
    }
}

void VxRecordPageSliderView::fadeTapRecognizer(ui::GestureRecognizer& tap)
{
    // The knob's middle goes to the touch, then the area is held within the track's ends before
    // the value is read. At width 240 and maximum 100, a tap at 125 gives an x of 115 and (115 -
    // 10) / 200 * 100 = 52.5.
    sliderBg()->setCenter({tap.locationIn(this).x, sliderBg()->center().y});
    auto f = sliderBg()->frame();
    if (f.minX() < knobMin())
        f.origin.x = knobMin();
    else if (f.minX() > knobMax())
        f.origin.x = knobMax();
    sliderBg()->setFrame(f);
    const double span = knobMax() - knobMin();
    // A track of no length has one place, the start.
    currentValue = span > 0 ? ui::decimalValue((f.minX() - knobMin()) / span * maxValue, 1) : 0;
    updateSliderPosition();
    if (sliderValueChange) sliderValueChange(currentValue);
}
