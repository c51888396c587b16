#pragma once

#include "Common/Widgets/VxHorizonSliderView.h"

namespace ui {
class Button;
}

// A horizontal slider whose block is a small button showing the value as text.
class VxHorizonBlockSliderView : public VxHorizonSliderView
{
public:
    using VxHorizonSliderView::VxHorizonSliderView;

    void setupViews() override;
    std::shared_ptr<ui::View> makeSliderBlock() override;
    void setValue(double value) override;
    double currentValue() override;
    void updateBlockTitle(double value);

    ui::Button& sliderBlockBtn();

private:
    std::shared_ptr<ui::Button> blockButton;
};
