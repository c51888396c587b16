#pragma once

#include "Common/Widgets/VxSliderParameters.h"
#include "ScreenBase/VxFxEvent.h"

#include "ui/Control.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
} // namespace ui
class VxHorizonSliderView;

// The titled frame of an effect section: a dark rounded box whose 40-point title row carries
// the title and the on/off radio (selected = on). Subclasses build below the title row in
// setupViews after calling this one. Make with ui::make<T>(...). Main thread only.
class VxFxSectionView : public ui::View
{
public:
    VxFxSectionView(std::optional<std::string> title, const ui::Rect& frame);
    void setupViews() override;

    void setupTitleView();
    // An option button (normal and selected backgrounds) whose action calls `action`.
    std::shared_ptr<ui::Button> makeOptionButton(const std::string& title, long tag,
                                                 std::function<void(ui::Button&)> action,
                                                 const ui::Rect& frame);
    void radioButtonAction(ui::Control& sender);

    std::shared_ptr<ui::View> titleView;
    std::optional<std::string> title;
    std::shared_ptr<ui::Button> radioButton;
    std::weak_ptr<VxFxDelegate> delegate;
    std::function<void()> radioButtonChecked;

    static constexpr double titleHeight = 40;
};

// One parameter row: title, horizontal slider, value text and an optional reset button.
class VxFxLineSettingView : public ui::View
{
public:
    VxFxLineSettingView(std::optional<std::string> title, VxSliderParametersPtr sliderParameters,
                        bool showReset, int titleWidth, const ui::Rect& frame);
    void setupViews() override;

    void applyDefaultValue();
    // Moves the slider and writes the value text; reports to nobody.
    void setValue(double v);
    void updateValueText(double v);
    void resetAction(ui::Control& sender);

    // The text a row titled `title` with the slider maximum `max` shows for v.
    static std::string valueText(const std::optional<std::string>& title, double v, double max);

    std::optional<std::string> title;
    VxSliderParametersPtr sliderParameters;
    bool showReset = true;
    std::shared_ptr<VxHorizonSliderView> horizonSliderView;
    std::shared_ptr<ui::Label> valueLabel;
    std::shared_ptr<ui::Button> resetBtn;
    int titleWidth = 50;
    std::function<void()> resetClicked;
};

// A row made for a section that is the delegate of its slider.
std::shared_ptr<VxFxLineSettingView> vxMakeFxRow(const std::string& title,
                                                 std::weak_ptr<VxSliderDelegate> delegate,
                                                 double min, double max, double def,
                                                 bool showReset, int titleWidth,
                                                 const ui::Rect& frame);

// Marks the buttons whose tag is `tag` selected and the others not; whether one matched.
bool vxSelectOnly(const std::vector<std::shared_ptr<ui::Button>>& buttons, long tag);
