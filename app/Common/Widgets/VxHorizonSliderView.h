#pragma once

#include "Common/Widgets/VxTrackSliderView.h"

// A horizontal slider: track, draggable block and a mask line from the block to the right end.
class VxHorizonSliderView : public VxTrackSliderView
{
public:
    using VxTrackSliderView::VxTrackSliderView;

    void updateMaskLine() override;
    std::shared_ptr<ui::View> makeSliderBackground() override;
    std::shared_ptr<ui::View> makeSliderBlock() override;
    std::shared_ptr<ui::View> makeMaskLine() override;
    // The value at the block's position.
    double currentValue() override;
    void setValue(double value) override;
    void tapRecognizer(ui::GestureRecognizer& tap) override;

protected:
    double along(ui::Point p) const override { return p.x; }
    double blockOrigin() const override;
    void placeBlock(double x) override;
    void centreBlockAt(double x) override;
    double usableSpan() const override;
    void willSlide() override;
};
