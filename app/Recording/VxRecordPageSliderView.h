#pragma once

#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/View.h"

#include <functional>
#include <memory>

// A value slider of the recording pages: a coloured track left of the knob, white right of it.
// It holds `currentValue` in [0, maxValue]; a drag or a tap moves the knob and tells
// `sliderValueChange` once (at the drag's end, or at the tap). Make it 30 high.
// Main thread only.
class VxRecordPageSliderView : public ui::View
{
public:
    explicit VxRecordPageSliderView(const ui::Rect& frame);

    void setupViews() override;
    // Shows `currentValue` (clamped to `maxValue`) as the knob's place, on the next pass of the
    // main queue.
    virtual void updateSliderPosition();
    virtual const std::shared_ptr<ui::View>& line();
    virtual const std::shared_ptr<ui::View>& maskLine();
    virtual const std::shared_ptr<ui::View>& sliderBg();
    virtual const std::shared_ptr<ui::ImageView>& slider();
    virtual void panGestureAction(ui::GestureRecognizer& pan);
    virtual void fadeTapRecognizer(ui::GestureRecognizer& tap);

    static constexpr double kKnobArea = 20;

    double slideInitPos = 0;
    double initLocationX = 0;
    double maxValue = 100;
    double currentValue = 0;
    std::function<void(double)> sliderValueChange;

private:
    // The knob area's x at the track's start and end.
    double knobMin();
    double knobMax();
    void placeKnob();

    double createdWidth;
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::View> maskLineView;
    std::shared_ptr<ui::View> sliderBgView;
    std::shared_ptr<ui::ImageView> sliderView;
};
