/*
 * Holds the parameters that sliders share and reports their values to a delegate. A subclass
 * supplies currentValue, which both notify methods read and pass on. The delegate is held weakly,
 * so a listener that is gone is skipped.
 */
#include "Common/Widgets/VxBaseSliderView.h"

VxSliderParametersPtr makeSliderParameters(std::weak_ptr<VxSliderDelegate> delegate,
                                           double minValue, double maxValue, double defaultValue)
{
    auto p = std::make_shared<VxSliderParameters>();
    p->delegate = std::move(delegate);
    p->minValue = minValue;
    p->maxValue = maxValue;
    p->defaultValue = defaultValue;
    p->direction = SliderDirection::horizon;
    p->bgColorStr = "#FFFFFF";
    p->sliderBlockColorStr = "#FFFFFF";
    p->maskColorStr = "#434343";
    return p;
}

// A null params is replaced by a default set, because the methods below dereference parameters
// unchecked. Code that assigns the field later must keep it non-null.
VxBaseSliderView::VxBaseSliderView(const ui::Rect& frame, VxSliderParametersPtr params)
    : View(frame), parameters(params ? std::move(params) : std::make_shared<VxSliderParameters>())
{
}

std::shared_ptr<VxSliderDelegate> VxBaseSliderView::sliderDelegate() const
{
    return parameters->delegate.lock();
}

double VxBaseSliderView::minValue() const
{
    // An unset bound reads as 0, here and in maxValue.
    return parameters->minValue.value_or(0);
}

double VxBaseSliderView::maxValue() const
{
    return parameters->maxValue.value_or(0);
}

void VxBaseSliderView::notifyChanging()
{
    double v = currentValue();
    if (auto d = sliderDelegate()) d->sliderValueChanging(*this, v);
}

void VxBaseSliderView::notifyDidChange()
{
    double v = currentValue();
    if (auto d = sliderDelegate()) d->sliderValueDidChange(*this, v);
}
