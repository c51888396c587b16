#pragma once

#include "Common/Widgets/VxBaseSliderView.h"

namespace ui {
class GestureRecognizer;
}

// A slider on one axis: track, draggable block and a mask line. Builds the views, drags the
// block and keeps the line in step; subclasses give the axis and draw the parts.
class VxTrackSliderView : public VxBaseSliderView
{
public:
    using VxBaseSliderView::VxBaseSliderView;

    void setupViews() override;

    virtual void updateMaskLine() = 0;
    virtual std::shared_ptr<ui::View> makeSliderBackground() = 0;
    virtual std::shared_ptr<ui::View> makeSliderBlock() = 0;
    virtual std::shared_ptr<ui::View> makeMaskLine() = 0;
    virtual void blockGestureAction(ui::GestureRecognizer& pan);
    // Places the block for a value (not clamped) without telling the delegate.
    virtual void setValue(double value) = 0;
    virtual void tapRecognizer(ui::GestureRecognizer& tap) = 0;

    std::shared_ptr<ui::View> sliderBg;
    std::shared_ptr<ui::View> sliderBlock;
    std::shared_ptr<ui::View> maskLine;
    double slideInitPos = 0;
    double initLocation = 0;

protected:
    // The axis: a point's coordinate on it, the block's leading edge and centre along it, and
    // how far the block can travel.
    virtual double along(ui::Point p) const = 0;
    virtual double blockOrigin() const = 0;
    virtual void placeBlock(double origin) = 0;
    virtual void centreBlockAt(double centre) = 0;
    virtual double usableSpan() const = 0;
    // Called as a drag begins.
    virtual void willSlide() {}
};
