#pragma once

#include "Common/VxBaseSliderView.h"

namespace ui {
class GestureRecognizer;
}

// A horizontal slider: track, draggable block and a mask line from the block to the right end.
class VxHorizonSliderView : public VxBaseSliderView
{
public:
    using VxBaseSliderView::VxBaseSliderView;

    void setupViews() override;

    virtual void updateMaskLine();
    virtual std::shared_ptr<ui::View> makeSliderBackground();
    virtual std::shared_ptr<ui::View> makeSliderBlock();
    virtual std::shared_ptr<ui::View> makeMaskLine();
    virtual void blockGestureAction(ui::GestureRecognizer& pan);
    // The value at the block's position.
    double currentValue() override;
    // Places the block for a value (not clamped) without telling the delegate.
    virtual void setValue(double value);
    virtual void tapRecognizer(ui::GestureRecognizer& tap);

    std::shared_ptr<ui::View> sliderBg;
    std::shared_ptr<ui::View> sliderBlock;
    std::shared_ptr<ui::View> maskLine;
    double slideInitPos = 0;
    double initLocationX = 0;

protected:
    double usableSpan() const;
    void placeBlockX(double x);
};
