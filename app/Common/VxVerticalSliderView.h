/*
 * Declares a slider whose track, block and mask line come from overridable factory methods and
 * whose value follows from the block's position.
 */
#pragma once

#include "Common/VxBaseSliderView.h"

namespace ui {
class GestureRecognizer;
}

// A vertical slider with its maximum at the top (the equaliser bands).
class VxVerticalSliderView : public VxBaseSliderView
{
public:
    using VxBaseSliderView::VxBaseSliderView;

    void setupViews() override;

    virtual void updateMaskLine();
    virtual std::shared_ptr<ui::View> makeSliderBackground();
    virtual std::shared_ptr<ui::View> makeSliderBlock();
    virtual std::shared_ptr<ui::View> makeMaskLine();
    virtual void blockGestureAction(ui::GestureRecognizer& pan);
    double currentValue() override;
    virtual void setValue(double value);
    virtual void tapRecognizer(ui::GestureRecognizer& tap);

    std::shared_ptr<ui::View> sliderBg;
    std::shared_ptr<ui::View> sliderBlock;
    std::shared_ptr<ui::View> maskLine;
    // The block's top edge when the drag began; drag positions are worked out from it and
    // initLocationY, the finger's position at that moment.
    double slideInitPos = 0;
    double initLocationY = 0;

protected:
    // Reads sliderBlock, so it needs setupViews to have run.
    double usableSpan() const;
    void placeBlockY(double y);
};
