/*
 * Fills in the vertical axis for the base class's drag: positions are y coordinates, which grow
 * downwards, while values grow upwards, so the methods that convert between the two have to turn
 * the direction round.
 */
#pragma once

#include "Common/Widgets/VxTrackSliderView.h"

// A vertical slider with its maximum at the top (the equaliser bands).
class VxVerticalSliderView : public VxTrackSliderView
{
public:
    using VxTrackSliderView::VxTrackSliderView;

    void updateMaskLine() override;
    std::shared_ptr<ui::View> makeSliderBackground() override;
    std::shared_ptr<ui::View> makeSliderBlock() override;
    std::shared_ptr<ui::View> makeMaskLine() override;
    double currentValue() override;
    void setValue(double value) override;
    void tapRecognizer(ui::GestureRecognizer& tap) override;

protected:
    double along(ui::Point p) const override { return p.y; }
    double blockOrigin() const override;
    void placeBlock(double y) override;
    void centreBlockAt(double y) override;
    double usableSpan() const override;
};
