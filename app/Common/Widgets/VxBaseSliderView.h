#pragma once

#include "Common/Widgets/VxSliderParameters.h"

#include "ui/View.h"

// Base of the app's sliders: a plain view holding its parameters. Make sliders with
// ui::make<T>(frame, parameters). Main thread only.
class VxBaseSliderView : public ui::View
{
public:
    VxBaseSliderView(const ui::Rect& frame, VxSliderParametersPtr parameters);

    VxSliderParametersPtr parameters;

protected:
    std::shared_ptr<VxSliderDelegate> sliderDelegate() const;
    double minValue() const;
    double maxValue() const;

    // The value is read through the virtual slot even without a delegate, so subclasses that
    // show it (the block slider's title) follow every step.
    virtual double currentValue() = 0;
    void notifyChanging();
    void notifyDidChange();
};
